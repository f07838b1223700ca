/*
 * Tests what RecordControls::attachToAll adds to data-aware controls. Double-clicking a designed
 * read-only control unlocks it while the record is being edited, and leaving the control relocks
 * it. The + and - keys step number, date and time fields, while other keys still type normally.
 * Each test builds a Form over a one-record in-memory table, attaches the controls of its window
 * to a fresh TdmOps, and drives mouse and keys with QTest. It then checks the field value, the
 * widget text or shade, and the beeps and errors counted by UiLog.
 */
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldMemo.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/MemTable.h"
#include "testsupport/DataFolders.h"
#include "testsupport/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using namespace twq::dbmanage;
using namespace twq::core::dataui;
using namespace twq::core::datamodule_ui;

namespace {

// A duty record with a field of each kind the step keys and the unlocking meet.
struct Form
{
    // Holds one posted record, so every test starts in browse state with known values such as
    // Hours 12.5, Landings 3, Med_Due 2026-12-31 and Duty_On 23:59:30.
    MemTable table{parseFieldList(u"Name,CHARACTER,20,0;Hours,DOUBLE,8,1;Landings,INTEGER,4,0;Med_Due,DATE,4,0;"
                                  "Duty_On,TIME,4,0;Seat,CHARACTER,3,0;Remarks,MEMO,10,0;"_s)};
    QWidget window;
    FieldLineEdit *name;
    FieldNumberEdit *hours;
    FieldNumberEdit *landings;
    FieldDateEdit *medDue;
    FieldTimeEdit *dutyOn;
    FieldComboBox *seat;
    FieldMemo *remarks;
    FieldLineEdit *other;  // somewhere for the focus to go

    // Builds one control per field, plus a second Name edit that gives focus somewhere to go. The
    // window is shown and activated because the focus and key tests need it active.
    Form()
    {
        table.open();
        table.append();
        table[u"Name"_s].setValue(u"Adams"_s);
        table[u"Hours"_s].setValue(12.5);
        table[u"Landings"_s].setValue(3);
        table[u"Med_Due"_s].setValue(QDate(2026, 12, 31));
        table[u"Duty_On"_s].setValue(QTime(23, 59, 30));
        table[u"Seat"_s].setValue(u"PIC"_s);
        table[u"Remarks"_s].setValue(u"IFR"_s);
        table.post();

        auto *layout = new QVBoxLayout(&window);
        name = new FieldLineEdit(&table, u"Name"_s, &window);
        hours = new FieldNumberEdit(&table, u"Hours"_s, &window);
        landings = new FieldNumberEdit(&table, u"Landings"_s, &window);
        medDue = new FieldDateEdit(&table, u"Med_Due"_s, &window);
        dutyOn = new FieldTimeEdit(&table, u"Duty_On"_s, &window);
        seat = new FieldComboBox(&table, u"Seat"_s, &window);
        seat->addItems({u"PIC"_s, u"SIC"_s, u"OTH"_s});
        // Refreshes the link only after the items exist, since the record's Seat value PIC is one
        // of them.
        seat->link()->refresh();
        remarks = new FieldMemo(&table, u"Remarks"_s, &window);
        other = new FieldLineEdit(&table, u"Name"_s, &window);
        for (QWidget *w : std::initializer_list<QWidget *>{name, hours, landings, medDue, dutyOn, seat, remarks, other})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
    }

    // Maps the data-row names to controls. An unknown name gives null through QHash::value, and
    // `other` is deliberately not reachable here.
    QWidget *byName(const QString &which) const
    {
        const QHash<QString, QWidget *> all{{u"line"_s, name},   {u"number"_s, hours}, {u"integer"_s, landings},
                                            {u"date"_s, medDue}, {u"time"_s, dutyOn},  {u"combo"_s, seat},
                                            {u"memo"_s, remarks}};
        return all.value(which);
    }
};

// Tests assume each field control owns exactly one FieldLink as a direct child.
FieldLink *linkOf(QWidget *w)
{
    return w->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
}

// Where a double-click lands: a memo's mouse events go to its viewport.
QWidget *clickTarget(QWidget *w)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->viewport();
    return w;
}

// Shades are compared through the Base palette role.
QColor background(QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

void leave(Form &f, QWidget *w)
{
    // A pop-up that was open may have taken the window's activation with it.
    QApplication::setActiveWindow(&f.window);
    // Focusing w first guarantees that moving to `other` gives w a real focus-out. QTRY waits for
    // the asynchronous focus events.
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    f.other->setFocus();
    QTRY_VERIFY(f.other->hasFocus());
}

// The callbacks capture `this`, so this log must outlive the TdmOps built from it. That is why
// m_dm is a separate member, reset in cleanup.
struct UiLog
{
    int beeps = 0;
    QStringList errors;
    DataModuleUi ui()
    {
        DataModuleUi u;
        u.error = [this](const QString &m) { errors.append(m); };
        u.beep = [this] { ++beeps; };
        return u;
    }
};

}  // namespace

class TestRecordControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void doubleClickUnlocksWhileEditing_data();
    void doubleClickUnlocksWhileEditing();
    void doubleClickWhileBrowsingDoesNothing_data();
    void doubleClickWhileBrowsingDoesNothing();
    void attachToAllLeavesWritableControlsAlone();
    void stepKeys_data();
    void stepKeys();
    void controlHeldDoesNotStep_data();
    void controlHeldDoesNotStep();
    void browsingWithoutAutoEditDoesNothing();
    void browsingWithAutoEditGoesIntoEdit();
    void stepStartsFromTypedText();
    void otherKeysType_data();
    void otherKeysType();

private:
    UiLog m_log;
    std::unique_ptr<TdmOps> m_dm;
};

void TestRecordControls::initTestCase()
{}

void TestRecordControls::init()
{
    // A fresh log per test, so beep and error counts never carry over from an earlier row.
    m_log = UiLog();
    twq::core::TdmOptions hooks;
    hooks.retryDelayMs = 5;
    hooks.freshnessIntervalMs = 0;
    m_dm = std::make_unique<TdmOps>(m_log.ui(), hooks);
}

void TestRecordControls::cleanup()
{
    m_dm.reset();
}

void TestRecordControls::doubleClickUnlocksWhileEditing_data()
{
    QTest::addColumn<QString>("control");
    for (const char *c : {"line", "number", "date", "time", "combo", "memo"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestRecordControls::doubleClickUnlocksWhileEditing()
{
    QFETCH(QString, control);
    Form f;
    QWidget *w = f.byName(control);
    FieldLink *link = linkOf(w);
    // Marked read-only before attaching, so attachToAll treats it as a designed read-only control.
    // The table goes into edit only afterwards.
    link->setReadOnly(true);
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    QVERIFY(!link->isWritable());
    QCOMPARE(background(w), shadeColour(FieldShade::ReadOnly, w));

    QTest::mouseDClick(clickTarget(w), Qt::LeftButton);
    QVERIFY(link->isWritable());
    QCOMPARE(background(w), shadeColour(FieldShade::Editing, w));
    // Guards the colour checks: if the two shades were equal, the comparisons would prove nothing.
    QVERIFY(shadeColour(FieldShade::Editing, w) != shadeColour(FieldShade::ReadOnly, w));

    // A combo's double-click also counts as a press, so the now writable combo drops its list.
    if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->hidePopup();
    leave(f, w);
    // Leaving the control relocks it, both in the flag and in the shade.
    QVERIFY(link->isReadOnly());
    QVERIFY(!link->isWritable());
    QCOMPARE(background(w), shadeColour(FieldShade::ReadOnly, w));
}

void TestRecordControls::doubleClickWhileBrowsingDoesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("autoEdit");
    // Four controls times two autoEdit settings gives eight rows, named for example "combo, auto
    // edit".
    for (const char *c : {"line", "number", "combo", "memo"})
        for (bool autoEdit : {false, true})
            QTest::addRow("%s%s", c, autoEdit ? ", auto edit" : "") << QString::fromLatin1(c) << autoEdit;
}

void TestRecordControls::doubleClickWhileBrowsingDoesNothing()
{
    QFETCH(QString, control);
    QFETCH(bool, autoEdit);
    Form f;
    QWidget *w = f.byName(control);
    FieldLink *link = linkOf(w);
    // Even with autoEdit on, a double-click in browse state must not start editing or unlock
    // anything.
    link->setAutoEdit(autoEdit);
    link->setReadOnly(true);
    RecordControls::attachToAll(&f.window, *m_dm);

    QTest::mouseDClick(clickTarget(w), Qt::LeftButton);
    QVERIFY(link->isReadOnly());
    QVERIFY(!link->isWritable());
    QCOMPARE(f.table.state(), DatasetState::Browse);
    QCOMPARE(background(w), shadeColour(FieldShade::ReadOnly, w));
}

void TestRecordControls::attachToAllLeavesWritableControlsAlone()
{
    // Leaving an ordinary control must not lock it: only designed read-only controls relock.
    Form f;
    // No control is set read-only here, so Hours must stay writable after focus leaves it.
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    leave(f, f.hours);
    QVERIFY(!linkOf(f.hours)->isReadOnly());
    QVERIFY(linkOf(f.hours)->isWritable());
}

void TestRecordControls::stepKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<char>("key");
    QTest::addColumn<QVariant>("after");
    const QString hours = u"number"_s, landings = u"integer"_s, medDue = u"date"_s, dutyOn = u"time"_s;
    // Floats step by 0.1 (12.5 to 12.6, 0.0 to -0.1) and integers by 1. Dates step by one day,
    // crossing a year end or a month end, and 2026 is not a leap year, so 2026-03-01 goes to
    // 2026-02-28. Times step by one minute, keeping the seconds and wrapping midnight: 23:59:30
    // goes to 00:00:30.
    QTest::newRow("float +") << u"Hours"_s << hours << QVariant(12.5) << '+' << QVariant(12.6);
    QTest::newRow("float -") << u"Hours"_s << hours << QVariant(0.0) << '-' << QVariant(-0.1);
    QTest::newRow("integer +") << u"Landings"_s << landings << QVariant(3) << '+' << QVariant(4);
    QTest::newRow("integer -") << u"Landings"_s << landings << QVariant(0) << '-' << QVariant(-1);
    QTest::newRow("date + over the year")
        << u"Med_Due"_s << medDue << QVariant(QDate(2026, 12, 31)) << '+' << QVariant(QDate(2027, 1, 1));
    QTest::newRow("date -") << u"Med_Due"_s << medDue << QVariant(QDate(2026, 3, 1)) << '-'
                            << QVariant(QDate(2026, 2, 28));
    QTest::newRow("time 23:59 + wraps") << u"Duty_On"_s << dutyOn << QVariant(QTime(23, 59, 30)) << '+'
                                        << QVariant(QTime(0, 0, 30));
    QTest::newRow("time 00:00 - wraps") << u"Duty_On"_s << dutyOn << QVariant(QTime(0, 0)) << '-'
                                        << QVariant(QTime(23, 59));
    QTest::newRow("time +") << u"Duty_On"_s << dutyOn << QVariant(QTime(8, 30)) << '+' << QVariant(QTime(8, 31));
}

void TestRecordControls::stepKeys()
{
    QFETCH(QString, field);
    QFETCH(QString, control);
    QFETCH(QVariant, before);
    QFETCH(char, key);
    QFETCH(QVariant, after);
    Form f;
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    // The start value is set after edit(), so the key acts on a record already in edit state.
    f.table[field].setValue(before);
    QWidget *w = f.byName(control);
    w->setFocus();
    QTest::keyClick(w, key);
    const Field &stepped = f.table[field];
    // Doubles go through QCOMPARE's fuzzy double comparison, so 12.5 + 0.1 still matches 12.6.
    if (stepped.type() == FieldType::Double)
        QCOMPARE(stepped.asFloat(), after.toDouble());
    else
        QCOMPARE(stepped.value(), after);
    // The key was taken: the edit shows the stepped value, not a typed sign.
    QCOMPARE(qobject_cast<QLineEdit *>(w)->text(), stepped.text());
    // A step inside the field's range must not beep.
    QCOMPARE(m_log.beeps, 0);
}

void TestRecordControls::controlHeldDoesNotStep_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl +") << int(Qt::Key_Plus);
    QTest::newRow("Ctrl -") << int(Qt::Key_Minus);
}

void TestRecordControls::controlHeldDoesNotStep()
{
    QFETCH(int, key);
    Form f;
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    f.hours->setFocus();
    // With Ctrl held the key is neither taken as a step nor typed: the value stays 12.5 and the
    // text still matches the field.
    QTest::keyClick(f.hours, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.table[u"Hours"_s].asFloat(), 12.5);
    QCOMPARE(f.hours->text(), f.table[u"Hours"_s].text());
}

void TestRecordControls::browsingWithoutAutoEditDoesNothing()
{
    Form f;
    RecordControls::attachToAll(&f.window, *m_dm);
    f.hours->setFocus();
    // In browse state without autoEdit, + neither starts editing nor changes the value or the
    // text.
    QTest::keyClick(f.hours, '+');
    QCOMPARE(f.table.state(), DatasetState::Browse);
    QCOMPARE(f.table[u"Hours"_s].asFloat(), 12.5);
    QCOMPARE(f.hours->text(), f.table[u"Hours"_s].text());
}

void TestRecordControls::browsingWithAutoEditGoesIntoEdit()
{
    // Automatic edit goes through the module's try-edit, which needs one of its own tables.
    twq::testsupport::TempFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(twq::testsupport::makeDataFolder(folder.path()));
    m_dm->ConnectOps(folder.path());
    // PD_HC1_Start starts at 5, so one + is expected to give 6.
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (Arpt_No, ID, Name, PD_HC1_Start) VALUES (?, ?, ?, ?)"_s,
                         {u"A1"_s, u"KTQX"_s, u"Field KTQX"_s, 5});
    Table *airports = m_dm->table(u"tblAirports"_s);
    airports->open();
    QVERIFY(airports->locate({u"Arpt_No"_s}, {u"A1"_s}));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new FieldNumberEdit(airports, u"PD_HC1_Start"_s, &window);
    layout->addWidget(edit);
    window.show();
    // autoEdit is set before attaching, while the table is still in browse state.
    edit->link()->setAutoEdit(true);
    RecordControls::attachToAll(&window, *m_dm);
    edit->setFocus();
    // This single key both starts the edit and steps the value.
    QTest::keyClick(edit, '+');
    QCOMPARE(airports->state(), DatasetState::Edit);
    QCOMPARE(airports->fieldByName(u"PD_HC1_Start"_s)->asInteger(), 6);
    QCOMPARE(edit->text(), u"6"_s);
    // Cancelling discards the stepped value, so nothing is written back to the data folder.
    airports->cancel();
    airports->close();
    // No error was reported, which confirms the module's try-edit succeeded.
    QVERIFY(m_log.errors.isEmpty());
}

void TestRecordControls::stepStartsFromTypedText()
{
    Form f;
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    f.landings->setFocus();
    // Selecting everything makes the typed 40 replace the shown 3. The step then starts from the
    // typed text, giving 41 rather than 4.
    f.landings->selectAll();
    QTest::keyClicks(f.landings, u"40"_s);
    QTest::keyClick(f.landings, '+');
    QCOMPARE(f.table[u"Landings"_s].asInteger(), 41);
}

void TestRecordControls::otherKeysType_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    const QString hours = u"number"_s, name = u"line"_s, remarks = u"memo"_s;
    // "7.5" typed into an empty number control is stored as 7.5.
    QTest::newRow("digits in a number") << hours << u"7.5"_s << u"Hours"_s << QVariant(7.5);
    // Text fields are not stepped: "+" and "-" are characters there.
    QTest::newRow("signs in a name") << name << u"A+B-C"_s << u"Name"_s << QVariant(u"A+B-C"_s);
    QTest::newRow("signs in a memo") << remarks << u"+1-2"_s << u"Remarks"_s << QVariant(u"+1-2"_s);
}

void TestRecordControls::otherKeysType()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    Form f;
    RecordControls::attachToAll(&f.window, *m_dm);
    f.table.edit();
    // Cleared so the typed text makes up the whole value.
    f.table[field].clear();
    QWidget *w = f.byName(control);
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    QTest::keyClicks(w, typed);
    // Values are checked only after leaving, and by then the control is expected to have written
    // its text to the field.
    leave(f, w);
    if (f.table[field].type() == FieldType::Double)
        QCOMPARE(f.table[field].asFloat(), stored.toDouble());
    else
        QCOMPARE(f.table[field].value(), stored);
    // Typing ordinary characters, including signs in text fields, must not beep.
    QCOMPARE(m_log.beeps, 0);
}

QTEST_MAIN(TestRecordControls)
#include "test_recordcontrols.moc"
