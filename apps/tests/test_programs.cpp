#include "testsupport/TempFolder.h"
#include "base/version/Version.h"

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
        p.start(twq::test::binDir() + QLatin1Char('/') + program, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), title + QLatin1Char(' ') + twq::versionText());
    }

    // A second start hands over to the running copy and ends at once. The program runs from a
    // scratch copy of its folder, so no alias file of a developer's build points it at real data.
    void secondStartOnlyRaisesTheFirst()
    {
        twq::test::TempFolder scratch;
        const QString program = scratch.path() + QStringLiteral("program/");
        QVERIFY(QDir().mkpath(program + QStringLiteral("CoreData")));
        const QString bin = twq::test::binDir() + QLatin1Char('/');
        for (const QString &name : {QStringLiteral("TarnwickQRV"), QStringLiteral("tarnwickq.ads"), QStringLiteral("tarnwickq.db"),
                                    QStringLiteral("TarnwickQ.ini")})
            QVERIFY2(QFile::copy(bin + name, program + name), qPrintable(name));
        for (const QString &name : QDir(bin + QStringLiteral("CoreData")).entryList(QDir::Files))
            QVERIFY(QFile::copy(bin + QStringLiteral("CoreData/") + name, program + QStringLiteral("CoreData/") + name));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.path() + QStringLiteral("share"));
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program + QStringLiteral("TarnwickQRV"), {});
        QVERIFY(first.waitForStarted(10000));
        // The first copy is up once it holds its lock; it then waits in the data folder dialog.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(scratch.path() + QStringLiteral("TarnwickTemp/PREVINST-TarnwickQRV.lock")), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program + QStringLiteral("TarnwickQRV"), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(10000);
    }

    void versionTextShape()
    {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\d+R$")).match(twq::versionText()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
