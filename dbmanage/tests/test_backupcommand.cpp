/*
 * Runs the twqrvdata executable with its --backup, --restore, --pack and --check-files commands,
 * as an operator's script would. Each row gets a fresh data folder, a good backup and a text file
 * posing as an archive, and optionally a busy marker or DM.TXT. The test then checks the exit
 * code, which stream carries the message, and what the command left behind. Across the rows, 0 is
 * success, 1 a failure, 2 a misuse of the options, and 3 a folder in use by others or by
 * maintenance.
 */
#include "dbmanage/backup/Backup.h"
#include "dbmanage/engine/Connection.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList leftovers(const QString &folder)
{
    // The files a command must not add: "*.~~~" presence markers and DM.TXT.
    return QDir(folder).entryList({u"*.~~~"_s, u"DM.TXT"_s}, QDir::Files | QDir::Hidden);
}

int customerCount(const QString &folder)
{
    twq::dbmanage::Connection c;
    c.open(folder);
    twq::dbmanage::Statement st = c.prepare(u"SELECT COUNT(*) FROM Customers"_s);
    // -1 when the count cannot be read.
    return st.step() ? st.column(0).toInt() : -1;
}

}  // namespace

// "twqrvdata --backup/--restore/--pack/--check-files", run as operators' scripts run it.
class TestBackupCommand : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");  // on stderr when failing, on stdout otherwise

        // Every command refuses with this same text while another user's marker is present.
        const QString busy = u"Other users are running Tarnwick QRV Database Manager. You must shut down the "
                             "Tarnwick QRV Database Manager on all other workstations before running this function."_s;
        QTest::newRow("backup") << QStringList{u"--backup"_s, u"DATA"_s, u"OUT"_s} << QString() << 0 << u"written to"_s;
        // "marker" places another workstation's presence marker, 42.~~~, before the run; "dmtxt"
        // places DM.TXT.
        QTest::newRow("backup, other user connected")
            << QStringList{u"--backup"_s, u"DATA"_s, u"OUT"_s} << u"marker"_s << 3 << busy;
        QTest::newRow("backup, maintenance running")
            << QStringList{u"--backup"_s, u"DATA"_s, u"OUT"_s} << u"dmtxt"_s << 3 << u"[1008]"_s;
        QTest::newRow("backup, no such folder")
            << QStringList{u"--backup"_s, u"MISSING"_s, u"OUT"_s} << QString() << 1 << u"does not exist"_s;
        QTest::newRow("backup, archive missing") << QStringList{u"--backup"_s, u"DATA"_s} << QString() << 2
                                                 << u"The data folder or the archive is missing."_s;
        QTest::newRow("restore into a new folder")
            << QStringList{u"--restore"_s, u"GOOD"_s, u"NEW"_s} << QString() << 0 << u"Restored"_s;
        QTest::newRow("restore over the data folder")
            << QStringList{u"--restore"_s, u"GOOD"_s, u"DATA"_s} << QString() << 0 << u"Restored"_s;
        QTest::newRow("restore, other user connected")
            << QStringList{u"--restore"_s, u"GOOD"_s, u"DATA"_s} << u"marker"_s << 3 << busy;
        QTest::newRow("restore, not a zip")
            << QStringList{u"--restore"_s, u"TEXT"_s, u"DATA"_s} << QString() << 1 << u"not a zip archive"_s;
        QTest::newRow("restore, not a zip, new folder")
            << QStringList{u"--restore"_s, u"TEXT"_s, u"NEW"_s} << QString() << 1 << u"not a zip archive"_s;
        QTest::newRow("pack") << QStringList{u"--pack"_s, u"DATA"_s} << QString() << 0
                              << u"Packing & Reindexing CUSTOMERS..."_s;
        QTest::newRow("pack, other user connected") << QStringList{u"--pack"_s, u"DATA"_s} << u"marker"_s << 3 << busy;
        QTest::newRow("check files") << QStringList{u"--check-files"_s, u"DATA"_s} << QString() << 0
                                     << u"***** END CHECKING TABLES *****"_s;
        QTest::newRow("check files, other user connected")
            << QStringList{u"--check-files"_s, u"DATA"_s} << u"marker"_s << 3 << busy;
        QTest::newRow("check files, maintenance running")
            << QStringList{u"--check-files"_s, u"DATA"_s} << u"dmtxt"_s << 3 << u"[1008]"_s;
        // Two commands at once, or an option that belongs to another command, are refused with
        // exit code 2.
        QTest::newRow("two commands") << QStringList{u"--pack"_s, u"--backup"_s, u"DATA"_s, u"OUT"_s} << QString() << 2
                                      << u"Give one of"_s;
        QTest::newRow("check-files option with backup")
            << QStringList{u"--backup"_s, u"DATA"_s, u"OUT"_s, u"--create"_s} << QString() << 2
            << u"go with --check-files"_s;
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, setup);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(twq::testsupport::makeDataFolder(data));
        const QString good = tmp.filePath(u"good.TQM"_s);
        // The backup is taken before the "AFTER" customer is inserted. If the data then holds N
        // customers, the backup holds N - 1, which is rowsInBackup.
        QVERIFY(twq::dbmanage::backup::CreateBackup(data, good));
        {
            twq::dbmanage::Connection c;
            c.open(data);
            c.execute(u"INSERT INTO Customers (Customer_No) VALUES ('AFTER')"_s);
        }
        const int rowsInBackup = customerCount(data) - 1;
        const QString text = tmp.filePath(u"notes.TQM"_s);
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an archive\n");
        }
        if (setup == u"marker"_s)
            QVERIFY(QFile(data + u"42.~~~"_s).open(QIODevice::WriteOnly));
        if (setup == u"dmtxt"_s)
            QVERIFY(QFile(data + u"DM.TXT"_s).open(QIODevice::WriteOnly));
        const QString out = tmp.filePath(u"out.TQM"_s);
        const QString fresh = tmp.filePath(u"new"_s);
        // The placeholder words in a row become real paths; every other argument passes through
        // unchanged.
        for (QString &arg : args) {
            arg = arg == u"DATA"_s      ? data
                  : arg == u"OUT"_s     ? out
                  : arg == u"GOOD"_s    ? good
                  : arg == u"TEXT"_s    ? text
                  : arg == u"NEW"_s     ? fresh
                  : arg == u"MISSING"_s ? tmp.filePath(u"missing"_s)
                                        : arg;
        }
        // Every run except a successful restore must leave this count unchanged.
        const int before = customerCount(data);

        QProcess p;
        p.start(twq::testsupport::binDir() + u"/twqrvdata"_s, args);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        // A crash fails here rather than being read as an exit code.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == exitCode, qPrintable(err));
        if (exitCode == 0) {
            QCOMPARE(err, QString());
            QVERIFY2(stdOut.contains(message), qPrintable(stdOut));
        } else {
            QVERIFY2(err.contains(message), qPrintable(err));
            // Refusals other than misuse give exactly one line on stderr; misuse may print more.
            if (exitCode != 2)
                QCOMPARE(err.count(u'\n'), 1);  // one line
        }

        // What each command leaves behind.
        if (args.contains(u"--backup"_s))
            QCOMPARE(QFileInfo::exists(out), exitCode == 0);
        // After a successful restore the target, the third argument, holds the backup's customers
        // without "AFTER". When the target is the data folder, this shows the data was replaced.
        if (args.contains(u"--restore"_s) && exitCode == 0) {
            const QString target = args.at(2);
            QCOMPARE(customerCount(target), rowsInBackup);
        } else {
            QCOMPARE(customerCount(data), before);
        }
        // The new folder exists only when restore into it succeeded.
        if (args.contains(u"--restore"_s) && args.contains(fresh))
            QCOMPARE(QFileInfo::exists(fresh), exitCode == 0);
        QStringList expected;
        if (setup == u"marker"_s)
            expected << u"42.~~~"_s;
        if (setup == u"dmtxt"_s)
            expected << u"DM.TXT"_s;
        // Markers placed by the setup remain, and the command leaves none of its own.
        QCOMPARE(leftovers(data), expected);
    }
};

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "test_backupcommand.moc"
