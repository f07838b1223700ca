/*
 * Runs the built programs as child processes from the test support's binary folder and checks what
 * they print, how they exit and what they leave behind. Each _data method fills a table of rows
 * that QtTest feeds one at a time to the test of the same name, which reads them back with QFETCH.
 * Tests that could write files run the program with a fresh TempFolder as its working directory
 * and compare that folder before and after. The single-instance test copies the main program and
 * its files into a scratch folder and starts it twice with a redirected environment, so both
 * copies look in the same scratch locations.
 */
#include "base/version/Version.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// The three programs start and name themselves with the compiled-in version.
class TestPrograms : public QObject
{
    Q_OBJECT
private slots:
    void versionOption_data()
    {
        // Each row gives the executable's file name and the title it must print in front of the
        // version.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::newRow("main") << QStringLiteral("TarnwickQRV") << QStringLiteral("Tarnwick QRV");
        QTest::newRow("data") << QStringLiteral("twqrvdata") << QStringLiteral("Tarnwick QRV Database Manager");
        QTest::newRow("access") << QStringLiteral("TWQRVAccess") << QStringLiteral("Tarnwick QRV Access");
    }

    void versionOption()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QProcess p;
        p.start(twq::testsupport::binDir() + QLatin1Char('/') + program, {QStringLiteral("--version")});
        // Waits at most 20 seconds, so a program that hangs fails the row here instead of blocking
        // the test run.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // trimmed() drops the line end, so for the "main" row the whole output must be exactly
        // "Tarnwick QRV " followed by versionText().
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), title + QLatin1Char(' ') + twq::versionText());
    }

    // Every program explains itself with --help (on standard output, exit 0) and refuses an
    // option it does not know with the same usage, on standard error, changing nothing.
    void commandLines_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutStart");
        QTest::addColumn<QString>("stderrHas");
        // The demo program joins the three programs of versionOption here, which gives eight
        // generated rows before the three special cases below.
        const QStringList programs{QStringLiteral("TarnwickQRV"), QStringLiteral("twqrvdata"),
                                   QStringLiteral("TWQRVAccess"), QStringLiteral("twqdemo")};
        for (const QString &program : programs) {
            // An empty stderrHas means standard error must stay empty, as commandLines checks
            // below.
            QTest::addRow("%s --help", qPrintable(program)) << program << QStringList{QStringLiteral("--help")} << 0
                                                            << QStringLiteral("Usage: ") + program << QString();
            // Exit code 2 marks a usage error; the check covers the message together with the
            // blank line and the start of the usage that must follow it.
            QTest::addRow("%s --frobnicate", qPrintable(program))
                << program << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
                << QStringLiteral("Unknown option \"--frobnicate\".\n\nUsage: ") + program;
        }
        // The special rows cover these checks: twqrvdata with --check-files but no folder,
        // --create without --check-files, and the demo program given a second folder argument.
        QTest::newRow("twqrvdata --check-files without a folder")
            << QStringLiteral("twqrvdata") << QStringList{QStringLiteral("--check-files")} << 2 << QString()
            << QStringLiteral("The data folder to check is missing.\n\nUsage: twqrvdata");
        QTest::newRow("twqrvdata --create alone")
            << QStringLiteral("twqrvdata") << QStringList{QStringLiteral("--create")} << 2 << QString()
            << QStringLiteral("go with --check-files");
        QTest::newRow("twqdemo two folders")
            << QStringLiteral("twqdemo") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2 << QString()
            << QStringLiteral("Unexpected argument \"b\".");
    }

    void commandLines()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutStart);
        QFETCH(QString, stderrHas);
        twq::testsupport::TempFolder scratch;
        // This listing is compared with one taken after the run, so any file or folder the program
        // creates or removes in its working directory fails the row.
        const QStringList before = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QProcess p;
        p.setWorkingDirectory(scratch.path());
        p.start(twq::testsupport::binDir() + QLatin1Char('/') + program, arguments);
        QVERIFY(p.waitForFinished(20000));
        // The exit status is checked before the exit code, so a crash is reported as a crash and
        // not as a wrong code.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // An empty expectation is strict: the stream must then be empty, not just left unchecked.
        if (stdoutStart.isEmpty())
            QCOMPARE(out, QString());
        else
            QVERIFY2(out.startsWith(stdoutStart), qPrintable(out));
        if (stderrHas.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // "twqdemo --version" names the program; it never makes a data folder called "--version".
    void demoVersionMakesNoFolder()
    {
        twq::testsupport::TempFolder scratch;
        QProcess p;
        p.setWorkingDirectory(scratch.path());
        p.start(twq::testsupport::binDir() + QStringLiteral("/twqdemo"), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        // Only the end of the output is compared, because the line may start with a title; the
        // version must be followed by exactly one line end.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).endsWith(twq::versionText() + QLatin1Char('\n')));
        // The name is joined straight onto the scratch path, the same way the test joins
        // "program/" below, so this is where a folder named "--version" would appear in the
        // working directory.
        QVERIFY(!QFileInfo::exists(scratch.path() + QStringLiteral("--version")));
    }

    // A second start hands over to the running copy and ends at once. The program runs from a
    // scratch copy of its folder, so no alias file of a developer's build points it at real data.
    void secondStartOnlyRaisesTheFirst()
    {
        twq::testsupport::TempFolder scratch;
        // The scratch program folder holds the executable, the files it reads from beside itself
        // and a CoreData subfolder, the same layout as the build's binary folder.
        const QString program = scratch.path() + QStringLiteral("program/");
        QVERIFY(QDir().mkpath(program + QStringLiteral("CoreData")));
        const QString bin = twq::testsupport::binDir() + QLatin1Char('/');
        for (const QString &name : {QStringLiteral("TarnwickQRV"), QStringLiteral("tarnwickq.ads"),
                                    QStringLiteral("tarnwickq.db"), QStringLiteral("TarnwickQ.ini")})
            QVERIFY2(QFile::copy(bin + name, program + name), qPrintable(name));
        // Every plain file of the build's CoreData folder is copied; subfolders are not.
        for (const QString &name : QDir(bin + QStringLiteral("CoreData")).entryList(QDir::Files))
            QVERIFY(
                QFile::copy(bin + QStringLiteral("CoreData/") + name, program + QStringLiteral("CoreData/") + name));

        // The offscreen platform lets the GUI program start without a display, and XDG_DATA_HOME
        // keeps its per-user data inside the scratch folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.path() + QStringLiteral("share"));
        // The first copy is killed below: its local socket must go with the scratch folder.
        QVERIFY(QDir().mkpath(scratch.path() + QStringLiteral("tmp")));
        env.insert(QStringLiteral("TMPDIR"), scratch.path() + QStringLiteral("tmp"));
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program + QStringLiteral("TarnwickQRV"), {});
        QVERIFY(first.waitForStarted(10000));
        // The first copy is up once it holds its lock; it then waits in the data folder dialog.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(scratch.path() + QStringLiteral("TarnwickTemp/PREVINST-TarnwickQRV.lock")), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        // The second copy starts from the same executable with the same environment as the first,
        // so it looks for a running copy in the same places.
        second.start(program + QStringLiteral("TarnwickQRV"), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The first copy must still be running, which shows that the second ended without stopping
        // it.
        QCOMPARE(first.state(), QProcess::Running);
        // The first copy is ended and waited for here, before the scratch folder, declared
        // earlier, is destroyed at the end of the test.
        first.kill();
        first.waitForFinished(10000);
    }

    void versionTextShape()
    {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\d+R$")).match(twq::versionText()).hasMatch());
    }
};

// The test itself needs no GUI; each program it starts brings its own.
QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
