/*
 * Tests a record dialog that edits the current row of an in-memory table. The tests cover how its
 * button captions and enablement follow the dataset state, posting through each way out of an
 * edit, the confirmation on cancel, the permission hooks for Edit and New, and keyboard shortcuts.
 * A scripted prompter replaces the real one, so questions are answered without a user and messages
 * are recorded. init builds a fresh table fixture and TdmOps before each test, and cleanup
 * destroys them in reverse order. The Dialog subclass wires two field controls and three buttons
 * into the base class, gates Edit and New with flags the tests set, and treats a row with a
 * non-empty Source as foreign.
 */
#include "base/error/Error.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordDialog.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Prompter.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Schema.h"

#include <QPushButton>
#include <QtTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::TdmOps;
using twq::core::datamodule_ui::RecordDialog;
using twq::dbmanage::DatasetState;
using twq::dbmanage::MemTable;
namespace helpers = twq::core::helpers;

namespace {

// Says Yes or No to every question as told, and remembers what was said.
class ScriptedPrompter : public helpers::Prompter
{
public:
    // Error messages go to errors and every other kind to asked, so a test can tell a refusal from
    // a question. Only a message that offers a Yes button gets the scripted answer; anything else
    // is acknowledged with Ok.
    QMessageBox::StandardButton message(helpers::MessageKind kind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        (kind == helpers::MessageKind::Error ? errors : asked) << text;
        if (buttons & QMessageBox::Yes)
            return yes ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }
    void beep() override {}
    // The answer to every Yes/No question; cancelAsks sets it before pressing Cancel.
    bool yes = true;
    QStringList asked;
    QStringList errors;
};

// The beforePost hook throws this text and the refusal tests compare the reported error against
// it, so both use the same constant.
const QString kNameNeeded = u"A crew member needs a name."_s;

// Two duty rows; the second was written by a flight log ("Source" set) and only browses here.
// A row without a name is refused at the post.
struct Rows
{
    // The field list is split on semicolons into three fields: Name and Source are character
    // fields and Hours is a double. The rows below fill each field by name.
    MemTable table{twq::dbmanage::parseFieldList(u"Name,CHARACTER,20,0;Hours,DOUBLE,8,1;Source,CHARACTER,10,0;"_s)};
    // Holds the handle returned by beforePost.add for as long as the fixture lives.
    twq::dbmanage::Subscription refuseNameless;

    Rows()
    {
        table.open();
        // The first row gets a null Source, which makes it the dialog's own editable row. The
        // second gets a non-empty Source, so rowEditable in the Dialog treats it as foreign.
        for (const auto &[name, source] : {std::pair{u"Adams"_s, QString()}, {u"Baker"_s, u"LOG7"_s}}) {
            table.append();
            table[u"Name"_s].setValue(name);
            table[u"Hours"_s].setValue(12.5);
            table[u"Source"_s].setValue(source);
            table.post();
        }
        // Every test assumes that the cursor starts on row 0.
        table.first();
        // The hook is added only after the seed rows are posted, so seeding is never checked.
        // Trimming makes a name of a single space count as empty, and the refusal tests type
        // exactly that.
        refuseNameless = table.beforePost.add([](twq::dbmanage::Dataset &ds) {
            if (ds[u"Name"_s].asString().trimmed().isEmpty())
                throw twq::Error(1, kNameNeeded);
        });
    }
};

class Dialog : public RecordDialog
{
public:
    // Both controls are created and tagged with their dataField before setUpForm runs. setUpForm
    // then receives the three buttons and the caption style.
    Dialog(TdmOps &dm, Rows &rows, ButtonTexts texts) : RecordDialog(dm, rows.table, nullptr), m_rows(rows)
    {
        auto *layout = new QVBoxLayout(this);
        name = new twq::core::dataui::FieldLineEdit(this);
        name->setProperty("dataField", u"Name"_s);
        layout->addWidget(name);
        hours = new twq::core::dataui::FieldNumberEdit(this);
        hours->setProperty("dataField", u"Hours"_s);
        layout->addWidget(hours);
        // Iterating over pointers to the members lets one loop create first, second and third in
        // that order. Index 0 of buttonText and buttonEnabled is the first button.
        for (QPushButton **b : {&first, &second, &third}) {
            *b = new QPushButton(this);
            layout->addWidget(*b);
        }
        // The base class consults this check before both Edit and New, so setting modifyAllowed to
        // false refuses both commands, as the data rows for editAndNewFollowTheirChecks expect.
        setModifyCheck([this] { return modifyAllowed; });
        // With this on, a row that rowEditable reports as not editable makes the field links
        // read-only. buttonsFollowTheRow checks this through the name control on the foreign row.
        setLockControlsOnForeignRows(true);
        setUpForm(first, second, third, texts);
    }

    QStringList texts() const { return {buttonText(0), buttonText(1), buttonText(2)}; }
    QList<bool> enabled() const { return {buttonEnabled(0), buttonEnabled(1), buttonEnabled(2)}; }

    bool modifyAllowed = true;  // the modify check, asked by both unless overridden
    bool editAllowed = true;
    bool insertAllowed = true;
    twq::core::dataui::FieldLineEdit *name;
    twq::core::dataui::FieldNumberEdit *hours;  // with the step keys
    QPushButton *first, *second, *third;

protected:
    // Appends to the shared table and reports success, so the base class then finds the table in
    // Insert state.
    bool insertRecord() override
    {
        m_rows.table.append();
        return true;
    }
    // Each test flag is combined with the base class result, so a refusal from either side blocks
    // the command.
    bool mayEdit() override { return editAllowed && RecordDialog::mayEdit(); }
    bool mayInsert() override { return insertAllowed && RecordDialog::mayInsert(); }
    // A row is editable while an edit or insert is under way, when the table has no rows, or when
    // its Source is empty. isEmpty is checked before the field is read, so an empty table never
    // reads Source from a missing row.
    bool rowEditable() const override
    {
        const auto &t = m_rows.table;
        return t.isEditing() || t.isEmpty() || t[u"Source"_s].asString().isEmpty();
    }
    // Edit and New move the keyboard focus here; a refused command leaves the focus where it was.
    QWidget *firstControl() const override { return name; }

private:
    Rows &m_rows;
};

}  // namespace

class TestRecordDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsFollowTheRow_data();
    void buttonsFollowTheRow();
    void leavingPostsAndARefusalKeepsTheEdit_data();
    void leavingPostsAndARefusalKeepsTheEdit();
    void cancelAsks_data();
    void cancelAsks();
    void editAndNewFollowTheirChecks_data();
    void editAndNewFollowTheirChecks();
    void keys_data();
    void keys();

private:
    // The prompter is owned here and installed through PrompterOverride. cleanup drops the
    // override before the prompter it refers to.
    std::unique_ptr<ScriptedPrompter> m_prompterOwned;
    std::unique_ptr<helpers::PrompterOverride> m_override;
    ScriptedPrompter *m_prompter = nullptr;
    std::unique_ptr<TdmOps> m_dm;
    std::unique_ptr<Rows> m_rows;
};

// QtTest calls init before each test function and each data row, so every row starts with
// untouched seed rows and empty prompter lists.
void TestRecordDialog::init()
{
    m_prompterOwned = std::make_unique<ScriptedPrompter>();
    m_prompter = m_prompterOwned.get();
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
    twq::core::TdmOptions hooks;
    hooks.retryDelayMs = 1;
    hooks.freshnessIntervalMs = 0;
    m_dm = std::make_unique<TdmOps>(twq::core::DataModuleUi(), hooks);
    m_rows = std::make_unique<Rows>();
}

// Reverse order of construction: the table fixture first, then the data module, then the override,
// and the prompter last.
void TestRecordDialog::cleanup()
{
    m_rows.reset();
    m_dm.reset();
    m_override.reset();
    m_prompterOwned.reset();
}

void TestRecordDialog::buttonsFollowTheRow_data()
{
    QTest::addColumn<int>("row");  // -1: an empty table
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<bool>("locked");
    const QStringList browse{u"&Edit"_s, u"&New"_s, u"&Close"_s};
    const QStringList edit{u"&Save"_s, u"Save && C&lose"_s, u"&Cancel"_s};
    const QList<bool> all{true, true, true};
    // In browse state the buttons read Edit, New and Close; in edit or insert they read Save, Save
    // & Close and Cancel. A single & marks a mnemonic, and && shows a literal ampersand. The plain
    // style drops the mnemonic markers but keeps the escaped ampersand.
    QTest::newRow("own row, browsing") << 0 << u"browse"_s << false << browse << all << false;
    QTest::newRow("own row, editing") << 0 << u"edit"_s << false << edit << all << false;
    QTest::newRow("inserting") << 0 << u"insert"_s << false << edit << all << false;
    QTest::newRow("plain texts, browsing")
        << 0 << u"browse"_s << true << QStringList{u"Edit"_s, u"New"_s, u"Close"_s} << all << false;
    QTest::newRow("plain texts, editing")
        << 0 << u"edit"_s << true << QStringList{u"Save"_s, u"Save && Close"_s, u"Cancel"_s} << all << false;
    // On the foreign row Edit is disabled and the field links are locked. An empty table also
    // disables Edit but leaves the controls unlocked, because rowEditable is true when there are
    // no rows.
    QTest::newRow("foreign row browses only")
        << 1 << u"browse"_s << false << browse << QList<bool>{false, true, true} << true;
    QTest::newRow("no rows") << -1 << u"browse"_s << false << browse << QList<bool>{false, true, true} << false;
}

void TestRecordDialog::buttonsFollowTheRow()
{
    QFETCH(int, row);
    QFETCH(QString, state);
    QFETCH(bool, plain);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, enabled);
    QFETCH(bool, locked);
    MemTable &t = m_rows->table;
    // Deletes the current record repeatedly until none remain.
    if (row < 0) {
        while (!t.isEmpty())
            t.deleteRecord();
    } else {
        t.first();
        if (row > 0)
            t.next();
    }
    // The dialog is built before the state changes, so the checks prove that it reacts to state
    // changes on the table rather than reading the state only once.
    Dialog dlg(*m_dm, *m_rows, plain ? RecordDialog::ButtonTexts::Plain : RecordDialog::ButtonTexts::Mnemonics);
    // The dialog follows changes made after it opened.
    if (state == u"edit"_s)
        t.edit();
    else if (state == u"insert"_s)
        t.append();
    QCOMPARE(dlg.texts(), texts);
    QCOMPARE(dlg.enabled(), enabled);
    QCOMPARE(dlg.name->link()->isReadOnly(), locked);
    // After the cancel the first caption must return to its browse form.
    if (t.isEditing())
        t.cancel();
    QCOMPARE(dlg.texts().first(), plain ? u"Edit"_s : u"&Edit"_s);
}

void TestRecordDialog::leavingPostsAndARefusalKeepsTheEdit_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("valid");
    // Each way out is run twice, once with a valid name and once with a blank one. closes says
    // whether the dialog should be hidden after a successful post.
    for (bool valid : {true, false}) {
        const char *what = valid ? "accepted" : "refused";
        QTest::addRow("Save, %s", what) << u"save"_s << false << valid;
        QTest::addRow("Save && Close, %s", what) << u"save and close"_s << true << valid;
        QTest::addRow("Escape, %s", what) << u"escape"_s << true << valid;
        QTest::addRow("window close, %s", what) << u"close"_s << true << valid;
        QTest::addRow("Ctrl+minus, %s", what) << u"ctrl minus"_s << true << valid;
        // Ctrl+Enter and Ctrl+PgDn post but keep the dialog open. Ctrl+PgDn also moves to the next
        // row, so the test expects recNo 1.
        QTest::addRow("Ctrl+Enter, %s", what) << u"ctrl enter"_s << false << valid;
        QTest::addRow("Ctrl+PgDn, %s", what) << u"ctrl pgdn"_s << false << valid;
    }
}

void TestRecordDialog::leavingPostsAndARefusalKeepsTheEdit()
{
    QFETCH(QString, way);
    QFETCH(bool, closes);
    QFETCH(bool, valid);
    MemTable &t = m_rows->table;
    Dialog dlg(*m_dm, *m_rows, RecordDialog::ButtonTexts::Mnemonics);
    // The dialog is shown so that key clicks reach it and isVisible can report whether it closed.
    dlg.show();
    QVERIFY(dlg.Edit());
    // Typed, not yet finished: the post takes what the control holds.
    dlg.name->clear();
    // One space is trimmed to empty by the beforePost hook and refused. "Carter" passes the check.
    QTest::keyClicks(dlg.name, valid ? u"Carter"_s : u" "_s);

    if (way == u"save"_s)
        dlg.first->click();
    else if (way == u"save and close"_s)
        dlg.second->click();
    else if (way == u"escape"_s)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else if (way == u"close"_s)
        dlg.close();
    else if (way == u"ctrl minus"_s)
        QTest::keyClick(&dlg, Qt::Key_Minus, Qt::ControlModifier);
    else if (way == u"ctrl enter"_s)
        QTest::keyClick(&dlg, Qt::Key_Return, Qt::ControlModifier);
    else if (way == u"ctrl pgdn"_s)
        QTest::keyClick(&dlg, Qt::Key_PageDown, Qt::ControlModifier);

    if (valid) {
        QCOMPARE(t.state(), DatasetState::Browse);
        QVERIFY(m_prompter->errors.isEmpty());
        QCOMPARE(dlg.isVisible(), !closes);
        // recNo is checked before locate, because locate may move the cursor. The search then
        // shows that the typed name was stored.
        QCOMPARE(t.recNo(), way == u"ctrl pgdn"_s ? 1 : 0);
        QVERIFY(t.locate({u"Name"_s}, {u"Carter"_s}));
    } else {
        // Nothing is lost: still in edit with what was typed, the dialog open, the reason said.
        QCOMPARE(t.state(), DatasetState::Edit);
        // The field still holds the typed space, so the comparison trims it.
        QCOMPARE(t[u"Name"_s].asString().trimmed(), QString());
        QCOMPARE(m_prompter->errors, QStringList{kNameNeeded});
        QVERIFY(dlg.isVisible());
        QCOMPARE(t.recNo(), 0);
        // Ends the pending edit before the dialog and the table are destroyed.
        t.cancel();
    }
}

void TestRecordDialog::cancelAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: the change goes") << true;
    QTest::newRow("no: still editing") << false;
}

void TestRecordDialog::cancelAsks()
{
    QFETCH(bool, yes);
    MemTable &t = m_rows->table;
    Dialog dlg(*m_dm, *m_rows, RecordDialog::ButtonTexts::Mnemonics);
    QVERIFY(dlg.Edit());
    // In edit state the third button is Cancel. The prompter records the single question it asks
    // and answers with the value set from yes.
    t[u"Name"_s].setValue(u"Carter"_s);
    m_prompter->yes = yes;
    dlg.third->click();
    QCOMPARE(m_prompter->asked, QStringList{u"Cancel changes?"_s});
    QCOMPARE(t.isEditing(), !yes);
    // Yes drops the change and restores the posted name; No keeps the edit with the new value.
    QCOMPARE(t[u"Name"_s].asString(), yes ? u"Adams"_s : u"Carter"_s);
    if (!yes)
        t.cancel();
}

void TestRecordDialog::editAndNewFollowTheirChecks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("modifyAllowed");
    QTest::addColumn<bool>("editAllowed");
    QTest::addColumn<bool>("insertAllowed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<DatasetState>("after");
    const DatasetState browse = DatasetState::Browse;
    // Row 1 is foreign, so Edit is refused there even with every flag allowing it, and the same
    // holds for Ctrl+Enter.
    QTest::newRow("Edit allowed") << 0 << true << true << true << u"edit"_s << DatasetState::Edit;
    QTest::newRow("Edit refused") << 0 << true << false << true << u"edit"_s << browse;
    QTest::newRow("Edit without the right to modify") << 0 << false << true << true << u"edit"_s << browse;
    QTest::newRow("Edit of a foreign row") << 1 << true << true << true << u"edit"_s << browse;
    QTest::newRow("Ctrl+Enter on a foreign row") << 1 << true << true << true << u"ctrl enter"_s << browse;
    QTest::newRow("New allowed") << 0 << true << true << true << u"new"_s << DatasetState::Insert;
    QTest::newRow("New refused") << 0 << true << true << false << u"new"_s << browse;
    QTest::newRow("New without the right to modify") << 0 << false << true << true << u"new"_s << browse;
}

void TestRecordDialog::editAndNewFollowTheirChecks()
{
    QFETCH(int, row);
    QFETCH(bool, modifyAllowed);
    QFETCH(bool, editAllowed);
    QFETCH(bool, insertAllowed);
    QFETCH(QString, command);
    QFETCH(DatasetState, after);
    MemTable &t = m_rows->table;
    if (row > 0)
        t.next();
    Dialog dlg(*m_dm, *m_rows, RecordDialog::ButtonTexts::Mnemonics);
    dlg.modifyAllowed = modifyAllowed;
    dlg.editAllowed = editAllowed;
    dlg.insertAllowed = insertAllowed;
    dlg.show();
    // Focus starts on the number field so the last check can tell a refused command (the focus
    // stays) from one that ran (the focus moves to name).
    dlg.hours->setFocus();
    // The commands run as pressed, even where the button is disabled (a script, a shortcut).
    if (command == u"edit"_s)
        dlg.pressButton(0);
    else if (command == u"new"_s)
        dlg.pressButton(1);
    else
        QTest::keyClick(&dlg, Qt::Key_Enter, Qt::ControlModifier);
    // The else branch sends the keypad Enter key while the other tests use Return, so both keys
    // must work as the shortcut.
    QCOMPARE(t.state(), after);
    // Edit and New put the focus on the first control; a refusal leaves it where it was.
    QCOMPARE(dlg.focusWidget(), after == DatasetState::Browse ? static_cast<QWidget *>(dlg.hours) : dlg.name);
    if (t.isEditing())
        t.cancel();
}

void TestRecordDialog::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("inField");  // pressed in the number field, else on the dialog
    QTest::addColumn<bool>("editFirst");
    QTest::addColumn<DatasetState>("after");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<bool>("open");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const DatasetState browse = DatasetState::Browse;
    const DatasetState edit = DatasetState::Edit;
    // Ctrl+Enter toggles: from browse state it starts an edit, and during an edit it posts.
    QTest::newRow("Ctrl+Enter edits") << int(Qt::Key_Return) << ctrl << false << false << edit << 0 << true;
    QTest::newRow("Ctrl+Enter saves") << int(Qt::Key_Return) << ctrl << false << true << browse << 0 << true;
    QTest::newRow("Ctrl+PgDn saves and moves") << int(Qt::Key_PageDown) << ctrl << false << true << browse << 1 << true;
    // Ctrl+PgUp on the first row neither moves the cursor nor reports an error.
    QTest::newRow("Ctrl+PgUp at the first row") << int(Qt::Key_PageUp) << ctrl << false << false << browse << 0 << true;
    QTest::newRow("Ctrl+minus while browsing stays")
        << int(Qt::Key_Minus) << ctrl << false << false << browse << 0 << true;
    // Return without Ctrl neither posts nor closes, so the edit is still open afterwards.
    QTest::newRow("Return alone keeps the dialog") << int(Qt::Key_Return) << none << false << true << edit << 0 << true;
    // The step keys of a field leave Ctrl+"-" to the dialog and step nothing.
    QTest::newRow("Ctrl+minus in a stepping field saves and closes")
        << int(Qt::Key_Minus) << ctrl << true << true << browse << 0 << false;
    QTest::newRow("Ctrl+Enter in a stepping field saves")
        << int(Qt::Key_Enter) << ctrl << true << true << browse << 0 << true;
    QTest::newRow("Ctrl+PgDn in a stepping field moves")
        << int(Qt::Key_PageDown) << ctrl << true << false << browse << 1 << true;
}

void TestRecordDialog::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, inField);
    QFETCH(bool, editFirst);
    QFETCH(DatasetState, after);
    QFETCH(int, recNo);
    QFETCH(bool, open);
    MemTable &t = m_rows->table;
    Dialog dlg(*m_dm, *m_rows, RecordDialog::ButtonTexts::Mnemonics);
    dlg.show();
    if (editFirst)
        QVERIFY(dlg.Edit());
    if (inField) {
        dlg.hours->setFocus();
        // The keys go straight to the number field. Hours must still read 12.5 at the end, which
        // shows that its step keys consumed none of these combinations.
        QTest::keyClick(dlg.hours, Qt::Key(key), modifiers);
    } else {
        QTest::keyClick(&dlg, Qt::Key(key), modifiers);
    }
    QCOMPARE(t.state(), after);
    QCOMPARE(t.recNo(), recNo);
    QCOMPARE(dlg.isVisible(), open);
    // None of these rows is refused, so no error may reach the prompter.
    QVERIFY(m_prompter->errors.isEmpty());
    QCOMPARE(t[u"Hours"_s].asFloat(), 12.5);
    if (t.isEditing())
        t.cancel();
}

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestRecordDialog)
#include "test_recorddialog.moc"
