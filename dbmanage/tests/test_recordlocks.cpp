#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/TempFolder.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace twq::db;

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

QString g_self;

} // namespace

class TestRecordLocks : public QObject
{
    Q_OBJECT

    twq::test::TempFolder m_dir;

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
        c.createTable(QStringLiteral("Pilots"), parseFieldList(QStringLiteral("Pilot_No,CHARACTER,15,0;Name,CHARACTER,40,0;")));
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
        const std::function<void()> releases[] = {[&] { ta.cancel(); }, [&] { ta.post(); }, [&] { ta.close(); ta.open(); }};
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
};

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    TestRecordLocks t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_recordlocks.moc"
