// Closing a ten-leg flight with four crew members on an aircraft with a 20-year log (15,000
// entries, 200 maintenance items), update chain included, through the closing operation and
// through the same postings written as plain SQLite statements in the same run:
//   scenario=close_flight engine_s=<x> raw_s=<y> ratio=<x/y>
// Both sides are timed a few times on the same data folder (the flight is opened again, untimed,
// between runs); the best run of each is printed.
//
// Options: --close-runs N (default 5).

#include "bench/ClosingSession.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "flights/closing/FlightClosing.h"
#include "flights/FlightLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace dbmanage = twq::dbmanage;
namespace closing = twq::flights::closing;

namespace {

// The history's size: 15,000 aircraft log entries, 200 maintenance items, ten legs in the flight
// and 3,000 logbook entries per crew member.
constexpr int kLogEntries = 15000;
constexpr int kItems = 200;
constexpr int kLegs = 10;
constexpr int kPilotEntries = 3000;
const QString kAcft = u"BENCHACFT"_s;
const QStringList kCrew{u"BENCHP1"_s, u"BENCHP2"_s, u"BENCHP3"_s, u"BENCHP4"_s};

// The program folder comes from the TWQ_BIN_DIR environment variable, or else ../bin next to the
// executable. It is made absolute and ends in a slash, so file names can be appended.
QString binFolder()
{
    const QString fromEnv = qEnvironmentVariable("TWQ_BIN_DIR");
    const QString dir = fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin"_s : fromEnv;
    return QDir(dir).absolutePath() + u'/';
}

// Rounds to tenths, half away from zero: 1.26 gives 1.3, and 19499.999 gives 19500.0.
double tenths(double x)
{
    return std::round(x * 10.0) / 10.0;
}

// A date in the storage form of the Date field type, for binding in plain inserts.
QVariant day(const QDate &d)
{
    return dbmanage::toStorage(dbmanage::FieldType::Date, d);
}

// The aircraft with its log and maintenance items, the crew with their logbooks, in one go.
void fillHistory(const QString &folder, const QDate &flightDay)
{
    dbmanage::Connection c;
    c.open(folder);
    // The whole history is written in one transaction.
    dbmanage::UnitOfWork work(c);
    c.execute(u"INSERT INTO Aircraft (Acft_No, Acft_ID, Acft_Type, No_Engines, Archived, Hobbs_Inst_Reading) "
              u"VALUES (?, 'N100BN', 'BE20', 2, 0, 0)"_s,
              {kAcft});
    // The history starts 20 years before the flight day.
    const QDate first = flightDay.addYears(-20);
    double hobbs = 0;
    // Entry i falls on day i * 7300 / 15000 after the start, at noon, with 1.3 airframe hours, 1.1
    // flight hours and 2 landings. Hobbs out and in step by 1.3, so the last Hobbs_In is about
    // 19500, where makeFlight starts. Keys read BL plus 13 digits.
    for (int i = 0; i < kLogEntries; ++i) {
        const QDate d = first.addDays(i * 7300 / kLogEntries);
        hobbs += 1.3;
        c.execute(u"INSERT INTO AcftLog (ALog_No, Acft_No, FltLog_No, \"Date\", \"Time\", EntryDateTime, AF_Hrs, "
                  u"Flight_Hrs, AF_Ldgs, Hobbs_Out, Hobbs_In, Shop, Void) VALUES (?,?,?,?,?,?,1.3,1.1,2,?,?,0,0)"_s,
                  {u"BL%1"_s.arg(i, 13, 10, QChar(u'0')), kAcft, u"HIST%1"_s.arg(i), day(d), 12 * 3600000,
                   dbmanage::toStorage(dbmanage::FieldType::Timestamp, QDateTime(d, QTime(12, 0))), hobbs - 1.3,
                   hobbs});
    }
    // 200 items spread over systems 0 to 6 by i % 7, each with a 100-hour interval and last done
    // at 0 hours.
    for (int i = 0; i < kItems; ++i)
        c.execute(u"INSERT INTO ACFTMAINT (Rec_No, Acft_No, Item_Name, System, Interval_Hours, Last_Hours) "
                  u"VALUES (?,?,?,?,100,0)"_s,
                  {u"BM%1"_s.arg(i, 13, 10, QChar(u'0')), kAcft, u"Item %1"_s.arg(i), i % 7});
    // Four pilots, each with 3,000 logbook entries two days apart from the start of the history.
    for (int p = 0; p < kCrew.size(); ++p) {
        c.execute(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Archived, Inactive) "
                  u"VALUES (?,?,?, 'Pat', 0, 0)"_s,
                  {kCrew[p], kCrew[p], u"Crew%1"_s.arg(p)});
        // Entry keys read BP, the pilot's index, an underscore and a 10-digit counter, unique per
        // pilot.
        for (int i = 0; i < kPilotEntries; ++i)
            c.execute(u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No, Acft_No, Dep_Date, Block_Time, Day_Hrs) "
                      u"VALUES (?,?,?,?,?,1.3,1.3)"_s,
                      {u"BP%1_%2"_s.arg(p).arg(i, 10, 10, QChar(u'0')), kCrew[p], u"HIST%1"_s.arg(i), kAcft,
                       day(first.addDays(i * 2))});
    }
    work.commit();
}

// The module with its rules and the closing; legs typed as in the tests (no required fields,
// no chaining), every question answered Yes.
struct Session : twq::bench::ClosingSession
{
    // The program folder from binFolder() holds the script store. The data module's messages are
    // not echoed.
    explicit Session(const QString &folder) : ClosingSession(binFolder(), folder, Echo::Off)
    {
        twq::core::EditingToggles toggles;
        // Required-field checks are switched off, as are all three chaining flags below.
        toggles.verifyRequiredFields = false;
        dm->SetEditingToggles(toggles);
        rules->legTimes().SetChaining({false, false, false});
        closing::ClosingUi answers;
        // Every yes-no and OK-cancel question returns true, so the closing never waits on a
        // prompt.
        answers.askYesNo = [](closing::ClosingUi::Box, const QString &) { return true; };
        answers.askOkCancel = [](const QString &) { return true; };
        rules->closing().setUi(answers);
    }
};

// The flight: ten one-hour legs with Hobbs readings, four crew on duty from before the first leg
// to after the last, two squawks and a VOR check; made through the flight rules.
QString makeFlight(Session &s, const QDate &d)
{
    // The flight header is posted first, so it has a Log_No before its legs are added.
    dbmanage::Table &f = *s.dm->table(u"tblFltLog"_s);
    f.append();
    f[u"Flight_No"_s].setValue(u"9001"_s);
    f[u"Acft_No"_s].setValue(kAcft);
    f[u"Trip_Date"_s].setValue(d);
    f[u"VC_Date"_s].setValue(d);
    f[u"VC_Facility"_s].setValue(u"BED"_s);
    f.post();
    const QString logNo = f[u"Log_No"_s].asString();
    dbmanage::Table &legs = *s.dm->table(u"tblFltLeg"_s);
    // Leg Hobbs readings start where the history ends: tenths(1.3 * 15000) gives 19500.0, with
    // floating-point error evened out.
    double hobbs = tenths(1.3 * kLogEntries);
    for (int i = 0; i < kLegs; ++i) {
        // Each leg is made through the flight rules; if one is refused, the benchmark stops.
        if (!s.rules->flightLogs().InsertLeg(0, d))
            throw std::runtime_error("leg refused");
        // Legs start 90 minutes apart from 05:00, so the tenth leg is out at 18:30. Off is 5
        // minutes after out, on is 55 and in is 60.
        const QTime out = QTime(5, 0).addSecs(i * 5400);
        legs[u"Zone"_s].setValue(5);
        legs[u"AF_Ldgs"_s].setValue(1);
        legs[u"Time_Out"_s].setValue(out);
        legs[u"Time_Off"_s].setValue(out.addSecs(300));
        legs[u"Time_On"_s].setValue(out.addSecs(3300));
        legs[u"Time_In"_s].setValue(out.addSecs(3600));
        legs[u"Captain"_s].setValue(kCrew[0]);
        legs[u"FirstOfficer"_s].setValue(kCrew[1]);
        legs[u"ACM1"_s].setValue(kCrew[2]);
        legs[u"ACM2"_s].setValue(kCrew[3]);
        // Each leg adds 1.0 Hobbs hour, so the ten legs take the reading from 19500 to 19510.
        legs[u"Hobbs_Out"_s].setValue(hobbs);
        hobbs += 1.0;
        legs[u"Hobbs_In"_s].setValue(hobbs);
        legs[u"Distance"_s].setValue(180.0);
        legs[u"Fuel_Burn"_s].setValue(90.0);
        // The crew comes on duty at 04:30 on the first leg and goes off at 20:30 on the last.
        if (i == 0)
            legs[u"On_Time"_s].setValue(QTime(4, 30));
        if (i == kLegs - 1)
            legs[u"Off_Time"_s].setValue(QTime(20, 30));
        legs.post();
    }
    for (int i = 0; i < 2; ++i) {
        // Two squawks, each added through the flight rules and noted on the flight day.
        if (!s.rules->flightLogs().InsertSquawk())
            throw std::runtime_error("squawk refused");
        dbmanage::Table &q = *s.dm->table(u"tblFltSqk"_s);
        q[u"Description"_s].setValue(u"Squawk %1"_s.arg(i));
        q[u"Date_Noted"_s].setValue(d);
        q.post();
    }
    // The flight's Log_No, used to find the flight again on both sides.
    return logNo;
}

// --- the same postings in plain SQLite ----------------------------------------------------------

class Raw
{
public:
    // Opens the existing database read-write without creating it. It waits up to 10 s on a lock,
    // and FULL synchronous mode makes each commit reach the disk.
    explicit Raw(const QString &folder)
    {
        const QByteArray path = (folder + dbmanage::Connection::databaseFileName()).toLocal8Bit();
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("raw open failed");
        sqlite3_busy_timeout(m_db, 10000);
        exec("PRAGMA synchronous=FULL");
    }
    // Cached statements are finalized first; sqlite3_close does not close a connection that still
    // has unfinalized statements.
    ~Raw()
    {
        for (auto &[sql, st] : m_cache)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    // Runs SQL with no parameters and throws on any error.
    void exec(const char *sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }
    // A prepared statement kept for the run, reset and with its bindings cleared.
    sqlite3_stmt *stmt(const QByteArray &sql)
    {
        // Statements are cached by their exact SQL text, so different text means a separate
        // prepare.
        auto it = m_cache.find(sql);
        if (it == m_cache.end()) {
            sqlite3_stmt *st = nullptr;
            check(sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr));
            it = m_cache.emplace(sql, st).first;
        }
        // Reset and cleared before each use, so a reused statement starts over with every
        // parameter NULL.
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    // Invalid or null values bind as NULL. Strings are bound as UTF-8 that SQLite copies
    // (SQLITE_TRANSIENT), since b dies at the end of the branch. Doubles stay doubles, and any
    // other type goes through toLongLong.
    void bind(sqlite3_stmt *st, int i, const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            sqlite3_bind_null(st, i);
        else if (v.typeId() == QMetaType::QString) {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i, v.toDouble());
        else
            sqlite3_bind_int64(st, i, v.toLongLong());
    }
    // Binds values to parameters 1 to n and steps once, so only the first result row is reached.
    // The statement stays cached and is reset on its next stmt() call.
    void run(const QByteArray &sql, const QVariantList &binds)
    {
        sqlite3_stmt *st = stmt(sql);
        for (int i = 0; i < binds.size(); ++i)
            bind(st, i + 1, binds[i]);
        // SQLITE_ROW is accepted as success, so a statement that returns rows does not throw.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            check(rc);
    }
    // Every statement of a stored script's text, parameters bound by name.
    void script(const QByteArray &text, const QString &value)
    {
        // Walks the script one statement at a time, with prepare setting tail to the rest of the
        // text. A null statement, as for a remainder of only blanks or comments, ends the loop.
        const char *tail = text.constData();
        while (tail && *tail) {
            sqlite3_stmt *st = nullptr;
            check(sqlite3_prepare_v2(m_db, tail, -1, &st, &tail));
            if (!st)
                break;
            // Every parameter gets the same value, whatever its name or number.
            for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
                const QByteArray b = value.toUtf8();
                sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            const int rc = sqlite3_step(st);
            // Script statements are finalized straight away rather than cached.
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                check(rc);
        }
    }
    sqlite3 *db() const { return m_db; }

private:
    // Any code other than SQLITE_OK throws with the connection's latest message, so callers filter
    // DONE and ROW first.
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db = nullptr;
    // Owns the cached statements, keyed by SQL text, until the destructor finalizes them.
    std::map<QByteArray, sqlite3_stmt *> m_cache;
};

// Converts by the stored type of the current row's column: integers to qint64, floats to double,
// and text or anything else to a UTF-8 string.
QVariant column(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    default: return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
    }
}

// What the closing writes, computed here from the rows as read, in one transaction; then the
// three scripts of the update chain, each in its own.
void rawClose(Raw &raw, const QString &logNo, const QMap<QString, QByteArray> &scripts, int serial)
{
    // BEGIN IMMEDIATE takes the write lock at once. Every closing write up to the COMMIT below is
    // one transaction.
    raw.exec("BEGIN IMMEDIATE");
    // The flight and its legs.
    sqlite3_stmt *fq = raw.stmt("SELECT Flight_No, Acft_No, Remarks, Trip_Date, VC_Date, VC_Facility FROM Flight "
                                "WHERE Log_No = ?");
    // The step result is not checked; the six flight columns are read as they come.
    raw.bind(fq, 1, logNo);
    sqlite3_step(fq);
    QVariantList flight;
    for (int i = 0; i < 6; ++i)
        flight << column(fq, i);
    // Column order fixes the indexes that col() looks up. From and To are quoted because they are
    // SQL keywords.
    static const QStringList legCols{
        u"Leg"_s,        u"Dep_Date"_s,      u"Type_Of_Time"_s, u"Delay"_s,      u"Ops_Code"_s,     u"\"From\""_s,
        u"\"To\""_s,     u"Zone"_s,          u"Time_Out"_s,     u"Time_Off"_s,   u"Time_On"_s,      u"Time_In"_s,
        u"Date_Out"_s,   u"Date_Off"_s,      u"Date_On"_s,      u"Date_In"_s,    u"Flit_Time"_s,    u"Distance"_s,
        u"Dist_Units"_s, u"Dep_SR"_s,        u"Dep_SS"_s,       u"Arr_SR"_s,     u"Arr_SS"_s,       u"Out_TS"_s,
        u"In_TS"_s,      u"PD_Overnights"_s, u"PD_Ov_Rate"_s,   u"Block_Time"_s, u"Night_Time"_s,   u"Hobbs_Out"_s,
        u"Hobbs_In"_s,   u"AF_Ldgs"_s,       u"Fuel_Burn"_s,    u"Captain"_s,    u"FirstOfficer"_s, u"ACM1"_s,
        u"ACM2"_s,       u"C_On_Date"_s,     u"C_On_Time"_s,    u"C_Off_Date"_s, u"C_Off_Time"_s};
    sqlite3_stmt *lq
        = raw.stmt((u"SELECT "_s + legCols.join(u',') + u" FROM FltLeg WHERE Log_No = ? ORDER BY Leg"_s).toUtf8());
    raw.bind(lq, 1, logNo);
    QList<QVariantList> legs;
    // Legs are read in Leg order, so first() and last() are the first and last legs.
    while (sqlite3_step(lq) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < legCols.size(); ++i)
            row << column(lq, i);
        legs << row;
    }
    // Looks up a column by its exact text, quotes included, as in col(u"\"From\"").
    const auto col = [](const QString &name) { return int(legCols.indexOf(name)); };
    // The aircraft's airframe, engine hours and cycles before this flight, used for the flight's
    // start values and the squawks' Hours_Noted.
    sqlite3_stmt *aq = raw.stmt("SELECT AF_Hrs, AF_Ldgs, E1_Hrs, E1_Cycles, E2_Hrs, E2_Cycles FROM Aircraft "
                                "WHERE Acft_No = ?");
    raw.bind(aq, 1, flight[1]);
    sqlite3_step(aq);
    const double afHrs = sqlite3_column_double(aq, 0);
    const qint64 afLdgs = sqlite3_column_int64(aq, 1);

    // Duty shifts: one period per crew member, first leg to last.
    const QVariantList &firstLeg = legs.first();
    const QVariantList &lastLeg = legs.last();
    // Keys read R, the run's serial, an underscore and an 8-digit counter, e.g. R2_00000003 for
    // the third key of run 2. The serial keeps keys of different runs apart.
    int key = 0;
    const auto newKey = [&] { return u"R%1_%2"_s.arg(serial).arg(++key, 8, 10, QChar(u'0')); };
    // One shift row per crew member, from the first leg's crew-on to the last leg's crew-off.
    // On_Duty and Off_Duty are the date plus milliseconds over 86400000: 04:30 is 16200000 ms,
    // giving the date plus 0.1875.
    for (const QString &p : kCrew)
        raw.run("INSERT INTO ShiftLog (Entry_No, Pilot_No, Type_Of_Duty, FltLog_No, Flight_No, Zone, On_Time, "
                "On_Date, Off_Time, Off_Date, On_Duty, Off_Duty) VALUES (?,?, 'FL', ?,?,?,?,?,?,?,?,?)",
                {newKey(), p, logNo, flight[0], firstLeg[col(u"Zone"_s)], firstLeg[col(u"C_On_Time"_s)],
                 firstLeg[col(u"C_On_Date"_s)], lastLeg[col(u"C_Off_Time"_s)], lastLeg[col(u"C_Off_Date"_s)],
                 firstLeg[col(u"C_On_Date"_s)].toDouble() + firstLeg[col(u"C_On_Time"_s)].toDouble() / 86400000.0,
                 lastLeg[col(u"C_Off_Date"_s)].toDouble() + lastLeg[col(u"C_Off_Time"_s)].toDouble() / 86400000.0});
    // Logbook entries: every crew member on every leg.
    double flit = 0;
    qint64 landings = 0;
    double fuel = 0, distance = 0;
    static const QStringList copied{
        u"Dep_Date"_s,      u"Type_Of_Time"_s, u"Delay"_s,    u"Ops_Code"_s,  u"\"From\""_s, u"\"To\""_s,
        u"Zone"_s,          u"Time_Out"_s,     u"Time_Off"_s, u"Time_On"_s,   u"Time_In"_s,  u"Date_Out"_s,
        u"Date_Off"_s,      u"Date_On"_s,      u"Date_In"_s,  u"Flit_Time"_s, u"Distance"_s, u"Dist_Units"_s,
        u"Dep_SR"_s,        u"Dep_SS"_s,       u"Arr_SR"_s,   u"Arr_SS"_s,    u"Out_TS"_s,   u"In_TS"_s,
        u"PD_Overnights"_s, u"PD_Ov_Rate"_s};
    // The insert binds 13 values (five keys, Notes, Block_Time, Day_Hrs, Day_TO, Day_Ldg,
    // PD_Trip_Date, Seat, Modified), then one for each copied leg column. The aircraft's ID and
    // type, the two zero flags and ModifiedBy are literal.
    QString insert = u"INSERT INTO PilotLog (Entry_No, Pilot_No, FltLog_No, Flight_No, Acft_No, AC_ID, AC_Type, "
                     u"Notes, Block_Time, Day_Hrs, Day_TO, Day_Ldg, PD_Trip_Date, Seat, Training_Flight, "
                     u"InitializationRecord, Modified, ModifiedBy, "_s
                     + copied.join(u',') + u") VALUES (?,?,?,?,?, 'N100BN', 'BE20', ?,?,?,?,?,?,?,0,0,?, 'BENCH'"_s;
    for (int i = 0; i < copied.size(); ++i)
        insert += u",?"_s;
    insert += u')';
    const QByteArray insertSql = insert.toUtf8();
    // One timestamp serves every row this closing writes.
    const QVariant now = dbmanage::toStorage(dbmanage::FieldType::Timestamp, QDateTime::currentDateTimeUtc());
    // Seats follow the crew's index: captain PIC, first officer SIC, and the two others OTH.
    static const QStringList seats{u"PIC"_s, u"SIC"_s, u"OTH"_s, u"OTH"_s};
    // Flight time, landings, fuel and distance are summed over all legs for the per diem and
    // aircraft log rows below.
    for (const QVariantList &leg : std::as_const(legs)) {
        flit += leg[col(u"Flit_Time"_s)].toDouble();
        landings += leg[col(u"AF_Ldgs"_s)].toLongLong();
        fuel += leg[col(u"Fuel_Burn"_s)].toDouble();
        distance += leg[col(u"Distance"_s)].toDouble();
        const double block = leg[col(u"Block_Time"_s)].toDouble();
        for (int p = 0; p < kCrew.size(); ++p) {
            // Day hours are block time minus night time, rounded to tenths. Takeoff and landing
            // are 1 only for the two pilots (p < 2) and NULL for the other crew. Notes takes the
            // flight's Remarks.
            QVariantList b{newKey(),
                           kCrew[p],
                           logNo,
                           flight[0],
                           flight[1],
                           flight[2],
                           block,
                           tenths(block - leg[col(u"Night_Time"_s)].toDouble()),
                           p < 2 ? QVariant(1) : QVariant(),
                           p < 2 ? QVariant(1) : QVariant(),
                           flight[3],
                           seats[p],
                           now};
            for (const QString &name : copied)
                b << leg[col(name)];
            raw.run(insertSql, b);
        }
    }
    // Per diem: one row a crew member, with the flight time of every leg.
    for (const QString &p : kCrew)
        raw.run("INSERT INTO PDLog (Entry_No, Pilot_No, Log_No, Acft_No, Trip_Date, PD_Dom_Hrs, PD_Intl_Hrs, "
                "PD_Flt_Hrs, PD_NonFlt_Hrs, PD_Tot_Ov, PD_Tot_Pay, Modified, ModifiedBy) "
                "VALUES (?,?,?,?,?,0,0,?,0,0,0,?, 'BENCH')",
                {newKey(), p, logNo, flight[1], flight[3], tenths(flit), now});
    // Trip hours run from the first leg's Hobbs out to the last leg's Hobbs in. With makeFlight's
    // legs, 19510.0 minus 19500.0 gives 10.0 airframe hours.
    const double hobbsOut = firstLeg[col(u"Hobbs_Out"_s)].toDouble();
    const double hobbsIn = lastLeg[col(u"Hobbs_In"_s)].toDouble();
    const double trip = tenths(hobbsIn - hobbsOut);
    // The aircraft log row takes the last leg's date, with Time_On as its time. APU and AC hours
    // are written as 0.
    raw.run("INSERT INTO AcftLog (ALog_No, Acft_No, FltLog_No, Flight_No, \"Date\", \"Time\", EntryDateTime, "
            "Hobbs_Out, Hobbs_In, AF_Hrs, Flight_Hrs, AF_Ldgs, APU_Hrs, APU_Cycles, AC_Hrs, Fuel_Burn, Distance, "
            "Dist_Units, Shop, Void, Modified, ModifiedBy) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,?,?,?,0,0,?, 'BENCH')",
            {newKey(), flight[1], logNo, flight[0], lastLeg[col(u"Dep_Date"_s)], lastLeg[col(u"Time_On"_s)],
             lastLeg[col(u"Dep_Date"_s)], hobbsOut, hobbsIn, trip, tenths(flit), landings, tenths(fuel),
             tenths(distance), lastLeg[col(u"Dist_Units"_s)], now});
    // Start values are the aircraft's times read before the flight, and end values add the trip
    // hours and landings. Both engines take the airframe's figures here, e.g. end hours
    // tenths(afHrs + 10.0). The flight is marked closed.
    raw.run("UPDATE Flight SET S_Hobbs=?, S_AF_Hrs=?, S_AF_Ldgs=?, S_E1_Hrs=?, S_E1_Cycles=?, S_E2_Hrs=?, "
            "S_E2_Cycles=?, S_APU_Hrs=0, S_APU_Cycles=0, S_AC_Hrs=0, E_Hobbs=?, E_AF_Hrs=?, E_AF_Ldgs=?, E_E1_Hrs=?, "
            "E_E1_Cycles=?, E_E2_Hrs=?, E_E2_Cycles=?, E_APU_Hrs=0, E_APU_Cycles=0, E_AC_Hrs=0, Closed=1, "
            "Modified=?, ModifiedBy='BENCH' WHERE Log_No=?",
            {hobbsOut, afHrs, afLdgs, afHrs, afLdgs, afHrs, afLdgs, hobbsIn, tenths(afHrs + trip), afLdgs + landings,
             tenths(afHrs + trip), afLdgs + landings, tenths(afHrs + trip), afLdgs + landings, now, logNo});
    // Squawks not yet posted, then the VOR check.
    sqlite3_stmt *sq = raw.stmt("SELECT SqkNo, Seq_No, Leg, Squawk_No, Date_Noted, Description FROM Fltsqk "
                                "WHERE Log_No = ? AND COALESCE(Posted, 0) = 0");
    // All unposted squawks are read before any is marked posted, so the updates below do not
    // change the rows being stepped.
    raw.bind(sq, 1, logNo);
    QList<QVariantList> squawks;
    while (sqlite3_step(sq) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < 6; ++i)
            row << column(sq, i);
        squawks << row;
    }
    // Each squawk is copied to the aircraft with the airframe hours before the flight as
    // Hours_Noted, then marked posted.
    for (const QVariantList &s : std::as_const(squawks)) {
        raw.run("INSERT INTO Squawk (Rec_No, Acft_No, Log_No, Seq_No, Leg, Squawk_No, Flight_No, Date_Noted, "
                "Description, Hours_Noted, Modified, ModifiedBy) VALUES (?,?,?,?,?,?,?,?,?,?,?, 'BENCH')",
                {newKey(), flight[1], logNo, s[1], s[2], s[3], flight[0], s[4], s[5], afHrs, now});
        raw.run("UPDATE Fltsqk SET Posted = 1, Modified = ? WHERE SqkNo = ?", {now, s[0]});
    }
    // The flight's VOR check is copied only when the aircraft has none or an earlier or equal one.
    raw.run("UPDATE Aircraft SET VC_Date = ?, VC_Facility = ? WHERE Acft_No = ? AND (VC_Date IS NULL OR VC_Date <= ?)",
            {flight[4], flight[5], flight[1], flight[4]});
    raw.exec("COMMIT");
    // After the commit, the three update-chain scripts each run in their own transaction, with the
    // aircraft number bound to every parameter.
    for (const QString &id : {u"amUpdAcftTime"_s, u"amUpdMaint_Acft"_s, u"amUpdFDays_Acft"_s}) {
        raw.exec("BEGIN IMMEDIATE");
        raw.script(scripts.value(id), kAcft);
        raw.exec("COMMIT");
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int runs = 5;
    // The argument after --close-runs sets the count, at least 1.
    if (const qsizetype n = args.indexOf(u"--close-runs"_s); n >= 0 && n + 1 < args.size())
        runs = std::max(1, args.at(n + 1).toInt());
    try {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            return 1;
        // TARNWICK_TEMP points into the scratch directory, so that folder goes away with it.
        qputenv("TARNWICK_TEMP", QDir(scratch.path()).filePath(u"TarnwickTemp"_s).toLocal8Bit());
        const QString folder = QDir(scratch.path()).filePath(u"data"_s) + u'/';
        const QString bin = binFolder();
        if (!dbmanage::datafolder::CreateDataFolderFromCoreData(bin + u"CoreData/"_s, folder, bin + u"tarnwickq.ads"_s))
            throw std::runtime_error("the data folder could not be made");
        // The flight is made for yesterday, with the 20-year history ending on that day.
        const QDate flightDay = QDate::currentDate().addDays(-1);
        fillHistory(folder, flightDay);

        double engine = 0;
        QString logNo;
        {
            Session s(folder);
            // The aircraft times and maintenance are brought up to date from the history before
            // the flight is made and before any timing.
            s.rules->aircraft().UpdateAircraftTimes(kAcft);
            s.rules->aircraft().UpdateMaintenance(kAcft);
            logNo = makeFlight(s, flightDay);
            // Runs one more time than asked. Run 0 warms the cache and is left out, and the best
            // of the rest is kept.
            for (int i = 0; i < runs + 1; ++i) {
                dbmanage::Table &f = *s.dm->table(u"tblFltLog"_s);
                if (!f.locate({u"Log_No"_s}, {logNo}))
                    throw std::runtime_error("flight not found");
                QElapsedTimer t;
                t.start();
                if (!s.rules->closing().CloseCommand())
                    throw std::runtime_error((u"close failed: "_s + s.errors.join(u' ')).toStdString());
                const double secs = double(t.nsecsElapsed()) / 1e9;
                if (i > 0)  // the first run brings the pages into memory
                    engine = i == 1 ? secs : std::min(engine, secs);
                // The verbose breakdown re-opens the flight, then times the post alone and each
                // chain step from one running timer. Each step's time is the difference between
                // consecutive readings.
                if (qEnvironmentVariableIsSet("TWQ_BENCH_VERBOSE")) {
                    // Where the time goes: post flight alone, then each step of the update chain.
                    if (!s.rules->flightLogs().ReopenFlight(logNo))
                        throw std::runtime_error("re-open failed");
                    s.rules->aircraft().UpdateAircraftTimes(kAcft);
                    f.locate({u"Log_No"_s}, {logNo});
                    QElapsedTimer p;
                    p.start();
                    s.rules->closing().PostFlight(closing::Limits::Ignore, closing::Interaction::Batch);
                    const qint64 post = p.nsecsElapsed();
                    s.rules->aircraft().UpdateAircraftTimes(kAcft);
                    const qint64 times = p.nsecsElapsed();
                    s.rules->aircraft().UpdateMaintenance(kAcft);
                    const qint64 maint = p.nsecsElapsed();
                    s.rules->aircraft().UpdateMELFlightDays(kAcft);
                    const qint64 days = p.nsecsElapsed();
                    std::fprintf(stderr,
                                 "close_flight: post %.1f ms, times %.1f ms, maintenance %.1f ms, MEL days %.1f ms\n",
                                 post / 1e6, (times - post) / 1e6, (maint - times) / 1e6, (days - maint) / 1e6);
                }
                // Re-opening and rerunning the chain, untimed, brings the flight and aircraft back
                // to their state before the closing for the next run.
                if (!s.rules->flightLogs().ReopenFlight(logNo))
                    throw std::runtime_error("re-open failed");
                s.rules->aircraft().UpdateAircraftTimes(kAcft);
                s.rules->aircraft().UpdateMaintenance(kAcft);
                s.rules->aircraft().UpdateMELFlightDays(kAcft);
            }
        }

        // The raw side runs the same stored scripts as the module's chain, taken from the
        // program's script store; a missing one stops the benchmark.
        QMap<QString, QByteArray> scripts;
        dbmanage::scripts::ScriptStore store(bin);
        for (const QString &id : {u"amUpdAcftTime"_s, u"amUpdMaint_Acft"_s, u"amUpdFDays_Acft"_s}) {
            const auto src = store.find(id);
            if (!src)
                throw std::runtime_error("script missing");
            scripts.insert(id, src->sql.toUtf8());
        }
        double raw = 0;
        {
            Raw r(folder);
            // Runs one more time than asked, and the first run is again left out of the best time.
            for (int i = 0; i < runs + 1; ++i) {
                QElapsedTimer t;
                t.start();
                rawClose(r, logNo, scripts, i);
                const double secs = double(t.nsecsElapsed()) / 1e9;
                if (i > 0)
                    raw = i == 1 ? secs : std::min(raw, secs);
                // Opened again for the next run, untimed, with the stored re-open.
                r.exec("BEGIN IMMEDIATE");
                // The stored re-open script runs with the Log_No bound to every parameter, then
                // the aircraft-time script restores the times.
                r.script(store.find(u"flOpenFlight"_s)->sql.toUtf8(), logNo);
                r.exec("COMMIT");
                r.exec("BEGIN IMMEDIATE");
                r.script(scripts.value(u"amUpdAcftTime"_s), kAcft);
                r.exec("COMMIT");
            }
        }
        // The ratio prints as 0 when the raw time is 0, instead of dividing by it.
        std::printf("scenario=close_flight engine_s=%.4f raw_s=%.4f ratio=%.2f\n", engine, raw,
                    raw > 0 ? engine / raw : 0.0);
        std::fflush(stdout);
        return 0;
    } catch (const twq::Error &e) {
        std::fprintf(stderr, "close_bench: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "close_bench: %s\n", e.what());
    }
    return 1;
}
