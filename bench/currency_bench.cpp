// The pilot status build of the currency module against the same window sums written as one
// plain SQL statement each, on a generated operator, in the same run.
// Usage: currency_bench [--pilots N] [--entries N] [--keep] (default 300 pilots, 600000 logbook
// entries over ten years, with a duty shift for each flying day; --keep leaves the data folder).
#include "calc/CalendarPeriods.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Statement.h"
#include "pilots/currency/CurrencyWindows.h"
#include "pilots/currency/TdmCurrency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace twq;
using pilots::currency::TdmCurrency;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// CPU seconds of this process: the machine the benchmark runs on may be shared.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double days(calc::Moment m)
{
    return double(m.dayNumber()) + double(m.msecsOfDay()) / double(calc::Moment::MSecsPerDay);
}

int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

void generate(dbmanage::Connection &c, int pilotCount, int entryCount, QDate basis)
{
    // Fixed seed, so every run generates the same rows and timings can be compared between runs.
    QRandomGenerator random(135);
    dbmanage::UnitOfWork work(c);
    static const char *const types[] = {"C208", "BE20", "PC12", "C402", "LJ35", "BE9L"};
    // Every third aircraft (a = 0, 3, 6, 9) is single-engine land and the rest multi-engine land.
    // Odd numbers are marked turbine, and those with a % 4 == 1 need a crew of 2.
    for (int a = 0; a < 12; ++a) {
        const bool twin = a % 3 != 0;
        // Prepared anew for each aircraft. The per-pilot statements below are prepared once and
        // reset before each bind.
        dbmanage::Statement st = c.prepare(u"INSERT INTO Aircraft (Acft_No, Acft_ID, Category, Class, Acft_Type, "
                                           u"Turbine, Req_Crew) VALUES (?,?,'AIR',?,?,?,?)"_s);
        st.bindAll({u"A%1"_s.arg(a), u"N%1TW"_s.arg(100 + a), twin ? u"MEL"_s : u"SEL"_s,
                    QString::fromLatin1(types[a % 6]), a % 2, a % 4 == 1 ? 2 : 1});
        st.exec();
    }
    dbmanage::Statement pilot = c.prepare(
        u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Max24H, Archived) VALUES (?,?,?,?,?,0)"_s);
    dbmanage::Statement rating = c.prepare(u"INSERT INTO Ratings (Rating_No, Pilot_No, Category, Class, Type, "
                                           u"Check_Due, \"142_Training\") VALUES (?,?,'AIR',?,?,?,?)"_s);
    dbmanage::Statement ride
        = c.prepare(u"INSERT INTO ChkRides (ChkRide_No, Pilot_No, SeqNo, Description, Check_Due) VALUES (?,?,?,?,?)"_s);
    dbmanage::Statement entry = c.prepare(
        u"INSERT INTO PilotLog (Entry_No, Pilot_No, Acft_No, Dep_Date, Out_TS, In_TS, Block_Time, Day_TO, Day_Ldg, "
        u"Nit_TO, Nit_Ldg, Apch, Hold, Type_Of_Time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
    dbmanage::Statement shift
        = c.prepare(u"INSERT INTO ShiftLog (Entry_No, Pilot_No, On_Date, On_Duty, Off_Date, Off_Duty, Type_Of_Duty) "
                    u"VALUES (?,?,?,?,?,?,'FL')"_s);
    // Legs per pilot, at least one even when entries are fewer than pilots. The integer division
    // drops the remainder: 600000 entries over 300 pilots give 2000 each, while 1000 over 300 give
    // 3 each, 900 in all.
    const int perPilot = std::max(1, entryCount / std::max(1, pilotCount));
    // One shared counter numbers every rating, ride, entry and shift key, so no two generated keys
    // share a number.
    qint64 key = 0;
    for (int p = 0; p < pilotCount; ++p) {
        // Zero-padded to six digits: P000000, P000001 and so on.
        const QString no = u"P%1"_s.arg(p, 6, 10, QLatin1Char('0'));
        pilot.reset();
        pilot.bindAll({no, u"ID%1"_s.arg(p), u"Pilot%1"_s.arg(p), u"Pat"_s, 8.0 + p % 4});
        pilot.exec();
        for (int r = 0; r < 3; ++r) {
            rating.reset();
            // The first rating is single-engine and the other two multi-engine, the third naming
            // the pilot's type. Check dues fall from the basis to 299 days after it, and every
            // fifth pilot's ratings carry the 142_Training flag.
            rating.bindAll({u"R%1"_s.arg(++key), no, r == 0 ? u"SEL"_s : u"MEL"_s,
                            r == 2 ? QString::fromLatin1(types[p % 6]) : QString(), basis.addDays(random.bounded(300)),
                            p % 5 == 0 ? 1 : 0});
            rating.exec();
        }
        for (int k = 0; k < 2; ++k) {
            ride.reset();
            // bounded(400) - 30 spreads check-ride dues from 30 days before the basis to 369 days
            // after it, so some are already past.
            ride.bindAll({u"K%1"_s.arg(++key), no, k, k ? u"299 Route"_s : u"297 Instrument"_s,
                          basis.addDays(random.bounded(400) - 30)});
            ride.exec();
        }
        // Two legs a flying day, flying days spread over ten years up to the basis.
        const int flyingDays = (perPilot + 1) / 2;
        // With 1000 flying days the step is 3.65 and the truncated offsets run -3650, -3647, -3643
        // and so on. The last one, d = 999, gives 3646, so the log ends four days before the
        // basis.
        const double step = 3650.0 / flyingDays;
        int written = 0;
        for (int d = 0; d < flyingDays && written < perPilot; ++d) {
            const QDate day = basis.addDays(-3650 + qint64(d * step));
            // Duty starts on the hour between 06:00 and 09:00 UTC, and the first leg leaves an
            // hour later.
            const QDateTime onDuty(day, QTime(6 + random.bounded(4), 0), Qt::UTC);
            QDateTime out = onDuty.addSecs(3600);
            for (int leg = 0; leg < 2 && written < perPilot; ++leg, ++written) {
                // Legs last 30 to 209 minutes. Block time is that in tenths of an hour: 95 minutes
                // gives qRound(15.83) = 16, so 1.6.
                const int minutes = 30 + random.bounded(180);
                const QDateTime in = out.addSecs(minutes * 60);
                entry.reset();
                // Each leg has one day take-off and one day landing. Night take-off and night
                // landing each occur on about one leg in ten. A leg has 0 to 2 approaches and 0 or
                // 1 hold, and one leg in eight is NCT while the rest are 135.
                entry.bindAll({u"E%1"_s.arg(++key), no, u"A%1"_s.arg(random.bounded(12)), day, out, in,
                               double(qRound(minutes / 6.0)) / 10.0, 1, 1, random.bounded(10) == 0 ? 1 : 0,
                               random.bounded(10) == 0 ? 1 : 0, random.bounded(3), random.bounded(2),
                               random.bounded(8) == 0 ? u"NCT"_s : u"135"_s});
                entry.exec();
                // 45 minutes on the ground between legs. After the last leg this leaves out 45
                // minutes past the landing, and off duty comes 30 minutes after that.
                out = in.addSecs(45 * 60);
            }
            shift.reset();
            shift.bindAll({u"S%1"_s.arg(++key), no, day, onDuty, day, out.addSecs(1800)});
            shift.exec();
        }
    }
    // One commit covers every generated row.
    work.commit();
}

// The same window sums, one plain statement each, every row read.
double rawSums(dbmanage::Connection &c, const pilots::currency::CurrencyWindows &w, bool full)
{
    // The time covers preparing, binding and stepping every statement.
    QElapsedTimer t;
    t.start();
    long long rows = 0;
    // Each statement is stepped to its end and every row is counted; no column is read.
    const auto run = [&](const QString &sql, const QVariantList &binds) {
        dbmanage::Statement st = c.prepare(sql);
        st.bindAll(binds);
        while (st.step())
            ++rows;
    };
    // A blank or null Type_Of_Time counts here, while NCT and 91N in any case or padding do not,
    // so the generated NCT legs drop out of the block sums.
    const QString commercial = u"UPPER(TRIM(COALESCE(Type_Of_Time, ''))) NOT IN ('NCT', '91N')"_s;
    for (const pilots::currency::Window &b : w.block)
        run(u"SELECT Pilot_No, SUM(Block_Time) FROM PilotLog WHERE Out_TS BETWEEN ? AND ? AND %1 GROUP BY Pilot_No"_s
                .arg(commercial),
            {days(b.start), days(b.end)});
    run(u"SELECT l.Pilot_No, a.Category, a.Class, a.Acft_Type, SUM(Day_TO), SUM(Day_Ldg), SUM(Nit_TO), SUM(Nit_Ldg) "
        u"FROM PilotLog l JOIN Aircraft a ON a.Acft_No = l.Acft_No WHERE Out_TS BETWEEN ? AND ? "
        u"GROUP BY l.Pilot_No, a.Category, a.Class, a.Acft_Type"_s,
        {days(w.takeOffLanding.start), days(w.takeOffLanding.end)});
    run(u"SELECT l.Pilot_No, a.Category, a.Class, a.Acft_Type, SUM(Apch), SUM(Hold) "
        u"FROM PilotLog l JOIN Aircraft a ON a.Acft_No = l.Acft_No WHERE Out_TS BETWEEN ? AND ? "
        u"GROUP BY l.Pilot_No, a.Category, a.Class, a.Acft_Type"_s,
        {days(w.instrument.start), days(w.instrument.end)});
    run(u"SELECT l.Pilot_No, a.Category, a.Class, a.Acft_Type, SUM(Block_Time) "
        u"FROM PilotLog l JOIN Aircraft a ON a.Acft_No = l.Acft_No WHERE Out_TS BETWEEN ? AND ? "
        u"GROUP BY l.Pilot_No, a.Category, a.Class, a.Acft_Type"_s,
        {days(w.altBlock.start), days(w.altBlock.end)});
    run(u"SELECT Pilot_No, SUM(Nit_TO), SUM(Nit_Ldg) FROM PilotLog WHERE Out_TS BETWEEN ? AND ? GROUP BY Pilot_No"_s,
        {days(w.altTakeOffLanding.start), days(w.altTakeOffLanding.end)});
    // The unary + on Pilot_No keeps SQLite from using an index on that column for the ordering, so
    // the sort works from the rows the Out_TS bound selects.
    run(u"SELECT Pilot_No, Out_TS, In_TS FROM PilotLog WHERE Out_TS > ? ORDER BY +Pilot_No, Out_TS DESC"_s,
        {days(w.basisStart.addDays(-2))});
    // The full run adds the duty shifts that overlap the basis quarter and each pilot's latest
    // arrival in the two days before basisEnd.
    if (full) {
        const calc::DateRange q = calc::quarterRange(w.basis);
        run(u"SELECT Pilot_No, On_Duty, Off_Duty FROM ShiftLog WHERE Off_Duty > ? AND On_Duty < ? "
            u"ORDER BY +Pilot_No, On_Duty"_s,
            {days(q.first), days(q.last)});
        run(u"SELECT Pilot_No, MAX(In_TS) FROM PilotLog WHERE Out_TS > ? AND Out_TS < ? GROUP BY Pilot_No"_s,
            {days(w.basisEnd.addDays(-2)), days(w.basisEnd)});
    }
    // Returns 0 when no statement gave a row. raw() then takes that as its best time.
    return rows > 0 ? seconds(t) : 0.0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults: 300 pilots and 600000 entries. A value that is not a number becomes 0.
    const int pilotCount = argument(args, u"--pilots"_s, 300);
    const int entryCount = argument(args, u"--entries"_s, 600000);
    // TWQ_BIN_DIR is a compile-time string. The CoreData folder and the .ads file are taken from
    // it.
    const QString bin = QStringLiteral(TWQ_BIN_DIR "/");
    QTemporaryDir tmp;
    // --keep: the generated data folder stays (in the temporary folder's place) for a look.
    tmp.setAutoRemove(!args.contains(u"--keep"_s));
    // The temp variable points inside the temporary folder, so those files go with it unless
    // --keep is given.
    qputenv("TARNWICK_TEMP", tmp.filePath(u"temp"_s).toUtf8());
    const QString data = tmp.filePath(u"data/"_s);
    // The data folder must exist before ConnectOps opens it.
    if (!dbmanage::datafolder::CreateDataFolderFromCoreData(bin + u"CoreData/"_s, data, bin + u"tarnwickq.ads"_s)) {
        std::fprintf(stderr, "the data folder could not be made\n");
        return 1;
    }
    // Fixed basis, so the windows and the generated dates, which end just before it, line up in
    // every run.
    const QDate basis(2026, 11, 20);
    try {
        core::DataModuleUi ui;
        ui.error = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
        core::TdmOps dm(ui);
        // Ops data, then home, then the options record built on the connected module.
        // computeWindows below reads options.current().
        dm.ConnectOps(data);
        dm.ConnectHome(bin);
        core::options::OptionsRecord options(dm);
        QElapsedTimer made;
        made.start();
        // Generation is timed on its own and is not part of any scenario.
        generate(dm.adcOps, pilotCount, entryCount, basis);
        std::printf("generated pilots=%d entries=%d in %.1f s (%s)\n", pilotCount, entryCount, seconds(made),
                    qPrintable(data));

        TdmCurrency currency(dm, options);
        double engineCpu = 0;
        // Three builds, each after Invalidate, so none reuses an earlier status. It returns the
        // best wall time and leaves in engineCpu the lowest CPU time of the three; the next call
        // resets engineCpu to 1e9.
        const auto engine = [&](TdmCurrency::Mode mode) {
            double best = 1e9;
            engineCpu = 1e9;
            for (int i = 0; i < 3; ++i) {
                currency.Invalidate();
                QElapsedTimer t;
                t.start();
                const double cpu = cpuSeconds();
                // A failed build throws, which the catch below turns into exit code 1.
                if (!currency.BuildStatus(0, mode, basis))
                    throw std::runtime_error("the build failed");
                best = std::min(best, seconds(t));
                engineCpu = std::min(engineCpu, cpuSeconds() - cpu);
            }
            return best;
        };
        // The raw queries use windows computed from the same basis and current options.
        const pilots::currency::CurrencyWindows w = pilots::currency::computeWindows(basis, options.current());
        const auto raw = [&](bool full) {
            double best = 1e9;
            for (int i = 0; i < 3; ++i)
                best = std::min(best, rawSums(dm.adcOps, w, full));
            return best;
        };
        // engineCpu is printed right after each engine() call, because the next call overwrites
        // it.
        const double fullEngine = engine(TdmCurrency::Mode::Full);
        const double fullRaw = raw(true);
        std::printf("scenario=currency_full engine_s=%.3f raw_s=%.3f ratio=%.2f engine_cpu_s=%.3f\n", fullEngine,
                    fullRaw, fullEngine / fullRaw, engineCpu);
        const double launchEngine = engine(TdmCurrency::Mode::Abbreviated);
        const double launchRaw = raw(false);
        std::printf("scenario=currency_launch engine_s=%.3f raw_s=%.3f ratio=%.2f engine_cpu_s=%.3f\n", launchEngine,
                    launchRaw, launchEngine / launchRaw, engineCpu);
        // Zero when the count returns no row.
        const qint64 statusRows = [&] {
            dbmanage::Statement st = dm.adcOps.prepare(u"SELECT COUNT(*) FROM PilotStatus"_s);
            return st.step() ? st.column(0).toLongLong() : 0;
        }();
        // At least two status rows per pilot must exist after the builds; with 300 pilots, fewer
        // than 600 ends with exit code 1.
        if (statusRows < pilotCount * 2) {
            std::fprintf(stderr, "status rows missing: %lld\n", statusRows);
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
