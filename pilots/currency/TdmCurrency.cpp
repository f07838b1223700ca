#include "pilots/currency/TdmCurrency.h"

#include "base/error/Error.h"
#include "calc/CalendarPeriods.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Statement.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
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

namespace twq::pilots::currency {

using calc::Moment;

const QString TdmCurrency::scriptTLIFR = u"psTLIFRCalc"_s;
const QString TdmCurrency::scriptTL6M = u"psTL6MCalc"_s;
const QString TdmCurrency::scriptBlock = u"psBlockCalc"_s;
const QString TdmCurrency::scriptChecksDue = u"psChecksDue"_s;
const QString TdmCurrency::progressCaption = u"Compiling currency & limitations information..."_s;
const QString TdmCurrency::checksDueNote = u"Scanning for pilot checks due..."_s;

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
    return double(m.dayNumber()) + double(m.msecsOfDay()) / double(Moment::MSecsPerDay);
}

// local = zulu − Z hours; the zulu bound of a local moment is local + Z hours.
double zuluBound(Moment local, int zone)
{
    return storedDays(local.addSecs(zone * SecsPerHour));
}

Moment localOf(const QVariant &storedZulu, int zone)
{
    if (!storedZulu.isValid() || storedZulu.isNull())
        return {};
    return Moment::fromDays(storedZulu.toDouble()).addSecs(-zone * SecsPerHour);
}

QString text(const QVariant &v)
{
    return v.toString().trimmed();
}

QString key(const QVariant &v)
{
    return v.toString().trimmed().toUpper();
}

QDate dateOf(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull() || stored.toLongLong() <= 0)
        return {};
    return calc::dateOfDayNumber(stored.toLongLong());
}

QVariant storedDate(QDate d)
{
    return d.isValid() ? QVariant(calc::dayNumberOf(d)) : QVariant();
}

QVariant storedMoment(Moment m)
{
    return m.isEmpty() ? QVariant() : QVariant(storedDays(m));
}

// A moment as a query hands it over: a date-time, or a bare day count when the column is an
// expression without a declared type.
QVariant storedMomentOf(const QVariant &v)
{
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
    return v.isNull() ? 0 : int(v.toLongLong());
}

// A window handed to SQL: zulu bounds, an empty window as a start after its end.
struct Bounds
{
    double start = 0;
    double end = 0;
};

Bounds boundsOf(const Window &w, const CurrencyWindows &all, int zone)
{
    if (w.isEmpty()) {
        const double end = zuluBound(all.basisEnd, zone);
        return {end + 1, end};
    }
    return {zuluBound(w.start, zone), zuluBound(w.end, zone)};
}

void setBounds(dbmanage::Query &q, const QString &start, const QString &end, const Bounds &b)
{
    q.setParam(start, b.start, dbmanage::ParamType::Float);
    q.setParam(end, b.end, dbmanage::ParamType::Float);
}

// Runs a statement over every row, handing each to `row`.
void forEachRow(dbmanage::Connection &c, const QString &sql, const QVariantList &binds,
                const std::function<void(const dbmanage::Statement &)> &row)
{
    dbmanage::Statement st = c.prepare(sql);
    st.bindAll(binds);
    while (st.step())
        row(st);
}

QString quarterWord(QDate d)
{
    static const char *const words[4] = {"First", "Second", "Third", "Fourth"};
    return QString::fromLatin1(words[(d.month() - 1) / 3]);
}

struct RatingRow
{
    QString category, clazz, type;
    QVariantList checkDates;  // B, A1, A23, A48
    QVariantList dueDates;
    QDate checkDue;
    bool training142 = false;
};

struct TlifrRow
{
    int turbineMp = 0;
    int dayTo = 0, dayLdg = 0, nitTo = 0, nitLdg = 0, apch = 0, hold = 0;
    double block = 0;
};

struct PilotRow
{
    QString pilotNo, lastName, firstName;
    QString medClass;
    QDate birthDate, medDate;
    QDate medDue[3];  // P, C, A as stored
    double max24h = 0;
    int nitTo6m = 0, nitLdg6m = 0;
    std::vector<LogRow> recent;  // for B24H, newest first
    std::vector<LogRow> last24;  // for the limit times, newest arrival first
    std::vector<ShiftRow> shifts;
    std::vector<RatingRow> ratings;
    QVariant checkDueMin;  // smallest Check_Due over the check rides (0 for a ride without)
    QVariant nextDayOff, hoursRemaining;
};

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
    QStringList quoted, marks;
    for (const QString &c : statusColumns()) {
        quoted << u"\"%1\""_s.arg(c);
        marks << u"?"_s;
    }
    return u"INSERT INTO PilotStatus (%1) VALUES (%2)"_s.arg(quoted.join(u", "_s), marks.join(u", "_s));
}

}  // namespace

TdmCurrency::TdmCurrency(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent)
    : QObject(parent), m_dm(dm), m_options(options)
{}

TdmCurrency::~TdmCurrency() = default;

// --- the cache row ------------------------------------------------------------------------------

void TdmCurrency::ensureCacheRow()
{
    dbmanage::Connection &c = m_dm.adcOps;
    dbmanage::Statement count = c.prepare(u"SELECT COUNT(*) FROM CurSync"_s);
    if (count.step() && count.column(0).toLongLong() > 0)
        return;
    c.execute(u"INSERT INTO CurSync (\"LW\") VALUES (0)"_s);
    c.noteLocalWrite(u"cursync"_s);
}

dbmanage::Table &TdmCurrency::cacheTable()
{
    if (!m_cache || m_cache->connection() != &m_dm.adcOps) {
        m_cache = std::make_unique<dbmanage::Table>(&m_dm.adcOps, u"CurSync"_s);
        m_cache->setObjectName(u"tblCurSync"_s);
    }
    if (!m_cache->isActive()) {
        ensureCacheRow();
        m_cache->open();
    }
    m_cache->first();
    return *m_cache;
}

StatusBasis TdmCurrency::Basis() const
{
    StatusBasis b;
    dbmanage::Statement st = m_dm.adcOps.prepare(u"SELECT \"BasisDate\", \"BasisZone\", \"LW\" FROM CurSync "
                                                 u"ORDER BY rowid LIMIT 1"_s);
    if (!st.step())
        return b;
    const QVariant date = st.column(0);
    if (!date.isNull() && date.toDouble() > 0)
        b.date = Moment::fromDays(date.toDouble()).date();
    b.zone = intOf(st.column(1));
    b.abbreviated = intOf(st.column(2)) != 0;
    return b;
}

bool TdmCurrency::writeBasis(const StatusBasis &basis)
{
    dbmanage::Table &t = cacheTable();
    if (!m_dm.TryEdit(&t, 2, core::Tell::Quiet))
        return false;
    try {
        if (basis.isValid()) {
            t[u"BasisDate"_s].setValue(Moment::fromDate(basis.date).toDateTime());
            t[u"BasisZone"_s].setValue(basis.zone);
            t[u"LW"_s].setValue(basis.abbreviated);
        } else {
            t[u"BasisDate"_s].clear();
            t[u"BasisZone"_s].clear();
            t[u"LW"_s].clear();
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
        q.setParam(u"Horizon"_s, today.addDays(ChecksDueDays), dbmanage::ParamType::Date);
    });
    if (ok) {
        if (m_checksDue && m_checksDue->isActive())
            guarded([&] { m_checksDue->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
        emit checksDueBuilt();
    }
    return ok;
}

QDate TdmCurrency::Today() const
{
    return m_dm.localNow().date();
}

calc::ColourRoles TdmCurrency::DueColours(QDate due) const
{
    return dueDateColours(due, Today(), m_options.current());
}

dbmanage::Table &TdmCurrency::ChecksDue()
{
    if (!m_checksDue || m_checksDue->connection() != &m_dm.adcOps) {
        m_checksDue = std::make_unique<dbmanage::Table>(&m_dm.adcOps, u"PS_ChecksDue"_s);
        m_checksDue->setObjectName(u"tblPSChecksDue"_s);
        m_checksDue->readOnly = true;
    }
    if (!m_checksDue->isActive() && m_dm.adcOps.isConnected())
        m_checksDue->open();
    return *m_checksDue;
}

void TdmCurrency::refreshPilotView()
{
    dbmanage::Dataset *pilots = m_dm.dataset(u"tblPilots"_s);
    if (!pilots || !pilots->isActive() || pilots->isEditing())
        return;
    guarded([&] { pilots->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
}

// --- the build ----------------------------------------------------------------------------------

bool TdmCurrency::BuildStatus(int zone, Mode mode, QDate basisDate)
{
    const bool abbreviated = mode == Mode::Abbreviated;
    bool ok = false;
    bool shown = false;
    bool recorded = false;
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
        if (cached.isValid() && cached.date == basisDate && cached.zone == zone && cached.abbreviated == abbreviated) {
            ok = true;
            return;
        }
        writeBasis({basisDate, zone, abbreviated});
        recorded = true;
        core::TdmOps::BusyScope busy(m_dm);
        if (m_progress.show)
            m_progress.show(progressCaption, u"Preparing..."_s);
        shown = true;

        const core::options::ProgramOptions &o = m_options.current();
        const calc::RoundingScheme scheme = m_options.formats().roundingScheme();
        const CurrencyWindows w = computeWindows(basisDate, o);
        const double zoneDays = zone / 24.0;
        const double endZ = zuluBound(w.basisEnd, zone);

        // 1. The set-based sums.
        const Bounds tl = boundsOf(w.takeOffLanding, w, zone);
        const Bounds ins = boundsOf(w.instrument, w, zone);
        const Bounds alt = boundsOf(w.altBlock, w, zone);
        const Bounds alt6 = boundsOf(w.altTakeOffLanding, w, zone);
        const double tlifrStart = std::min({tl.start, ins.start, alt.start});
        if (!runScript(scriptTLIFR, [&](dbmanage::Query &q) {
                setBounds(q, u"TLStart"_s, u"TLEnd"_s, tl);
                setBounds(q, u"InsStart"_s, u"InsEnd"_s, ins);
                setBounds(q, u"AltStart"_s, u"AltEnd"_s, alt);
                setBounds(q, u"StartDate"_s, u"EndDate"_s, {tlifrStart, endZ});
                q.setParam(u"ZoneDays"_s, zoneDays, dbmanage::ParamType::Float);
            }))
            return;
        if (!runScript(scriptTL6M, [&](dbmanage::Query &q) {
                setBounds(q, u"AltStart"_s, u"AltEnd"_s, alt6);
                q.setParam(u"ZoneDays"_s, zoneDays, dbmanage::ParamType::Float);
            }))
            return;
        double blockStart = endZ;
        if (!runScript(scriptBlock, [&](dbmanage::Query &q) {
                static const char *const names[BlockWindowCount]
                    = {"D7D", "D30D", "D90D", "D365D", "DM", "DYR", "DCQ", "DLQ", "D2Q"};
                for (int i = 0; i < BlockWindowCount; ++i) {
                    const Bounds b = boundsOf(w.block[i], w, zone);
                    const QString name = QString::fromLatin1(names[i]);
                    setBounds(q, name, name + u"End"_s, b);
                    blockStart = std::min(blockStart, b.start);
                }
                setBounds(q, u"StartDate"_s, u"EndDate"_s, {blockStart, endZ});
                q.setParam(u"ZoneDays"_s, zoneDays, dbmanage::ParamType::Float);
            }))
            return;

        // 2. What the per-pilot pass reads, for all pilots at once.
        dbmanage::Connection &c = m_dm.adcOps;
        std::vector<PilotRow> pilots;
        QHash<QString, PilotRow *> byNo;
        forEachRow(c,
                   u"SELECT \"Pilot_No\", \"Last_Name\", \"First_Name\", \"Med_Class\", \"BirthDate\", \"Med_Date\", "
                   u"\"Med_Due_P\", \"Med_Due_C\", \"Med_Due_A\", \"Max24H\", \"Nit_TO_6M\", \"Nit_Ldg_6M\" "
                   u"FROM Pilots WHERE COALESCE(\"Archived\", 0) = 0 ORDER BY \"Pilot_No\""_s,
                   {}, [&](const dbmanage::Statement &s) {
                       PilotRow p;
                       p.pilotNo = text(s.column(0));
                       p.lastName = text(s.column(1));
                       p.firstName = text(s.column(2));
                       p.medClass = text(s.column(3));
                       p.birthDate = dateOf(s.column(4));
                       p.medDate = dateOf(s.column(5));
                       for (int i = 0; i < 3; ++i)
                           p.medDue[i] = dateOf(s.column(6 + i));
                       p.max24h = s.column(9).toDouble();
                       p.nitTo6m = intOf(s.column(10));
                       p.nitLdg6m = intOf(s.column(11));
                       pilots.push_back(std::move(p));
                   });
        for (PilotRow &p : pilots)
            byNo.insert(key(p.pilotNo), &p);
        const auto pilotOf = [&](const QVariant &no) { return byNo.value(key(no)); };

        // B24H: every entry leaving after the basis − 2 days.
        forEachRow(c,
                   u"SELECT \"Pilot_No\", \"Out_TS\", \"In_TS\", \"Type_Of_Time\" FROM PilotLog "
                   u"WHERE \"Out_TS\" > ? AND \"In_TS\" IS NOT NULL AND COALESCE(\"InitializationRecord\", 0) = 0 "
                   u"ORDER BY +\"Pilot_No\", \"Out_TS\" DESC"_s,
                   {zuluBound(w.basisStart.addDays(-2), zone)}, [&](const dbmanage::Statement &s) {
                       if (PilotRow *p = pilotOf(s.column(0)))
                           p->recent.push_back({localOf(s.column(1), zone), localOf(s.column(2), zone),
                                                isCommercialTime(s.column(3).toString())});
                   });

        // ChkDue: a ride without a due date is the smallest value.
        forEachRow(c, u"SELECT \"Pilot_No\", MIN(COALESCE(\"Check_Due\", 0)) FROM ChkRides GROUP BY \"Pilot_No\""_s, {},
                   [&](const dbmanage::Statement &s) {
            if (PilotRow *p = pilotOf(s.column(0)))
                p->checkDueMin = s.column(1);
        });

        forEachRow(c,
                   u"SELECT \"Pilot_No\", \"Category\", \"Class\", \"Type\", \"Check_Date_B\", \"Check_Date_A1\", "
                   u"\"Check_Date_A23\", \"Check_Date_A48\", \"Due_Date_B\", \"Due_Date_A1\", \"Due_Date_A23\", "
                   u"\"Due_Date_A48\", \"Check_Due\", \"142_Training\" FROM Ratings ORDER BY \"Pilot_No\", rowid"_s,
                   {}, [&](const dbmanage::Statement &s) {
                       PilotRow *p = pilotOf(s.column(0));
                       if (!p)
                           return;
                       RatingRow r;
                       r.category = key(s.column(1));
                       r.clazz = key(s.column(2));
                       r.type = key(s.column(3));
                       for (int i = 0; i < 4; ++i) {
                           r.checkDates << s.column(4 + i);
                           r.dueDates << s.column(8 + i);
                       }
                       r.checkDue = dateOf(s.column(12));
                       r.training142 = intOf(s.column(13)) != 0;
                       p->ratings.push_back(std::move(r));
                   });

        if (!abbreviated) {
            // Rest periods: the shifts that overlap the current quarter.
            const Window quarter{calc::quarterRange(basisDate).first, calc::quarterRange(basisDate).last, false};
            forEachRow(c,
                       u"SELECT \"Pilot_No\", \"On_Duty\", \"Off_Duty\" FROM ShiftLog "
                       u"WHERE \"Off_Duty\" > ? AND \"On_Duty\" < ? ORDER BY +\"Pilot_No\", \"On_Duty\""_s,
                       {zuluBound(quarter.start, zone), zuluBound(quarter.end, zone)},
                       [&](const dbmanage::Statement &s) {
                if (PilotRow *p = pilotOf(s.column(0)))
                    p->shifts.push_back({localOf(s.column(1), zone), localOf(s.column(2), zone)});
            });
            // The 24-hour limit: from each pilot's last arrival between the earliest window start
            // and the basis end, the entries arriving in the 24 hours before it. The last arrival
            // is looked for below the basis end + 2 days: no entry takes longer. (The statements
            // here order with "+Pilot_No" and join with CROSS JOIN so that SQLite reads the
            // index ranges of the window instead of the whole logbook in pilot order.)
            const double earliestZ = zuluBound(w.earliestStart(), zone);
            forEachRow(
                c,
                u"WITH last AS MATERIALIZED (SELECT p.\"Pilot_No\" AS pilot, (SELECT l.\"In_TS\" FROM PilotLog l "
                u"WHERE l.\"Pilot_No\" = p.\"Pilot_No\" AND l.\"In_TS\" > ?1 AND l.\"In_TS\" < ?2 + 2 "
                u"AND l.\"Out_TS\" < ?2 AND COALESCE(l.\"InitializationRecord\", 0) = 0 "
                u"ORDER BY l.\"In_TS\" DESC LIMIT 1) AS li FROM Pilots p WHERE COALESCE(p.\"Archived\", 0) = 0) "
                u"SELECT l.\"Pilot_No\", l.\"Out_TS\", l.\"In_TS\", l.\"Type_Of_Time\" FROM last "
                u"CROSS JOIN PilotLog l ON l.\"Pilot_No\" = last.pilot AND l.\"In_TS\" >= last.li - 1 "
                u"AND l.\"In_TS\" <= last.li "
                u"WHERE l.\"In_TS\" > ?1 AND l.\"Out_TS\" < ?2 AND COALESCE(l.\"InitializationRecord\", 0) = 0 "
                u"ORDER BY l.\"Pilot_No\", l.\"In_TS\" DESC"_s,
                {earliestZ, endZ}, [&](const dbmanage::Statement &s) {
                    if (PilotRow *p = pilotOf(s.column(0)))
                        p->last24.push_back({localOf(s.column(1), zone), localOf(s.column(2), zone),
                                             isCommercialTime(s.column(3).toString())});
                });
        }

        // The next day off, when the operations module's query has its text.
        if (dbmanage::Query *ops = m_dm.query(u"qryNextDayOff"_s); ops && !ops->sql().trimmed().isEmpty()) {
            dbmanage::Query q(&c);
            q.setSql(ops->sql());
            // The text alone carries no parameter values: the rest cycle and the moment now.
            q.setParam(u"DayOffIn"_s, m_options.current().f121SupDayOffIn, dbmanage::ParamType::Integer);
            const QDateTime now = m_dm.utcNow();
            q.setParam(u"Now"_s, dbmanage::dateTimeToDays(QDateTime(now.date(), now.time(), Qt::UTC)),
                       dbmanage::ParamType::Float);
            guarded(
                [&] {
                q.open();
                dbmanage::Field *no = q.findField(u"pilot_no"_s);
                dbmanage::Field *next = q.findField(u"next_dayoff"_s);
                dbmanage::Field *hours = q.findField(u"hrs_rem"_s);
                for (q.first(); no && !q.eof(); q.next()) {
                    if (PilotRow *p = pilotOf(no->value())) {
                        p->nextDayOff = next ? next->value() : QVariant();
                        p->hoursRemaining = hours ? hours->value() : QVariant();
                    }
                }
                },
                [this](const QString &m) { m_dm.reportError(m); });
        }

        QHash<QString, std::array<QVariant, 9>> blocks;
        forEachRow(c,
                   u"SELECT \"Pilot_No\", \"B7D\", \"B30D\", \"B90D\", \"B365D\", \"BM\", \"BYR\", \"BCQ\", \"BLQ\", "
                   u"\"B2Q\" FROM PS_Block"_s,
                   {}, [&](const dbmanage::Statement &s) {
                       std::array<QVariant, 9> b;
                       for (int i = 0; i < 9; ++i)
                           b[i] = s.column(1 + i);
                       blocks.insert(key(s.column(0)), b);
                   });
        QHash<QString, TlifrRow> tlifr;
        forEachRow(c,
                   u"SELECT \"Pilot_No\", \"Category\", \"Class\", \"Acft_Type\", \"Turbine_MP\", \"Day_TO\", "
                   u"\"Day_Ldg\", \"Nit_TO\", \"Nit_Ldg\", \"Apch\", \"Hold\", \"BlockTime_90D\" FROM PS_TLIFR"_s,
                   {},
                   [&](const dbmanage::Statement &s) {
            TlifrRow r{intOf(s.column(4)), intOf(s.column(5)), intOf(s.column(6)),  intOf(s.column(7)),
                       intOf(s.column(8)), intOf(s.column(9)), intOf(s.column(10)), s.column(11).toDouble()};
            tlifr.insert(QStringList{key(s.column(0)), key(s.column(1)), key(s.column(2)), key(s.column(3))}.join(u'|'),
                         r);
        });

        // 3. The per-pilot pass and the rows.
        const QDate today = Today();
        const QString month = QLocale::c().monthName(basisDate.month(), QLocale::LongFormat);
        const QString quarterText = quarterWord(basisDate);
        const Moment quarterStart = calc::quarterRange(basisDate).first;
        const Moment monthStart = calc::monthRange(basisDate).first;
        const Moment quarterEnd = std::min(calc::quarterRange(basisDate).last, w.basisEnd);
        const Moment monthEnd = std::min(calc::monthRange(basisDate).last, w.basisEnd);

        dbmanage::UnitOfWork work(c);
        c.execute(u"DELETE FROM PilotStatus"_s);
        dbmanage::Statement insert = c.prepare(insertStatusSql());
        const int step = pilots.empty() ? 0 : 100 / int(pilots.size());
        int position = 0;
        for (PilotRow &p : pilots) {
            ++position;
            if (m_progress.status)
                m_progress.status(u"scanning records for "_s + p.lastName + u"..."_s);
            if (m_progress.percent)
                m_progress.percent(position * step);

            // a. The medical due dates as of today, written back where they changed.
            const MedicalDueDates med = medicalDueDates(o, p.medClass, p.birthDate, p.medDate, today);
            const QDate due[3] = {med.privatePilot, med.commercial, med.airlineTransport};
            if (!std::equal(std::begin(due), std::end(due), std::begin(p.medDue))) {
                if (!m_pilots) {
                    m_pilots = std::make_unique<dbmanage::Table>(&c, u"Pilots"_s);
                    m_pilots->setIndexName(u"PRIMARY"_s);
                    m_handlers << m_pilots->beforePost.add([this](dbmanage::Dataset &d) { m_dm.SetModifiedBy(d); });
                }
                if (!m_pilots->isActive())
                    m_pilots->open();
                if (m_pilots->locate({u"Pilot_No"_s}, {p.pilotNo})
                    && m_dm.TryEdit(m_pilots.get(), 1, core::Tell::Quiet)) {
                    try {
                        (*m_pilots)[u"Med_Due_P"_s].setValue(due[0]);
                        (*m_pilots)[u"Med_Due_C"_s].setValue(due[1]);
                        (*m_pilots)[u"Med_Due_A"_s].setValue(due[2]);
                        m_pilots->post();
                    } catch (...) {
                        // A refused post must not leave the record in edit for the next build.
                        m_pilots->cancel();
                        throw;
                    }
                }
            }

            // b. – e.
            const int b24 = block24hMinutes(p.recent, basisDate);
            QVariant rq, rm, limitedAfter, unrestrictedAfter;
            if (!abbreviated) {
                rq = restPeriods(p.shifts, quarterStart, quarterEnd, scheme);
                rm = restPeriods(p.shifts, monthStart, monthEnd, scheme);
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
                                storedDate(basisDate),
                                month,
                                quarterText,
                                rq,
                                rm};
            const auto block = blocks.constFind(key(p.pilotNo));
            for (int i = 0; i < 9; ++i)
                common << (block == blocks.constEnd() ? QVariant() : (*block)[i]);
            common << chkDue << calc::decimalHoursOfMinutes(b24, scheme) << qint64(std::trunc(p.max24h)) << limitedAfter
                   << unrestrictedAfter;

            const auto append
                = [&](const QString &category, const QString &clazz, const QString &type, const RatingRow *rating) {
                QVariantList row = common;
                row << category << clazz << type;
                const auto found
                    = tlifr.constFind(QStringList{key(p.pilotNo), category, clazz, rating ? type : u"-"_s}.join(u'|'));
                const TlifrRow t = found == tlifr.constEnd() ? TlifrRow{} : *found;
                // Turbine_MP comes from the aircraft flown: "psTLIFRCalc" marks a grouping in which
                // the pilot flew an aircraft with Turbine set and Req_Crew above 1.
                const bool turbineMp = found != tlifr.constEnd() && t.turbineMp > 0;
                bool dayCurrent = false, nightCurrent = false;
                if (found != tlifr.constEnd()) {
                    if (std::min(t.nitTo, t.nitLdg) >= o.tlReq)
                        dayCurrent = nightCurrent = true;
                    else
                        dayCurrent = std::min(t.dayTo, t.dayLdg) >= o.tlReq;
                }
                if (rating) {
                    row << rating->checkDates << rating->dueDates << storedDate(rating->checkDue)
                        << qint64(rating->training142 ? 1 : 0);
                    if (rating->checkDue.isValid() && rating->checkDue > basisDate) {
                        // The turbine multi-pilot rule is an alternative way to night currency;
                        // it never takes away currency gained the ordinary way.
                        if (turbineMp && !nightCurrent)
                            nightCurrent = dayCurrent && t.block >= o.altMinBlockReq
                                           && (rating->training142 || std::min(p.nitTo6m, p.nitLdg6m) >= o.altTlReq);
                    } else {
                        dayCurrent = nightCurrent = false;
                    }
                } else {
                    for (int i = 0; i < 10; ++i)
                        row << QVariant();
                }
                row << qint64(t.dayTo) << qint64(t.dayLdg) << qint64(t.nitTo) << qint64(t.nitLdg) << qint64(t.apch)
                    << qint64(t.hold) << t.block << qint64(turbineMp) << qint64(dayCurrent) << qint64(nightCurrent);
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
        work.commit();
        c.noteLocalWrite(u"pilotstatus"_s);
        ok = true;
        },
        [this](const QString &m) { m_dm.reportError(m); });
    if (ok && shown)
        emit statusBuilt();
    if (shown)
        refreshPilotView();
    return ok;
}

// --- explaining a figure ------------------------------------------------------------------------

QList<LimitFigure> TdmCurrency::LimitFigures(const QString &pilotNo) const
{
    QList<LimitFigure> figures;
    guarded(
        [&] {
        const StatusBasis basis = Basis();
        if (!basis.isValid())
            return;
        const CurrencyWindows w = computeWindows(basis.date, m_options.current());
        dbmanage::Statement st = m_dm.adcOps.prepare(
            u"SELECT \"B24H\", \"Max24H\", \"B7D\", \"B30D\", \"B90D\", \"B365D\", \"BM\", \"BYR\", \"BCQ\", \"BLQ\", "
            u"\"B2Q\" FROM PilotStatus WHERE \"Pilot_No\" = ? ORDER BY rowid LIMIT 1"_s);
        st.bindAll({pilotNo.trimmed()});
        if (!st.step())
            return;
        figures << LimitFigure{u"B24H"_s, st.column(0).toDouble(), st.column(1).toDouble(), w.hours24};
        for (int i = 0; i < BlockWindowCount; ++i)
            figures << LimitFigure{blockWindowName(BlockWindow(i)), st.column(2 + i).toDouble(), w.limit[i],
                                   w.block[i]};
        },
        [this](const QString &m) { m_dm.reportError(m); });
    return figures;
}

}  // namespace twq::pilots::currency
