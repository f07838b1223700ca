/*
 * Tests login end to end: finding users by name, how passwords are hashed and stored, support
 * login set up from a settings file, permission and pilot rules on a UserSession, and the login
 * and change-password dialogs. Before each test or data row, init() makes a fresh temp folder and
 * a session, and installs a RecordingPrompter through PrompterOverride, so every message box is
 * answered at once and logged as "kind|text". The data folder holding the database is made only
 * when dataFolder() is first called. check() opens the users file read-only and runs CheckLogin
 * against the session. Dialog tests queue a timer callback before calling the blocking Login or
 * ChangePassword, and that callback drives whichever modal dialog is active.
 */
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/login/LoginCheck.h"
#include "core/login/PasswordHash.h"
#include "core/login/Permissions.h"
#include "core/login/SupportLogin.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/loginwindow/LoginFlow.h"
#include "core/loginwindow/TdlgChangePassword.h"
#include "core/loginwindow/TdlgLogin.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Query.h"
#include "testsupport/DataFolders.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace twq::core::login;
using namespace twq::core::loginwindow;
using twq::core::Tell;
using twq::core::helpers::MessageKind;
using twq::core::helpers::Prompter;
using twq::core::helpers::PrompterOverride;
namespace db = twq::dbmanage;

// Registering these types lets LoginCheck and std::optional<QString> serve as QTest data columns
// and be read back with QFETCH.
Q_DECLARE_METATYPE(LoginCheck)
Q_DECLARE_METATYPE(std::optional<QString>)

using twq::testsupport::freshAtEveryMove;

namespace {

// Answers every box with its first button and writes down what was shown ("warning|text").
class RecordingPrompter : public Prompter
{
public:
    // Every message in the order it was shown. Tests compare the whole list, so both an extra
    // message and a missing one fail.
    QStringList shown;

    // Answers Ok if Ok is offered, otherwise Yes if offered, otherwise Cancel, even when Cancel is
    // not among the buttons. For example, Yes|No gives Yes, and No|Abort gives Cancel.
    QMessageBox::StandardButton message(MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        // Indexed by the enum's integer value, so this order has to follow MessageKind's
        // enumerators. The expected strings such as "warning|..." and "information|..." depend on
        // it.
        static const char *const kinds[] = {"information", "confirmation", "warning", "error"};
        shown << QString::fromLatin1(kinds[int(kind)]) + u'|' + text;
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes})
            if (buttons.testFlag(b))
                return b;
        return QMessageBox::Cancel;
    }
    // Silent, so refused permission checks make no sound during the run.
    void beep() override {}
};

// A hash of the lower-case "secret", made without the upper-casing every password gets: what a
// record written by some other means could hold.
const QString kLowerCaseSecretHash
    = u"$argon2id$v=19$m=65536,t=2,p=1$IUZ2dU3vFOIe5cSvlyisbQ$F/BlTu3Grv4eEBr0+T5gTddKfDW2PepvjIicPzmO91o"_s;

// The support name and password the tests expect to be accepted when no settings file says
// otherwise.
const QString kSupportName = u"BRISKNELL_SUPPORT"_s;
const QString kSupportPassword = u"MARPLEWIX"_s;

// Field values of one user as stored, read straight from the database.
QVariant storedValue(const QString &folder, const QString &user, const QString &field)
{
    // Opens its own connection on each call, so it reads what SetUserPassword and the session code
    // have written. The field name goes into the SQL text rather than being bound, so only pass a
    // column name.
    db::Connection c;
    c.open(folder);
    db::Query q(&c);
    q.setSql(u"SELECT %1 AS V FROM REGS WHERE Username = :U"_s.arg(field));
    q.setParam(u"U"_s, user, db::ParamType::String);
    q.open();
    // Returns an invalid QVariant when no row matches. Tests use this to show a name is absent,
    // for example that a lower-case name was never stored.
    return q.isEmpty() ? QVariant() : q.fieldByName(u"V"_s)->value();
}

// Writes one column directly, without the hashing SetUserPassword does, to build records that
// other means could have written. The user must already exist, because exactly one updated row is
// required.
void writeStored(const QString &folder, const QString &user, const QString &field, const QVariant &value)
{
    db::Connection c;
    c.open(folder);
    db::Query q(&c);
    q.setSql(u"UPDATE REGS SET %1 = :V WHERE Username = :U"_s.arg(field));
    q.setParam(u"V"_s, value);
    q.setParam(u"U"_s, user, db::ParamType::String);
    QCOMPARE(q.execSql(), 1);
}

// Types into an edit as a user would, key by key.
void type(QLineEdit *edit, const QString &text)
{
    // Clearing first makes a retry replace the previous attempt instead of appending to it.
    // keyClicks sends real key events, so the edit's own input handling (such as forcing upper
    // case) takes effect, which setText would skip.
    edit->clear();
    QTest::keyClicks(edit, text);
}

void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    // Finds the dialog's button box and clicks the given standard button, which sends the same
    // signals as a user's click.
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

}  // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void permissionOrder();
    void typedNameFoundWhateverItsCase_data();
    void typedNameFoundWhateverItsCase();
    void storedPasswordNotMatchingNeverLogsIn_data();
    void storedPasswordNotMatchingNeverLogsIn();
    void storedPasswordIsNeverTheTypedOne();
    void passwordFieldTooNarrowIsRefused();
    void userRecordGivesItsPermissionsAndPilot();
    void supportLogin_data();
    void supportLogin();
    void supportSettingsFile_data();
    void supportSettingsFile();
    void supportNameOfAUserRecord_data();
    void supportNameOfAUserRecord();
    void emptyUsersFileGrantsEverything();
    void unopenableUsersFile();
    void permissionTests_data();
    void permissionTests();
    void pilotRules_data();
    void pilotRules();
    void loginDialog_data();
    void loginDialog();
    void changePassword_data();
    void changePassword();
    void initialPasswordChangedAtFirstLogin_data();
    void initialPasswordChangedAtFirstLogin();

private:
    QString dataFolder();
    void addUser(const QString &name, const QString &password);
    LoginCheck check(const QString &name, const QString &password, const SupportLogin &support = {});

    // Replaced in init() for every test function and data row, so no two rows share a database.
    std::unique_ptr<twq::testsupport::TempFolder> m_folder;
    // Whether makeDataFolder has already run on m_folder. Reset with each new folder.
    bool m_folderMade = false;
    // Must outlive m_override, which refers to it; cleanup() resets them in that order.
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<PrompterOverride> m_override;
    // Rebuilt for each row, so a login in one row never carries into the next.
    std::unique_ptr<UserSession> m_session;
};

// The dialog tests expect window titles that start with this display name.
void TestLogin::initTestCase()
{
    QApplication::setApplicationDisplayName(u"Tarnwick QRV"_s);
}

void TestLogin::init()
{
    m_folder = std::make_unique<twq::testsupport::TempFolder>();
    QVERIFY(m_folder->isValid());
    m_folderMade = false;
    m_prompter = std::make_unique<RecordingPrompter>();
    // From here on, helpers::prompter() resolves to m_prompter, which covers the dialogs' messages
    // as well as the callbacks below.
    m_override = std::make_unique<PrompterOverride>(*m_prompter);
    twq::core::DataModuleUi ui;
    // The session's data-module warnings and errors are sent through the global prompter, so they
    // are recorded in shown like any other message box.
    ui.warning = [](const QString &message) {
        twq::core::helpers::prompter().message(twq::core::helpers::MessageKind::Warning, message, QMessageBox::Ok);
    };
    ui.error = [](const QString &message) {
        twq::core::helpers::prompter().message(twq::core::helpers::MessageKind::Error, message, QMessageBox::Ok);
    };
    m_session = std::make_unique<UserSession>(ui);
}

void TestLogin::cleanup()
{
    // Torn down in reverse order of creation. The session goes first, the override before the
    // prompter it refers to, and the folder last, once nothing is using its files.
    m_session.reset();
    m_override.reset();
    m_prompter.reset();
    m_folder.reset();
}

// Returns the temp folder path, putting the database files in it on the first call only.
QString TestLogin::dataFolder()
{
    // Made on first use: the permission rules need no data folder.
    if (!m_folderMade) {
        // qFatal stops the whole run, because no later test could find its database either.
        if (!twq::testsupport::makeDataFolder(m_folder->path()))
            qFatal("the data folder could not be made (is TWQ_BIN_DIR set?)");
        m_folderMade = true;
    }
    return m_folder->path();
}

// Creates the record or updates an existing one. storedPasswordIsNeverTheTypedOne shows that a
// second call for the same name keeps a single record.
void TestLogin::addUser(const QString &name, const QString &password)
{
    SetUserPassword(dataFolder(), name, password);
}

// Opens the users file anew for each check. support is default-constructed unless the caller
// passes settings. On Granted, CheckLogin fills m_session, which the callers then inspect.
LoginCheck TestLogin::check(const QString &name, const QString &password, const SupportLogin &support)
{
    UsersFile users;
    users.open(dataFolder(), UsersFile::Access::ReadOnly);
    return CheckLogin(users, support, name, password, *m_session);
}

// Commands test permissions by number, so both the position of each name and the presence of each
// name as a users-table column are checked.
void TestLogin::permissionOrder()
{
    // Commands test bits by number, so the names must sit at their fixed places.
    const QStringList &names = permissionFlagNames();
    // 56 entries: index 0 is empty, and the flags and the END marker follow at fixed positions.
    QCOMPARE(names.size(), 56);
    QVERIFY(names.first().isEmpty());
    QCOMPARE(names.at(Permission::AROpn), u"AROpn"_s);
    QCOMPARE(names.at(Permission::PROpnS), u"PROpnS"_s);
    QCOMPARE(names.at(Permission::FlMod), u"FlMod"_s);
    QCOMPARE(names.at(Permission::UUOpn), u"UUOpn"_s);
    QCOMPARE(names.at(Permission::End), u"END"_s);
    QCOMPARE(Permission::UUOpn, 54);
    // Every flag name is a field of the users table: a misspelt one would never be read.
    db::Connection c;
    c.open(dataFolder());
    QStringList fields;
    for (const db::FieldDef &f : c.fieldDefs(UsersFile::tableName()))
        fields << f.name;
    // Every code from First to Last must name an existing column. The failure message gives the
    // name that is missing.
    for (int code = Permission::First; code <= Permission::Last; ++code)
        QVERIFY2(fields.contains(permissionFlagName(code)), qPrintable(permissionFlagName(code)));
}

// Each row types a name and password against two stored users and gives the result CheckLogin
// should return.
void TestLogin::typedNameFoundWhateverItsCase_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<LoginCheck>("expected");
    QTest::newRow("upper case") << u"JSMITH"_s << u"SECRET"_s << LoginCheck::Granted;
    QTest::newRow("lower case name") << u"jsmith"_s << u"SECRET"_s << LoginCheck::Granted;
    QTest::newRow("mixed case name, blanks around") << u" JSmith "_s << u"SECRET"_s << LoginCheck::Granted;
    // Passwords are upper case: what is typed is taken as the box shows it.
    QTest::newRow("lower case password") << u"jsmith"_s << u"secret"_s << LoginCheck::Granted;
    QTest::newRow("wrong password") << u"jsmith"_s << u"SECRETS"_s << LoginCheck::WrongPassword;
    QTest::newRow("unknown name") << u"JSMYTH"_s << u"SECRET"_s << LoginCheck::UnknownUser;
    QTest::newRow("empty name") << QString() << QString() << LoginCheck::UnknownUser;
    // A name longer than the field is not cut down to a name that exists.
    QTest::newRow("longer name") << u"ABCDEFGHIJKLMNOXYZ"_s << u"SECRET"_s << LoginCheck::UnknownUser;
}

void TestLogin::typedNameFoundWhateverItsCase()
{
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(LoginCheck, expected);
    // The 15-character user exists only for the "longer name" row, where cutting the typed name
    // down would match it.
    addUser(u"JSMITH"_s, u"SECRET"_s);
    addUser(u"ABCDEFGHIJKLMNO"_s, u"SECRET"_s);
    QCOMPARE(check(typedName, typedPassword), expected);
    // The session is logged in exactly when the check is Granted. A refusal leaves it empty.
    QCOMPARE(m_session->isLoggedIn(), expected == LoginCheck::Granted);
    if (expected == LoginCheck::Granted) {
        QCOMPARE(m_session->userName(), u"JSMITH"_s);
        QVERIFY(m_session->loggedInFromFile());
        QVERIFY(m_session->loggedInThroughUserRecord());
    }
    // CheckLogin shows no messages itself; telling the user about a refusal is left to the dialog.
    QVERIFY(m_prompter->shown.isEmpty());
}

// Stored Password values that must never match, whatever is typed, because typed passwords are
// upper-cased and compared only against a hash.
void TestLogin::storedPasswordNotMatchingNeverLogsIn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    // This hash was made from the lower-case password. The typed "secret" is upper-cased before
    // checking, so it cannot match.
    QTest::newRow("hash of a lower-case password") << kLowerCaseSecretHash << u"secret"_s;
    QTest::newRow("lower-case password in the clear") << u"secret"_s << u"secret"_s;
    // Older data kept passwords in the clear; such a field never lets anyone in.
    QTest::newRow("upper-case password in the clear") << u"SECRET"_s << u"SECRET"_s;
    // A null stored value is written as SQL NULL, not an empty string.
    QTest::newRow("empty password") << QString() << QString();
}

void TestLogin::storedPasswordNotMatchingNeverLogsIn()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    // The record is created with a real hash first, so writeStored has a row to update.
    addUser(u"JSMITH"_s, u"OTHER"_s);
    writeStored(dataFolder(), u"JSMITH"_s, u"Password"_s, stored.isNull() ? QVariant() : QVariant(stored));
    QCOMPARE(check(u"jsmith"_s, typed), LoginCheck::WrongPassword);
    QVERIFY(!m_session->isLoggedIn());
}

void TestLogin::storedPasswordIsNeverTheTypedOne()
{
    // A lower-case name and a mixed-case password go in. The checks below show both are
    // upper-cased before storing.
    addUser(u"jsmith"_s, u"TopSecret"_s);
    QCOMPARE(storedValue(dataFolder(), u"jsmith"_s, u"Username"_s), QVariant());  // names are stored upper case
    const QString first = storedValue(dataFolder(), u"JSMITH"_s, u"Password"_s).toString();
    QVERIFY(PasswordHash::isHash(first));
    QVERIFY(!first.contains(u"TOPSECRET"_s, Qt::CaseInsensitive));
    // verify succeeds with the upper-cased form, so the stored hash is of "TOPSECRET".
    QVERIFY(PasswordHash::verify(first, u"TOPSECRET"_s));
    // The same password again gets a fresh salt, so equal passwords do not show as equal hashes.
    addUser(u"JSMITH"_s, u"TOPSECRET"_s);
    const QString second = storedValue(dataFolder(), u"JSMITH"_s, u"Password"_s).toString();
    QVERIFY(second != first);
    // The lower-case form verifies too, so the typed password is upper-cased inside verify as well
    // as before hashing.
    QVERIFY(PasswordHash::verify(second, u"topsecret"_s));
    // Updating kept one record.
    db::Connection c;
    c.open(dataFolder());
    db::Query q(&c);
    q.setSql(u"SELECT COUNT(*) AS N FROM REGS"_s);
    q.open();
    // One row after two calls: the second call updated the record instead of inserting a
    // duplicate.
    QCOMPARE(q.fieldByName(u"N"_s)->asInteger(), 1);
    // A new record starts with its permission flags false.
    QCOMPARE(storedValue(dataFolder(), u"JSMITH"_s, u"ACOpn"_s), QVariant(false));
}

void TestLogin::passwordFieldTooNarrowIsRefused()
{
    // A users table not yet brought up to date still has the narrow field: a hash cut to fit
    // would lock the user out for good, so nothing is written.
    {
        db::Connection c;
        c.open(dataFolder());
        c.dropTable(UsersFile::tableName());
        c.createTable(UsersFile::tableName(),
                      db::parseFieldList(u"Username,CHARACTER,15,0;Password,CHARACTER,15,0;ACOpn,LOGICAL,1,0;"_s));
    }
    // SetUserPassword throws LoginError, and the check below shows no record was inserted before
    // the throw.
    QVERIFY_THROWS_EXCEPTION(LoginError, SetUserPassword(dataFolder(), u"JSMITH"_s, u"SECRET"_s));
    QCOMPARE(storedValue(dataFolder(), u"JSMITH"_s, u"Username"_s), QVariant());
}

void TestLogin::userRecordGivesItsPermissionsAndPilot()
{
    // With a data module attached, the session also sets the module's userName on login and clears
    // it on logout.
    twq::core::TdmOps dm({}, freshAtEveryMove());
    m_session->setDataModule(&dm);
    QSignalSpy changed(m_session.get(), &UserSession::changed);
    addUser(u"JSMITH"_s, u"SECRET"_s);
    // The pilot number is stored with leading zeros, and the session must return it unchanged as
    // text.
    writeStored(dataFolder(), u"JSMITH"_s, u"Pilot_No"_s, u"000045678901234"_s);
    writeStored(dataFolder(), u"JSMITH"_s, u"Pilot_ID"_s, u"JS"_s);
    writeStored(dataFolder(), u"JSMITH"_s, u"AROpn"_s, true);
    writeStored(dataFolder(), u"JSMITH"_s, u"FlMod"_s, true);
    writeStored(dataFolder(), u"JSMITH"_s, u"UUOpn"_s, true);

    QCOMPARE(check(u"jsmith"_s, u"SECRET"_s), LoginCheck::Granted);
    // changed is emitted once for the login and once more for the logout.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_session->pilotNo(), u"000045678901234"_s);
    QCOMPARE(m_session->pilotId(), u"JS"_s);
    PermissionSet expected;
    expected.set(Permission::AROpn);
    expected.set(Permission::FlMod);
    expected.set(Permission::UUOpn);
    // Exactly the three flags set above, and none of the flags left false.
    QVERIFY(m_session->permissions() == expected);
    QCOMPARE(dm.userName, u"JSMITH"_s);
    QCOMPARE(m_session->statusText(), u"User: JSMITH"_s);

    // Logout clears the name, pilot, permissions and the from-file marker, as well as the data
    // module's user name.
    m_session->Logout();
    QCOMPARE(changed.count(), 2);
    QVERIFY(!m_session->isLoggedIn());
    QVERIFY(m_session->userName().isEmpty());
    QVERIFY(m_session->pilotId().isEmpty());
    QVERIFY(m_session->permissions().isEmpty());
    QVERIFY(!m_session->loggedInFromFile());
    QVERIFY(dm.userName.isEmpty());
}

void TestLogin::supportLogin_data()
{
    QTest::addColumn<bool>("withRecords");
    // Empty means no settings file is written. "<new password>" means SetSupportPassword stores a
    // new one. Anything else is written as key=value under [Support].
    QTest::addColumn<QString>("settings");  // lines of section "Support"
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<LoginCheck>("expected");
    QTest::newRow("default, users file has records")
        << true << QString() << kSupportName << kSupportPassword << LoginCheck::Granted;
    QTest::newRow("default, no user records")
        << false << QString() << kSupportName << kSupportPassword << LoginCheck::Granted;
    QTest::newRow("typed in lower case") << true << QString() << kSupportName.toLower() << kSupportPassword.toLower()
                                         << LoginCheck::Granted;
    // A wrong support password gives UnknownUser, the same answer as a name that is not in the
    // users file.
    QTest::newRow("wrong password: no such user")
        << true << QString() << kSupportName << u"MARPLE"_s << LoginCheck::UnknownUser;
    QTest::newRow("switched on by its key")
        << true << u"Enabled=1"_s << kSupportName << kSupportPassword << LoginCheck::Granted;
    QTest::newRow("switched off by its key")
        << true << u"Enabled=0"_s << kSupportName << kSupportPassword << LoginCheck::UnknownUser;
    QTest::newRow("password changed: old refused")
        << true << u"<new password>"_s << kSupportName << kSupportPassword << LoginCheck::UnknownUser;
    QTest::newRow("password changed: new taken")
        << true << u"<new password>"_s << kSupportName << u"HELPDESK"_s << LoginCheck::Granted;
}

void TestLogin::supportLogin()
{
    QFETCH(bool, withRecords);
    QFETCH(QString, settings);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(LoginCheck, expected);
    if (withRecords)
        addUser(u"JSMITH"_s, u"SECRET"_s);
    // The settings file may not exist after this setup. fromIniFile then falls back to the
    // built-in support name and password.
    const QString iniPath = m_folder->filePath(u"TarnwickQ.ini"_s);
    if (settings == u"<new password>"_s)
        SetSupportPassword(iniPath, u"helpdesk"_s);
    else if (!settings.isEmpty())
        twq::ini::IniFile(iniPath).writeString(u"Support"_s, settings.section(u'=', 0, 0), settings.section(u'=', 1));
    // Only a hash ever reaches the settings file.
    QFile ini(iniPath);
    // The check runs only when the file exists. Upper-casing the whole file catches the new
    // password in any letter case.
    if (ini.open(QIODevice::ReadOnly))
        QVERIFY(!ini.readAll().toUpper().contains("HELPDESK"));

    QCOMPARE(check(typedName, typedPassword, SupportLogin::fromIniFile(iniPath)), expected);
    if (expected == LoginCheck::Granted) {
        QCOMPARE(m_session->userName(), kSupportName);
        // Support gets every permission and no pilot, whether or not the users file has records.
        QVERIFY(m_session->permissions() == PermissionSet::all());
        QVERIFY(m_session->pilotNo().isEmpty());
        QVERIFY(m_session->pilotId().isEmpty());
        QVERIFY(m_session->loggedInFromFile());
        // No record of its own, so no password of its own to change.
        QVERIFY(!m_session->loggedInThroughUserRecord());
    } else {
        QVERIFY(!m_session->isLoggedIn());
    }
}

void TestLogin::supportSettingsFile_data()
{
    // Each row writes the listed lines to a settings file with the given mode, then checks whether
    // the built-in support credentials log in.
    QTest::addColumn<QStringList>("lines");  // the file; "<none>": no file at all
    // 0 appears only in the no-file row, where no chmod is done.
    QTest::addColumn<int>("mode");           // octal permissions given to the file (0: as written)
    QTest::addColumn<bool>("granted");       // the maker's name and password log in
    const QStringList none{u"<none>"_s};
    QTest::newRow("no file: the maker's default") << none << 0 << true;
    QTest::newRow("no section") << QStringList{u"[Other]"_s, u"Enabled=0"_s} << 0644 << true;
    QTest::newRow("Enabled empty: the default") << QStringList{u"[Support]"_s, u"Enabled="_s} << 0644 << true;
    // Accepted on-values ignore case and surrounding blanks, as " on " shows.
    for (const char *on : {"1", "true", "TRUE", "yes", "Yes", "on", "ON", " on "})
        QTest::addRow("Enabled=%s", on) << QStringList{u"[Support]"_s, u"Enabled="_s + QString::fromLatin1(on)} << 0644
                                        << true;
    for (const char *off : {"0", "false", "False", "FALSE", "no", "NO", "off", "Off", "OFF"})
        QTest::addRow("Enabled=%s", off) << QStringList{u"[Support]"_s, u"Enabled="_s + QString::fromLatin1(off)}
                                         << 0644 << false;
    // A value that is not clearly on keeps the door shut.
    for (const char *typo : {"2", "ja", "enabled", "-1", "yes please"})
        QTest::addRow("Enabled=%s", typo)
            << QStringList{u"[Support]"_s, u"Enabled="_s + QString::fromLatin1(typo)} << 0644 << false;
    // An empty Username disables support instead of falling back to the default name.
    QTest::newRow("empty Username") << QStringList{u"[Support]"_s, u"Username="_s} << 0644 << false;
    // Settings that others may change cannot be trusted.
    QTest::newRow("writable by the group") << QStringList{u"[Support]"_s, u"Enabled=1"_s} << 0664 << false;
    QTest::newRow("writable by everybody") << QStringList{u"[Support]"_s, u"Enabled=1"_s} << 0646 << false;
    // The content would disable support anyway, but if an unreadable file fell back to the
    // defaults it would be granted. Expecting false shows that it does not fall back.
    QTest::newRow("unreadable") << QStringList{u"[Support]"_s, u"Enabled=0"_s} << 0200 << false;
}

void TestLogin::supportSettingsFile()
{
    QFETCH(QStringList, lines);
    QFETCH(int, mode);
    QFETCH(bool, granted);
    // A process running as root can read a mode-0200 file, so that row would not test anything.
    if (mode == 0200 && ::geteuid() == 0)
        QSKIP("the super-user reads every file");
    addUser(u"JSMITH"_s, u"SECRET"_s);
    const QString iniPath = m_folder->filePath(u"support.ini"_s);
    if (lines != QStringList{u"<none>"_s}) {
        QFile file(iniPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((lines.join(u'\n') + u'\n').toUtf8());
        file.close();
        // The mode is set after writing, because 0200 or a write-protected mode could otherwise
        // stop the write itself.
        QVERIFY(::chmod(QFile::encodeName(iniPath).constData(), mode_t(mode)) == 0);
    }
    // The settings are read while the test mode is in place.
    const SupportLogin support = SupportLogin::fromIniFile(iniPath);
    ::chmod(QFile::encodeName(iniPath).constData(), 0644);
    QCOMPARE(support.enabled, granted);
    // Checks both the parsed flag and that CheckLogin follows it.
    QCOMPARE(check(kSupportName, kSupportPassword, support), granted ? LoginCheck::Granted : LoginCheck::UnknownUser);
}

// A support name that matches a real user record: the record is checked, and the support hash is
// ignored.
void TestLogin::supportNameOfAUserRecord_data()
{
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<LoginCheck>("expected");
    QTest::addColumn<bool>("allPermissions");
    // The support settings name ALICE, a user of the users file, with a hash of "mine".
    QTest::newRow("the support password") << u"mine"_s << LoginCheck::WrongPassword << false;
    // Logging in through the record gives the record's permissions, not the full set that support
    // gets.
    QTest::newRow("the user's own password") << u"alicepw"_s << LoginCheck::Granted << false;
}

void TestLogin::supportNameOfAUserRecord()
{
    QFETCH(QString, typedPassword);
    QFETCH(LoginCheck, expected);
    QFETCH(bool, allPermissions);
    addUser(u"ALICE"_s, u"alicepw"_s);
    SupportLogin support;
    support.userName = u"ALICE"_s;
    // Built directly instead of from a settings file, so the file-permission rules play no part
    // here.
    support.passwordHash = PasswordHash::hash(u"mine"_s);
    QCOMPARE(check(u"alice"_s, typedPassword, support), expected);
    if (expected == LoginCheck::Granted) {
        QCOMPARE(m_session->userName(), u"ALICE"_s);
        QVERIFY(m_session->loggedInThroughUserRecord());
        QCOMPARE(m_session->permissions() == PermissionSet::all(), allPermissions);
    } else {
        QVERIFY(!m_session->isLoggedIn());
    }
}

// The data folder exists but holds no user records. Login then grants everything without showing a
// dialog, and it warns about that.
void TestLogin::emptyUsersFileGrantsEverything()
{
    twq::core::TdmOps dm({}, freshAtEveryMove());
    m_session->setDataModule(&dm);
    QVERIFY(Login(*m_session, dataFolder(), SupportLogin()));
    QCOMPARE(m_prompter->shown, QStringList{u"warning|Permissions file is empty. All users have full access!"_s});
    // The user name is "(Unknown)", while the status bar shows "(Unrestricted Access)" instead of
    // the name.
    QCOMPARE(m_session->userName(), u"(Unknown)"_s);
    QCOMPARE(dm.userName, u"(Unknown)"_s);
    QCOMPARE(m_session->statusText(), u"User: (Unrestricted Access)"_s);
    QVERIFY(m_session->permissions() == PermissionSet::all());
    QVERIFY(!m_session->loggedInFromFile());
    QVERIFY(!m_session->loggedInThroughUserRecord());
    // With every permission set, any pilot may be modified.
    QVERIFY(m_session->MayModifyPilot(u"ANYONE"_s));

    // "Change User Password..." has nothing to change: it says so and shows no dialog.
    m_prompter->shown.clear();
    // Returns false after a single warning, with no dialog, because there is no user record to
    // change.
    QVERIFY(!ChangePassword(*m_session, dataFolder()));
    QCOMPARE(m_prompter->shown.size(), 1);
    QVERIFY(m_prompter->shown.first().startsWith(u"warning|Change User Password is not available"_s));
}

// The session starts unrestricted, so the test also shows that a failed Login leaves nobody logged
// in.
void TestLogin::unopenableUsersFile()
{
    // A folder without a database: the login fails with [1009] and nobody is logged in.
    twq::testsupport::TempFolder empty;
    m_session->setUnrestricted();
    QVERIFY(!Login(*m_session, empty.path(), SupportLogin()));
    // Exactly one error, carrying permissionsFileMessage(), and no warnings.
    QCOMPARE(m_prompter->shown, QStringList{u"error|"_s + permissionsFileMessage()});
    QVERIFY(!m_session->isLoggedIn());
    // Nothing was created there by trying.
    QVERIFY(!QFile::exists(empty.filePath(db::Connection::databaseFileName())));
}

// The user holds only FLOpn. The rows pair codes with quiet or reporting mode and give the
// expected answer.
void TestLogin::permissionTests_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << int(Permission::FLOpn) << false << true;
    QTest::newRow("granted, quiet") << int(Permission::FLOpn) << true << true;
    QTest::newRow("refused") << int(Permission::FLDel) << false << false;
    QTest::newRow("refused, quiet") << int(Permission::FLDel) << true << false;
    // Codes outside First..Last are refused: 0, the END marker, anything above it, and negative
    // numbers.
    QTest::newRow("bit 0") << 0 << true << false;
    QTest::newRow("END marker") << int(Permission::End) << true << false;
    QTest::newRow("above the marker") << 56 << true << false;
    // Asked in reporting mode, so the refusal warning is expected as well.
    QTest::newRow("far above") << 1000 << false << false;
    QTest::newRow("negative") << -1 << true << false;
}

void TestLogin::permissionTests()
{
    QFETCH(int, code);
    QFETCH(bool, quiet);
    QFETCH(bool, granted);
    UserRecord user;
    user.userName = u"JSMITH"_s;
    user.permissions.set(Permission::FLOpn);
    m_session->setUser(user);
    // In User mode a refusal shows refusalMessage() once as a warning. Quiet mode never shows
    // anything.
    QCOMPARE(m_session->HasPermission(code, quiet ? Tell::Quiet : Tell::User), granted);
    if (granted || quiet)
        QVERIFY(m_prompter->shown.isEmpty());
    else
        QCOMPARE(m_prompter->shown, QStringList{u"warning|"_s + UserSession::refusalMessage()});

    // Even a user with every flag has none of the numbers outside the flags.
    user.permissions = PermissionSet::all();
    // setUser replaces the earlier record, so only the second set of permissions counts.
    m_session->setUser(user);
    // Even PermissionSet::all() gives nothing outside First..Last, so all() does not reach the
    // marker or bit 0.
    const bool isFlag = code >= Permission::First && code <= Permission::Last;
    QCOMPARE(m_session->HasPermission(code, Tell::Quiet), isFlag);
}

void TestLogin::pilotRules_data()
{
    // Each of the three rules has a "self" flag and an "others" flag, and the same eleven rows run
    // once per rule.
    QTest::addColumn<int>("rule");  // 0 reports, 1 viewing, 2 modifying
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("others");
    QTest::addColumn<QString>("userPilotId");
    QTest::addColumn<std::optional<QString>>("pilotId");
    QTest::addColumn<bool>("granted");
    // No pilot given, which is different from std::optional(QString()), a pilot whose ID is empty.
    const std::optional<QString> none;
    const char *const rules[] = {"report", "open", "modify"};
    for (int rule = 0; rule < 3; ++rule) {
        auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", rules[rule], name); };
        // The "others" flag allows any pilot, and also no pilot at all.
        row("others grants anyone") << rule << false << true << QString() << std::optional(u"AB"_s) << true;
        row("others grants without a pilot") << rule << false << true << QString() << none << true;
        row("self, own pilot") << rule << true << false << u"JS"_s << std::optional(u"JS"_s) << true;
        row("self, other pilot") << rule << true << false << u"JS"_s << std::optional(u"AB"_s) << false;
        // IDs are compared case-sensitively, so "js" is not the user's "JS".
        row("self, pilot ID differs in case") << rule << true << false << u"JS"_s << std::optional(u"js"_s) << false;
        // With no pilot given, the "self" flag allows the request only if the user has a pilot ID.
        row("self, no pilot given, user has ID") << rule << true << false << u"JS"_s << none << true;
        row("self, no pilot given, user has no ID") << rule << true << false << QString() << none << false;
        // An empty ID never counts as the user's own, not even against another empty ID.
        row("self, user without ID, pilot without ID")
            << rule << true << false << QString() << std::optional(QString()) << false;
        row("self, pilot given with an empty ID")
            << rule << true << false << u"JS"_s << std::optional(QString()) << false;
        row("neither, own pilot") << rule << false << false << u"JS"_s << std::optional(u"JS"_s) << false;
        row("neither, no pilot given") << rule << false << false << u"JS"_s << none << false;
    }
}

void TestLogin::pilotRules()
{
    QFETCH(int, rule);
    QFETCH(bool, self);
    QFETCH(bool, others);
    QFETCH(QString, userPilotId);
    QFETCH(std::optional<QString>, pilotId);
    QFETCH(bool, granted);
    // Indexed by rule, in the same order as the names in pilotRules_data.
    static const int selfCodes[] = {Permission::PROpnS, Permission::PLOpnS, Permission::PLModS};
    static const int othersCodes[] = {Permission::PROpnO, Permission::PLOpnO, Permission::PLModO};
    UserRecord user;
    user.userName = u"JSMITH"_s;
    user.pilotId = userPilotId;
    // set(code, bool) sets or clears the flag, so each row gets exactly the self/others pair it
    // asks for.
    user.permissions.set(selfCodes[rule], self);
    user.permissions.set(othersCodes[rule], others);
    // The flags of the other two rules are all set: each rule reads only its own pair.
    for (int other = 0; other < 3; ++other)
        if (other != rule) {
            user.permissions.set(selfCodes[other]);
            user.permissions.set(othersCodes[other]);
        }
    m_session->setUser(user);
    // Maps the rule index to the method under test. Index 2, and any other value, goes to
    // MayModifyPilot.
    auto ask = [&](bool quiet) {
        switch (rule) {
        case 0: return m_session->MayReportOnPilot(pilotId, quiet ? Tell::Quiet : Tell::User);
        case 1: return m_session->MayOpenPilot(pilotId, quiet ? Tell::Quiet : Tell::User);
        default: return m_session->MayModifyPilot(pilotId, quiet ? Tell::Quiet : Tell::User);
        }
    };
    // The quiet call comes first and must show nothing. The reporting call that follows may then
    // add exactly one refusal warning.
    QCOMPARE(ask(true), granted);
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(ask(false), granted);
    if (granted)
        QVERIFY(m_prompter->shown.isEmpty());
    else
        QCOMPARE(m_prompter->shown, QStringList{u"warning|"_s + UserSession::refusalMessage()});
}

void TestLogin::loginDialog_data()
{
    // Each attempt is split at its first '/'. The name goes into the name box and the rest into
    // the password box.
    QTest::addColumn<QStringList>("attempts");  // "name/password" each, typed into the boxes
    QTest::addColumn<bool>("cancelAtEnd");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    const QString notFound = u"warning|Username not found. Try again."_s;
    const QString incorrect = u"warning|Incorrect password. Try again."_s;
    // The fifth refusal closes the dialog and says so.
    const QString ended
        = u"The login has ended after 5 failed attempts. Choose \"Login New User...\" from the File menu to try "
          u"again, or see your designated System Administrator."_s;
    const QString endedIncorrect = u"warning|Incorrect password. "_s + ended;
    const QString endedNotFound = u"warning|Username not found. "_s + ended;
    QTest::newRow("first attempt") << QStringList{u"jsmith/secret"_s} << false << true << QStringList();
    QTest::newRow("third attempt") << QStringList{u"jsmyth/secret"_s, u"jsmith/secrets"_s, u"jsmith/secret"_s} << false
                                   << true << QStringList{notFound, incorrect};
    QTest::newRow("support login") << QStringList{u"brisknell_support/marplewix"_s} << false << true << QStringList();
    QTest::newRow("cancel") << QStringList{u"jsmith/wrong"_s} << true << false << QStringList{incorrect};
    QTest::newRow("five refusals") << QStringList{u"jsmith/a"_s, u"nobody/a"_s, u"jsmith/b"_s, u"jsmith/c"_s,
                                                  u"jsmith/d"_s}
                                   << false << false
                                   << QStringList{incorrect, notFound, incorrect, incorrect, endedIncorrect};
    // A sixth try would have been right, but the dialog is gone by then.
    QTest::newRow("right only at the sixth")
        << QStringList{u"x/a"_s, u"x/a"_s, u"x/a"_s, u"x/a"_s, u"x/a"_s, u"jsmith/secret"_s} << false << false
        << QStringList(4, notFound) + QStringList{endedNotFound};
}

void TestLogin::loginDialog()
{
    QFETCH(QStringList, attempts);
    QFETCH(bool, cancelAtEnd);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    addUser(u"JSMITH"_s, u"SECRET"_s);

    // Counts the attempts actually typed. It is compared with maxAttempts at the end.
    int typed = 0;
    bool sawDialog = false;
    // Queued before Login, which opens the modal dialog and runs its event loop. That loop fires
    // this callback while the dialog is active.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TdlgLogin *>(QApplication::activeModalWidget());
        // A failure here leaves only the callback. sawDialog stays false, and the check after
        // Login reports it.
        QVERIFY(dialog);
        sawDialog = true;
        QCOMPARE(dialog->windowTitle(), u"Tarnwick QRV Login"_s);
        QCOMPARE(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
        for (const QString &attempt : attempts) {
            // A refusal that ends the login hides the dialog, and the remaining attempts are
            // skipped.
            if (!dialog->isVisible())
                break;
            type(dialog->userNameEdit(), attempt.section(u'/', 0, 0));
            type(dialog->passwordEdit(), attempt.section(u'/', 1));
            // The boxes force upper case as the user types.
            QCOMPARE(dialog->userNameEdit()->text(), attempt.section(u'/', 0, 0).toUpper());
            QCOMPARE(dialog->passwordEdit()->text(), attempt.section(u'/', 1).toUpper());
            ++typed;
            clickButton(dialog, QDialogButtonBox::Ok);
        }
        if (dialog->isVisible() && cancelAtEnd)
            clickButton(dialog, QDialogButtonBox::Cancel);
        if (dialog->isVisible())
            dialog->reject();  // a scripted run that did not end the dialog: fail below, not hang
    });
    QCOMPARE(Login(*m_session, dataFolder(), SupportLogin()), result);
    QVERIFY(sawDialog);
    QCOMPARE(m_prompter->shown, messages);
    QCOMPARE(m_session->isLoggedIn(), result);
    // Attempts stop at maxAttempts even when the row lists more.
    QCOMPARE(typed, std::min<int>(int(attempts.size()), TdlgLogin::maxAttempts));
}

void TestLogin::changePassword_data()
{
    // Each entry is split at '/' into the old password, the new one and its repeat.
    QTest::addColumn<QStringList>("entries");  // "old/new/again" each, OK pressed after each
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("messages");
    const QString mismatch = u"warning|New Password doesn't verify. Please re-enter"_s;
    QTest::newRow("changed") << QStringList{u"secret/newpass/newpass"_s} << true
                             << QStringList{u"information|Password successfully changed."_s};
    QTest::newRow("new entries differ, then agree")
        << QStringList{u"secret/newpass/newpas"_s, u"secret/newpass/newpass"_s} << true
        << QStringList{mismatch, u"information|Password successfully changed."_s};
    // A wrong old password closes the dialog with false after one warning. There is no second try.
    QTest::newRow("old password wrong") << QStringList{u"secrets/newpass/newpass"_s} << false
                                        << QStringList{u"warning|Old password does not verify."_s};
    // After a mismatch the dialog stays open. The callback then presses Cancel, so nothing is
    // stored.
    QTest::newRow("new entries differ, then cancel")
        << QStringList{u"secret/newpass/other"_s} << false << QStringList{mismatch};
}

void TestLogin::changePassword()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, changed);
    QFETCH(QStringList, messages);
    addUser(u"JSMITH"_s, u"SECRET"_s);
    // ChangePassword works on the session's user, so a login has to come first.
    QCOMPARE(check(u"jsmith"_s, u"secret"_s), LoginCheck::Granted);

    bool sawDialog = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TdlgChangePassword *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        sawDialog = true;
        QCOMPARE(dialog->windowTitle(), u"Change Password - User: JSMITH"_s);
        for (QLineEdit *edit : {dialog->oldPasswordEdit(), dialog->newPasswordEdit(), dialog->newPasswordAgainEdit()})
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        for (const QString &entry : entries) {
            type(dialog->oldPasswordEdit(), entry.section(u'/', 0, 0));
            type(dialog->newPasswordEdit(), entry.section(u'/', 1, 1));
            type(dialog->newPasswordAgainEdit(), entry.section(u'/', 2, 2));
            // Predicts the outcome: matching new entries close the dialog whether or not the
            // change succeeds, and a mismatch keeps it open.
            const bool agree = entry.section(u'/', 1, 1) == entry.section(u'/', 2, 2);
            clickButton(dialog, QDialogButtonBox::Ok);
            QCOMPARE(dialog->isVisible(), !agree);
            if (!agree) {
                // Both new boxes are emptied for the next try.
                QVERIFY(dialog->newPasswordEdit()->text().isEmpty());
                QVERIFY(dialog->newPasswordAgainEdit()->text().isEmpty());
            }
        }
        if (dialog->isVisible())
            clickButton(dialog, QDialogButtonBox::Cancel);
    });
    // Runs the dialog modally. The callback queued above drives it and ends it.
    QCOMPARE(ChangePassword(*m_session, dataFolder()), changed);
    QVERIFY(sawDialog);
    QCOMPARE(m_prompter->shown, messages);

    const QString stored = storedValue(dataFolder(), u"JSMITH"_s, u"Password"_s).toString();
    QVERIFY(!stored.contains(u"NEWPASS"_s, Qt::CaseInsensitive));
    // Exactly one of the two passwords verifies afterwards: the new one if the change was made,
    // the old one if not.
    QCOMPARE(PasswordHash::verify(stored, u"NEWPASS"_s), changed);
    QCOMPARE(PasswordHash::verify(stored, u"SECRET"_s), !changed);
    // The user stays logged in either way.
    QCOMPARE(m_session->userName(), u"JSMITH"_s);
}

void TestLogin::initialPasswordChangedAtFirstLogin_data()
{
    // InitialPassword(name) gives the password an administrator hands out. IsInitialPassword
    // recognises it later.
    QTest::addColumn<QString>("password");     // given by the administrator
    QTest::addColumn<QString>("newPassword");  // typed in the change dialog; empty: Cancel
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    const QString notice = u"information|"_s + initialPasswordMessage();
    const QString changed = u"information|Password successfully changed."_s;
    const QString ended = u"warning|The login has ended: the initial password must be changed before you can work."_s;
    QTest::newRow("initial, changed") << InitialPassword(u"NEWBIE"_s) << u"mine"_s << true
                                      << QStringList{notice, changed};
    QTest::newRow("initial, cancelled") << InitialPassword(u"NEWBIE"_s) << QString() << false
                                        << QStringList{notice, ended};
    // Reusing the initial password as the new one is refused once, and then the login ends; the
    // change dialog does not ask again.
    QTest::newRow("initial, kept as new")
        << InitialPassword(u"NEWBIE"_s) << InitialPassword(u"NEWBIE"_s) << false
        << QStringList{notice, u"warning|The new password must differ from the initial password."_s, ended};
    // A password of the user's own needs no change.
    QTest::newRow("own password") << u"mine"_s << QString() << true << QStringList();
}

void TestLogin::initialPasswordChangedAtFirstLogin()
{
    QFETCH(QString, password);
    QFETCH(QString, newPassword);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    addUser(u"NEWBIE"_s, password);
    bool sawChange = false;
    // Fires every 10 ms because two dialogs open one after the other: the login dialog, then the
    // change dialog if needed. Each tick acts on whichever one is modal at that moment.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<TdlgLogin *>(modal)) {
            type(login->userNameEdit(), u"newbie"_s);
            type(login->passwordEdit(), password);
            clickButton(login, QDialogButtonBox::Ok);
        } else if (auto *change = qobject_cast<TdlgChangePassword *>(modal)) {
            sawChange = true;
            // An empty newPassword stands for pressing Cancel in the change dialog.
            if (newPassword.isEmpty()) {
                clickButton(change, QDialogButtonBox::Cancel);
                return;
            }
            type(change->oldPasswordEdit(), password);
            type(change->newPasswordEdit(), newPassword);
            type(change->newPasswordAgainEdit(), newPassword);
            clickButton(change, QDialogButtonBox::Ok);
        }
    });
    timer.start(10);
    QCOMPARE(Login(*m_session, dataFolder(), SupportLogin()), result);
    timer.stop();
    // The change dialog appears only when the password given was recognised as an initial
    // password.
    QCOMPARE(sawChange, IsInitialPassword(u"NEWBIE"_s, password));
    QCOMPARE(m_prompter->shown, messages);
    QCOMPARE(m_session->isLoggedIn(), result);
    const QString stored = storedValue(dataFolder(), u"NEWBIE"_s, u"Password"_s).toString();
    // "MINE" verifies only when the login succeeded, either by being changed to it or because it
    // was already the user's own. A refused or cancelled change keeps the initial hash.
    QCOMPARE(PasswordHash::verify(stored, u"MINE"_s), result);
}

// QTEST_MAIN creates the QApplication that the dialogs and QApplication::activeModalWidget need,
// and then runs every slot in turn.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
