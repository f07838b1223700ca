// Crash trials of closing a flight: a copy of the demo data folder is made for each trial, a
// child process closes (and re-opens, and closes again …) a multi-leg flight of it and is
// killed with SIGKILL at a random moment; the parent then opens the folder as the next start
// would and checks that the flight is either closed with every posting or open with none, and
// that the database passes PRAGMA integrity_check. Only kills that land inside post flight
// count as trials (the child says when it enters and leaves it); one line:
//   scenario=close_flight_crash trials=<n> partial=<inconsistent> corrupt=<integrity failures>
//
// Options: --trials N (default 100); --control commits after every logbook entry inside the
// closing (so it is no longer one transaction), to show that the trial catches what it looks
// for. Exit status 0 when every trial ran and none was partial or corrupt.

#include "apps/demodata/DemoData.h"
#include "bench/ClosingSession.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/closing/FlightClosing.h"
#include "flights/FlightLogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <exception>

using namespace Qt::Literals::StringLiterals;
namespace dbmanage = twq::dbmanage;
namespace closing = twq::flights::closing;

namespace {

constexpr int kMaxKillDelayMs = 120;
constexpr int kStartTimeoutMs = 30000;

QString binFolder()
{
    const QString fromEnv = qEnvironmentVariable("TWQ_BIN_DIR");
    const QString dir = fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin"_s : fromEnv;
    return QDir(dir).absolutePath() + u'/';
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// What one closing of the flight writes, counted in a reference run.
struct Expected
{
    QString logNo;
    int shifts = 0;
    int logbook = 0;
    int perDiem = 0;
    int squawks = 0;  // flight squawks, each posted once
};

struct Session : twq::bench::ClosingSession
{
    explicit Session(const QString &folder) : ClosingSession(binFolder(), folder, Echo::On) {}
};

QVariant scalar(dbmanage::Connection &c, const QString &sql, const QString &logNo)
{
    dbmanage::Query q(&c);
    q.setSql(sql);
    q.setParam(u"L"_s, logNo, dbmanage::ParamType::String);
    q.open();
    return q.isEmpty() ? QVariant() : q.fields().first()->value();
}

struct Counts
{
    bool closed = false;
    int shifts = 0, logbook = 0, perDiem = 0, acftLog = 0, posted = 0, acftSquawks = 0;
    bool totals = false;
};

Counts count(const QString &folder, const QString &logNo)
{
    dbmanage::Connection c;
    c.open(folder);
    Counts n;
    n.closed = scalar(c, u"SELECT COALESCE(Closed, 0) FROM Flight WHERE Log_No = :L"_s, logNo).toBool();
    n.shifts = scalar(c, u"SELECT COUNT(*) FROM ShiftLog WHERE FltLog_No = :L"_s, logNo).toInt();
    n.logbook = scalar(c, u"SELECT COUNT(*) FROM PilotLog WHERE FltLog_No = :L"_s, logNo).toInt();
    n.perDiem = scalar(c, u"SELECT COUNT(*) FROM PDLog WHERE Log_No = :L"_s, logNo).toInt();
    n.acftLog = scalar(c, u"SELECT COUNT(*) FROM AcftLog WHERE FltLog_No = :L"_s, logNo).toInt();
    n.posted = scalar(c, u"SELECT COUNT(*) FROM Fltsqk WHERE Log_No = :L AND Posted = 1"_s, logNo).toInt();
    n.acftSquawks = scalar(c, u"SELECT COUNT(*) FROM Squawk WHERE Log_No = :L"_s, logNo).toInt();
    n.totals = scalar(c, u"SELECT E_AF_Hrs IS NOT NULL FROM Flight WHERE Log_No = :L"_s, logNo).toBool();
    return n;
}

bool integrityOk(const QString &folder, QString *detail)
{
    sqlite3 *db = nullptr;
    const QByteArray path = (folder + dbmanage::Connection::databaseFileName()).toLocal8Bit();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *detail = u"cannot open"_s;
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt *st = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    *detail = result;
    return result == u"ok"_s;
}

// Closed with every posting, or open with none (aircraft squawks stay after a re-open, with
// their flight squawks marked posted, so that closing again does not post them twice).
bool consistent(const Counts &n, const Expected &e, QString *detail)
{
    *detail = u"closed=%1 shifts=%2 logbook=%3 perdiem=%8 acftlog=%4 posted=%5 squawks=%6 totals=%7"_s.arg(n.closed)
                  .arg(n.shifts)
                  .arg(n.logbook)
                  .arg(n.acftLog)
                  .arg(n.posted)
                  .arg(n.acftSquawks)
                  .arg(n.totals)
                  .arg(n.perDiem);
    if (n.posted != n.acftSquawks)
        return false;
    if (n.closed)
        return n.shifts == e.shifts && n.logbook == e.logbook && n.perDiem == e.perDiem && n.acftLog == 1
               && n.posted == e.squawks && n.totals;
    return n.shifts == 0 && n.logbook == 0 && n.perDiem == 0 && n.acftLog == 0;
}

// The open flight of the demo folder with the most legs.
QString pickFlight(const QString &folder)
{
    dbmanage::Connection c;
    c.open(folder);
    dbmanage::Query q(&c);
    q.setSql(u"SELECT f.Log_No AS Log_No, COUNT(*) AS Legs FROM Flight f, FltLeg l WHERE l.Log_No = f.Log_No "
             u"AND COALESCE(f.Closed, 0) = 0 GROUP BY f.Log_No ORDER BY Legs DESC, f.Log_No LIMIT 1"_s);
    q.open();
    return q.isEmpty() ? QString() : q[u"Log_No"_s].asString().trimmed();
}

// The child: closes the flight, opens it again, and so on until it is killed; it says when it
// enters and leaves post flight.
int runChild(const QString &folder, const QString &logNo, bool control)
{
    Session s(folder);
    dbmanage::Subscription split;
    if (control)
        split = s.dm->table(u"tblPilotLog"_s)->afterPost.add([&s](dbmanage::Dataset &) {
            s.dm->adcOps.commit();
            s.dm->adcOps.beginTransaction();
        });
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        if (!s.locate(logNo))
            return 3;
        std::printf("post\n");
        std::fflush(stdout);
        const closing::PostResult r
            = s.rules->closing().PostFlight(closing::Limits::Ignore, closing::Interaction::Batch);
        std::printf("posted\n");
        std::fflush(stdout);
        if (r != closing::PostResult::Closed)
            return 4;
        s.rules->aircraft().UpdateAircraftTimes(s.dm->table(u"tblFltLog"_s)->fieldByName(u"Acft_No"_s)->asString());
        if (!s.rules->flightLogs().ReopenFlight(logNo))
            return 5;
    }
}

int runTrials(int trials, bool control)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("TARNWICK_TEMP", QDir(scratch.path()).filePath(u"TarnwickTemp"_s).toLocal8Bit());
    const QString demo = QDir(scratch.path()).filePath(u"demo"_s) + u'/';
    twq::apps::demodata::CreateDemoDataFolder(demo, binFolder());

    Expected expected;
    expected.logNo = pickFlight(demo);
    if (expected.logNo.isEmpty()) {
        std::fprintf(stderr, "close_flight_crash: the demo folder has no open flight\n");
        return 1;
    }
    {
        // What one closing writes, on a copy of its own.
        const QString reference = QDir(scratch.path()).filePath(u"reference"_s) + u'/';
        if (!copyFolder(demo, reference))
            return 1;
        {
            Session s(reference);
            if (!s.locate(expected.logNo)
                || s.rules->closing().PostFlight(closing::Limits::Ignore, closing::Interaction::Batch)
                       != closing::PostResult::Closed) {
                std::fprintf(stderr, "close_flight_crash: the demo flight does not close: %s\n",
                             qPrintable(s.errors.join(u' ')));
                return 1;
            }
        }
        const Counts n = count(reference, expected.logNo);
        expected.shifts = n.shifts;
        expected.logbook = n.logbook;
        expected.perDiem = n.perDiem;
        expected.squawks = n.posted;
    }

    int ran = 0, partial = 0, corrupt = 0, attempts = 0;
    while (ran < trials && attempts < trials * 5) {
        ++attempts;
        const QString folder = QDir(scratch.path()).filePath(u"trial%1"_s.arg(attempts)) + u'/';
        if (!copyFolder(demo, folder))
            return 1;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList childArgs{u"--close-child"_s, folder, expected.logNo};
        if (control)
            childArgs << u"--control"_s;
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        if (!child.waitForReadyRead(kStartTimeoutMs) || !child.readAllStandardOutput().startsWith("ready")) {
            std::fprintf(stderr, "close_flight_crash: attempt %d: the child did not start\n", attempts);
            child.kill();
            child.waitForFinished();
            QDir(folder).removeRecursively();
            continue;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(kMaxKillDelayMs) + 1);
        child.kill();  // SIGKILL
        child.waitForFinished();
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        const bool inside = !lines.isEmpty() && lines.last().trimmed() == "post";
        QString detail;
        const bool intact = integrityOk(folder, &detail);
        if (!intact) {
            ++corrupt;
            std::fprintf(stderr, "close_flight_crash: attempt %d: integrity_check: %s\n", attempts, qPrintable(detail));
        }
        const bool ok = intact && consistent(count(folder, expected.logNo), expected, &detail);
        if (!ok && intact) {
            ++partial;
            std::fprintf(stderr, "close_flight_crash: attempt %d: %s\n", attempts, qPrintable(detail));
        }
        if (inside)
            ++ran;
        QDir(folder).removeRecursively();
    }
    std::printf("scenario=%s trials=%d partial=%d corrupt=%d\n",
                control ? "close_flight_crash_control" : "close_flight_crash", ran, partial, corrupt);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("TWQ_BENCH_VERBOSE"))
        std::fprintf(stderr, "close_flight_crash: %d kills, %d inside post flight\n", attempts, ran);
    if (control)
        return partial > 0 ? 0 : 1;  // the control must be caught
    return ran == trials && partial == 0 && corrupt == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool control = args.contains(u"--control"_s);
    try {
        const qsizetype child = args.indexOf(u"--close-child"_s);
        if (child >= 0 && child + 2 < args.size())
            return runChild(args.at(child + 1), args.at(child + 2), control);
        int trials = 100;
        const qsizetype n = args.indexOf(u"--trials"_s);
        if (n >= 0 && n + 1 < args.size())
            trials = qMax(1, args.at(n + 1).toInt());
        return runTrials(trials, control);
    } catch (const twq::Error &e) {
        std::fprintf(stderr, "twq_crashtrial: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "twq_crashtrial: %s\n", e.what());
    }
    return 1;
}
