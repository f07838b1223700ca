/*
 * Tests the user administration against a fresh data folder made for each test. It covers the
 * permission rows against the users table layout, initial passwords, defaults, duplicate names,
 * adding pilots and the administrator key. It also covers closing the users window with a pending
 * edit and logging into the main program as a user made here. init installs a ScriptedPrompter as
 * the prompter override, and openAdmin routes UsersAdmin's questions into that same prompter. Each
 * test can therefore script answers and check every shown message in one list. cleanup drops the
 * override before the prompter it refers to.
 */
#include "access/AdminKey.h"
#include "access/PermissionRows.h"
#include "access/TfrmUsers.h"
#include "access/UsersAdmin.h"
#include "base/ini/IniFile.h"
#include "core/helpers/HelpWindow.h"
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
#include "dbmanage/engine/Query.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace twq::access;
using namespace twq::core::login;
using twq::core::helpers::MessageKind;
using twq::core::helpers::Prompter;
using twq::core::helpers::PrompterOverride;
namespace db = twq::dbmanage;

namespace {

// Answers boxes from a queue (Yes/OK when it runs dry) and input lines from another, and writes
// down what was shown ("warning|text").
class ScriptedPrompter : public Prompter
{
public:
    // Each box or input in the order shown, as "kind|text" or "input|prompt".
    QStringList shown;
    // Taken from the front, one per message box; true stands for Ok or Yes.
    QList<bool> answers;
    // Taken from the front, one per input line; when the list is empty, the input counts as
    // cancelled.
    QStringList lines;

    QMessageBox::StandardButton message(MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        // Indexed by the MessageKind value, so this order must match the enum.
        static const char *const kinds[] = {"information", "confirmation", "warning", "error"};
        shown << QString::fromLatin1(kinds[int(kind)]) + u'|' + text;
        const bool yes = answers.isEmpty() ? true : answers.takeFirst();
        // A yes answer prefers Ok over Yes when both are offered. A no answer, or buttons offering
        // neither, gives No if present, otherwise Cancel.
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes})
            if (yes && buttons.testFlag(b))
                return b;
        return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
    }
    std::optional<QString> inputLine(const QString &, const QString &prompt) override
    {
        shown << u"input|"_s + prompt;
        if (lines.isEmpty())
            return std::nullopt;
        return lines.takeFirst();
    }
    void beep() override {}
};

void type(QLineEdit *edit, const QString &text)
{
    // Clearing first makes the typed text replace the old content. keyClicks sends real key
    // events, so the widget's own handlers run.
    edit->clear();
    QTest::keyClicks(edit, text);
}

void clickOk(QDialog *dialog)
{
    // The dialog must hold a QDialogButtonBox with an Ok button.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

void addPilot(const QString &folder, const QString &no, const QString &id, const QString &first, const QString &last,
              bool archived = false)
{
    // Writes straight into Pilots through its own connection; the archived flag is stored as 1 or
    // 0.
    db::Connection c;
    c.open(folder);
    db::Query q(&c);
    q.setSql(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, First_Name, Last_Name, Archived) VALUES (:N, :I, :F, :L, :A)"_s);
    q.setParam(u"N"_s, no, db::ParamType::String);
    q.setParam(u"I"_s, id, db::ParamType::String);
    q.setParam(u"F"_s, first, db::ParamType::String);
    q.setParam(u"L"_s, last, db::ParamType::String);
    q.setParam(u"A"_s, archived ? 1 : 0, db::ParamType::Integer);
    q.execSql();
}

QStringList userNames(UsersAdmin &admin)
{
    QStringList names;
    db::Table &users = admin.users();
    // Walks the users table in index order and leaves the cursor at the end.
    for (users.first(); !users.eof(); users.next())
        names << users.fieldByName(u"Username"_s)->asString();
    return names;
}

// Every byte of the data folder's files and of the settings file.
QByteArray everyStoredByte(const QStringList &places)
{
    QByteArray all;
    // A plain file is read directly; anything else is walked as a folder, subfolders included.
    // Files that cannot be opened are skipped.
    for (const QString &place : places) {
        if (QFileInfo(place).isFile()) {
            QFile f(place);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
            continue;
        }
        QDirIterator it(place, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
    }
    return all;
}

}  // namespace

class TestAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void inspectorRowField_data();
    void inspectorRowField();
    void inspectorsCoverTheUsersFile();
    void initialPassword_data();
    void initialPassword();
    void newUserStartsWithNothingOrTheDefaults();
    void defaultsClearedKeepTheKey();
    void duplicateName_data();
    void duplicateName();
    void addPilotsOnce();
    void adminPassword_data();
    void adminPassword();
    void adminKeyChange();
    void editedUserPostedOrCancelledAtClose_data();
    void editedUserPostedOrCancelledAtClose();
    void noPasswordInTheClear();
    void helpShowsTheAccessPage();
    void userMadeHereLogsIntoTheMainProgram();
    void initialPasswordMustBeChanged_data();
    void initialPasswordMustBeChanged();

private:
    std::unique_ptr<UsersAdmin> openAdmin();

    std::unique_ptr<twq::testsupport::TempFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterOverride> m_override;
};

void TestAccess::initTestCase()
{
    QApplication::setApplicationDisplayName(u"Tarnwick QRV"_s);
}

void TestAccess::init()
{
    m_folder = std::make_unique<twq::testsupport::TempFolder>();
    QVERIFY(twq::testsupport::makeDataFolder(m_folder->path()));
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_override = std::make_unique<PrompterOverride>(*m_prompter);
}

void TestAccess::cleanup()
{
    m_override.reset();
    m_prompter.reset();
    m_folder.reset();
}

std::unique_ptr<UsersAdmin> TestAccess::openAdmin()
{
    UsersAdminQuestions questions;
    questions.inputLine
        = [this](const QString &caption, const QString &prompt) { return m_prompter->inputLine(caption, prompt); };
    // Warnings land in the same list the prompter fills. wait does nothing, so lock retries run
    // without delay.
    questions.warning = [this](const QString &message) { m_prompter->shown << u"warning|"_s + message; };
    questions.wait = [](int) {};
    auto admin = std::make_unique<UsersAdmin>(questions);
    admin->connectTo(m_folder->path());
    admin->openTables();
    return admin;
}

void TestAccess::inspectorRowField_data()
{
    QTest::addColumn<QString>("inspector");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    const QString ac = u"Aircraft Permissions"_s, acm = u"Modify Aircraft Records"_s;
    const QString fl = u"Flight Log Permissions"_s, flm = u"Modify Flight Logs"_s;
    const QString me = u"Mechanic Permissions"_s, mem = u"Modify Mechanic Records"_s;
    const QString ve = u"Vendor Permissions"_s, vem = u"Modify Vendor Records"_s;
    const QString pi = u"Pilot Permissions"_s, ot = u"Other Permissions"_s;
    const QString cr = u"Custom Reports"_s, co = u"Configuration"_s, sa = u"System Administration"_s;
    // Each row reads "inspector|group|caption|field"; an empty group marks a row at the top level
    // of its inspector.
    const QStringList rows = {
        ac + u"||Print Aircraft Reports|AROpn"_s,
        ac + u"||View Aircraft Records|ACOpn"_s,
        ac + u"||Modify Aircraft Records|AC_Modify"_s,
        ac + u"|"_s + acm + u"|Add Aircraft|ACIns"_s,
        ac + u"|"_s + acm + u"|Modify Aircraft|ACMod"_s,
        ac + u"|"_s + acm + u"|Delete/Archive Aircraft|ACDel"_s,
        ac + u"|"_s + acm + u"|Add Log Entries|ALIns"_s,
        ac + u"|"_s + acm + u"|Modify Log Entries|ALMod"_s,
        ac + u"|"_s + acm + u"|Void Log Entries|ALDel"_s,
        ac + u"|"_s + acm + u"|Add Inspections|AIIns"_s,
        ac + u"|"_s + acm + u"|Modify Inspections|AIMod"_s,
        ac + u"|"_s + acm + u"|Delete Inspections|AIDel"_s,
        ac + u"|"_s + acm + u"|Add Components|APIns"_s,
        ac + u"|"_s + acm + u"|Modify Components|APMod"_s,
        ac + u"|"_s + acm + u"|Remove Components|APDel"_s,
        ac + u"|"_s + acm + u"|Add Squawks|ASIns"_s,
        ac + u"|"_s + acm + u"|Modify Squawks|ASMod"_s,
        ac + u"|"_s + acm + u"|Void Squawks|ASDel"_s,
        ac + u"|"_s + acm + u"|Add Work Cards|WCIns"_s,
        ac + u"|"_s + acm + u"|Modify Work Cards|WCMod"_s,
        ac + u"|"_s + acm + u"|Close Work Cards|WCCL"_s,
        ac + u"|"_s + acm + u"|Void Work Cards|WCDel"_s,
        fl + u"||Print Flight Reports|FROpn"_s,
        fl + u"||View Flight Logs|FLOpn"_s,
        fl + u"||Modify Flight Logs|FL_Modify"_s,
        fl + u"|"_s + flm + u"|Add Flights|FLIns"_s,
        fl + u"|"_s + flm + u"|Modify Flights|FlMod"_s,
        fl + u"|"_s + flm + u"|Delete/Archive Flights|FLDel"_s,
        fl + u"|"_s + flm + u"|Close Flights|FLFCL"_s,
        fl + u"|"_s + flm + u"|Reopen Flights|FLFOP"_s,
        me + u"||Print Mechanic Reports|MROpn"_s,
        me + u"||View Mechanic Records|MLOpn"_s,
        me + u"||Modify Mechanic Records|ML_Modify"_s,
        me + u"|"_s + mem + u"|Add Mechanics|MLIns"_s,
        me + u"|"_s + mem + u"|Modify Mechanics|MLMod"_s,
        me + u"|"_s + mem + u"|Delete Mechanics|MLDel"_s,
        ve + u"||Print Vendor Reports|IROpn"_s,
        ve + u"||View Vendor Records|ILOpn"_s,
        ve + u"||Modify Vendor Records|IL_Modify"_s,
        ve + u"|"_s + vem + u"|Add Vendors|ILIns"_s,
        ve + u"|"_s + vem + u"|Modify Vendors|ILMod"_s,
        ve + u"|"_s + vem + u"|Delete Vendors|ILDel"_s,
        pi + u"|Self|Print Pilot Reports|PROpnS"_s,
        pi + u"|Self|View Pilot Records|PLOpnS"_s,
        pi + u"|Self|Modify Pilot Records|PLModS"_s,
        pi + u"|Others|Print Pilot Reports|PROpnO"_s,
        pi + u"|Others|View Pilot Records|PLOpnO"_s,
        pi + u"|Others|Modify Pilot Records|PLModO"_s,
        ot + u"|"_s + cr + u"|Print|CROpn"_s,
        ot + u"|"_s + cr + u"|Create|CRIns"_s,
        ot + u"|"_s + cr + u"|Modify|CRMod"_s,
        ot + u"|"_s + cr + u"|Delete|CRDel"_s,
        ot + u"|"_s + co + u"|Modify Lists|LIOpn"_s,
        ot + u"|"_s + co + u"|Modify Options|OPOpn"_s,
        ot + u"|"_s + sa + u"|Run Update Utility|UUOpn"_s,
        ot + u"|"_s + sa + u"|Run Data Manager|DMOpn"_s,
        ot + u"|"_s + sa + u"|Modify Data Path|DMMDP"_s,
        ot + u"|"_s + sa + u"|Restore from Backup|DMRFB"_s,
    };
    for (const QString &r : rows) {
        const QStringList p = r.split(u'|');
        // Each row is named after its inspector and its field.
        QTest::addRow("%s / %s", qPrintable(p[0]), qPrintable(p[3])) << p[0] << p[1] << p[2] << p[3];
    }
}

void TestAccess::inspectorRowField()
{
    QFETCH(QString, inspector);
    QFETCH(QString, group);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    // Each field must appear in exactly one row across all inspectors. A row is a choice exactly
    // when its field ends in "_Modify".
    int found = 0;
    for (const PermissionInspector &i : permissionInspectors())
        for (const PermissionRow &r : i.rows)
            if (r.field == field) {
                ++found;
                QCOMPARE(i.caption, inspector);
                QCOMPARE(r.group, group);
                QCOMPARE(r.caption, caption);
                QCOMPARE(r.choice, field.endsWith(u"_Modify"_s));
            }
    QCOMPARE(found, 1);
}

void TestAccess::inspectorsCoverTheUsersFile()
{
    // Every field of the users file but name, password and pilot is a row, and nothing else is:
    // a right missing here could never be granted, a row of no field never stored.
    db::Connection c;
    c.open(m_folder->path());
    QStringList regs;
    for (const db::FieldDef &f : c.fieldDefs(u"REGS"_s))
        regs << f.name;
    for (const QString &f : {u"Username"_s, u"Password"_s, u"Pilot_No"_s, u"Pilot_ID"_s})
        QVERIFY(regs.removeOne(f));
    QStringList rows = permissionFields();
    QStringList sortedRegs = regs;
    // Sorting both lists compares them as sets, so neither the row order nor the column order
    // matters.
    sortedRegs.sort();
    rows.sort();
    QCOMPARE(rows, sortedRegs);
    // Each permission code the main program tests is one of them; the defaults hold them all.
    for (int code = Permission::First; code <= Permission::Last; ++code)
        QVERIFY2(rows.contains(permissionFlagName(code)), qPrintable(permissionFlagName(code)));
    QStringList rdef;
    for (const db::FieldDef &f : c.fieldDefs(u"RDEF"_s))
        rdef << f.name;
    for (const QString &f : permissionFields())
        QVERIFY2(rdef.contains(f), qPrintable(f));
}

// The second row expects the same result as the first, so blanks and letter case make no
// difference; an empty name gives an empty password.
void TestAccess::initialPassword_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("two letters and more") << u"JSMITH"_s << u"74J83S"_s;
    QTest::newRow("typed in lower case, blanks around") << u" jsmith "_s << u"74J83S"_s;
    QTest::newRow("digit") << u"A1"_s << u"65A491"_s;
    // The rule reads two characters; a one-character name gives what it has.
    QTest::newRow("one character") << u"X"_s << u"88X"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestAccess::initialPassword()
{
    QFETCH(QString, name);
    QFETCH(QString, initial);
    QCOMPARE(InitialPassword(name), initial);
    // IsInitialPassword must accept the lower-case form and never match for an empty name. A
    // trailing extra character must always be refused.
    QCOMPARE(IsInitialPassword(name, initial.toLower()), !initial.isEmpty());
    QVERIFY(!IsInitialPassword(name, initial + u"X"_s));
}

void TestAccess::newUserStartsWithNothingOrTheDefaults()
{
    // BOSS is made while no defaults exist, so assignDefaults still gives it no rights. Its rights
    // then become the defaults: PLAIN must keep every row off, and COPIED must match BOSS row for
    // row.
    auto admin = openAdmin();
    QVERIFY(!admin->defaultsSet());
    QCOMPARE(admin->NewUser(u" boss "_s, true).value_or(QString()), u"BOSS"_s);
    const QStringList granted{u"FLOpn"_s, u"FLIns"_s, u"ACOpn"_s, u"PLOpnS"_s, u"UUOpn"_s};
    for (const QString &f : granted)
        QVERIFY(admin->SetPermission(f, true));
    QVERIFY(admin->SetPermission(u"FL_Modify"_s, u"S"_s));
    QVERIFY(admin->PostUser());
    admin->SaveDefaults();
    QVERIFY(admin->defaultsSet());

    QVERIFY(admin->NewUser(u"plain"_s, false));
    QVERIFY(admin->NewUser(u"copied"_s, true));
    db::Table &users = admin->users();
    for (const QString &name : {u"PLAIN"_s, u"COPIED"_s}) {
        QVERIFY(users.locate({u"Username"_s}, {name}));
        const bool copied = name == u"COPIED"_s;
        for (const PermissionInspector &i : permissionInspectors())
            for (const PermissionRow &r : i.rows) {
                if (r.choice)
                    QCOMPARE(users.fieldByName(r.field)->asString(),
                             copied && r.field == u"FL_Modify"_s ? u"S"_s : u"N"_s);
                else
                    QVERIFY2(users.fieldByName(r.field)->asBoolean() == (copied && granted.contains(r.field)),
                             qPrintable(name + u' ' + r.field));
            }
        // A new user's password is a hash of the initial one, never the text itself.
        const QString stored = users.fieldByName(u"Password"_s)->asString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, InitialPassword(name)));
    }
}

void TestAccess::defaultsClearedKeepTheKey()
{
    // TWKey is set before SaveDefaults, so the test shows that neither saving nor clearing touches
    // it. Clearing must also leave exactly one record.
    auto admin = openAdmin();
    admin->defaults().edit();
    admin->defaults().fieldByName(u"TWKey"_s)->setValue(4711);
    admin->defaults().post();
    QVERIFY(admin->NewUser(u"A"_s, false));
    admin->SaveDefaults();
    QCOMPARE(admin->defaults().fieldByName(u"TWKey"_s)->asInteger(), qint64(4711));
    admin->ClearDefaults();
    QVERIFY(!admin->defaultsSet());
    QCOMPARE(admin->defaults().recordCount(), 1);
    QCOMPARE(admin->defaults().fieldByName(u"TWKey"_s)->asInteger(), qint64(4711));
}

void TestAccess::duplicateName_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("expected");
    // expected lists the names in Username order. In the second row "jdoe" collides again, so the
    // prompt repeats, and "JD" sorts before "JDOE".
    QTest::newRow("another name") << QStringList{u" jdoe2 "_s} << QStringList{u"JDOE"_s, u"JDOE2"_s};
    QTest::newRow("taken again, then free") << QStringList{u"jdoe"_s, u"jd"_s} << QStringList{u"JD"_s, u"JDOE"_s};
    QTest::newRow("cancelled") << QStringList() << QStringList{u"JDOE"_s};
}

void TestAccess::duplicateName()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, expected);
    auto admin = openAdmin();
    QVERIFY(admin->NewUser(u"JDOE"_s, false));
    m_prompter->lines = answers;
    // After normalization this always collides with JDOE. With no scripted lines the prompt is
    // cancelled and the record dropped. No edit may remain in any case.
    const std::optional<QString> stored = admin->NewUser(u"jdoe"_s, false);
    QCOMPARE(stored.has_value(), !answers.isEmpty());
    QVERIFY(!admin->users().isEditing());
    QCOMPARE(userNames(*admin), expected);
    QVERIFY(m_prompter->shown.contains(u"input|Please enter a unique Username"_s));
    if (stored) {
        // The initial password follows the name the user got.
        QVERIFY(admin->users().locate({u"Username"_s}, {*stored}));
        QVERIFY(PasswordHash::verify(admin->users().fieldByName(u"Password"_s)->asString(), InitialPassword(*stored)));
    }
}

void TestAccess::addPilotsOnce()
{
    // Of five pilots, P3 has no name and P4 is archived, so three users are made. P5 collides with
    // P1's JSMITH and takes the scripted name instead.
    addPilot(m_folder->path(), u"P1"_s, u"101"_s, u"John"_s, u"Smith"_s);
    addPilot(m_folder->path(), u"P2"_s, u"102"_s, u"jane"_s, u"doe"_s);
    addPilot(m_folder->path(), u"P3"_s, u"103"_s, QString(), QString());        // no name: skipped
    addPilot(m_folder->path(), u"P4"_s, u"104"_s, u"Old"_s, u"Timer"_s, true);  // archived
    addPilot(m_folder->path(), u"P5"_s, u"105"_s, u"Jim"_s, u"Smith"_s);        // JSMITH again
    auto admin = openAdmin();
    m_prompter->lines = {u"JSMITH2"_s};
    QCOMPARE(admin->AddPilots(false), 3);
    QCOMPARE(userNames(*admin), (QStringList{u"JDOE"_s, u"JSMITH"_s, u"JSMITH2"_s}));
    QVERIFY(admin->users().locate({u"Username"_s}, {u"JSMITH2"_s}));
    QCOMPARE(admin->users().fieldByName(u"Pilot_No"_s)->asString(), u"P5"_s);
    QCOMPARE(admin->users().fieldByName(u"Pilot_ID"_s)->asString(), u"105"_s);
    // A second run finds every pilot placed already.
    QCOMPARE(admin->AddPilots(false), 0);
    QCOMPARE(admin->users().recordCount(), 3);
}

void TestAccess::adminPassword_data()
{
    // asked counts how often the password was requested; refusals counts how often the
    // wrong-password message was shown. The fifth and sixth rows pin the limit at five tries. The
    // first row is accepted in lower case against a hash of the upper-case text. A cancel stops
    // asking at once.
    QTest::addColumn<QStringList>("typed");  // "<cancel>" for Cancel
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("refusals");
    QTest::newRow("right at once") << QStringList{u"opensesame"_s} << true << 1 << 0;
    QTest::newRow("right at the fifth") << (QStringList(4, u"x"_s) << u"OPENSESAME"_s) << true << 5 << 4;
    QTest::newRow("five wrong end it") << QStringList(6, u"x"_s) << false << 5 << 5;
    QTest::newRow("right only at the sixth") << (QStringList(5, u"x"_s) << u"OPENSESAME"_s) << false << 5 << 5;
    QTest::newRow("cancel") << QStringList{u"x"_s, u"<cancel>"_s, u"OPENSESAME"_s} << false << 2 << 1;
}

void TestAccess::adminPassword()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, verified);
    QFETCH(int, asked);
    QFETCH(int, refusals);
    const QString ini = m_folder->path() + AdminKey::settingsFileName();
    twq::ini::IniFile(ini).writeString(AdminKey::section(), AdminKey::key(), PasswordHash::hash(u"OPENSESAME"_s));
    const AdminKey key = AdminKey::fromSettings(ini);
    int n = 0;
    QStringList told;
    const bool result = VerifyAdministrator(
        key,
        [&]() -> std::optional<QString> {
            // QStringList::value gives an empty string once the list runs out.
            const QString t = typed.value(n++);
            if (t == u"<cancel>"_s)
                return std::nullopt;
            return t;
        },
        [&](const QString &message) { told << message; });
    QCOMPARE(result, verified);
    QCOMPARE(n, asked);
    QCOMPARE(told, QStringList(refusals, u"Incorrect password. Try again."_s));
}

void TestAccess::adminKeyChange()
{
    const QString ini = m_folder->path() + AdminKey::settingsFileName();
    // Without a settings file the built-in key applies: a real hash.
    AdminKey key = AdminKey::fromSettings(ini);
    QCOMPARE(key.hash(), AdminKey::defaultHash());
    QVERIFY(PasswordHash::isHash(key.hash()));
    twq::ini::IniFile(ini).writeString(AdminKey::section(), AdminKey::key(), PasswordHash::hash(u"FIRST"_s));
    key = AdminKey::fromSettings(ini);
    // Both "wrong" and "first" are checked against a hash of FIRST: the first is refused and
    // leaves the key unchanged, while the lower-case second one is accepted.
    QCOMPARE(key.change(u"wrong"_s, u"second"_s), AdminKey::Change::OldPasswordWrong);
    QVERIFY(key.verify(u"FIRST"_s));
    QCOMPARE(key.change(u"first"_s, u"second"_s), AdminKey::Change::Changed);
    // Read again as at the next start: the new one verifies, the old one no longer.
    const AdminKey again = AdminKey::fromSettings(ini);
    QVERIFY(again.verify(u"SECOND"_s));
    QVERIFY(!again.verify(u"FIRST"_s));
    // The settings file must not hold the new password in any letter case.
    const QByteArray stored = everyStoredByte({ini});
    QVERIFY(!stored.contains("SECOND"));
    QVERIFY(!stored.toUpper().contains("SECOND"));
    // The settings file must be neither writable by group or others nor readable by others.
    QCOMPARE(QFile::permissions(ini) & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
             QFile::Permissions());
}

void TestAccess::editedUserPostedOrCancelledAtClose_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept") << true;
    QTest::newRow("dropped") << false;
}

void TestAccess::editedUserPostedOrCancelledAtClose()
{
    QFETCH(bool, keep);
    {
        // The window is closed with the record in edit, and the scripted answer to the save
        // question decides between post and cancel. A fresh read-only UsersFile then checks what
        // reached disk after closeAll.
        auto admin = openAdmin();
        QVERIFY(admin->NewUser(u"EDITED"_s, false));
        AdminKey key = AdminKey::fromSettings(m_folder->path() + AdminKey::settingsFileName());
        auto window = std::make_unique<TfrmUsers>(*admin, key);
        window->show();
        // Ticked in the inspector as the administrator does: the record goes into edit.
        QTreeWidgetItem *row = window->inspectorItem(u"FLDel"_s);
        QVERIFY(row);
        row->setCheckState(0, Qt::Checked);
        QVERIFY(admin->users().isEditing());
        m_prompter->answers = {keep};
        QVERIFY(window->close());
        QVERIFY(!admin->users().isEditing());
        QVERIFY(m_prompter->shown.contains(u"confirmation|Save the changes to EDITED?"_s));
        window.reset();
        admin->closeAll();
    }
    UsersFile users;
    users.open(m_folder->path(), UsersFile::Access::ReadOnly);
    const std::optional<UserRecord> user = users.findUser(u"EDITED"_s);
    QVERIFY(user);
    QCOMPARE(user->permissions.has(Permission::FLDel), keep);
}

// Help works without a browser: the shipped page of this program in the help window.
void TestAccess::helpShowsTheAccessPage()
{
    // No message box may appear, and the help window must show the shipped access page with its
    // menu text.
    auto admin = openAdmin();
    AdminKey key = AdminKey::fromSettings(m_folder->path() + AdminKey::settingsFileName());
    TfrmUsers window(*admin, key);
    window.setHelpFolder(twq::testsupport::programFolder() + u"Help/"_s);
    window.show();
    auto *contents = window.findChild<QAction *>(u"actHelpContents"_s);
    QVERIFY(contents);
    contents->trigger();
    auto *help = window.findChild<twq::core::helpers::HelpWindow *>();
    QVERIFY(help && help->isVisible());
    QVERIFY(help->browser()->source().toString().endsWith(u"access.html"_s));
    QVERIFY(help->browser()->toPlainText().contains(u"Set New Password..."_s));
    QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->shown.join(u'\n')));
}

void TestAccess::noPasswordInTheClear()
{
    auto admin = openAdmin();
    QVERIFY(admin->NewUser(u"CAREFUL"_s, false));
    AdminKey key = AdminKey::fromSettings(m_folder->path() + AdminKey::settingsFileName());
    auto window = std::make_unique<TfrmUsers>(*admin, key);
    window->show();
    auto *button = window->findChild<QPushButton *>(u"btnPassword"_s);
    QVERIFY(button && button->isEnabled());
    bool sawDialog = false;
    // The dialog runs modally inside button->click, so a zero timer fills both password edits and
    // confirms from within it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        sawDialog = true;
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        for (QLineEdit *e : edits) {
            QCOMPARE(e->echoMode(), QLineEdit::Password);
            type(e, u"zebra42"_s);
        }
        clickOk(dialog);
    });
    button->click();
    QVERIFY(sawDialog);
    QVERIFY(m_prompter->shown.contains(u"information|Password successfully changed."_s));
    QVERIFY(!admin->users().isEditing());
    // Nothing on screen holds it …
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            QVERIFY2(!e->text().contains(u"ZEBRA"_s, Qt::CaseInsensitive), qPrintable(e->objectName()));
        if (auto *l = qobject_cast<QLabel *>(w))
            QVERIFY(!l->text().contains(u"ZEBRA"_s, Qt::CaseInsensitive));
    }
    window.reset();
    admin->closeAll();
    // … nor the database, nor the settings file; and the hash there verifies it.
    const QByteArray stored = everyStoredByte({m_folder->path()}).toUpper();
    QVERIFY(!stored.contains("ZEBRA42"));
    UsersFile users;
    users.open(m_folder->path(), UsersFile::Access::ReadOnly);
    QVERIFY(PasswordHash::verify(users.findUser(u"careful"_s)->passwordHash, u"ZEBRA42"_s));
}

void TestAccess::userMadeHereLogsIntoTheMainProgram()
{
    // The session must grant exactly the rights ticked here. Every other code is refused with the
    // refusal message as a warning, while a granted code shows nothing.
    const QStringList ticked{u"FLOpn"_s, u"FLIns"_s, u"ACOpn"_s, u"PLOpnS"_s};
    {
        auto admin = openAdmin();
        QVERIFY(admin->NewUser(u"pilot1"_s, false));
        for (const QString &f : ticked)
            QVERIFY(admin->SetPermission(f, true));
        QVERIFY(admin->PostUser());
        admin->SetPassword(u"flyhigh"_s);
        admin->closeAll();
    }
    // The main program's way in: the users file, the login check, the session's permission tests.
    QStringList warnings;
    twq::core::DataModuleUi ui;
    ui.warning = [&](const QString &m) { warnings << m; };
    ui.error = [&](const QString &m) { warnings << m; };
    UserSession session(ui);
    UsersFile users;
    users.open(m_folder->path(), UsersFile::Access::ReadOnly);
    QCOMPARE(CheckLogin(users, SupportLogin(), u"pilot1"_s, u"flyhigh"_s, session), LoginCheck::Granted);
    QVERIFY(session.loggedInThroughUserRecord());
    for (int code = Permission::First; code <= Permission::Last; ++code) {
        warnings.clear();
        const bool granted = ticked.contains(permissionFlagName(code));
        QCOMPARE(session.HasPermission(code), granted);
        QCOMPARE(warnings, granted ? QStringList() : QStringList{UserSession::refusalMessage()});
    }
    QVERIFY(UserSession::refusalMessage().startsWith(u"[2002] "_s));
    // Own records only: the self flag without the others flag.
    QVERIFY(!session.MayOpenPilot(u"999"_s, twq::core::Tell::Quiet));
}

void TestAccess::initialPasswordMustBeChanged_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("changed") << true;
    QTest::newRow("not changed") << false;
}

void TestAccess::initialPasswordMustBeChanged()
{
    QFETCH(bool, change);
    {
        auto admin = openAdmin();
        QVERIFY(admin->NewUser(u"NEWBIE"_s, false));
        QVERIFY(admin->SetPermission(u"FLOpn"_s, true));
        QVERIFY(admin->PostUser());
        admin->closeAll();
    }
    UserSession session;
    bool sawLogin = false, sawChange = false;
    QTimer timer;
    // A 10 ms timer answers whichever modal dialog is up. It logs in with the initial password,
    // then either sets "mine" or rejects the change dialog.
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<twq::core::loginwindow::TdlgLogin *>(modal)) {
            sawLogin = true;
            type(login->userNameEdit(), u"newbie"_s);
            type(login->passwordEdit(), InitialPassword(u"NEWBIE"_s));
            clickOk(login);
        } else if (auto *dialog = qobject_cast<twq::core::loginwindow::TdlgChangePassword *>(modal)) {
            sawChange = true;
            if (!change) {
                dialog->reject();
                return;
            }
            type(dialog->oldPasswordEdit(), InitialPassword(u"NEWBIE"_s));
            type(dialog->newPasswordEdit(), u"mine"_s);
            type(dialog->newPasswordAgainEdit(), u"mine"_s);
            clickOk(dialog);
        }
    });
    timer.start(10);
    const bool loggedIn = twq::core::loginwindow::Login(session, m_folder->path(), SupportLogin());
    timer.stop();
    QVERIFY(sawLogin);
    QVERIFY(sawChange);
    // Rejecting the change dialog must refuse the login and keep the initial password stored.
    QCOMPARE(loggedIn, change);
    QCOMPARE(session.isLoggedIn(), change);
    // The first message shown must be the information text from initialPasswordMessage.
    QCOMPARE(m_prompter->shown.first(), u"information|"_s + twq::core::loginwindow::initialPasswordMessage());
    UsersFile users;
    users.open(m_folder->path(), UsersFile::Access::ReadOnly);
    const QString stored = users.findUser(u"NEWBIE"_s)->passwordHash;
    QCOMPARE(PasswordHash::verify(stored, u"MINE"_s), change);
    QCOMPARE(PasswordHash::verify(stored, InitialPassword(u"NEWBIE"_s)), !change);
}

QTEST_MAIN(TestAccess)
#include "test_access.moc"
