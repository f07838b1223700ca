#include "testsupport/TempFolder.h"
#include "core/version/Version.h"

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

    void versionTextShape()
    {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\d+R$")).match(twq::versionText()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
