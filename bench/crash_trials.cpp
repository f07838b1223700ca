// Crash trials: a child process works on a data folder and is killed with SIGKILL at a random
// moment; the parent then opens the folder as the next start would and checks that what the
// child left is consistent. One line per scenario:
//   scenario=<name> trials=<n> partial=<trials that left an inconsistent state>
//
// chain_crash: the child posts the first leg of a four-leg flight over and over, each time with
// a new arrival airport and hour-meter reading, with the auto-adjust toggles on, so every post
// chains the following legs. After the kill, the second leg's From and Hobbs_Out must equal the
// first leg's To and Hobbs_In: the leg and its chaining are written together or not at all.
//
// Options: --trials N (default 50); --control runs the child with the chaining after the leg's
// commit (as two transactions), to show that the trial does catch the fault it looks for.
// Exit status 0 when every trial ran and none was partial.

#include "apps/ruleset/RuleSet.h"
#include "core/datamodule/TdmOps.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <exception>

using namespace Qt::Literals::StringLiterals;
namespace dbmanage = twq::dbmanage;

namespace {

constexpr int kLegs = 4;
constexpr int kMaxKillDelayMs = 150;
constexpr int kStartTimeoutMs = 15000;

QString legKey(int leg)
{
    return u"CHAINLEG%1"_s.arg(leg);
}

// The program folder holding CoreData and the structure file: TWQ_BIN_DIR, else bin/ beside
// the bench folder.
QString binFolder()
{
    const QString fromEnv = qEnvironmentVariable("TWQ_BIN_DIR");
    const QString dir = fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin"_s : fromEnv;
    return QDir(dir).absolutePath() + u'/';
}

bool prepareFolder(const QString &folder)
{
    const QString bin = binFolder();
    if (!twq::dbmanage::datafolder::CreateDataFolderFromCoreData(bin + u"CoreData/"_s, folder,
                                                                 bin + u"tarnwickq.ads"_s))
        return false;
    dbmanage::Connection c;
    c.open(folder);
    c.execute(u"INSERT INTO Flight (Log_No, Flight_No, Archived, Closed) VALUES ('CHAINFLIGHT', '1', 0, 0)"_s);
    for (int leg = 1; leg <= kLegs; ++leg) {
        c.execute(u"INSERT INTO FltLeg (Leg_No, Log_No, Leg, \"From\", \"To\", Hobbs_Out, Hobbs_In) "
                  u"VALUES (?, 'CHAINFLIGHT', ?, ?, ?, ?, ?)"_s,
                  {legKey(leg), leg, u"F%1"_s.arg(leg), u"T%1"_s.arg(leg), double(leg), double(leg) + 0.5});
    }
    return true;
}

// Whether the second leg carries what the first hands on; `reading` gets leg 1's Hobbs_In.
bool consistent(const QString &folder, QString *detail, double *reading)
{
    dbmanage::Connection c;
    c.open(folder);
    dbmanage::Query q(&c);
    q.setSql(u"SELECT a.\"To\" AS ATo, a.Hobbs_In AS AIn, b.\"From\" AS BFrom, b.Hobbs_Out AS BOut "
             u"FROM FltLeg a, FltLeg b WHERE a.Leg_No = :A AND b.Leg_No = :B"_s);
    q.setParam(u"A"_s, legKey(1), dbmanage::ParamType::String);
    q.setParam(u"B"_s, legKey(2), dbmanage::ParamType::String);
    q.open();
    if (q.isEmpty()) {
        *detail = u"legs missing"_s;
        return false;
    }
    const QString to = q[u"ATo"_s].asString();
    const QString from = q[u"BFrom"_s].asString();
    const double in = q[u"AIn"_s].asFloat();
    const double out = q[u"BOut"_s].asFloat();
    *reading = in;
    *detail = u"leg 1 To=%1 Hobbs_In=%2, leg 2 From=%3 Hobbs_Out=%4"_s.arg(to).arg(in).arg(from).arg(out);
    return to == from && in == out;
}

// The child: posts leg 1 until it is killed.
int runChainChild(const QString &folder, bool control)
{
    twq::core::DataModuleUi ui;
    ui.error = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    twq::core::TdmOptions hooks;
    hooks.retryDelayMs = 1;
    twq::core::TdmOps dm(ui, hooks);
    twq::core::EditingToggles editing;
    editing.verifyRequiredFields = false;
    dm.SetEditingToggles(editing);
    dm.ConnectOps(folder);
    twq::core::options::OptionsRecord options(dm);
    twq::core::login::UserSession user(ui);
    user.setUnrestricted();
    twq::apps::ruleset::RuleSet rules(dm, options, user);
    twq::flights::LegTimeRules &legTimes = rules.legTimes();
    if (!dm.OpenOpsTables())
        return 2;
    dbmanage::Table &flights = *dm.table(u"tblFltLog"_s);
    dbmanage::Table &legs = *dm.table(u"tblFltLeg"_s);
    if (!flights.locate({u"Log_No"_s}, {u"CHAINFLIGHT"_s}) || !legs.locate({u"Leg_No"_s}, {legKey(1)}))
        return 3;

    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 i = QRandomGenerator::global()->bounded(1000000);; ++i) {
        try {
            if (!dm.TryEdit(&legs, 5, twq::core::Tell::Quiet))
                continue;
            legs[u"To"_s].setValue(u"K%1"_s.arg(i % 10000, 4, 10, QLatin1Char('0')));
            legs[u"Hobbs_In"_s].setValue(double(i));
            if (control) {
                // The leg committed on its own, the chaining after it in a transaction of its own.
                legTimes.SetChaining({false, false, false});
                legs.post();
                legTimes.SetChaining({});
                legTimes.ChainFollowingLegs();
            } else {
                legs.post();
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "chain_crash child: %s\n", e.what());
            if (legs.isEditing())
                legs.cancel();
        }
    }
}

int runChainCrash(int trials, bool control)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("TARNWICK_TEMP", QDir(scratch.path()).filePath(u"TarnwickTemp"_s).toLocal8Bit());
    const QString folder = QDir(scratch.path()).filePath(u"data"_s) + u'/';
    if (!prepareFolder(folder)) {
        std::fprintf(stderr, "chain_crash: could not prepare the data folder\n");
        return 1;
    }

    int partial = 0;
    int ran = 0;
    int moved = 0;  // trials in which the child posted at least once before the kill
    double lastReading = 1.5;
    for (int t = 0; t < trials; ++t) {
        QProcess child;
        QStringList args{u"--chain-child"_s, folder};
        if (control)
            args << u"--control"_s;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForReadyRead(kStartTimeoutMs) || !child.readAllStandardOutput().startsWith("ready")) {
            std::fprintf(stderr, "chain_crash: trial %d: the child did not start\n", t + 1);
            child.kill();
            child.waitForFinished();
            continue;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(kMaxKillDelayMs) + 1);
        child.kill();  // SIGKILL
        child.waitForFinished();
        ++ran;
        QString detail;
        double reading = 0;
        const bool ok = consistent(folder, &detail, &reading);
        if (reading != lastReading)
            ++moved;
        lastReading = reading;
        if (!ok) {
            ++partial;
            std::fprintf(stderr, "chain_crash: trial %d: %s\n", t + 1, qPrintable(detail));
        }
    }
    std::printf("scenario=%s trials=%d partial=%d\n", control ? "chain_crash_control" : "chain_crash", ran, partial);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("TWQ_BENCH_VERBOSE") || moved == 0)
        std::fprintf(stderr, "chain_crash: %d of %d kills came after a post\n", moved, ran);
    // A child that never got a post done proves nothing.
    return ran == trials && partial == 0 && moved > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        const bool control = args.contains(u"--control"_s);
        const qsizetype child = args.indexOf(u"--chain-child"_s);
        if (child >= 0 && child + 1 < args.size())
            return runChainChild(args.at(child + 1), control);
        int trials = 50;
        const qsizetype n = args.indexOf(u"--trials"_s);
        if (n >= 0 && n + 1 < args.size())
            trials = qMax(1, args.at(n + 1).toInt());
        return runChainCrash(trials, control);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "crash_trials: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "crash_trials: failed\n");
    }
    return 1;
}
