// The update chain after one aircraft-log post (aircraft times, maintenance items and parts, MEL
// flight days), on an aircraft with a 20-year log (about 15,000 entries) and 200 maintenance
// items, through the data module and its rules, against the same updates written by hand as
// plain SQL on the same database in the same run. Usage: aircraft_bench [--runs N] (default 7);
// the median run of each side is printed. --data DIR keeps the data folder made.
#include "apps/ruleset/RuleSet.h"
#include "core/datamodule/TdmOps.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Statement.h"
#include "dbmanage/engine/Table.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace twq;
using namespace Qt::Literals::StringLiterals;

namespace {

// The aircraft that gets the long log and that both sides post to; every query of the raw chain is
// keyed on it.
const QString kAcftNo = u"BENCHACFT000001"_s;

// Counts days from the fixed base day in the code, so the day after it gives 1; the fill and the
// raw chain store dates in the Date columns as these numbers.
qint64 dayNumber(const QDate &d)
{
    return QDate(1899, 12, 30).daysTo(d);
}

// Takes the vector by value, so sorting leaves the caller's order alone. For an even count it
// returns the upper of the two middle values: sorted {1, 2, 3, 4} gives 3. An empty vector gives
// 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The aircraft, its 20-year log, 200 items, some parts and open MEL squawks, and two other
// aircraft with logs of their own so that the aircraft's rows are not the whole table.
void fill(dbmanage::Connection &c, const QDate &today)
{
    // Fixed seed 7, so every run of the benchmark fills the same rows.
    QRandomGenerator random(7);
    // All fill rows go into one transaction, committed at the end of the function.
    dbmanage::UnitOfWork work(c);
    const QStringList others{u"BENCHACFT000002"_s, u"BENCHACFT000003"_s};
    // Each aircraft gets two engines installed at airframe hours 1000 and 2000 with 0 and 150
    // engine hours, which the engine-hour formulas of the update subtract and add. The
    // registration is N plus the last three characters of the number, so BENCHACFT000002 becomes
    // N002.
    for (const QString &acft : QStringList{kAcftNo} + others)
        c.execute(u"INSERT INTO Aircraft (\"Acft_No\", \"Acft_ID\", \"No_Engines\", \"E1_Inst_AcftHrs\", "
                  "\"E1_Inst_Hrs\", \"E2_Inst_AcftHrs\", \"E2_Inst_Hrs\", \"Archived\") VALUES (?, ?, 2, 1000, 0, "
                  "2000, 150, 0)"_s,
                  {acft, u"N%1"_s.arg(acft.right(3))});
    dbmanage::Statement log = c.prepare(
        u"INSERT INTO AcftLog (\"ALog_No\", \"Acft_No\", \"Date\", \"Time\", \"EntryDateTime\", \"AF_Hrs\", "
        "\"AF_Ldgs\", \"APU_Hrs\", \"APU_Cycles\", \"Hobbs_In\", \"Shop\", \"Void\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"_s);
    // A counter shared by every call of addLog, so log keys stay unique across aircraft.
    int n = 0;
    const auto addLog = [&](const QString &acft, int entries) {
        const QDate start = today.addYears(-20);
        double hobbs = 0;
        for (int i = 0; i < entries; ++i, ++n) {
            // Spreads the entries evenly over 7300 days, with the product taken in 64 bits. With
            // 15,000 entries, entry i falls on day i * 7300 / 15000, about two entries a day.
            const QDate date = start.addDays(qint64(i) * 7300 / entries);
            // Between 0.5 and 3.4 hours in tenths. Hobbs adds them up, so Hobbs_In only rises from
            // entry to entry.
            const double hrs = 0.5 + random.bounded(30) / 10.0;
            hobbs += hrs;
            // The entry's time of day is a whole hour from 06:00 to 17:00, in milliseconds.
            const int ms = (6 + random.bounded(12)) * 3600000;
            // Keys read L plus the counter padded to 14 digits, e.g. L00000000000042.
            // EntryDateTime is the day number plus the fraction of the day, so 12:00 adds 0.5.
            // About one entry in 20 is a shop entry and one in 200 is void.
            log.bindAll({u"L%1"_s.arg(n, 14, 10, QLatin1Char('0')), acft, dayNumber(date), ms,
                         double(dayNumber(date)) + ms / 86400000.0, hrs, 1 + random.bounded(3), hrs * 0.3, 1, hobbs,
                         random.bounded(20) == 0 ? 1 : 0, random.bounded(200) == 0 ? 1 : 0});
            log.exec();
            // Resetting lets the same prepared statement be bound again for the next row.
            log.reset();
        }
    };
    // The benchmark aircraft gets 15,000 entries and each of the other two gets 3,000.
    addLog(kAcftNo, 15000);
    for (const QString &acft : others)
        addLog(acft, 3000);

    dbmanage::Statement item = c.prepare(
        u"INSERT INTO ACFTMAINT (\"Rec_No\", \"Acft_No\", \"Item_Name\", \"ATA_Code\", \"System\", \"Interval_Hours\", "
        "\"Last_Hours\", \"Due_Hours\", \"Last_Date\", \"Interval_Months\", \"Interval_DM\") VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?)"_s);
    // i % 3 spreads the items over systems 0, 1 and 2. The raw chain's CASE on System gives system
    // 1 engine 1's times, system 2 engine 2's, and any other value the airframe's.
    for (int i = 0; i < 200; ++i) {
        // ATA codes run from 5-00 to 74-00, hour intervals from 100 to 550, and Last_Date goes
        // back 0 to 11 months.
        item.bindAll({u"M%1"_s.arg(i, 14, 10, QLatin1Char('0')), kAcftNo, u"Item %1"_s.arg(i),
                      u"%1-00"_s.arg(5 + i % 70), i % 3, 100 + 50 * (i % 10), 100.0 * i, 100.0 * i + 100,
                      dayNumber(today.addMonths(-(i % 12))), 12, u"M"_s});
        item.exec();
        item.reset();
    }
    dbmanage::Statement part = c.prepare(
        u"INSERT INTO ACFTCOMP (\"Rec_No\", \"Acft_No\", \"On_Acft\", \"System_No\", \"SystemHrs_At_Install\", "
        "\"SystemCyc_At_Install\", \"Description\") VALUES (?,?,1,?,?,?,?)"_s);
    // 60 installed parts on systems 0 to 2. Their install hours and cycles grow with i, so each
    // part's time since install differs.
    for (int i = 0; i < 60; ++i) {
        part.bindAll({u"C%1"_s.arg(i, 14, 10, QLatin1Char('0')), kAcftNo, i % 3, 10.0 * i, i, u"Part %1"_s.arg(i)});
        part.exec();
        part.reset();
    }
    dbmanage::Statement squawk = c.prepare(
        u"INSERT INTO Squawk (\"Rec_No\", \"Acft_No\", \"Date_Noted\", \"MEL_DH\", \"MEL_Interval\") VALUES "
        "(?,?,?,'F',10)"_s);
    // 20 open squawks counted in flight days ('F') with an interval of 10. They are noted every 5
    // days, from today back to 95 days ago.
    for (int i = 0; i < 20; ++i) {
        squawk.bindAll({u"S%1"_s.arg(i, 14, 10, QLatin1Char('0')), kAcftNo, dayNumber(today.addDays(-5 * i))});
        squawk.exec();
        squawk.reset();
    }
    // Nothing from the fill is stored unless this commit is reached.
    work.commit();
}

// The same work by hand: the entry, then the totals from one pass over the log, the items' and
// parts' copies of the system times, the MEL flight days; each step its own transaction, as the
// chain's scripts are.
void rawChain(dbmanage::Connection &c, const QDate &today, int run)
{
    // Today's day number, used for both the entry's date and its EntryDateTime.
    const qint64 day = dayNumber(today);
    {
        // Each of the four blocks commits on its own, so each step costs a transaction of its own.
        dbmanage::UnitOfWork work(c);
        // Keys read R plus the run index padded to 14 digits, apart from the fill's L keys.
        // 43200000 ms is noon, so EntryDateTime is the day plus 0.5. The 1.2 hours and 1 landing
        // match what the module side sets per run.
        c.execute(u"INSERT INTO AcftLog (\"ALog_No\", \"Acft_No\", \"Date\", \"Time\", \"EntryDateTime\", \"AF_Hrs\", "
                  "\"AF_Ldgs\", \"Shop\", \"Void\", \"Modified\", \"ModifiedBy\") VALUES (?,?,?,?,?,?,?,0,0,?,?)"_s,
                  {u"R%1"_s.arg(run, 14, 10, QLatin1Char('0')), kAcftNo, day, 43200000, double(day) + 0.5, 1.2, 1,
                   double(day) + 0.5, u"BENCH"_s});
        work.commit();
    }
    {
        dbmanage::UnitOfWork work(c);
        // Void entries are skipped, and a NULL Void counts as not void. The hour sums are rounded
        // to tenths, and COALESCE gives 0 when no entry is left.
        dbmanage::Statement sums = c.prepare(
            u"SELECT ROUND(COALESCE(SUM(\"AF_Hrs\"), 0), 1), COALESCE(SUM(\"AF_Ldgs\"), 0), "
            "ROUND(COALESCE(SUM(\"APU_Hrs\"), 0), 1), COALESCE(SUM(\"APU_Cycles\"), 0), "
            "ROUND(COALESCE(SUM(\"AC_Hrs\"), 0), 1) FROM AcftLog WHERE \"Acft_No\" = ? AND COALESCE(\"Void\", 0) = 0"_s);
        sums.bindAll({kAcftNo});
        sums.step();
        // The totals are kept in the order of parameters ?1 to ?5 of the UPDATE below.
        const QVariantList totals{sums.column(0), sums.column(1), sums.column(2), sums.column(3), sums.column(4)};
        // Takes the latest non-void Hobbs reading. Entries are ordered by EntryDateTime, or by
        // Date plus Time as a fraction of a day when it is null. Ties go to the highest ALog_No.
        dbmanage::Statement hobbs = c.prepare(
            u"SELECT \"Hobbs_In\" FROM AcftLog WHERE \"Acft_No\" = ? AND COALESCE(\"Void\", 0) = 0 AND "
            "\"Hobbs_In\" IS NOT NULL ORDER BY COALESCE(\"EntryDateTime\", \"Date\" + COALESCE(\"Time\", 0) / 86400000.0) DESC, "
            "\"ALog_No\" DESC LIMIT 1"_s);
        hobbs.bindAll({kAcftNo});
        // With no reading the value stays empty, and ?6 goes through COALESCE with the aircraft's
        // current Hobbs.
        const QVariant hobbsIn = hobbs.step() ? hobbs.column(0) : QVariant();
        // Engine hours are the airframe total minus the airframe hours at install plus the engine
        // hours at install. With the fill's engine 2 (2000 and 150), a total of 2500 gives 650.
        // APU and AC times add the logged sums to their installed values. ?7 is the aircraft.
        c.execute(
            u"UPDATE Aircraft SET \"AF_Hrs\" = ?1, \"AF_Ldgs\" = ?2, \"APU_Hrs_SI\" = ?3, \"APU_Cycles_SI\" = ?4, "
            "\"AC_Hrs_SI\" = ?5, \"Hobbs_Current\" = COALESCE(?6, \"Hobbs_Current\"), "
            "\"E1_Hrs\" = ROUND(?1 - COALESCE(\"E1_Inst_AcftHrs\", 0) + COALESCE(\"E1_Inst_Hrs\", 0), 1), "
            "\"E2_Hrs\" = ROUND(?1 - COALESCE(\"E2_Inst_AcftHrs\", 0) + COALESCE(\"E2_Inst_Hrs\", 0), 1), "
            "\"E1_Cycles\" = ?2 - COALESCE(\"E1_Inst_AcftCyc\", 0) + COALESCE(\"E1_Inst_Cyc\", 0), "
            "\"E2_Cycles\" = ?2 - COALESCE(\"E2_Inst_AcftCyc\", 0) + COALESCE(\"E2_Inst_Cyc\", 0), "
            "\"APU_Hrs\" = ROUND(COALESCE(\"APU_Inst_Hrs\", 0) + ?3, 1), "
            "\"APU_Cycles\" = COALESCE(\"APU_Inst_Cyc\", 0) + ?4, "
            "\"AC_Hrs\" = ROUND(COALESCE(\"AC_Inst_Hrs\", 0) + ?5, 1) WHERE \"Acft_No\" = ?7"_s,
            totals + QVariantList{hobbsIn, kAcftNo});
        work.commit();
    }
    {
        dbmanage::UnitOfWork work(c);
        // Reads back the times just committed. The order matches ?1 to ?6 of both updates:
        // airframe, E1 and E2 hours, then landings and E1 and E2 cycles.
        dbmanage::Statement a = c.prepare(u"SELECT \"AF_Hrs\", \"E1_Hrs\", \"E2_Hrs\", \"AF_Ldgs\", \"E1_Cycles\", "
                                          "\"E2_Cycles\" FROM Aircraft WHERE \"Acft_No\" = ?"_s);
        a.bindAll({kAcftNo});
        a.step();
        const QVariantList t{a.column(0), a.column(1), a.column(2), a.column(3), a.column(4), a.column(5)};
        // Items on system 1 take engine 1's times and items on system 2 take engine 2's. Every
        // other value, such as the fill's 0, takes the airframe's.
        c.execute(u"UPDATE ACFTMAINT SET \"System_Hrs\" = CASE \"System\" WHEN 1 THEN ?2 WHEN 2 THEN ?3 ELSE ?1 END, "
                  "\"System_Cycles\" = CASE \"System\" WHEN 1 THEN ?5 WHEN 2 THEN ?6 ELSE ?4 END "
                  "WHERE \"Acft_No\" = ?7"_s,
                  t + QVariantList{kAcftNo});
        // Only parts still on the aircraft are updated. Time since install is the system's time
        // minus the system's time at install: part 5 on system 2 gets E2_Hrs minus 50.
        c.execute(u"UPDATE ACFTCOMP SET \"Hrs_Since_Install\" = ROUND(CASE \"System_No\" WHEN 1 THEN ?2 WHEN 2 THEN ?3 "
                  "ELSE ?1 END - COALESCE(\"SystemHrs_At_Install\", 0), 1), \"Cyc_Since_Install\" = CASE \"System_No\" "
                  "WHEN 1 THEN ?5 WHEN 2 THEN ?6 ELSE ?4 END - COALESCE(\"SystemCyc_At_Install\", 0) "
                  "WHERE \"Acft_No\" = ?7 AND \"On_Acft\" = 1"_s,
                  t + QVariantList{kAcftNo});
        work.commit();
    }
    {
        dbmanage::UnitOfWork work(c);
        // Only open squawks deferred in flight days are counted, where Date_Corrected null or at
        // most 0 means not corrected. Flight days are the distinct dates of non-void, non-shop
        // entries after the day noted.
        c.execute(u"UPDATE Squawk SET \"Elapsed_FltDays\" = (SELECT COUNT(DISTINCT l.\"Date\") FROM AcftLog l WHERE "
                  "l.\"Acft_No\" = ?1 AND COALESCE(l.\"Void\", 0) = 0 AND COALESCE(l.\"Shop\", 0) = 0 AND l.\"Date\" > "
                  "Squawk.\"Date_Noted\") WHERE \"Acft_No\" = ?1 AND \"MEL_DH\" = 'F' AND COALESCE(\"Date_Corrected\", "
                  "0) <= 0"_s,
                  {kAcftNo});
        // Must follow the count above, because it reads Elapsed_FltDays: 3 flight days against an
        // interval of 10 leaves 7.
        c.execute(u"UPDATE Squawk SET \"MEL_FDays_Rem\" = \"MEL_Interval\" - \"Elapsed_FltDays\" WHERE \"Acft_No\" = ? "
                  "AND \"MEL_DH\" = 'F' AND COALESCE(\"Date_Corrected\", 0) <= 0"_s,
                  {kAcftNo});
        work.commit();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    // The argument after --runs is read as the count. Text that is not a number gives 0 from
    // toInt, and that or any value below 1 becomes 1.
    if (const qsizetype at = args.indexOf(u"--runs"_s); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());
    QTemporaryDir tmp;
    // TWQ_BIN_DIR is a string macro set at build time and joined with "/" by the preprocessor.
    const QString bin = QStringLiteral(TWQ_BIN_DIR "/");
    // --data DIR keeps the filled folder for a look afterwards (DIR must not exist yet).
    QString data = tmp.filePath(u"data/"_s);
    // A folder given with --data lies outside tmp, so it stays after the temporary directory is
    // removed.
    if (const qsizetype at = args.indexOf(u"--data"_s); at >= 0 && at + 1 < args.size())
        data = args.at(at + 1) + u"/"_s;
    // Builds a fresh data folder from the core data and the structure file in the program folder.
    if (!dbmanage::datafolder::CreateDataFolderFromCoreData(bin + u"CoreData/"_s, data, bin + u"tarnwickq.ads"_s)) {
        std::fprintf(stderr, "the data folder could not be made\n");
        return 1;
    }
    const QDate today = QDate::currentDate();
    {
        // This connection goes out of scope before the data module connects to the same folder.
        dbmanage::Connection c;
        c.open(data);
        fill(c, today);
    }

    // Through the program: the module, its rules and the tables a user has open.
    QStringList errors;
    core::DataModuleUi ui;
    // Messages are collected rather than shown and are checked after the runs.
    ui.error = [&errors](const QString &m) { errors << m; };
    core::TdmOps dm(ui);
    dm.userName = u"BENCH"_s;
    core::options::OptionsRecord options(dm);
    core::login::UserSession user(ui);
    // The user may do anything, so no permission check stops the log entries.
    user.setUnrestricted();
    apps::ruleset::RuleSet ruleSet(dm, options, user);
    aircraft::AircraftRules &rules = ruleSet.aircraft();
    dm.ConnectHome(bin);
    dm.ConnectOps(data);
    // Stops with exit code 1 when the tables do not open or the benchmark aircraft is not found in
    // tblAircraft.
    if (!dm.OpenOpsTables() || !dm.table(u"tblAircraft"_s)->locate({u"Acft_No"_s}, {kAcftNo})) {
        std::fprintf(stderr, "the tables could not be opened: %s\n", qPrintable(errors.join(u' ')));
        return 1;
    }
    dbmanage::Table &log = *dm.table(u"tblAcftLog"_s);
    std::vector<double> engine, engineCpu;
    QElapsedTimer t;
    // Each run makes a new entry and sets 1.2 hours and 1 landing. Only the post is timed, in wall
    // time and in process CPU time.
    for (int i = 0; i < runs; ++i) {
        if (!rules.NewAircraftLogEntry(aircraft::AircraftRules::Shop::No))
            return 1;
        log[u"AF_Hrs"_s].setValue(1.2);
        log[u"AF_Ldgs"_s].setValue(1);
        const std::clock_t cpu = std::clock();
        t.start();
        log.post();  // the chain runs in the post's after-post step
        engine.push_back(double(t.nsecsElapsed()) / 1e9);
        engineCpu.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
    }
    // Any message from the module during the runs ends the benchmark with exit code 1.
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "the chain reported: %s\n", qPrintable(errors.join(u' ')));
        return 1;
    }
    // The airframe hours after the module's runs are the base the raw side must add to.
    const double afterEngine = (*dm.table(u"tblAircraft"_s))[u"AF_Hrs"_s].asFloat();
    // The module's tables are closed and it disconnects before the raw connection opens the same
    // database.
    dm.CloseOpsTables();
    dm.DisconnectOps();

    std::vector<double> raw, rawCpu;
    {
        dbmanage::Connection c;
        c.open(data);
        for (int i = 0; i < runs; ++i) {
            const std::clock_t cpu = std::clock();
            t.start();
            rawChain(c, today, i);
            raw.push_back(double(t.nsecsElapsed()) / 1e9);
            rawCpu.push_back(double(std::clock() - cpu) / CLOCKS_PER_SEC);
        }
        dbmanage::Statement check = c.prepare(u"SELECT \"AF_Hrs\" FROM Aircraft WHERE \"Acft_No\" = ?"_s);
        check.bindAll({kAcftNo});
        check.step();
        // Both sides did the same work: each run added 1.2 h.
        const double expected = afterEngine + 1.2 * runs;
        // The 0.05 tolerance allows for rounding to tenths. With 7 runs the raw side must reach
        // afterEngine plus 8.4.
        if (std::abs(check.column(0).toDouble() - expected) > 0.05) {
            std::fprintf(stderr, "the two sides disagree: %.1f against %.1f\n", check.column(0).toDouble(), expected);
            return 1;
        }
    }
    // The medians of each side. A ratio above 1 means the module path took longer than the
    // hand-written SQL.
    const double e = median(engine);
    const double r = median(raw);
    // Wall time includes the disk's flushes of each commit; CPU time shows the work itself.
    std::printf("scenario=aircraft_update_chain engine_s=%.4f raw_s=%.4f ratio=%.2f engine_cpu_s=%.4f raw_cpu_s=%.4f "
                "entries=15000 items=200\n",
                e, r, e / r, median(engineCpu), median(rawCpu));
    return 0;
}
