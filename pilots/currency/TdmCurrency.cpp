/*
 * Builds the PilotStatus table of pilot currency and limits, and skips the work when the basis
 * (date, zone, abbreviated or full) cached in the one CurSync row has not changed. A build records
 * the new basis first, then runs three SQL scripts that write the set-based sums, and reads
 * pilots, logbook, ratings, shifts, the next day off and the scripts' sum tables into one Build.
 * Last, it writes the status rows of every working pilot in a single transaction. runSums must
 * come first, because readSumTables reads what it wrote, and readPilots must precede the other
 * reads because its map backs every pilotOf lookup. A build that fails after recording its basis
 * clears that basis again. The class also runs the checks-due script and rebuilds the explanation
 * of a pilot's limit figures from the status row.
 */
#include "pilots/currency/TdmCurrency.h"

#include "base/error/Error.h"
#include "calc/CalendarPeriods.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/engine/Statement.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DueDates.h"

#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace table = twq::schema::table;
namespace component = twq::core::component;

namespace twq::pilots::currency {

using calc::Moment;

// Script ids that LoadScript loads by; runScript also names the id in its failure message.
const QString TdmCurrency::scriptTLIFR = u"psTLIFRCalc"_s;
const QString TdmCurrency::scriptTL6M = u"psTL6MCalc"_s;
const QString TdmCurrency::scriptBlock = u"psBlockCalc"_s;
const QString TdmCurrency::scriptChecksDue = u"psChecksDue"_s;
// Texts for the progress callbacks: the caption while a status build runs, and the note while the
// checks-due script runs.
const QString TdmCurrency::progressCaption = u"Compiling currency & limitations information..."_s;
const QString TdmCurrency::checksDueNote = u"Scanning for pilot checks due..."_s;

// Shown through ui().warning when a pilot's Max24H is 1 hour or less, which includes a null value
// because that reads as 0.
QString TdmCurrency::invalidLimitMessage(const QString &lastName)
{
    return u"Block Time Limit field (see Pilot Log) for [%1] contains an invalid value. Currency calculations may be "
           u"affected."_s.arg(lastName.trimmed());
}

namespace {

constexpr qint64 SecsPerHour = 3600;

// Stored values, as the engine writes them: a TIMESTAMP is whole days plus the milliseconds of
// the day as a fraction, computed exactly so, so bounds compare equal to stored moments.
double storedDays(Moment m)
{
    // Whole day number plus the fraction of the day; a moment half of MSecsPerDay into day 45000
    // gives 45000.5.
    return double(m.dayNumber()) + double(m.msecsOfDay()) / double(Moment::MSecsPerDay);
}

// local = zulu − Z hours; the zulu bound of a local moment is local + Z hours.
double zuluBound(Moment local, int zone)
{
    // With zone 10, local 02:00 becomes 12:00 of the same day in zulu, returned as stored days.
    return storedDays(local.addSecs(zone * SecsPerHour));
}

// The inverse of zuluBound: stored zulu days are decoded, then shifted back by the zone hours;
// null or invalid values give an empty Moment.
Moment localOf(const QVariant &storedZulu, int zone)
{
    if (!storedZulu.isValid() || storedZulu.isNull())
        return {};
    return Moment::fromDays(storedZulu.toDouble()).addSecs(-zone * SecsPerHour);
}

// Trimmed text, used for names and other values shown as they are.
QString text(const QVariant &v)
{
    return v.toString().trimmed();
}

QString key(const QVariant &v)
{
    // Trimmed and upper-cased, so pilot numbers and rating names from different tables match in
    // the hash lookups despite case or padding.
    return v.toString().trimmed().toUpper();
}

QDate dateOf(const QVariant &stored)
{
    // Day numbers of 0 or less count as no date, so an unset date column and a zero both give an
    // invalid QDate.
    if (!stored.isValid() || stored.isNull() || stored.toLongLong() <= 0)
        return {};
    return calc::dateOfDayNumber(stored.toLongLong());
}

QVariant storedDate(QDate d)
{
    // An invalid date is written as NULL rather than a day number.
    return d.isValid() ? QVariant(calc::dayNumberOf(d)) : QVariant();
}

QVariant storedMoment(Moment m)
{
    // An empty moment is written as NULL.
    return m.isEmpty() ? QVariant() : QVariant(storedDays(m));
}

// A moment as a query hands it over: a date-time, or a bare day count when the column is an
// expression without a declared type.
QVariant storedMomentOf(const QVariant &v)
{
    // Null or invalid input gives null; a numeric value is accepted only when it is a positive day
    // count.
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return storedMoment(Moment::fromDateTime(v.toDateTime()));
    bool number = false;
    const double days = v.toDouble(&number);
    return number && days > 0 ? storedMoment(Moment::fromDays(days)) : QVariant();
}

int intOf(const QVariant &v)
{
    // Null reads as 0, so missing counts sum and compare as zero.
    return v.isNull() ? 0 : int(v.toLongLong());
}

// A window handed to SQL: zulu bounds, an empty window as a start after its end.
struct Bounds
{
    // Both fields are stored days in zulu, as the engine stores TIMESTAMPs.
    double start = 0;
    double end = 0;
};

Bounds boundsOf(const Window &w, const CurrencyWindows &all, int zone)
{
    // An empty window gets a start one day past the basis end, so no stored moment can lie between
    // its bounds. Because that start is also above every real bound, it never lowers the minimum
    // that runSums takes over the starts.
    if (w.isEmpty()) {
        const double end = zuluBound(all.basisEnd, zone);
        return {end + 1, end};
    }
    return {zuluBound(w.start, zone), zuluBound(w.end, zone)};
}

void setBounds(dbmanage::Query &q, const QString &start, const QString &end, const Bounds &b)
{
    // Both bounds are handed over as Float parameters under the names the script uses.
    q.setParam(start, b.start, dbmanage::ParamType::Float);
    q.setParam(end, b.end, dbmanage::ParamType::Float);
}

QString quarterWord(QDate d)
{
    static const char *const words[4] = {"First", "Second", "Third", "Fourth"};
    // (month − 1) / 3 maps a month to its quarter: May gives 4 / 3 = 1, "Second"; December gives
    // 11 / 3 = 3, "Fourth".
    return QString::fromLatin1(words[(d.month() - 1) / 3]);
}

// One Ratings row of a working pilot; category, class and type are key()-normalized so they match
// the PS_TLIFR key.
struct RatingRow
{
    QString category, clazz, type;
    // Kept as the stored values and copied unchanged into the status row, in the order of
    // statusColumns.
    QVariantList checkDates;  // B, A1, A23, A48
    QVariantList dueDates;
    QDate checkDue;
    bool training142 = false;
};

// One PS_TLIFR row; the member order matters because readSumTables fills it by aggregate
// initialization.
struct TlifrRow
{
    int turbineMp = 0;
    int dayTo = 0, dayLdg = 0, nitTo = 0, nitLdg = 0, apch = 0, hold = 0;
    double block = 0;
};

// Everything the per-pilot pass needs for one working pilot, gathered by the read steps before
// writeStatus runs.
struct PilotRow
{
    QString pilotNo, lastName, firstName;
    QString medClass;
    QDate birthDate, medDate;
    // The stored values, compared with the recomputed ones so that only changed pilots are written
    // back.
    QDate medDue[3];  // P, C, A as stored
    double max24h = 0;
    int nitTo6m = 0, nitLdg6m = 0;
    std::vector<LogRow> recent;  // for B24H, newest first
    std::vector<LogRow> last24;  // for the limit times, newest arrival first
    std::vector<ShiftRow> shifts;
    std::vector<RatingRow> ratings;
    // A ride without a due date makes this 0, and writeStatus writes ChkDue only when the value is
    // positive, so such a pilot gets a null ChkDue.
    QVariant checkDueMin;  // smallest Check_Due over the check rides (0 for a ride without)
    QVariant nextDayOff, hoursRemaining;
};

// The order must match the values writeStatus appends: 13 common values, the 9 block figures, 5
// more limit values, category, class and type, 10 rating values, and 10 sums and currency flags,
// which makes 50 columns.
const QStringList &statusColumns()
{
    static const QStringList columns = {u"Pilot_No"_s,
                                        u"Last_Name"_s,
                                        u"First_Name"_s,
                                        u"Med_Due_P"_s,
                                        u"Med_Due_C"_s,
                                        u"Med_Due_A"_s,
                                        u"NextDayOff"_s,
                                        u"DayOff_HrsRem"_s,
                                        u"BasisDate"_s,
                                        u"BasisMonth"_s,
                                        u"BasisQuarter"_s,
                                        u"RQ"_s,
                                        u"RM"_s,
                                        u"B7D"_s,
                                        u"B30D"_s,
                                        u"B90D"_s,
                                        u"B365D"_s,
                                        u"BM"_s,
                                        u"BYR"_s,
                                        u"BCQ"_s,
                                        u"BLQ"_s,
                                        u"B2Q"_s,
                                        u"ChkDue"_s,
                                        u"B24H"_s,
                                        u"Max24H"_s,
                                        u"LimitedAfter"_s,
                                        u"UnrestrictedAfter"_s,
                                        u"Category"_s,
                                        u"Class"_s,
                                        u"Type"_s,
                                        u"Check_Date_B"_s,
                                        u"Check_Date_A1"_s,
                                        u"Check_Date_A23"_s,
                                        u"Check_Date_A48"_s,
                                        u"Due_Date_B"_s,
                                        u"Due_Date_A1"_s,
                                        u"Due_Date_A23"_s,
                                        u"Due_Date_A48"_s,
                                        u"Check_Due"_s,
                                        u"142_Training"_s,
                                        u"Day_TO"_s,
                                        u"Day_Ldg"_s,
                                        u"Nit_TO"_s,
                                        u"Nit_Ldg"_s,
                                        u"Apch"_s,
                                        u"Hold"_s,
                                        u"BlockTime_90D"_s,
                                        u"Turbine_MP"_s,
                                        u"DayCurrent"_s,
                                        u"NightCurrent"_s};
    return columns;
}

QString insertStatusSql()
{
    // Each name is quoted because some, such as 142_Training, begin with a digit; there is one
    // placeholder per column.
    QStringList quoted, marks;
    for (const QString &c : statusColumns()) {
        quoted << u"\"%1\""_s.arg(c);
        marks << u"?"_s;
    }
    return u"INSERT INTO PilotStatus (%1) VALUES (%2)"_s.arg(quoted.join(u", "_s), marks.join(u", "_s));
}

}  // namespace

// Only references are held, so dm and options must outlive this object.
TdmCurrency::TdmCurrency(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{}

TdmCurrency::~TdmCurrency() = default;

// --- the cache row ------------------------------------------------------------------------------

void TdmCurrency::ensureCacheRow()
{
    dbmanage::Connection &c = m_dm.adcOps;
    // CurSync is kept at one row: a row is inserted only when the table is empty, with LW starting
    // at 0.
    if (dbmanage::scalar(c, u"SELECT COUNT(*) FROM CurSync"_s).toLongLong() > 0)
        return;
    c.execute(u"INSERT INTO CurSync (\"LW\") VALUES (0)"_s);
    c.noteLocalWrite(u"cursync"_s);
}

dbmanage::Table &TdmCurrency::cacheTable()
{
    // The table object is made again when none exists yet or when it is bound to a connection
    // other than the current adcOps.
    if (!m_cache || m_cache->connection() != &m_dm.adcOps) {
        m_cache = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::CurSync);
        m_cache->setObjectName(component::tblCurSync);
    }
    if (!m_cache->isActive()) {
        // The row must exist before open, so that first() lands on it.
        ensureCacheRow();
        m_cache->open();
    }
    m_cache->first();
    return *m_cache;
}

StatusBasis TdmCurrency::Basis() const
{
    // Reads through SQL, not through the cache table; with no row, or with no positive BasisDate,
    // the returned basis stays at its defaults.
    StatusBasis b;
    dbmanage::Rows row(m_dm.adcOps,
                       u"SELECT \"BasisDate\", \"BasisZone\", \"LW\" FROM CurSync ORDER BY rowid LIMIT 1"_s);
    if (!row.next())
        return b;
    const QVariant date = row.stored(row.column(u"BasisDate"_s));
    if (!date.isNull() && date.toDouble() > 0)
        b.date = Moment::fromDays(date.toDouble()).date();
    b.zone = intOf(row.stored(row.column(u"BasisZone"_s)));
    // Any nonzero LW means the cached build was abbreviated.
    b.abbreviated = intOf(row.stored(row.column(u"LW"_s))) != 0;
    return b;
}

bool TdmCurrency::writeBasis(const StatusBasis &basis)
{
    dbmanage::Table &t = cacheTable();
    // False when the edit cannot be started; nothing is written then.
    if (!m_dm.TryEdit(&t, 2, core::Tell::Quiet))
        return false;
    try {
        if (basis.isValid()) {
            // The date is stored as a date-time at the start of its day; Basis reads it back
            // through Moment::fromDays.
            t[field::BasisDate].setValue(Moment::fromDate(basis.date).toDateTime());
            t[field::BasisZone].setValue(basis.zone);
            t[field::LW].setValue(basis.abbreviated);
        } else {
            // Clearing all three fields is what Basis later reads as no cached basis.
            t[field::BasisDate].clear();
            t[field::BasisZone].clear();
            t[field::LW].clear();
        }
        t.post();
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
    return true;
}

void TdmCurrency::Invalidate()
{
    guarded(
        [&] {
        // Nothing is written when the connection is down or no basis is cached; errors are
        // reported rather than thrown.
        if (!m_dm.adcOps.isConnected() || !Basis().isValid())
            return;
        writeBasis({});
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

// --- scripts ------------------------------------------------------------------------------------

bool TdmCurrency::runScript(const QString &scriptId, const std::function<void(dbmanage::Query &)> &bind)
{
    dbmanage::Query q(&m_dm.adcOps);
    try {
        // Loading, binding and executing all happen inside one unit of work, and commit is reached
        // only after execSql returns.
        dbmanage::UnitOfWork work(m_dm.adcOps);
        m_dm.LoadScript(q, scriptId);
        bind(q);
        q.execSql();
        work.commit();
    } catch (const Error &e) {
        m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(scriptId, e.message()));
        return false;
    }
    return true;
}

bool TdmCurrency::RunChecksDue(QDate today)
{
    if (m_progress.status)
        m_progress.status(checksDueNote);
    const bool ok = runScript(scriptChecksDue, [&](dbmanage::Query &q) {
        // The horizon is today plus ChecksDueDays, passed as a Date parameter.
        q.setParam(u"Horizon"_s, today.addDays(ChecksDueDays), dbmanage::ParamType::Date);
    });
    if (ok) {
        // Only an already open ChecksDue table is refreshed; the signal is sent after every
        // successful run either way.
        if (m_checksDue && m_checksDue->isActive())
            guarded([&] { m_checksDue->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
        emit checksDueBuilt();
    }
    return ok;
}

QDate TdmCurrency::Today() const
{
    // The local date as the data module reports it; medical due dates and due colours are judged
    // against it, not against the basis date.
    return m_dm.localNow().date();
}

calc::ColourRoles TdmCurrency::DueColours(QDate due) const
{
    // Colours for a due date compared with today under the current options.
    return dueDateColours(due, Today(), m_options.current());
}

dbmanage::Table &TdmCurrency::ChecksDue()
{
    if (!m_checksDue || m_checksDue->connection() != &m_dm.adcOps) {
        m_checksDue = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::PS_ChecksDue);
        m_checksDue->setObjectName(component::tblPSChecksDue);
        // Made read-only, and opened only while connected, so the returned table may still be
        // inactive.
        m_checksDue->readOnly = true;
    }
    if (!m_checksDue->isActive() && m_dm.adcOps.isConnected())
        m_checksDue->open();
    return *m_checksDue;
}

void TdmCurrency::refreshPilotView()
{
    dbmanage::Dataset *pilots = m_dm.dataset(component::tblPilots);
    // A missing, closed or editing pilots dataset is left alone, so a refresh never disturbs a
    // record being edited.
    if (!pilots || !pilots->isActive() || pilots->isEditing())
        return;
    guarded([&] { pilots->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
}

// --- the build ----------------------------------------------------------------------------------

namespace {

// The periods the status rows name, as of the basis date.
struct BasisPeriods
{
    // Names and bounds that the status rows and the rest-period counts use.
    QString month, quarter;
    Moment quarterStart, quarterEnd, monthStart, monthEnd;
};

BasisPeriods basisPeriods(QDate basisDate, const CurrencyWindows &w)
{
    BasisPeriods b;
    // The C locale gives the English month name whatever the system locale is.
    b.month = QLocale::c().monthName(basisDate.month(), QLocale::LongFormat);
    b.quarter = quarterWord(basisDate);
    b.quarterStart = calc::quarterRange(basisDate).first;
    b.monthStart = calc::monthRange(basisDate).first;
    // The quarter and month ends are clipped to the basis end: with a basis of 15 May, the month
    // runs from 1 May to 15 May 23:59:59, so no rest is counted after the basis day.
    b.quarterEnd = std::min(calc::quarterRange(basisDate).last, w.basisEnd);
    b.monthEnd = std::min(calc::monthRange(basisDate).last, w.basisEnd);
    return b;
}

// Logbook entries (Pilot_No, Out_TS, In_TS, Type_Of_Time) in local time, each onto the list `to`
// of its pilot (`pilotOf`: none for a pilot not being built).
template <typename PilotOf>
void appendLogRows(dbmanage::Rows &rows, PilotOf pilotOf, int zone, std::vector<LogRow> PilotRow::*to)
{
    // Rows for pilots not in the map are skipped; the remaining rows keep the query's order, which
    // is what makes the lists newest first.
    const auto no = rows.column(u"Pilot_No"_s), out = rows.column(u"Out_TS"_s), in = rows.column(u"In_TS"_s),
               kind = rows.column(u"Type_Of_Time"_s);
    while (rows.next())
        if (PilotRow *p = pilotOf(rows.stored(no)))
            (p->*to).push_back({localOf(rows.stored(out), zone), localOf(rows.stored(in), zone),
                                isCommercialTime(rows.stored(kind).toString())});
}

// Day and night currency of one status row from the pilot's take-off and landing sums and the
// rating it stands for (none for a class row).
struct Currency
{
    // turbineMp records whether the turbine multi-pilot rule could apply.
    bool day = false, night = false, turbineMp = false;
};

Currency currencyOf(const TlifrRow *sums, const RatingRow *rating, const PilotRow &p, QDate basisDate,
                    const core::options::ProgramOptions &o)
{
    // With no sums row every flag stays false; with no rating the result comes from the sums
    // alone.
    Currency c;
    if (sums) {
        // Turbine_MP comes from the aircraft flown: "psTLIFRCalc" marks a grouping in which the
        // pilot flew an aircraft with Turbine set and Req_Crew above 1.
        c.turbineMp = sums->turbineMp > 0;
        // Enough night take-offs and landings make the pilot day current as well as night current.
        // With tlReq 3, night counts of 3 and 4 give both; night 2 with day counts of 5 and 3
        // gives day only.
        if (std::min(sums->nitTo, sums->nitLdg) >= o.tlReq)
            c.day = c.night = true;
        else
            c.day = std::min(sums->dayTo, sums->dayLdg) >= o.tlReq;
    }
    if (!rating)
        return c;
    // The check must fall due after the basis date: a check due on the basis day itself takes both
    // currencies away.
    if (rating->checkDue.isValid() && rating->checkDue > basisDate) {
        // The turbine multi-pilot rule is an alternative way to night currency; it never takes
        // away currency gained the ordinary way.
        if (c.turbineMp && !c.night)
            c.night = c.day && sums->block >= o.altMinBlockReq
                      && (rating->training142 || std::min(p.nitTo6m, p.nitLdg6m) >= o.altTlReq);
    } else {
        c.day = c.night = false;
    }
    return c;
}

}  // namespace

// One build's inputs and what its steps have read.
struct TdmCurrency::Build
{
    // One build's inputs and the rows read for it, passed through each step.
    int zone = 0;
    bool abbreviated = false;
    QDate basisDate;
    CurrencyWindows w;
    // The zone in days for the scripts: zone 10 gives about 0.4167.
    double zoneDays = 0;
    double endZ = 0;  // the basis end in zulu, as stored

    // The map holds pointers into this vector, so it must not grow once byNo is filled.
    std::vector<PilotRow> pilots;  // working pilots in key order
    QHash<QString, PilotRow *> byNo;
    // Raw PS_Block values, in BlockWindow order.
    QHash<QString, std::array<QVariant, 9>> blocks;  // PS_Block by pilot
    // The key parts are key()-normalized and joined with '|'; class sums use "-" as the type.
    QHash<QString, TlifrRow> tlifr;                  // PS_TLIFR by pilot|category|class|type

    // Null for a pilot number not among the working pilots, such as an archived pilot.
    PilotRow *pilotOf(const QVariant &no) const { return byNo.value(key(no)); }
};

bool TdmCurrency::BuildStatus(int zone, Mode mode, QDate basisDate)
{
    // The three flags drive the scope guard: shown closes the progress display, and recorded
    // together with !ok clears the basis again.
    const bool abbreviated = mode == Mode::Abbreviated;
    bool ok = false;
    bool shown = false;
    bool recorded = false;
    // The guard runs when the function returns, after the signal and the view refresh.
    const auto cleanUp = qScopeGuard([&] {
        if (shown && m_progress.close)
            m_progress.close();
        // A build that did not finish must not pass for one: the next request rebuilds.
        if (recorded && !ok)
            Invalidate();
    });
    guarded(
        [&] {
        const StatusBasis cached = Basis();
        // An identical cached basis counts as success without showing progress or sending
        // statusBuilt.
        if (cached.isValid() && cached.date == basisDate && cached.zone == zone && cached.abbreviated == abbreviated) {
            ok = true;
            return;
        }
        // The new basis is written before any work starts, so a build that stops partway leaves a
        // basis for the guard to clear.
        writeBasis({basisDate, zone, abbreviated});
        recorded = true;
        core::TdmOps::BusyScope busy(m_dm);
        if (m_progress.show)
            m_progress.show(progressCaption, u"Preparing..."_s);
        shown = true;

        Build b;
        b.zone = zone;
        b.abbreviated = abbreviated;
        b.basisDate = basisDate;
        b.w = computeWindows(basisDate, m_options.current());
        b.zoneDays = zone / 24.0;
        b.endZ = zuluBound(b.w.basisEnd, zone);
        // A failed script leaves ok false, which makes the guard invalidate the basis.
        if (!runSums(b))
            return;
        readPilots(b);
        readLogbook(b);
        readRatings(b);
        // The abbreviated mode reads no shifts or 24-hour rows, and writeStatus then leaves RQ,
        // RM, LimitedAfter and UnrestrictedAfter null.
        if (!abbreviated)
            readRestAndLimits(b);
        readNextDayOff(b);
        readSumTables(b);
        writeStatus(b);
        ok = true;
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // statusBuilt is sent only after a real build, while the pilot view is refreshed after any
    // attempt that showed progress, failed ones included.
    if (ok && shown)
        emit statusBuilt();
    if (shown)
        refreshPilotView();
    return ok;
}

// 1. The set-based sums: take-offs, landings and instrument figures, the six-month alternative,
// the block totals; each script in its own transaction. False after a failure (reported).
bool TdmCurrency::runSums(Build &b)
{
    // Each script commits on its own through runScript, so the scripts that already ran stay
    // committed when a later one fails.
    const CurrencyWindows &w = b.w;
    const Bounds tl = boundsOf(w.takeOffLanding, w, b.zone);
    const Bounds ins = boundsOf(w.instrument, w, b.zone);
    const Bounds alt = boundsOf(w.altBlock, w, b.zone);
    const Bounds alt6 = boundsOf(w.altTakeOffLanding, w, b.zone);
    // The overall range for the TLIFR script runs from the earliest of its three window starts to
    // the basis end; the end + 1 start of a switched-off window never lowers the minimum.
    const double tlifrStart = std::min({tl.start, ins.start, alt.start});
    if (!runScript(scriptTLIFR, [&](dbmanage::Query &q) {
            setBounds(q, u"TLStart"_s, u"TLEnd"_s, tl);
            setBounds(q, u"InsStart"_s, u"InsEnd"_s, ins);
            setBounds(q, u"AltStart"_s, u"AltEnd"_s, alt);
            setBounds(q, u"StartDate"_s, u"EndDate"_s, {tlifrStart, b.endZ});
            q.setParam(u"ZoneDays"_s, b.zoneDays, dbmanage::ParamType::Float);
        }))
        return false;
    if (!runScript(scriptTL6M, [&](dbmanage::Query &q) {
            setBounds(q, u"AltStart"_s, u"AltEnd"_s, alt6);
            q.setParam(u"ZoneDays"_s, b.zoneDays, dbmanage::ParamType::Float);
        }))
        return false;
    // This starts at the basis end, so with every block window switched off StartDate and EndDate
    // both equal the basis end.
    double blockStart = b.endZ;
    return runScript(scriptBlock, [&](dbmanage::Query &q) {
        // Parameter names in BlockWindow order; each end parameter adds "End", such as D7D and
        // D7DEnd.
        static const char *const names[BlockWindowCount]
            = {"D7D", "D30D", "D90D", "D365D", "DM", "DYR", "DCQ", "DLQ", "D2Q"};
        for (int i = 0; i < BlockWindowCount; ++i) {
            const Bounds bounds = boundsOf(w.block[i], w, b.zone);
            const QString name = QString::fromLatin1(names[i]);
            setBounds(q, name, name + u"End"_s, bounds);
            blockStart = std::min(blockStart, bounds.start);
        }
        setBounds(q, u"StartDate"_s, u"EndDate"_s, {blockStart, b.endZ});
        q.setParam(u"ZoneDays"_s, b.zoneDays, dbmanage::ParamType::Float);
    });
}

// 2. What the per-pilot pass reads, for all pilots at once: first the working pilots.
void TdmCurrency::readPilots(Build &b)
{
    // Only pilots whose Archived flag is 0 or null are read, in Pilot_No order.
    dbmanage::Rows rows(m_dm.adcOps,
                        u"SELECT \"Pilot_No\", \"Last_Name\", \"First_Name\", \"Med_Class\", \"BirthDate\", "
                        u"\"Med_Date\", \"Med_Due_P\", \"Med_Due_C\", \"Med_Due_A\", \"Max24H\", "
                        u"\"Nit_TO_6M\", \"Nit_Ldg_6M\" FROM Pilots WHERE COALESCE(\"Archived\", 0) = 0 "
                        u"ORDER BY \"Pilot_No\""_s);
    const auto no = rows.column(u"Pilot_No"_s), last = rows.column(u"Last_Name"_s),
               first = rows.column(u"First_Name"_s), medClass = rows.column(u"Med_Class"_s),
               birth = rows.column(u"BirthDate"_s), medDate = rows.column(u"Med_Date"_s),
               max24h = rows.column(u"Max24H"_s), nitTo = rows.column(u"Nit_TO_6M"_s),
               nitLdg = rows.column(u"Nit_Ldg_6M"_s);
    const dbmanage::Rows::Column medDue[3]
        = {rows.column(u"Med_Due_P"_s), rows.column(u"Med_Due_C"_s), rows.column(u"Med_Due_A"_s)};
    while (rows.next()) {
        PilotRow p;
        p.pilotNo = text(rows.stored(no));
        p.lastName = text(rows.stored(last));
        p.firstName = text(rows.stored(first));
        p.medClass = text(rows.stored(medClass));
        p.birthDate = dateOf(rows.stored(birth));
        p.medDate = dateOf(rows.stored(medDate));
        for (int i = 0; i < 3; ++i)
            p.medDue[i] = dateOf(rows.stored(medDue[i]));
        // A null Max24H reads as 0, which later gives the invalid-limit warning.
        p.max24h = rows.stored(max24h).toDouble();
        p.nitTo6m = intOf(rows.stored(nitTo));
        p.nitLdg6m = intOf(rows.stored(nitLdg));
        b.pilots.push_back(std::move(p));
    }
    // The map is filled only after every push, so its pointers stay valid.
    for (PilotRow &p : b.pilots)
        b.byNo.insert(key(p.pilotNo), &p);
}

// The logbook entries of B24H (every entry leaving after the basis − 2 days) and each pilot's
// smallest check-ride due date (ChkDue: a ride without a due date is the smallest value).
void TdmCurrency::readLogbook(Build &b)
{
    // Entries that depart after the basis start − 2 days (the bound converted to zulu), have an
    // arrival, and are not initialization records. They come per pilot with the newest departure
    // first, as block24hMinutes walks them.
    dbmanage::Rows rows(m_dm.adcOps,
                        u"SELECT \"Pilot_No\", \"Out_TS\", \"In_TS\", \"Type_Of_Time\" FROM PilotLog "
                        u"WHERE \"Out_TS\" > ? AND \"In_TS\" IS NOT NULL AND COALESCE(\"InitializationRecord\", 0) = 0 "
                        u"ORDER BY +\"Pilot_No\", \"Out_TS\" DESC"_s,
                        {zuluBound(b.w.basisStart.addDays(-2), b.zone)});
    appendLogRows(
        rows, [&](const QVariant &no) { return b.pilotOf(no); }, b.zone, &PilotRow::recent);

    // MIN over COALESCE(Check_Due, 0) turns any ride without a due date into 0, the smallest
    // value.
    dbmanage::Rows rides(m_dm.adcOps, u"SELECT \"Pilot_No\", MIN(COALESCE(\"Check_Due\", 0)) AS \"Due\" FROM ChkRides "
                                      u"GROUP BY \"Pilot_No\""_s);
    const auto rideNo = rides.column(u"Pilot_No"_s), due = rides.column(u"Due"_s);
    while (rides.next())
        if (PilotRow *p = b.pilotOf(rides.stored(rideNo)))
            p->checkDueMin = rides.stored(due);
}

void TdmCurrency::readRatings(Build &b)
{
    // Rows come per pilot in rowid order, which is also the order in which writeStatus writes that
    // pilot's rating rows.
    dbmanage::Rows rows(
        m_dm.adcOps, u"SELECT \"Pilot_No\", \"Category\", \"Class\", \"Type\", \"Check_Date_B\", \"Check_Date_A1\", "
                     u"\"Check_Date_A23\", \"Check_Date_A48\", \"Due_Date_B\", \"Due_Date_A1\", \"Due_Date_A23\", "
                     u"\"Due_Date_A48\", \"Check_Due\", \"142_Training\" FROM Ratings ORDER BY \"Pilot_No\", rowid"_s);
    const auto no = rows.column(u"Pilot_No"_s), category = rows.column(u"Category"_s), clazz = rows.column(u"Class"_s),
               type = rows.column(u"Type"_s), checkDue = rows.column(u"Check_Due"_s),
               training = rows.column(u"142_Training"_s);
    // Suffixes of the Check_Date_ and Due_Date_ columns, in the order statusColumns lists them.
    static const char *const checks[4] = {"B", "A1", "A23", "A48"};
    dbmanage::Rows::Column checkDates[4], dueDates[4];
    for (int i = 0; i < 4; ++i) {
        checkDates[i] = rows.column(u"Check_Date_"_s + QLatin1String(checks[i]));
        dueDates[i] = rows.column(u"Due_Date_"_s + QLatin1String(checks[i]));
    }
    while (rows.next()) {
        PilotRow *p = b.pilotOf(rows.stored(no));
        if (!p)
            continue;
        RatingRow r;
        r.category = key(rows.stored(category));
        r.clazz = key(rows.stored(clazz));
        r.type = key(rows.stored(type));
        for (int i = 0; i < 4; ++i)
            r.checkDates << rows.stored(checkDates[i]);
        for (int i = 0; i < 4; ++i)
            r.dueDates << rows.stored(dueDates[i]);
        // A check due of 0 or null becomes an invalid date, which currencyOf treats as a check not
        // current.
        r.checkDue = dateOf(rows.stored(checkDue));
        r.training142 = intOf(rows.stored(training)) != 0;
        p->ratings.push_back(std::move(r));
    }
}

// The full build only: the shifts that overlap the current quarter (rest periods), and for the
// 24-hour limit, from each pilot's last arrival between the earliest window start and the basis
// end, the entries arriving in the 24 hours before it. The last arrival is looked for below the
// basis end + 2 days: no entry takes longer. (The statements here order with "+Pilot_No" and
// join with CROSS JOIN so that SQLite reads the index ranges of the window instead of the whole
// logbook in pilot order.)
void TdmCurrency::readRestAndLimits(Build &b)
{
    // The shift query takes every shift overlapping the basis quarter (Off_Duty after its start
    // and On_Duty before its end), per pilot in On_Duty order, as restPeriods needs.
    const Window quarter{calc::quarterRange(b.basisDate).first, calc::quarterRange(b.basisDate).last, false};
    dbmanage::Rows shifts(m_dm.adcOps,
                          u"SELECT \"Pilot_No\", \"On_Duty\", \"Off_Duty\" FROM ShiftLog "
                          u"WHERE \"Off_Duty\" > ? AND \"On_Duty\" < ? ORDER BY +\"Pilot_No\", \"On_Duty\""_s,
                          {zuluBound(quarter.start, b.zone), zuluBound(quarter.end, b.zone)});
    const auto shiftNo = shifts.column(u"Pilot_No"_s), on = shifts.column(u"On_Duty"_s),
               off = shifts.column(u"Off_Duty"_s);
    while (shifts.next())
        if (PilotRow *p = b.pilotOf(shifts.stored(shiftNo)))
            p->shifts.push_back({localOf(shifts.stored(on), b.zone), localOf(shifts.stored(off), b.zone)});

    // ?1 is the earliest window start and ?2 the basis end, both in stored zulu days. The CTE
    // takes each working pilot's latest arrival after ?1 and below ?2 + 2 days, among entries
    // departing before ?2. The join then keeps that pilot's entries arriving within one stored
    // day, 24 hours, up to and including that arrival. A pilot without such an arrival has li
    // NULL, so the comparisons fail and he gets no rows.
    dbmanage::Rows rows(
        m_dm.adcOps,
        u"WITH last AS MATERIALIZED (SELECT p.\"Pilot_No\" AS pilot, (SELECT l.\"In_TS\" FROM PilotLog l "
        u"WHERE l.\"Pilot_No\" = p.\"Pilot_No\" AND l.\"In_TS\" > ?1 AND l.\"In_TS\" < ?2 + 2 "
        u"AND l.\"Out_TS\" < ?2 AND COALESCE(l.\"InitializationRecord\", 0) = 0 "
        u"ORDER BY l.\"In_TS\" DESC LIMIT 1) AS li FROM Pilots p WHERE COALESCE(p.\"Archived\", 0) = 0) "
        u"SELECT l.\"Pilot_No\", l.\"Out_TS\", l.\"In_TS\", l.\"Type_Of_Time\" FROM last "
        u"CROSS JOIN PilotLog l ON l.\"Pilot_No\" = last.pilot AND l.\"In_TS\" >= last.li - 1 "
        u"AND l.\"In_TS\" <= last.li "
        u"WHERE l.\"In_TS\" > ?1 AND l.\"Out_TS\" < ?2 AND COALESCE(l.\"InitializationRecord\", 0) = 0 "
        u"ORDER BY l.\"Pilot_No\", l.\"In_TS\" DESC"_s,
        {zuluBound(b.w.earliestStart(), b.zone), b.endZ});
    appendLogRows(
        rows, [&](const QVariant &no) { return b.pilotOf(no); }, b.zone, &PilotRow::last24);
}

// The next day off, when the operations module's query has its text.
void TdmCurrency::readNextDayOff(Build &b)
{
    // Only the SQL text of the operations module's query is borrowed; it runs in a separate Query
    // on adcOps.
    dbmanage::Query *ops = m_dm.query(component::qryNextDayOff);
    if (!ops || ops->sql().trimmed().isEmpty())
        return;
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(ops->sql());
    // The text alone carries no parameter values: the rest cycle and the moment now.
    q.setParam(u"DayOffIn"_s, m_options.current().f121SupDayOffIn, dbmanage::ParamType::Integer);
    const QDateTime now = m_dm.utcNow();
    // The date and time are rebuilt with Qt::UTC so that they are converted to days as UTC.
    q.setParam(u"Now"_s, dbmanage::dateTimeToDays(QDateTime(now.date(), now.time(), Qt::UTC)),
               dbmanage::ParamType::Float);
    guarded(
        [&] {
        q.open();
        dbmanage::Field *no = q.findField(u"pilot_no"_s);
        dbmanage::Field *next = q.findField(u"next_dayoff"_s);
        dbmanage::Field *hours = q.findField(u"hrs_rem"_s);
        // Without a pilot_no field the loop does not run; a missing next_dayoff or hrs_rem field
        // leaves that value null.
        for (q.first(); no && !q.eof(); q.next()) {
            if (PilotRow *p = b.pilotOf(no->value())) {
                p->nextDayOff = next ? next->value() : QVariant();
                p->hoursRemaining = hours ? hours->value() : QVariant();
            }
        }
        },
        [this](const QString &m) { m_dm.reportError(m); });
}

// What the scripts of step 1 wrote: the block totals and the take-off and landing sums.
void TdmCurrency::readSumTables(Build &b)
{
    dbmanage::Rows blocks(m_dm.adcOps, u"SELECT \"Pilot_No\", \"B7D\", \"B30D\", \"B90D\", \"B365D\", \"BM\", \"BYR\", "
                                       u"\"BCQ\", \"BLQ\", \"B2Q\" FROM PS_Block"_s);
    const auto blockNo = blocks.column(u"Pilot_No"_s);
    dbmanage::Rows::Column blockColumns[9];
    // Column i is named by blockWindowName, so figures[i] lines up with w.block[i] and with the
    // block columns of statusColumns.
    for (int i = 0; i < 9; ++i)
        blockColumns[i] = blocks.column(blockWindowName(BlockWindow(i)));
    while (blocks.next()) {
        std::array<QVariant, 9> figures;
        for (int i = 0; i < 9; ++i)
            figures[i] = blocks.stored(blockColumns[i]);
        b.blocks.insert(key(blocks.stored(blockNo)), figures);
    }

    dbmanage::Rows sums(m_dm.adcOps,
                        u"SELECT \"Pilot_No\", \"Category\", \"Class\", \"Acft_Type\", \"Turbine_MP\", \"Day_TO\", "
                        u"\"Day_Ldg\", \"Nit_TO\", \"Nit_Ldg\", \"Apch\", \"Hold\", \"BlockTime_90D\" FROM PS_TLIFR"_s);
    const auto no = sums.column(u"Pilot_No"_s), category = sums.column(u"Category"_s), clazz = sums.column(u"Class"_s),
               type = sums.column(u"Acft_Type"_s), turbine = sums.column(u"Turbine_MP"_s),
               dayTo = sums.column(u"Day_TO"_s), dayLdg = sums.column(u"Day_Ldg"_s), nitTo = sums.column(u"Nit_TO"_s),
               nitLdg = sums.column(u"Nit_Ldg"_s), apch = sums.column(u"Apch"_s), hold = sums.column(u"Hold"_s),
               block = sums.column(u"BlockTime_90D"_s);
    while (sums.next()) {
        // Values in TlifrRow declaration order, turbineMp first.
        const TlifrRow r{intOf(sums.stored(turbine)), intOf(sums.stored(dayTo)),    intOf(sums.stored(dayLdg)),
                         intOf(sums.stored(nitTo)),   intOf(sums.stored(nitLdg)),   intOf(sums.stored(apch)),
                         intOf(sums.stored(hold)),    sums.stored(block).toDouble()};
        // Pilot, category, class and aircraft type, each key()-normalized, joined with '|' to
        // match the lookup in writeStatus.
        b.tlifr.insert(QStringList{key(sums.stored(no)), key(sums.stored(category)), key(sums.stored(clazz)),
                                   key(sums.stored(type))}
                           .join(u'|'),
                       r);
    }
}

// a. A pilot's medical due dates as of today, written back where they changed.
void TdmCurrency::refreshMedicalDue(const QString &pilotNo, const QDate (&due)[3])
{
    // The table object is made once, on the primary index; its beforePost handler stamps the
    // modified-by fields on every post, and the handler is kept in m_handlers.
    if (!m_pilots) {
        m_pilots = std::make_unique<dbmanage::Table>(&m_dm.adcOps, table::Pilots);
        m_pilots->setIndexName(u"PRIMARY"_s);
        m_handlers << m_pilots->beforePost.add([this](dbmanage::Dataset &d) { m_dm.SetModifiedBy(d); });
    }
    if (!m_pilots->isActive())
        m_pilots->open();
    // A pilot that cannot be found or edited is silently left unchanged.
    if (!m_pilots->locate({u"Pilot_No"_s}, {pilotNo}) || !m_dm.TryEdit(m_pilots.get(), 1, core::Tell::Quiet))
        return;
    try {
        (*m_pilots)[field::Med_Due_P].setValue(due[0]);
        (*m_pilots)[field::Med_Due_C].setValue(due[1]);
        (*m_pilots)[field::Med_Due_A].setValue(due[2]);
        m_pilots->post();
    } catch (...) {
        // A refused post must not leave the record in edit for the next build.
        m_pilots->cancel();
        throw;
    }
}

// 3. The per-pilot pass: the status rows of every pilot, in one transaction.
void TdmCurrency::writeStatus(Build &b)
{
    // Every PilotStatus row is deleted and written again inside one unit of work, and commit is
    // reached only after every pilot has been written.
    const core::options::ProgramOptions &o = m_options.current();
    const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
    const CurrencyWindows &w = b.w;
    const QDate today = Today();
    const BasisPeriods periods = basisPeriods(b.basisDate, w);

    dbmanage::Connection &c = m_dm.adcOps;
    dbmanage::UnitOfWork work(c);
    c.execute(u"DELETE FROM PilotStatus"_s);
    dbmanage::Statement insert = c.prepare(insertStatusSql());
    // Integer steps: 3 pilots give 33, so the last pilot shows 99; more than 100 pilots give a
    // step of 0, and the percentage stays at 0.
    const int step = b.pilots.empty() ? 0 : 100 / int(b.pilots.size());
    int position = 0;
    for (PilotRow &p : b.pilots) {
        ++position;
        if (m_progress.status)
            m_progress.status(u"scanning records for "_s + p.lastName + u"..."_s);
        if (m_progress.percent)
            m_progress.percent(position * step);

        // Medical due dates are recomputed against today, not the basis date, and written back
        // only for pilots where one differs.
        const MedicalDueDates med = medicalDueDates(o, p.medClass, p.birthDate, p.medDate, today);
        const QDate due[3] = {med.privatePilot, med.commercial, med.airlineTransport};
        if (!std::equal(std::begin(due), std::end(due), std::begin(p.medDue)))
            refreshMedicalDue(p.pilotNo, due);

        // b. – e.
        const int b24 = block24hMinutes(p.recent, b.basisDate);
        QVariant rq, rm, limitedAfter, unrestrictedAfter;
        if (!b.abbreviated) {
            rq = restPeriods(p.shifts, periods.quarterStart, periods.quarterEnd, scheme);
            rm = restPeriods(p.shifts, periods.monthStart, periods.monthEnd, scheme);
            // These defaults, one day before the basis end, stand when Max24H is 1 hour or less;
            // otherwise the limit in hours is turned into minutes, so 8.0 gives 480.
            BlockLimitTimes t{w.basisEnd.addDays(-1), w.basisEnd.addDays(-1)};
            if (p.max24h <= 1) {
                if (m_dm.ui().warning)
                    m_dm.ui().warning(invalidLimitMessage(p.lastName));
            } else {
                t = blockLimitTimes(p.last24, int(p.max24h * 60), w.basisEnd);
            }
            limitedAfter = storedMoment(t.limitedAfter);
            unrestrictedAfter = storedMoment(t.unrestrictedAfter);
        }
        QVariant chkDue;
        // Only a positive smallest due date is written.
        if (p.checkDueMin.isValid() && p.checkDueMin.toLongLong() > 0)
            chkDue = p.checkDueMin.toLongLong();

        QVariantList common{p.pilotNo,
                            p.lastName,
                            p.firstName,
                            storedDate(due[0]),
                            storedDate(due[1]),
                            storedDate(due[2]),
                            storedMomentOf(p.nextDayOff),
                            p.hoursRemaining,
                            storedDate(b.basisDate),
                            periods.month,
                            periods.quarter,
                            rq,
                            rm};
        const auto block = b.blocks.constFind(key(p.pilotNo));
        for (int i = 0; i < 9; ++i)
            common << (block == b.blocks.constEnd() ? QVariant() : (*block)[i]);
        // B24H goes from minutes to decimal hours under the rounding scheme; Max24H is truncated
        // to whole hours, so 8.7 gives 8.
        common << chkDue << calc::decimalHoursOfMinutes(b24, scheme) << qint64(std::trunc(p.max24h)) << limitedAfter
               << unrestrictedAfter;

        // Each call writes one status row: the common values, then category, class and type, the
        // rating values (10 nulls for a class row), and the sums, which are zeros when there is no
        // PS_TLIFR row. The row must come to 50 values, one per placeholder.
        const auto append
            = [&](const QString &category, const QString &clazz, const QString &type, const RatingRow *rating) {
            QVariantList row = common;
            row << category << clazz << type;
            const auto found
                = b.tlifr.constFind(QStringList{key(p.pilotNo), category, clazz, rating ? type : u"-"_s}.join(u'|'));
            const TlifrRow t = found == b.tlifr.constEnd() ? TlifrRow{} : *found;
            const Currency current
                = currencyOf(found == b.tlifr.constEnd() ? nullptr : &*found, rating, p, b.basisDate, o);
            if (rating) {
                row << rating->checkDates << rating->dueDates << storedDate(rating->checkDue)
                    << qint64(rating->training142 ? 1 : 0);
            } else {
                for (int i = 0; i < 10; ++i)
                    row << QVariant();
            }
            row << qint64(t.dayTo) << qint64(t.dayLdg) << qint64(t.nitTo) << qint64(t.nitLdg) << qint64(t.apch)
                << qint64(t.hold) << t.block << qint64(current.turbineMp) << qint64(current.day)
                << qint64(current.night);
            insert.reset();
            insert.bindAll(row);
            insert.exec();
        };

        // f. and g.
        append(u"AIR"_s, u"SEL"_s, u"(all)"_s, nullptr);
        append(u"AIR"_s, u"MEL"_s, u"(all)"_s, nullptr);
        for (const RatingRow &r : p.ratings) {
            if (!r.type.isEmpty())
                append(r.category, r.clazz, r.type, &r);
            else if (!(r.category == u"AIR"_s && (r.clazz == u"SEL"_s || r.clazz == u"MEL"_s)))
                append(r.category, r.clazz, u"(all)"_s, nullptr);
        }
    }
    // The note of the local write follows the commit.
    work.commit();
    c.noteLocalWrite(u"pilotstatus"_s);
}

// --- explaining a figure ------------------------------------------------------------------------

QList<LimitFigure> TdmCurrency::LimitFigures(const QString &pilotNo) const
{
    // Empty when no basis is cached or the pilot has no status row.
    QList<LimitFigure> figures;
    guarded(
        [&] {
        const StatusBasis basis = Basis();
        if (!basis.isValid())
            return;
        // The windows are recomputed from the cached basis date under the options as they are now.
        const CurrencyWindows w = computeWindows(basis.date, m_options.current());
        dbmanage::Rows row(
            m_dm.adcOps,
            u"SELECT \"B24H\", \"Max24H\", \"B7D\", \"B30D\", \"B90D\", \"B365D\", \"BM\", \"BYR\", "
            u"\"BCQ\", \"BLQ\", \"B2Q\" FROM PilotStatus WHERE \"Pilot_No\" = ? ORDER BY rowid LIMIT 1"_s,
            {pilotNo.trimmed()});
        // Only the pilot's first row is read, since the limit columns come from the common values
        // shared by all of a pilot's rows.
        if (!row.next())
            return;
        const auto figure = [&](const QString &name) { return row.stored(row.column(name)).toDouble(); };
        // B24H comes first, with Max24H as its limit and the 24 hours before the basis day as its
        // window; then the nine block figures with the limits from the windows. A null figure
        // reads as 0.
        figures << LimitFigure{u"B24H"_s, figure(u"B24H"_s), figure(u"Max24H"_s), w.hours24};
        for (int i = 0; i < BlockWindowCount; ++i) {
            const QString name = blockWindowName(BlockWindow(i));
            figures << LimitFigure{name, figure(name), w.limit[i], w.block[i]};
        }
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return figures;
}

}  // namespace twq::pilots::currency
