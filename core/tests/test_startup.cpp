/*
 * Tests the startup sequence. This covers choosing the temporary and core folders from the program
 * folder and the environment, finding or creating the data folder through an alias file with
 * scripted user answers, and connecting to the database with its structure and version checks.
 * EnvironmentScope changes one environment variable for a scope and restores it afterwards.
 * ScriptedUser supplies the callbacks FindDataFolder calls, and records the prompts, proposals and
 * errors. ConnectFixture builds a fresh data folder and a TdmOps that collects errors and
 * working-window captions. Each test works inside its own TempFolder, and several check that a
 * failure leaves the alias file, the folders and the data version unchanged.
 */
#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/startup/ConnectSequence.h"
#include "core/startup/DataFolderSearch.h"
#include "core/startup/StartupFolders.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/DataFolders.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
namespace startup = twq::core::startup;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::testsupport::TempFolder;

// Registration lets ConnectOutcome serve as a QTest data column and as a QCOMPARE argument.
Q_DECLARE_METATYPE(twq::core::startup::ConnectOutcome)

using twq::testsupport::freshAtEveryMove;

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class EnvironmentScope
{
public:
    // m_had is captured before anything changes, so the destructor can tell a variable that was
    // unset from one that was set to an empty value. A null value unsets the variable; an empty
    // but non-null value sets it to empty.
    EnvironmentScope(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // Puts back the old value, or unsets the variable if it was unset before, whatever the test
    // did with it in between.
    ~EnvironmentScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept as given; every caller passes a string literal, which outlives the
    // scope.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// An existing file is truncated, and the default empty content makes an empty file. QVERIFY inside
// this void helper returns only from the helper, so after a failed open the calling test carries
// on with the failure already recorded.
void touch(const QString &path, const QByteArray &content = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Answers of the user during the data folder search, and what was shown.
struct ScriptedUser
{
    // One answer per showing of the data folder dialog; nullopt, or none left: Cancel.
    QList<std::optional<QString>> folderAnswers;
    bool createAnswer = true;
    QStringList asked;
    QStringList proposals;  // the folder each showing of the dialog proposed
    QStringList errors;

    // The lambdas capture this, so the returned callbacks must not outlive the ScriptedUser. Every
    // test calls FindDataFolder while the user is still in scope.
    startup::DataFolderQuestions questions()
    {
        startup::DataFolderQuestions q;
        // Each showing of the dialog appends both the prompt and the proposal to asked, followed
        // by any later yes/no question. newDataFolderAskedForAndCreated relies on that order.
        // Answers are consumed from the front, and an empty list yields Cancel.
        q.chooseFolder = [this](const QString &prompt, const QString &proposed) {
            asked << prompt << proposed;
            proposals << proposed;
            return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
        };
        q.yesNo = [this](const QString &question) {
            asked << question;
            return createAnswer;
        };
        // Errors are only collected. Returning normally lets the search go on to the next showing
        // of the dialog.
        q.error = [this](const QString &message) { errors << message; };
        return q;
    }
};

}  // namespace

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
    void dataFolderChoice_data();
    void dataFolderChoice();
    void declinedDataFolderLeavesNothingFound();
    void uncreatableDataFolderIsAClearMessage();
    void existingFilesAreNeverOverwritten();

    void connectsAndChecks();
    void refusals_data();
    void refusals();
    void localDataIsUpgraded();
    void readOnlyDatabaseIsBrowseOnly();
    void missingTableIsMadeAtConnect_data();
    void missingTableIsMadeAtConnect();
};

void TestStartup::temporaryFolderAvoidsProgramFolder()
{
    TempFolder scratch;
    EnvironmentScope noOverride("TARNWICK_TEMP", QString());
    const QString state = scratch.path() + u"state/"_s;
    EnvironmentScope stateHome("XDG_STATE_HOME", state);
    // The program folder lies outside the state home, so the state-home location is chosen. The
    // second call passes the state folder itself as the program folder, which forces the fallback
    // below /tmp.
    QCOMPARE(startup::TemporaryFolderFor(scratch.path() + u"prog/"_s), state + u"TarnwickTemp/"_s);
    // Settings kept beside the installation would be shared by every user of it.
    QCOMPARE(startup::TemporaryFolderFor(state), u"/tmp/TarnwickTemp/"_s);
}

// InitCoreFolders returns an empty string on success and otherwise a message with a bracketed
// code. It fills the folder fields even when it fails.
void TestStartup::coreInitialisationFailures()
{
    TempFolder scratch;
    const QString program = scratch.path() + u"prog/"_s;
    QVERIFY(QDir().mkpath(program));
    startup::CoreFolders folders;

    // Without CoreData the installation is broken.
    QCOMPARE(startup::InitCoreFolders(program, folders),
             u"[1011] Installation Error -- No CoreData folder. See your designated System Administrator."_s);
    // The temporary folder is made before the CoreData check fails.
    QVERIFY(QFileInfo(folders.tempFolder).isDir());

    QVERIFY(QDir().mkpath(program + u"CoreData"_s));
    QVERIFY(startup::InitCoreFolders(program, folders).isEmpty());
    QCOMPARE(folders.programFolder, program);
    QCOMPARE(folders.coreDataFolder(), program + u"CoreData/"_s);

    // A temporary folder below a plain file can never be made.
    touch(scratch.path() + u"blocker"_s);
    // Nothing can be created below a plain file, so this override yields the temporary-folder
    // error even though CoreData now exists.
    EnvironmentScope blocked("TARNWICK_TEMP", scratch.path() + u"blocker/TarnwickTemp"_s);
    QCOMPARE(startup::InitCoreFolders(program, folders),
             u"[1006] Unable to create temporary data folder. See your designated System Administrator."_s);
}

// DefaultDataFolder appends the data folder name to XDG_DATA_HOME, or to ~/.local/share when that
// variable is unset, and creates nothing.
void TestStartup::defaultDataFolder()
{
    TempFolder scratch;
    {
        EnvironmentScope data("XDG_DATA_HOME", scratch.path() + u"share"_s);
        QVERIFY(QDir().mkpath(scratch.path() + u"share"_s));
        QCOMPARE(startup::DefaultDataFolder(), scratch.path() + u"share/TarnwickData/"_s);
    }
    // A fresh account without the base yet: still the user's own folder, never the program's,
    // which an ordinary user cannot write. Proposing it makes nothing.
    EnvironmentScope missing("XDG_DATA_HOME", scratch.path() + u"nowhere"_s);
    QCOMPARE(startup::DefaultDataFolder(), scratch.path() + u"nowhere/TarnwickData/"_s);
    QVERIFY(!QFileInfo::exists(scratch.path() + u"nowhere"_s));
    {
        // A null value unsets the variable, which selects the home-directory fallback.
        EnvironmentScope noXdg("XDG_DATA_HOME", QString());
        QCOMPARE(startup::DefaultDataFolder(), QDir::homePath() + u"/.local/share/TarnwickData/"_s);
    }

    // Accepted, it is made with its missing base.
    ScriptedUser user;
    // The proposal itself is given as the typed answer. createAnswer defaults to true, so the
    // question about creating the folder is answered yes, and the missing base folder must be made
    // too.
    user.folderAnswers = {startup::DefaultDataFolder()};
    const QString alias = scratch.filePath(u"ads.ini"_s);
    const startup::DataFolderSearch found
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY2(found.found, qPrintable(user.errors.join(u'\n')));
    QCOMPARE(found.dataFolder, scratch.path() + u"nowhere/TarnwickData/"_s);
    QVERIFY(QFileInfo::exists(found.dataFolder + u"tarnwickq.db"_s));
}

// Both the //host/share form and the host:/path form yield the host name; any other device string
// comes back unchanged.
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

// With no alias entry, one folder is typed. The user is asked for the folder with the default as
// the proposal, then whether to create the missing folder, and the new folder is written to the
// alias file.
void TestStartup::newDataFolderAskedForAndCreated()
{
    TempFolder scratch;
    const QString alias = scratch.filePath(u"ads.ini"_s);
    const QString wanted = scratch.path() + u"ops/data"_s;
    ScriptedUser user;
    user.folderAnswers = {wanted};
    EnvironmentScope data("XDG_DATA_HOME", scratch.path() + u"share"_s);
    QVERIFY(QDir().mkpath(scratch.path() + u"share"_s));

    const startup::DataFolderSearch found
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY2(found.found, qPrintable(user.errors.join(u'\n')));
    // A trailing slash is appended to the typed path.
    QCOMPARE(found.dataFolder, wanted + u'/');
    QVERIFY(found.localData);
    QCOMPARE(user.asked.value(0), u"Enter or select the Data Folder path for Tarnwick QRV."_s);
    QCOMPARE(user.asked.value(1), scratch.path() + u"share/TarnwickData/"_s);
    // The create question shows the path with native separators.
    QCOMPARE(user.asked.value(2),
             u"Data folder [%1] does not exist. Create it?"_s.arg(QDir::toNativeSeparators(wanted + u'/')));
    // The alias entry is the folder path followed by the ";A" suffix.
    QCOMPARE(twq::ini::IniFile(alias).readString(u"Databases"_s, u"TARNWICKQ"_s), wanted + u"/;A"_s);
    for (const QString &made : {u"tarnwickq.db"_s, u"DB.ini"_s, u"Forms"_s, u"Updates"_s})
        QVERIFY2(QFileInfo::exists(found.dataFolder + made), qPrintable(made));

    // The alias answers from now on: nothing is asked.
    ScriptedUser again;
    // The fourth argument is true here, so the search finds the folder through the alias and
    // reports localData as false.
    const startup::DataFolderSearch second
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, true, again.questions());
    QVERIFY(second.found);
    QVERIFY(again.asked.isEmpty());
    QCOMPARE(second.dataFolder, found.dataFolder);
    QVERIFY(!second.localData);  // forced remote
}

void TestStartup::dataFolderChoice_data()
{
    // Folders by name: "good" can be made, "blocked" lies below a plain file, "program" is the
    // program folder, "default" the proposal (its base does not exist yet), "cancel" closes
    // the dialog with Cancel.
    QTest::addColumn<QString>("aliasBefore");    // what "ads.ini" names at start ("" none)
    QTest::addColumn<QStringList>("answers");    // one per showing of the dialog
    QTest::addColumn<QStringList>("proposals");  // what each showing proposed
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("aliasAfter");  // what "ads.ini" names afterwards ("" none)

    // Answers are consumed in order. With no alias the first showing proposes the default folder,
    // and after a rejected folder the next showing proposes that folder again. Each rejected
    // folder adds one error, and a cancel before any folder is accepted writes no alias entry.
    QTest::newRow("no alias, usable folder typed")
        << QString() << QStringList{u"good"_s} << QStringList{u"default"_s} << 0 << true << u"good"_s;
    QTest::newRow("no alias, proposal taken")
        << QString() << QStringList{u"default"_s} << QStringList{u"default"_s} << 0 << true << u"default"_s;
    QTest::newRow("no alias, cancel") << QString() << QStringList{u"cancel"_s} << QStringList{u"default"_s} << 0
                                      << false << QString();
    QTest::newRow("no alias, unusable folder typed, then cancel")
        << QString() << QStringList{u"blocked"_s, u"cancel"_s} << QStringList{u"default"_s, u"blocked"_s} << 1 << false
        << QString();
    QTest::newRow("no alias, unusable folder, then a usable one")
        << QString() << QStringList{u"blocked"_s, u"good"_s} << QStringList{u"default"_s, u"blocked"_s} << 1 << true
        << u"good"_s;
    QTest::newRow("no alias, program folder typed, then cancel")
        << QString() << QStringList{u"program"_s, u"cancel"_s} << QStringList{u"default"_s, u"program"_s} << 1 << false
        << QString();
    QTest::newRow("alias usable: nothing asked")
        << u"good"_s << QStringList() << QStringList() << 0 << true << u"good"_s;
    // An unusable folder in the alias counts as one error before the dialog is first shown, and
    // that first showing proposes the aliased folder.
    QTest::newRow("alias unusable, cancel")
        << u"blocked"_s << QStringList{u"cancel"_s} << QStringList{u"blocked"_s} << 1 << false << u"blocked"_s;
    QTest::newRow("alias unusable, usable folder typed")
        << u"blocked"_s << QStringList{u"good"_s} << QStringList{u"blocked"_s} << 1 << true << u"good"_s;
    // Two errors: one for the aliased folder and one for the same folder typed again.
    QTest::newRow("alias unusable, unusable again, then cancel")
        << u"blocked"_s << QStringList{u"blocked"_s, u"cancel"_s} << QStringList{u"blocked"_s, u"blocked"_s} << 2
        << false << u"blocked"_s;
}

void TestStartup::dataFolderChoice()
{
    QFETCH(QString, aliasBefore);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, proposals);
    QFETCH(int, errors);
    QFETCH(bool, found);
    QFETCH(QString, aliasAfter);

    TempFolder scratch;
    // The plain file below which the "blocked" folder is supposed to lie, so that folder can never
    // be created.
    touch(scratch.path() + u"plain"_s);
    EnvironmentScope dataHome("XDG_DATA_HOME", scratch.path() + u"share"_s);
    // The "good" path contains a space, so creation and the alias entry must keep such a path
    // intact.
    const QHash<QString, QString> folders{
        {u"good"_s, scratch.path() + u"ops data/"_s},
        {u"blocked"_s, scratch.path() + u"plain/data/"_s},
        {u"program"_s, twq::testsupport::programFolder()},
        {u"default"_s, scratch.path() + u"share/TarnwickData/"_s},
    };
    const QString alias = scratch.filePath(u"ads.ini"_s);
    // Reads the alias entry; the result is empty when the file or the key is missing.
    auto aliasText = [&] { return twq::ini::IniFile(alias).readString(u"Databases"_s, u"TARNWICKQ"_s); };
    if (!aliasBefore.isEmpty())
        twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, folders.value(aliasBefore) + u";A"_s);
    // Taken before the search, so a failed search can be shown to leave the entry as it was.
    const QString before = aliasText();

    ScriptedUser user;
    // "cancel" becomes nullopt, which the chooseFolder callback returns as Cancel.
    for (const QString &answer : answers)
        user.folderAnswers << (answer == u"cancel"_s ? std::nullopt : std::optional<QString>(folders.value(answer)));
    const startup::DataFolderSearch search
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions());

    QStringList expectedProposals;
    for (const QString &p : proposals)
        expectedProposals << folders.value(p);
    QCOMPARE(user.proposals, expectedProposals);
    QCOMPARE(user.errors.size(), errors);
    QCOMPARE(search.found, found);
    QCOMPARE(aliasText(), aliasAfter.isEmpty() ? QString() : folders.value(aliasAfter) + u";A"_s);
    // A failed search creates neither the default folder nor anything in the program folder.
    if (!found) {
        QCOMPARE(aliasText(), before);  // nothing changed
        QVERIFY(!QFileInfo::exists(folders.value(u"default"_s)));
        QVERIFY(!QFileInfo::exists(twq::testsupport::programFolder() + u"Forms"_s));
    } else {
        QCOMPARE(search.dataFolder, folders.value(aliasAfter));
        QVERIFY(QFileInfo::exists(search.dataFolder + u"tarnwickq.db"_s));
    }
}

// The alias names a folder that does not exist and the user refuses to create it. The result is
// one error naming the folder, and nothing is made.
void TestStartup::declinedDataFolderLeavesNothingFound()
{
    TempFolder scratch;
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, scratch.path() + u"missing/;A"_s);
    ScriptedUser user;
    user.createAnswer = false;
    const startup::DataFolderSearch found
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY(!found.found);
    QCOMPARE(user.errors, QStringList{u"Unable to access data folder [%1]."_s.arg(
                              QDir::toNativeSeparators(scratch.path() + u"missing/"_s))});
    QVERIFY(!QFileInfo::exists(scratch.path() + u"missing"_s));
}

// A folder below a plain file cannot be made, so the search fails with one error and without
// asking about creation.
void TestStartup::uncreatableDataFolderIsAClearMessage()
{
    TempFolder scratch;
    touch(scratch.path() + u"plainfile"_s);
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, scratch.path() + u"plainfile/data/;A"_s);
    ScriptedUser user;
    const startup::DataFolderSearch found
        = startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions());
    QVERIFY(!found.found);
    QCOMPARE(user.errors.size(), 1);
    QVERIFY(user.errors.first().startsWith(u"Unable to access data folder ["_s));

    // A folder that exists but cannot be written: permissions do not stop the super-user.
    if (::geteuid() == 0)
        return;
    // Skipped for the super-user, who can write regardless of permission bits.
    const QString locked = scratch.path() + u"locked/"_s;
    QVERIFY(QDir().mkpath(locked));
    // Only read and execute for the owner, so the folder exists but cannot be written.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, locked + u";A"_s);
    ScriptedUser second;
    const startup::DataFolderSearch refused = startup::FindDataFolder(twq::testsupport::programFolder(), alias,
                                                                      u"Tarnwick QRV"_s, false, second.questions());
    // Write permission is restored before any check can return early, so TempFolder can still
    // remove the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!refused.found);
    QCOMPARE(second.errors.size(), 1);
    // chopped(1) drops the trailing separator, so the message matches whether or not it ends with
    // one.
    QVERIFY2(second.errors.first().contains(QDir::toNativeSeparators(locked).chopped(1)),
             qPrintable(second.errors.first()));
}

// An existing DB.ini entry and a file in Forms must be left as they are, while the missing Updates
// folder is added.
void TestStartup::existingFilesAreNeverOverwritten()
{
    TempFolder scratch;
    const QString data = scratch.path() + u"data/"_s;
    QVERIFY(twq::testsupport::makeDataFolder(data));
    twq::ini::IniFile(data + u"DB.ini"_s).writeString(u"Local"_s, u"Mark"_s, u"kept"_s);
    QVERIFY(QDir().mkpath(data + u"Forms"_s));
    touch(data + u"Forms/own.lgf"_s, "mine");
    const QString alias = scratch.filePath(u"ads.ini"_s);
    twq::ini::IniFile(alias).writeString(u"Databases"_s, u"TARNWICKQ"_s, data + u";A"_s);

    ScriptedUser user;
    QVERIFY(
        startup::FindDataFolder(twq::testsupport::programFolder(), alias, u"Tarnwick QRV"_s, false, user.questions())
            .found);
    QCOMPARE(twq::ini::IniFile(data + u"DB.ini"_s).readString(u"Local"_s, u"Mark"_s), u"kept"_s);
    QFile own(data + u"Forms/own.lgf"_s);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("mine"));
    QVERIFY(QFileInfo(data + u"Updates"_s).isDir());
}

namespace {

// Each fixture makes its own data folder through makeDataFolder. Its TdmOps reports errors into
// errors and takes the options from freshAtEveryMove.
struct ConnectFixture
{
    TempFolder scratch;
    QString data = scratch.path() + u"data/"_s;
    QString program = twq::testsupport::programFolder();
    QStringList errors;
    QStringList working;
    std::unique_ptr<TdmOps> dm;

    ConnectFixture()
    {
        twq::testsupport::makeDataFolder(data);
        DataModuleUi ui;
        ui.error = [this](const QString &m) { errors << m; };
        dm = std::make_unique<TdmOps>(ui, freshAtEveryMove());
    }

    // The working-window callbacks record each caption and each close, so tests can check the
    // sequence and that the last window was closed. The revision pointer is optional and receives
    // the data version when it is given.
    startup::ConnectOutcome connect(bool local, int *revision = nullptr)
    {
        startup::WorkingWindowUi w;
        w.show = [this](const QString &caption, const QString &) { working << caption; };
        w.close = [this] { working << u"(closed)"_s; };
        return startup::ConnectDatabase(*dm, {data, program, local}, w, revision);
    }

    // The presence marker is named from this workstation's number in the data folder. A connection
    // creates it and a disconnect removes it.
    QString marker() const { return data + QString::number(TdmOps::WorkstationNumber()) + u".~~~"_s; }
};

}  // namespace

// A local connect must succeed with no errors, report the current data version and create the
// marker. It must show and close two working windows, store the date of the program's structure
// file under Update/Structure in DB.ini, and point the forms path into the data folder.
void TestStartup::connectsAndChecks()
{
    ConnectFixture f;
    int revision = 0;
    QCOMPARE(f.connect(true, &revision), startup::ConnectOutcome::Connected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
    QCOMPARE(revision, twq::dbmanage::structure::CurrentDataVersion);
    QVERIFY(f.dm->adcOps.isConnected());
    QVERIFY(QFileInfo::exists(f.marker()));
    QCOMPARE(f.working, (QStringList{u"Connecting to database..."_s, u"(closed)"_s, u"Checking Table Structure..."_s,
                                     u"(closed)"_s}));
    QCOMPARE(twq::ini::IniFile(f.data + u"DB.ini"_s).readInteger(u"Update"_s, u"Structure"_s),
             twq::dbmanage::structure::ReadStructureDate(twq::testsupport::programFolder() + u"tarnwickq.ads"_s));
    QCOMPARE(f.dm->GetFormsPath(), f.data + u"Forms/"_s);

    // Disconnecting must remove the presence marker again.
    f.dm->DisconnectOps();
    QVERIFY(!QFileInfo::exists(f.marker()));
}

void TestStartup::refusals_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("message");  // %1: the data folder, %2: the program folder
    QTest::addColumn<startup::ConnectOutcome>("outcome");
    const auto refused = startup::ConnectOutcome::NotConnected;
    // A DM.TXT file in the data folder refuses the connection.
    QTest::newRow("maintenance marker") << u"dmtxt"_s << true
                                        << u"[1008] Server data maintenence is in progress. Try later."_s << refused;
    // The log-on sequence ends at this one.
    QTest::newRow("presence marker cannot be written")
        << u"marker"_s << true
        << u"[1000] Unable to create semaphore file at [%1]. Check data older read/write permissions."_s
        << startup::ConnectOutcome::MarkerFailed;
    // Without the store the upgrade would run nothing and still mark the data current.
    QTest::newRow("local upgrade without the script store")
        << u"noscripts"_s << true << u"The script store in [%2] is missing. Reinstall Tarnwick QRV."_s << refused;
    // DB.ini records a structure date one later than the program's structure file.
    QTest::newRow("newer structure in use")
        << u"newer"_s << true
        << u"[1010] This workstation is running an outdated version of Tarnwick QRV. Select \"Update Tarnwick QRV...\" from "
           u"the File menu to install the latest update."_s
        << refused;
    // An extra column on a table of a network folder is refused instead of changed.
    QTest::newRow("remote table differs")
        << u"altertable"_s << false
        << u"[1003] Database structure needs to be updated. Run the Check Files function in the Database Manager "
           u"(File>Database Manager)"_s
        << refused;
    // An older data version on a network folder is refused, while localDataIsUpgraded shows a
    // local folder being upgraded.
    QTest::newRow("remote old revision")
        << u"oldrev"_s << false << u"[1005] Database needs to be updated. See your designated System Administrator."_s
        << refused;
}

void TestStartup::refusals()
{
    QFETCH(QString, prepare);
    QFETCH(bool, local);
    QFETCH(QString, message);
    QFETCH(startup::ConnectOutcome, outcome);
    ConnectFixture f;
    // Each branch sets up one failure on the fresh data folder; "noscripts" and "oldrev" share the
    // older version.
    if (prepare == u"dmtxt")
        touch(f.data + u"DM.TXT"_s);
    if (prepare == u"newer")
        twq::ini::IniFile(f.data + u"DB.ini"_s)
            .writeInteger(
                u"Update"_s, u"Structure"_s,
                twq::dbmanage::structure::ReadStructureDate(twq::testsupport::programFolder() + u"tarnwickq.ads"_s)
                    + 1);
    if (prepare == u"altertable") {
        twq::dbmanage::Connection c;
        c.open(f.data);
        c.execute(u"ALTER TABLE Airports ADD COLUMN Extra INTEGER"_s);
    }
    if (prepare == u"oldrev" || prepare == u"noscripts")
        twq::dbmanage::structure::WriteDataVersion(f.data, 12);
    // The program folder is replaced by one that holds only the structure file.
    if (prepare == u"noscripts") {
        // An installation with its structure file but without the script store.
        f.program = f.scratch.path() + u"program/"_s;
        QVERIFY(QDir().mkpath(f.program));
        QVERIFY(QFile::copy(twq::testsupport::programFolder() + u"tarnwickq.ads"_s, f.program + u"tarnwickq.ads"_s));
    }
    if (prepare == u"marker")  // a folder in the marker's place: no marker, and none can be made
        QVERIFY(QDir().mkpath(f.marker()));

    // Every refusal ends with exactly one error message, no connection, no marker file and the
    // last working window closed.
    QCOMPARE(f.connect(local), outcome);
    message.replace(u"%1"_s, QDir::toNativeSeparators(f.data)).replace(u"%2"_s, QDir::toNativeSeparators(f.program));
    QCOMPARE(f.errors, QStringList{message});
    QVERIFY(!f.dm->adcOps.isConnected());
    // isFile is used because the marker case leaves a directory at the marker path.
    QVERIFY(!QFileInfo(f.marker()).isFile());
    QCOMPARE(f.working.last(), u"(closed)"_s);
    // A refused upgrade leaves the data version as it was.
    if (prepare == u"noscripts")
        QCOMPARE(twq::dbmanage::structure::ReadDataVersion(f.data), 12);
}

void TestStartup::localDataIsUpgraded()
{
    ConnectFixture f;
    twq::dbmanage::structure::WriteDataVersion(f.data, 12);
    int revision = 0;
    QCOMPARE(f.connect(true, &revision), startup::ConnectOutcome::Connected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
    QCOMPARE(revision, twq::dbmanage::structure::CurrentDataVersion);
}

// A database this user may only read connects for browsing, and the user is told so at once.
// The connection runs in a child (this test again) as an unprivileged user: root writes
// everything.
void TestStartup::readOnlyDatabaseIsBrowseOnly()
{
    // The variable is set only in the child started below, so its presence selects the child
    // branch.
    const QByteArray childFolder = qgetenv("TWQ_READONLY_DATA");
    if (!childFolder.isEmpty()) {
        const QString data = QString::fromLocal8Bit(childFolder);
        QStringList errors, infos;
        DataModuleUi ui;
        ui.error = [&](const QString &m) { errors << m; };
        ui.info = [&](const QString &m) { infos << m; };
        TdmOps dm(ui);
        // An empty working-window ui and no revision pointer are passed, since the child checks
        // only the outcome and the messages.
        const auto outcome = startup::ConnectDatabase(dm, {data, twq::testsupport::programFolder(), true}, {});
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(outcome, startup::ConnectOutcome::Connected);
        QCOMPARE(infos,
                 QStringList{
                     u"The data folder [%1] is read-only for this user: records can be browsed but not changed."_s.arg(
                         data)});
        QVERIFY(dm.adcOps.isReadOnly());
        dm.DisconnectOps();
        return;
    }
    TempFolder scratch;
    const QString data = scratch.path() + u"data/"_s;
    twq::testsupport::makeDataFolder(data);
    // Both folders are opened to other users, so the child can reach the data and write its
    // presence marker.
    twq::testsupport::openFolderToOthers(scratch.path());
    twq::testsupport::openFolderToOthers(data);  // the presence marker is still written
    const QString db = data + twq::dbmanage::Connection::databaseFileName();
    // As root the owner keeps write access and the other user only reads; otherwise the file is
    // made read-only for everyone.
    QCOMPARE(::chmod(QFile::encodeName(db).constData(), twq::testsupport::runningAsRoot() ? 0644 : 0444), 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TWQ_READONLY_DATA"_s, data);
    child.setProcessEnvironment(env);
    twq::testsupport::runAsOtherUser(child);
    // Starts this same test binary with only this test function, so the child runs the branch
    // above.
    child.start(QCoreApplication::applicationFilePath(), {u"readOnlyDatabaseIsBrowseOnly"_s});
    QVERIFY(child.waitForFinished(60000));
    // The child's standard output is attached to the failure message.
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
}

void TestStartup::missingTableIsMadeAtConnect_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("local folder") << true;
    QTest::newRow("network folder") << false;
}

// A table a newer release added is made at connect, with its code list, on local and network
// folders alike: as a new data folder gets it.
void TestStartup::missingTableIsMadeAtConnect()
{
    QFETCH(bool, local);
    ConnectFixture f;
    // Counts the rows of CLASS through a separate connection. The result is -1 when the table is
    // missing or no count is returned.
    auto classes = [&] {
        twq::dbmanage::Connection c;
        c.open(f.data);
        if (!c.tableExists(u"CLASS"_s))
            return -1;
        twq::dbmanage::Statement st = c.prepare(u"SELECT COUNT(*) FROM CLASS"_s);
        return st.step() ? st.column(0).toInt() : -1;
    };
    const int seeded = classes();
    QVERIFY(seeded > 0);
    {
        twq::dbmanage::Connection c;
        c.open(f.data);
        // The table is dropped before connecting, and the connect must make it again with the same
        // number of rows.
        c.dropTable(u"CLASS"_s);
    }
    QCOMPARE(f.connect(local), startup::ConnectOutcome::Connected);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(u'\n')));
    // Disconnects before the count is read through a new connection.
    f.dm->DisconnectOps();
    QCOMPARE(classes(), seeded);
}

// Runs without a GUI application, since none of these tests uses widgets.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
