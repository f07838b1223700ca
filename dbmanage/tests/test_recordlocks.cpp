#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempFolder.h"

#include <QProcess>
#include <QtTest>

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>

using namespace twq::dbmanage;

namespace {

// Second-process side: this same executable, started with --hold-lock FOLDER KEY, puts the
// record into edit, says "LOCKED", and posts when told "post".
int holdLock(const char *folder, const char *key)
{
    Connection c;
    c.open(QString::fromLocal8Bit(folder));
    Table t(&c, QStringLiteral("Pilots"));
    t.open();
    if (!t.locate({QStringLiteral("Pilot_No")}, {QString::fromLocal8Bit(key)}))
        return 2;
    t.edit();
    t[QStringLiteral("Name")].setValue(QStringLiteral("changed by holder"));
    std::printf("LOCKED\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "post") {
            t.post();
            std::printf("POSTED\n");
            std::fflush(stdout);
        } else if (line == "quit") {
            break;
        }
    }
    return 0;
}

// Waits for "go" on standard input after saying "READY", so racing children start together.
void readyGo()
{
    std::printf("READY\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Second-process side of a race: --race FOLDER N adds 1 to Counter.N of the one record, N
// times, as an editor does (edit, read, change, post), retrying while the other holds it.
// Prints "DONE <times the record was locked>", or "REFUSED <code>" when it cannot connect.
int race(const char *folder, int times)
{
    Connection c;
    try {
        c.open(QString::fromLocal8Bit(folder));
    } catch (const EngineError &e) {
        std::printf("REFUSED %d\n", e.code());
        return 3;
    }
    Table t(&c, QStringLiteral("Counter"));
    t.open();
    readyGo();
    int locked = 0;
    for (int i = 0; i < times; ++i) {
        for (;;) {
            t.first();
            try {
                t.edit();
                break;
            } catch (const EngineError &e) {
                if (e.code() != ErrorCode::RecordLocked)
                    throw;
                ++locked;
                QThread::usleep(200);
            }
        }
        t[QStringLiteral("N")].setValue(t[QStringLiteral("N")].asInteger() + 1);
        QThread::usleep(500);  // the user at work on the record
        t.post();
    }
    std::printf("DONE %d\n", locked);
    return 0;
}

// --append FOLDER N: appends N records to Numbered, leaving the counter to the engine.
int append(const char *folder, int times)
{
    Connection c;
    c.open(QString::fromLocal8Bit(folder));
    Table t(&c, QStringLiteral("Numbered"));
    t.open();
    readyGo();
    for (int i = 0; i < times; ++i) {
        t.append();
        t[QStringLiteral("Who")].setValue(QString::number(::getpid()));
        t.post();
    }
    std::printf("DONE\n");
    return 0;
}

// --edit FOLDER: connects and tries to edit the first pilot. Prints "EDITED", "READONLY <code of
// the refused edit>" or "REFUSED <code>".
int tryEditAs(const char *folder)
{
    Connection c;
    try {
        c.open(QString::fromLocal8Bit(folder));
    } catch (const EngineError &e) {
        std::printf("REFUSED %d %s\n", e.code(), qPrintable(e.message()));
        return 3;
    }
    Table t(&c, QStringLiteral("Pilots"));
    t.open();
    try {
        t.edit();
        t.cancel();
        std::printf(c.isReadOnly() ? "WRONG\n" : "EDITED\n");
    } catch (const EngineError &e) {
        std::printf("%s %d\n", c.isReadOnly() ? "READONLY" : "FAILED", e.code());
    }
    return 0;
}

QString g_self;

}  // namespace

class TestRecordLocks : public QObject
{
    Q_OBJECT

    twq::testsupport::TempFolder m_dir;

    void startHolder(QProcess &p, const QString &key)
    {
        p.start(g_self, {QStringLiteral("--hold-lock"), m_dir.path(), key});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForReadyRead(20000));
        QCOMPARE(p.readLine().trimmed(), QByteArray("LOCKED"));
    }

    static int tryEdit(Table &t)
    {
        try {
            t.edit();
            return 0;
        } catch (const EngineError &e) {
            return e.code();
        }
    }

private slots:
    void initTestCase()
    {
        Connection c;
        c.open(m_dir.path());
        c.createTable(QStringLiteral("Pilots"),
                      parseFieldList(QStringLiteral("Pilot_No,CHARACTER,15,0;Name,CHARACTER,40,0;")));
        for (const char *k : {"P1", "P2", "P3"})
            c.execute(QStringLiteral("INSERT INTO Pilots VALUES (?, 'original')"), {QString::fromLatin1(k)});
    }

    // The second editor gets 5035; once the first posts, the second gets the record with the
    // first one's change in it.
    void secondEditorWaitsForPost()
    {
        QProcess holder;
        startHolder(holder, QStringLiteral("P1"));
        Connection c;
        c.open(m_dir.path());
        Table t(&c, QStringLiteral("Pilots"));
        t.open();
        QVERIFY(t.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P1")}));
        QCOMPARE(tryEdit(t), ErrorCode::RecordLocked);
        QCOMPARE(t.state(), DatasetState::Browse);
        // Other records stay free.
        t.next();
        QCOMPARE(tryEdit(t), 0);
        t.cancel();
        t.first();

        holder.write("post\n");
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("POSTED"));
        QCOMPARE(tryEdit(t), 0);
        QCOMPARE(t[QStringLiteral("Name")].asString(), QStringLiteral("changed by holder"));
        t.cancel();
        holder.write("quit\n");
        QVERIFY(holder.waitForFinished(20000));
    }

    // A holder that dies (killed, crashed, machine off) leaves no lock behind.
    void killedHolderReleasesItsLock()
    {
        QProcess holder;
        startHolder(holder, QStringLiteral("P2"));
        Connection c;
        c.open(m_dir.path());
        Table t(&c, QStringLiteral("Pilots"));
        t.open();
        QVERIFY(t.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P2")}));
        QCOMPARE(tryEdit(t), ErrorCode::RecordLocked);
        holder.kill();
        QVERIFY(holder.waitForFinished(20000));
        QCOMPARE(tryEdit(t), 0);
        QCOMPARE(t[QStringLiteral("Name")].asString(), QStringLiteral("original"));  // nothing half-written
        t.post();
    }

    // Two connections of one process exclude each other as two workstations do; the lock goes
    // with cancel, post, delete and close.
    void connectionsOfOneProcess()
    {
        Connection a, b;
        a.open(m_dir.path());
        b.open(m_dir.path());
        Table ta(&a, QStringLiteral("Pilots")), tb(&b, QStringLiteral("Pilots"));
        ta.open();
        tb.open();
        ta.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P3")});
        tb.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P3")});
        const std::function<void()> releases[] = {[&] { ta.cancel(); }, [&] { ta.post(); },
                                                  [&] {
            ta.close();
            ta.open();
                                                  }};
        for (const auto &release : releases) {
            QCOMPARE(tryEdit(ta), 0);
            QCOMPARE(tryEdit(tb), ErrorCode::RecordLocked);
            try {
                tb.deleteRecord();
                QFAIL("deleted a locked record");
            } catch (const EngineError &e) {
                QCOMPARE(e.code(), ErrorCode::RecordLocked);
            }
            release();
            ta.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P3")});
            QCOMPARE(tryEdit(tb), 0);
            tb.cancel();
        }
        tb.deleteRecord();
        QVERIFY(!tb.locate({QStringLiteral("Pilot_No")}, {QStringLiteral("P3")}));
    }

    // Two workstations add one to the same record a hundred times each: every edit counts, and
    // each one meets the other's lock (5035) on the way.
    void racingEditsLoseNothing()
    {
        twq::testsupport::TempFolder dir;
        makeCounter(dir.path());
        const QList<QByteArray> results = runRace(dir.path(), 100, false);
        QCOMPARE(results.size(), 2);
        int lockedSeen = 0;
        for (const QByteArray &r : results) {
            QVERIFY2(r.startsWith("DONE "), r.constData());
            lockedSeen += r.mid(5).toInt();
        }
        QCOMPARE(counterValue(dir.path()), 200);
        QVERIFY(lockedSeen > 0);
    }

    // A lock file that cannot be used refuses the connection: no edit happens unlocked.
    void unusableLockFileRefuses_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("a folder in place of the lock file") << true << false;
        QTest::newRow("a lock file this user may not write") << false << true;
    }

    void unusableLockFileRefuses()
    {
        QFETCH(bool, folderInPlace);
        QFETCH(bool, otherUser);
        twq::testsupport::TempFolder dir;
        makeCounter(dir.path());
        const QString lockPath = dir.filePath(Connection::lockFileName());
        QFile::remove(lockPath);
        if (folderInPlace) {
            QVERIFY(QDir().mkdir(lockPath));
        } else {
            // Made by another user with a narrow mode; the database itself is open to all.
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(::chmod(QFile::encodeName(lockPath).constData(), 0) == 0);
            QVERIFY(::chmod(QFile::encodeName(dir.filePath(Connection::databaseFileName())).constData(), 0666) == 0);
            twq::testsupport::openFolderToOthers(dir.path());
        }
        const QList<QByteArray> results = runRace(dir.path(), 20, otherUser);
        QCOMPARE(results.size(), 2);
        for (const QByteArray &r : results)
            QVERIFY2(r.startsWith("REFUSED 6420"), r.constData());
        QCOMPARE(counterValue(dir.path()), 0);
        if (folderInPlace) {
            try {
                Connection c;
                c.open(dir.path());
                QFAIL("connected without record locks");
            } catch (const EngineError &e) {
                QCOMPARE(e.code(), ErrorCode::ConnectFailed);
                QVERIFY2(e.message().contains(Connection::lockFileName()), qPrintable(e.message()));
            }
        }
    }

    // Whoever may write the database may lock its records: a new lock file takes the database
    // file's mode, whatever the umask of the user who happened to make it.
    void lockFileFollowsDatabaseMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("open to all") << 0666;
        QTest::newRow("group") << 0660;
        QTest::newRow("owner writes") << 0644;
    }

    void lockFileFollowsDatabaseMode()
    {
        QFETCH(int, mode);
        twq::testsupport::TempFolder dir;
        makeCounter(dir.path());
        QFile::remove(dir.filePath(Connection::lockFileName()));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(Connection::databaseFileName())).constData(), mode_t(mode))
                == 0);
        const mode_t old = ::umask(077);
        Connection c;
        c.open(dir.path());
        ::umask(old);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(Connection::lockFileName())).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), mode);
    }

    // A database this user may only read opens read-only, and an edit is refused at once with
    // the reason; with write access the same user edits.
    void databaseModeDecidesReadOnly_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("read-only for others") << 0644 << QByteArray("READONLY 7202");
        QTest::newRow("writable for all") << 0666 << QByteArray("EDITED");
    }

    void databaseModeDecidesReadOnly()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        twq::testsupport::TempFolder dir;
        {
            Connection c;
            c.open(dir.path());
            c.createTable(QStringLiteral("Pilots"),
                          parseFieldList(QStringLiteral("Pilot_No,CHARACTER,15,0;Name,CHARACTER,40,0;")));
            c.execute(QStringLiteral("INSERT INTO Pilots VALUES ('P1', 'original')"));
        }
        twq::testsupport::openFolderToOthers(dir.path());
        const QString db = dir.filePath(Connection::databaseFileName());
        // Without root the test's own user is the "other" user: take its write bit too.
        QVERIFY(::chmod(QFile::encodeName(db).constData(),
                        mode_t(twq::testsupport::runningAsRoot() || mode == 0666 ? mode : 0444))
                == 0);
        QFile::remove(dir.filePath(Connection::lockFileName()));
        QProcess p;
        twq::testsupport::runAsOtherUser(p);
        p.start(g_self, {QStringLiteral("--edit"), dir.path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.readAllStandardOutput().trimmed(), expected);
    }

    // Two workstations append 200 records each: 400 different automatic numbers.
    void automaticNumbersNeverRepeat()
    {
        twq::testsupport::TempFolder dir;
        {
            Connection c;
            c.open(dir.path());
            c.createTable(QStringLiteral("Numbered"),
                          parseFieldList(QStringLiteral("No,AUTOINC,4,0;Who,CHARACTER,10,0;")));
        }
        QProcess a, b;
        for (QProcess *p : {&a, &b}) {
            p->start(g_self, {QStringLiteral("--append"), dir.path(), QStringLiteral("200")});
            QVERIFY(p->waitForStarted());
            QVERIFY(p->waitForReadyRead(20000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("READY"));
        }
        for (QProcess *p : {&a, &b}) {
            p->write("go\n");
            QVERIFY(p->waitForBytesWritten(5000));
        }
        for (QProcess *p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->readAllStandardOutput().trimmed(), QByteArray("DONE"));
        }
        Connection c;
        c.open(dir.path());
        Statement st = c.prepare(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT No), MIN(No), MAX(No) FROM Numbered"));
        QVERIFY(st.step());
        QCOMPARE(st.column(0).toInt(), 400);
        QCOMPARE(st.column(1).toInt(), 400);
        QCOMPARE(st.column(2).toInt(), 1);
        QCOMPARE(st.column(3).toInt(), 400);
    }

private:
    static void makeCounter(const QString &folder)
    {
        Connection c;
        c.open(folder);
        c.createTable(QStringLiteral("Counter"), parseFieldList(QStringLiteral("Id,INTEGER,4,0;N,INTEGER,4,0;")));
        c.execute(QStringLiteral("INSERT INTO Counter VALUES (1, 0)"));
    }

    static int counterValue(const QString &folder)
    {
        Connection c;
        ConnectOptions readOnly;  // reads even where the lock file is unusable
        readOnly.readOnly = true;
        c.open(folder, readOnly);
        Statement st = c.prepare(QStringLiteral("SELECT N FROM Counter"));
        return st.step() ? st.column(0).toInt() : -1;
    }

    // Starts two racing children, lets them go together and returns their last lines.
    static QList<QByteArray> runRace(const QString &folder, int times, bool otherUser)
    {
        QList<QByteArray> results;
        QProcess a, b;
        QList<QProcess *> ready;
        for (QProcess *p : {&a, &b}) {
            if (otherUser)
                twq::testsupport::runAsOtherUser(*p);
            p->start(g_self, {QStringLiteral("--race"), folder, QString::number(times)});
            if (!p->waitForStarted() || !p->waitForReadyRead(20000))
                return results;
            const QByteArray first = p->readLine().trimmed();
            if (first == "READY")
                ready << p;
            else
                results << first;
        }
        for (QProcess *p : ready) {
            p->write("go\n");
            p->waitForBytesWritten(5000);  // both go at once, not each when waited for
        }
        for (QProcess *p : ready) {
            if (!p->waitForFinished(60000))
                return results;
            results << p->readAllStandardOutput().trimmed();
        }
        for (QProcess *p : {&a, &b})
            p->waitForFinished(20000);
        return results;
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--race") == 0)
        return race(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--append") == 0)
        return append(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--edit") == 0)
        return tryEditAs(argv[2]);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    TestRecordLocks t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_recordlocks.moc"
