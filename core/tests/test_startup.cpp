#include "core/datamodule/TdmOps.h"
#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/startup/ConnectSequence.h"
#include "core/startup/DataFolderSearch.h"
#include "core/startup/StartupFolders.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>
#include <optional>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
namespace startup = twq::core::startup;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::test::TempFolder;

namespace {

// The module's datasets see another connection's commits at their next move.
twq::core::TdmOptions freshAtEveryMove()
{
    twq::core::TdmOptions hooks;
    hooks.freshnessIntervalMs = 0;
    return hooks;
}

// The program folder as the start-up code sees it: with its trailing '/'.
QString programDir()
{
    return twq::files::withTrailingSlash(twq::test::binDir());
}

// Sets or clears an environment variable for one test and puts the old value back.
class EnvironmentScope
{
public:
    EnvironmentScope(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void touch(const QString &path, const QByteArray &content = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Answers of the user during the data folder search, and what was shown.
struct ScriptedUser
{
    std::optional<QString> folderAnswer;  // nullopt: the dialog is cancelled
    bool createAnswer = true;
    QStringList asked;
    QStringList errors;

    startup::DataFolderQuestions questions()
    {
        startup::DataFolderQuestions q;
        q.chooseFolder = [this](const QString &prompt, const QString &proposed) {
            asked << prompt << proposed;
            return folderAnswer;
        };
        q.yesNo = [this](const QString &question) {
            asked << question;
            return createAnswer;
        };
        q.error = [this](const QString &message) { errors << message; };
        return q;
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}

    void temporaryFolderAvoidsProgramFolder();
    void coreInitialisationFailures();
    void defaultDataFolder();
    void fileServerOfDevice_data();
    void fileServerOfDevice();

    void newDataFolderAskedForAndCreated();
    void declinedDataFolderLeavesNothingFound();
    void uncreatableDataFolderIsAClearMessage();
    void existingFilesAreNeverOverwritten();

    void connectsAndChecks();
    void refusals_data();
    void refusals();
    void localDataIsUpgraded();
};

void TestStartup::temporaryFolderAvoidsProgramFolder()
{
    TempFolder scratch;
    EnvironmentScope noOverride("TARNWICK_TEMP", QString());
    const QString state = scratch.path() + u"state/"_s;
    EnvironmentScope stateHome("XDG_STATE_HOME", state);
    QCOMPARE(startup::TemporaryFolderFor(scratch.path() + u"prog/"_s), state + u"TarnwickTemp/"_s);
    // Settings kept beside the installation would be shared by every user of it.
    QCOMPARE(startup::TemporaryFolderFor(state), u"/tmp/TarnwickTemp/"_s);
}

void TestStartup::coreInitialisationFailures()
{
    TempFolder scratch;
    const QString program = scratch.path() + u"prog/"_s;
    QVERIFY(QDir().mkpath(program));
    startup::CoreFolders folders;

    // Without CoreData the installation is broken.
    QCOMPARE(startup::InitCoreFolders(program, folders),
             u"[1011] Installation Error -- No CoreData folder. See your designated System Administrator."_s);
    QVERIFY(QFileInfo(folders.tempFolder).isDir());

    QVERIFY(QDir().mkpath(program + u"CoreData"_s));
    QVERIFY(startup::InitCoreFolders(program, folders).isEmpty());
    QCOMPARE(folders.programFolder, program);
    QCOMPARE(folders.coreDataFolder(), program + u"CoreData/"_s);

    // A temporary folder below a plain file can never be made.
    touch(scratch.path() + u"blocker"_s);
    EnvironmentScope blocked("TARNWICK_TEMP", scratch.path() + u"blocker/TarnwickTemp"_s);
    QCOMPARE(startup::InitCoreFolders(program, folders),
             u"[1006] Unable to create temporary data folder. See your designated System Administrator."_s);
}

void TestStartup::defaultDataFolder()
{
    TempFolder scratch;
    const QString program = scratch.path() + u"prog/"_s;
    {
        EnvironmentScope data("XDG_DATA_HOME", scratch.path() + u"share"_s);
        QVERIFY(QDir().mkpath(scratch.path() + u"share"_s));
        QCOMPARE(startup::DefaultDataFolder(program), scratch.path() + u"share/TarnwickData/"_s);
    }
    EnvironmentScope missing("XDG_DATA_HOME", scratch.path() + u"nowhere"_s);
    QCOMPARE(startup::DefaultDataFolder(program), program + u"TarnwickData/"_s);
}

void TestStartup::fileServerOfDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("server");
    QTest::newRow("smb share") << u"//fileserver/ops"_s << u"fileserver"_s;
    QTest::newRow("nfs export") << u"nas01:/export/tarnwick"_s << u"nas01"_s;
    QTest::newRow("other device") << u"sshfs#pilot@host"_s << u"sshfs#pilot@host"_s;
}

void TestStartup::fileServerOfDevice()
{
    QFETCH(QString, device);
    QFETCH(QString, server);
    QCOMPARE(twq::files::fileServerOfDevice(device), server);
}

void TestStartup::newDataFolderAskedForAndCreated()
{
    TempFolder scratch;
    const QString alias = scratch.filePath(u"ads.ini"_s);
    const QString wanted = scratch.path() + u"ops/data"_s;
    ScriptedUser user;
    user.folderAnswer = wanted;
    EnvironmentScope data("XDG_DATA_HOME", scratch.path() + u"share"_s);
    QVERIFY(QDir().mkpath(scratch.path() + u"share"_s));

    const startup::DataFolderSearch found =
        startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY2(found.found, qPrintable(user.errors.join(u'\n')));
    QCOMPARE(found.dataFolder, wanted + u'/');
    QVERIFY(found.localData);
    QCOMPARE(user.asked.value(0), u"Enter or select the Data Folder path for Tarnwick QRV."_s);
    QCOMPARE(user.asked.value(1), scratch.path() + u"share/TarnwickData/"_s);
    QCOMPARE(user.asked.value(2), u"Data folder [%1] does not exist. Create it?"_s.arg(QDir::toNativeSeparators(wanted + u'/')));
    QCOMPARE(twq::ini::IniFile(alias).readString(u"Databases"_s, u"TARNWICKQ"_s), wanted + u"/;A"_s);
    for (const QString &made : {u"tarnwickq.db"_s, u"DB.ini"_s, u"Forms"_s, u"Updates"_s})
        QVERIFY2(QFileInfo::exists(found.dataFolder + made), qPrintable(made));

    // The alias answers from now on: nothing is asked.
    ScriptedUser again;
    const startup::DataFolderSearch second =
        startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, true, again.questions());
    QVERIFY(second.found);
    QVERIFY(again.asked.isEmpty());
    QCOMPARE(second.dataFolder, found.dataFolder);
    QVERIFY(!second.localData);  // forced remote
}

void TestStartup::declinedDataFolderLeavesNothingFound()
{
    TempFolder scratch;
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, scratch.path() + u"missing/;A"_s);
    ScriptedUser user;
    user.createAnswer = false;
    const startup::DataFolderSearch found =
        startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY(!found.found);
    QCOMPARE(user.errors, QStringList{u"Unable to access data folder [%1]."_s.arg(QDir::toNativeSeparators(scratch.path() + u"missing/"_s))});
    QVERIFY(!QFileInfo::exists(scratch.path() + u"missing"_s));
}

void TestStartup::uncreatableDataFolderIsAClearMessage()
{
    TempFolder scratch;
    touch(scratch.path() + u"plainfile"_s);
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, scratch.path() + u"plainfile/data/;A"_s);
    ScriptedUser user;
    const startup::DataFolderSearch found =
        startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY(!found.found);
    QCOMPARE(user.errors.size(), 1);
    QVERIFY(user.errors.first().startsWith(u"Unable to access data folder ["_s));

    // A folder that exists but cannot be written: permissions do not stop the super-user.
    if (::geteuid() == 0)
        return;
    const QString locked = scratch.path() + u"locked/"_s;
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, locked + u";A"_s);
    ScriptedUser second;
    const startup::DataFolderSearch refused =
        startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, false, second.questions());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!refused.found);
    QCOMPARE(second.errors.size(), 1);
    QVERIFY2(second.errors.first().contains(QDir::toNativeSeparators(locked).chopped(1)), qPrintable(second.errors.first()));
}

void TestStartup::existingFilesAreNeverOverwritten()
{
    TempFolder scratch;
    const QString data = scratch.path() + u"data/"_s;
    QVERIFY(twq::test::makeDataFolder(data));
    twq::ini::IniFile(data + u"DB.ini"_s).writeString(u"Local"_s, u"Mark"_s, u"kept"_s);
    QVERIFY(QDir().mkpath(data + u"Forms"_s));
    touch(data + u"Forms/own.lgf"_s, "mine");
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, data + u";A"_s);

    ScriptedUser user;
    QVERIFY(startup::FindDataFolder(programDir(), alias, u"Tarnwick QRV"_s, false, user.questions()).found);
    QCOMPARE(twq::ini::IniFile(data + u"DB.ini"_s).readString(u"Local"_s, u"Mark"_s), u"kept"_s);
    QFile own(data + u"Forms/own.lgf"_s);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("mine"));
    QVERIFY(QFileInfo(data + u"Updates"_s).isDir());
}

namespace {

struct ConnectFixture
{
    TempFolder scratch;
    QString data = scratch.path() + u"data/"_s;
    QStringList errors;
    QStringList working;
    std::unique_ptr<TdmOps> dm;

    ConnectFixture()
    {
        twq::test::makeDataFolder(data);
        DataModuleUi ui;
        ui.error = [this](const QString &m) { errors << m; };
        dm = std::make_unique<TdmOps>(ui, freshAtEveryMove());
    }

    startup::ConnectOutcome connect(bool local, int *revision = nullptr)
    {
        startup::WorkingWindowUi w;
        w.show = [this](const QString &caption, const QString &) { working << caption; };
        w.close = [this] { working << u"(closed)"_s; };
        return startup::ConnectDatabase(*dm, {data, programDir(), local}, w, revision);
    }

    QString marker() const { return data + QString::number(TdmOps::WorkstationNumber()) + u".~~~"_s; }
};

} // namespace

void TestStartup::connectsAndChecks()
{
    ConnectFixture f;
    int revision = 0;
    QCOMPARE(f.connect(true, &revision), startup::ConnectOutcome::Connected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
    QCOMPARE(revision, twq::db::structure::CurrentDataVersion);
    QVERIFY(f.dm->adcOps.isConnected());
    QVERIFY(QFileInfo::exists(f.marker()));
    QCOMPARE(f.working, (QStringList{u"Connecting to database..."_s, u"(closed)"_s, u"Checking Table Structure..."_s, u"(closed)"_s}));
    QCOMPARE(twq::ini::IniFile(f.data + u"DB.ini"_s).readInteger(u"Update"_s, u"Structure"_s),
             twq::db::structure::ReadStructureDate(programDir() + u"tarnwickq.ads"_s));
    QCOMPARE(f.dm->GetFormsPath(), f.data + u"Forms/"_s);

    f.dm->DisconnectOps();
    QVERIFY(!QFileInfo::exists(f.marker()));
}

void TestStartup::refusals_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("message");
    QTest::newRow("maintenance marker") << u"dmtxt"_s << true << u"[1008] Server data maintenence is in progress. Try later."_s;
    QTest::newRow("newer structure in use")
        << u"newer"_s << true
        << u"[1010] This workstation is running an outdated version of Tarnwick QRV. Select \"Update Tarnwick QRV...\" from "
           u"the File menu to install the latest update."_s;
    QTest::newRow("remote table missing")
        << u"droptable"_s << false
        << u"[1003] Database structure needs to be updated. Run the Check Files function in the Database Manager "
           u"(File>Database Manager)"_s;
    QTest::newRow("remote old revision") << u"oldrev"_s << false
                                         << u"[1005] Database needs to be updated. See your designated System Administrator."_s;
}

void TestStartup::refusals()
{
    QFETCH(QString, prepare);
    QFETCH(bool, local);
    QFETCH(QString, message);
    ConnectFixture f;
    if (prepare == u"dmtxt")
        touch(f.data + u"DM.TXT"_s);
    if (prepare == u"newer")
        twq::ini::IniFile(f.data + u"DB.ini"_s)
            .writeInteger(u"Update"_s, u"Structure"_s, twq::db::structure::ReadStructureDate(programDir() + u"tarnwickq.ads"_s) + 1);
    if (prepare == u"droptable") {
        twq::db::Connection c;
        c.open(f.data);
        c.execute(u"DROP TABLE Airports"_s);
    }
    if (prepare == u"oldrev")
        twq::db::structure::WriteDataVersion(f.data, 12);

    QCOMPARE(f.connect(local), startup::ConnectOutcome::NotConnected);
    QCOMPARE(f.errors, QStringList{message});
    QVERIFY(!f.dm->adcOps.isConnected());
    QVERIFY(!QFileInfo::exists(f.marker()));
    QCOMPARE(f.working.last(), u"(closed)"_s);
}

void TestStartup::localDataIsUpgraded()
{
    ConnectFixture f;
    twq::db::structure::WriteDataVersion(f.data, 12);
    int revision = 0;
    QCOMPARE(f.connect(true, &revision), startup::ConnectOutcome::Connected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
    QCOMPARE(revision, twq::db::structure::CurrentDataVersion);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
