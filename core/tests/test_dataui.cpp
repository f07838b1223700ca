/*
 * Qt Test suite that drives data-aware widgets over in-memory tables: a table model with its grid
 * cursor link, and one bound edit control of each kind. Each test builds fresh fixtures. Pilots
 * holds a pilot table with a calculated field and an aircraft table. Grid wraps the pilot table in
 * a model and a shown view. Bench puts one bound editor beside a second line edit that takes the
 * focus away. Data-driven tests pair a _data slot that builds rows with a slot that reads them
 * through QFETCH, and lambdas and enums travel as columns through the metatypes declared below the
 * namespace. Most edits are simulated key and mouse events on an active window, so each check sees
 * the events a user would send.
 */
#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldCheckBox.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/dataui/FieldMemo.h"
#include "core/dataui/GridCursorLink.h"
#include "dbmanage/engine/MemTable.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::core::dataui;

namespace {

// Pilots with a field of every kind an edit shows, and the aircraft they fly.
struct Pilots
{
    // Twelve stored fields, in the order that add() fills them by position. The last four on each
    // row are the aircraft key, the seat text, the seat code and a timestamp.
    MemTable table{
        parseFieldList(u"Pilot_No,CHARACTER,15,0;Name,CHARACTER,20,0;Hours,DOUBLE,8,1;Landings,INTEGER,4,0;"
                       "Med_Due,DATE,4,0;Duty_On,TIME,4,0;Current,LOGICAL,1,0;Remarks,MEMO,10,0;"
                       "Acft_No,CHARACTER,15,0;Seat,CHARACTER,3,0;Seat_Code,INTEGER,4,0;Modified,TIMESTAMP,8,0;"_s)};
    // The lookup side: its Acft_No is the key that the pilot table's Acft_No column refers to.
    // Pilot P3's A9 matches none of the three aircraft added below.
    MemTable aircraft{parseFieldList(u"Acft_No,CHARACTER,15,0;Tail,CHARACTER,10,0;Model,CHARACTER,20,0;"_s)};
    // Handle returned when the calc-fields handler is added, held as a member so it lasts as long
    // as the fixture.
    Subscription initials;

    Pilots()
    {
        // Added before open(). It comes after the stored fields, which is why Initial ends the
        // default header list in modelColumns.
        table.addCalculatedField({u"Initial"_s, FieldType::Character, 1, 0});
        // Initial is recomputed as the first letter of Name, so Baker gives B, which the
        // calculated-field grid case expects to find unchanged.
        initials
            = table.onCalcFields.add([](Dataset &d) { d[u"Initial"_s].setValue(d[u"Name"_s].asString().left(1)); });
        table.open();
        aircraft.open();
        // One stamp shared by P1 and P3; P2 and P4 leave Modified null.
        const QDateTime stamp(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
        // The rows differ in which fields are null, so every editor sees both filled and empty
        // values. P2 has no date, time or remarks. P3 has no hours, logical, seat or seat code,
        // and an aircraft key with no match.
        add(table, {u"P1"_s, u"Adams"_s, 1250.5, 3, QDate(2026, 3, 4), QTime(8, 30), true, u"Checked out\nIFR"_s,
                    u"A1"_s, u"PIC"_s, 0, stamp});
        add(table, {u"P2"_s, u"Baker"_s, 310.0, 0, {}, {}, false, {}, u"A2"_s, u"SIC"_s, 1, {}});
        add(table,
            {u"P3"_s, u"Clark"_s, {}, 12, QDate(2025, 12, 31), QTime(23, 15), {}, QString(), u"A9"_s, {}, {}, stamp});
        add(table,
            {u"P4"_s, u"Dunn"_s, 88.4, 7, QDate(2027, 1, 15), QTime(0, 0), true, u"x"_s, u"A3"_s, u"OTH"_s, 2, {}});
        add(aircraft, {u"A1"_s, u"N101TQ"_s, u"King Air 200"_s});
        add(aircraft, {u"A2"_s, u"N202TQ"_s, u"Citation CJ3"_s});
        add(aircraft, {u"A3"_s, u"N303TQ"_s, u"Pilatus PC-12"_s});
        // Every test starts on Adams, the first record.
        table.first();
    }

    // Appends one record, sets its fields by position and posts it. A shorter list leaves the
    // later fields as append left them, as the two-value Evans row in modelFollowsDataset does.
    static void add(Dataset &d, const QVariantList &values)
    {
        d.append();
        for (int i = 0; i < values.size(); ++i)
            d.fields().at(i)->setValue(values.at(i));
        // Posting returns the dataset to browsing, so the fixture starts with no pending edit.
        d.post();
    }

    // Reads Name on every row by index through valueAt, without moving the dataset's current
    // record; the grid tests use it to read the last row.
    QStringList names()
    {
        QStringList result;
        const Field *name = table.fieldByName(u"Name"_s);
        for (int row = 0; row < table.rowCount(); ++row)
            result << table.valueAt(row, name).toString();
        return result;
    }
};

// The four pilots in posting order, the baseline that the model-follows cases extend or trim.
const QStringList kNames{u"Adams"_s, u"Baker"_s, u"Clark"_s, u"Dunn"_s};

// Writes of one field among the dataset's change notifications.
int writesOf(const QSignalSpy &spy, const Field *field)
{
    // Counts the spy entries whose first argument is the given field; notifications about other
    // fields are ignored. Callers spy on dataChanged, whose first argument is a Field pointer.
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.at(0).value<Field *>() == field ? 1 : 0;
    return n;
}

// ---- grids ----------------------------------------------------------------------------------

struct Grid
{
    // Members are built in declaration order: the fixture, then the model over its table, then the
    // view. The link is made in the constructor once both of those exist.
    Pilots pilots;
    DatasetModel model{&pilots.table};
    QTableView view;
    GridCursorLink *link;

    // The view is shown and activated because the keyboard-driven grid tests wait for an active
    // window before sending keys.
    Grid() : link(new GridCursorLink(&view, &model))
    {
        view.resize(800, 300);
        view.show();
        view.activateWindow();
    }
    // Row of the view's current index, -1 when there is none.
    int currentRow() const { return view.currentIndex().row(); }
};

using DatasetStep = std::function<void(Pilots &)>;
using GridAction = std::function<void(Grid &)>;

// ---- field-bound edits ----------------------------------------------------------------------

enum class Kind { Line, Number, Date, Time, Check, Combo, ComboData, Lookup, Memo };

// What a rule throws to refuse: the engine's error, an error of the rules' own (any other
// twq::Error), something that is no Error at all, or the quiet abort.
enum class Refusal { Engine, Rule, Other, Abort };

// An error type of the rules' own, separate from EngineError. It checks that a refusal of another
// Error type still reaches the window with its message.
class RuleRefusal : public twq::Error
{
public:
    explicit RuleRefusal(const QString &message) : Error(8001, message) {}
};

// Throws in the chosen manner. The Abort case breaks out of the switch and reaches the final
// throw, so every path throws and [[noreturn]] holds.
[[noreturn]] void refuse(Refusal how, const QString &message)
{
    switch (how) {
    case Refusal::Engine: throw EngineError(ErrorCode::InvalidOperation, message);
    case Refusal::Rule: throw RuleRefusal(message);
    case Refusal::Other: throw std::runtime_error(message.toStdString());
    case Refusal::Abort: break;
    }
    throw twq::AbortError();
}

// Each kind with the row label used by the data-driven tests that run over every kind.
const QList<std::pair<Kind, const char *>> kKinds{{Kind::Line, "line"},
                                                  {Kind::Number, "number"},
                                                  {Kind::Date, "date"},
                                                  {Kind::Time, "time"},
                                                  {Kind::Check, "check"},
                                                  {Kind::Combo, "combo"},
                                                  {Kind::ComboData, "combo data"},
                                                  {Kind::Lookup, "lookup"},
                                                  {Kind::Memo, "memo"}};

// Kinds whose editor is a QLineEdit, read with text() in Bench::shown.
bool isLineKind(Kind k)
{
    return k == Kind::Line || k == Kind::Number || k == Kind::Date || k == Kind::Time;
}

// Kinds whose editor is a QComboBox; userEdit picks their item by typing its first letter.
bool isComboKind(Kind k)
{
    return k == Kind::Combo || k == Kind::ComboData || k == Kind::Lookup;
}

// Creates the editor for a kind, bound to a fixed field of the pilot table. The caller owns it;
// Bench places it in a layout.
QWidget *makeEditor(Kind kind, Pilots &p)
{
    switch (kind) {
    case Kind::Line: return new FieldLineEdit(&p.table, u"Name"_s);
    case Kind::Number: return new FieldNumberEdit(&p.table, u"Hours"_s);
    case Kind::Date: return new FieldDateEdit(&p.table, u"Med_Due"_s);
    case Kind::Time: return new FieldTimeEdit(&p.table, u"Duty_On"_s);
    case Kind::Check: return new FieldCheckBox(u"Current"_s, &p.table, u"Current"_s);
    case Kind::Combo: {
        // Bound before the items arrive, as a form loader may do it.
        auto *c = new FieldComboBox(&p.table, u"Seat"_s);
        c->addItems({u"PIC"_s, u"SIC"_s, u"OTH"_s});
        return c;
    }
    // Built unbound and bound last, after the items and setStoresItemData, so the field stores
    // each item's data (0, 1, 2) rather than its text.
    case Kind::ComboData: {
        auto *c = new FieldComboBox;
        c->addItem(u"Captain"_s, 0);
        c->addItem(u"First officer"_s, 1);
        c->addItem(u"Other crew"_s, 2);
        c->setStoresItemData(true);
        c->link()->bind(&p.table, u"Seat_Code"_s);
        return c;
    }
    // Looks the key up in the aircraft table and shows Model and Tail. The tests expect Model as
    // the current text and two columns in the combo's model.
    case Kind::Lookup:
        return new FieldLookupCombo(&p.table, u"Acft_No"_s, &p.aircraft, u"Acft_No"_s, {u"Model"_s, u"Tail"_s});
    case Kind::Memo: return new FieldMemo(&p.table, u"Remarks"_s);
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

// One edit control in a window, with another control to move the focus to.
struct Bench
{
    // Declared before window. Members are destroyed in reverse order, so the window and its bound
    // editor go before the tables they read.
    Pilots pilots;
    QWidget window;
    Kind kind;
    QWidget *editor;
    QLineEdit *elsewhere;

    // The editor is made from pilots in the initializer list, which works because pilots is
    // declared earlier. The layout then moves both controls into the window.
    explicit Bench(Kind k) : kind(k), editor(makeEditor(k, pilots)), elsewhere(new QLineEdit)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
    }

    // Every kind makeEditor returns is taken to be a FieldEditor as well; for any other widget the
    // dynamic_cast gives null.
    FieldLink *link() const { return dynamic_cast<FieldEditor *>(editor)->link(); }
    Field &field() const { return *link()->field(); }
    // Moving the focus to the other line edit is how the tests make the editor lose focus.
    void leave() { elsewhere->setFocus(); }
    // Background colour of the editor's own palette, which the shading tests compare with the
    // expected colour.
    QColor background() const { return editor->palette().color(QPalette::Base); }

    // Text the control shows. A check box is reduced to "checked" or "unchecked" so that every
    // kind compares as a string.
    QString shown() const
    {
        if (isLineKind(kind))
            return static_cast<QLineEdit *>(editor)->text();
        if (kind == Kind::Check)
            return static_cast<QCheckBox *>(editor)->isChecked() ? u"checked"_s : u"unchecked"_s;
        if (isComboKind(kind))
            return static_cast<QComboBox *>(editor)->currentText();
        return static_cast<QPlainTextEdit *>(editor)->toPlainText();
    }

    // What a user does to change the value: type and press Return, toggle, pick an item by
    // its first letter, or type into the memo and leave it.
    void userEdit(const QString &input)
    {
        // Focus first, so the keys reach the editor and the later leave() is a real change of
        // focus.
        editor->setFocus();
        if (kind == Kind::Check) {
            // Space toggles the check box and the input is ignored, so the check case stores false
            // by toggling Adams' true.
            QTest::keyClick(editor, Qt::Key_Space);
        } else if (isComboKind(kind)) {
            // Only the first letter is typed: S picks SIC, O picks Other crew and P picks Pilatus
            // PC-12, each the item its case expects.
            QTest::keyClicks(editor, input.left(1));
        } else {
            // Ctrl+A selects the old text so the typing replaces it. For empty input, Backspace
            // deletes the selection, which clears the field.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            if (input.isEmpty())
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, input);
            // A memo takes Return as a new line, so it commits by losing focus instead.
            if (kind == Kind::Memo)
                leave();
            else
                QTest::keyClick(editor, Qt::Key_Return);
        }
    }
};

// One data row of editCases: the control kind, the row label, the text typed and the value
// expected in the field afterwards.
struct EditCase
{
    Kind kind;
    const char *name;
    QString input;
    QVariant stored;
};

// A user edit of each kind of control on the first pilot, and what it stores.
const QList<EditCase> &editCases()
{
    // Static, so the list is built once and the iterators that find_if returns in other _data
    // slots stay valid. The cases show the rules under test: Name keeps its first 20 characters,
    // Hours keeps one decimal (42.75 stores 42.7), letters typed into a number are dropped (12a3
    // stores 123), empty input stores null, and the data combo stores a 64-bit integer.
    static const QList<EditCase> cases{
        {Kind::Line, "line", u"Morgan"_s, u"Morgan"_s},
        {Kind::Line, "line beyond the field length", u"Abcdefghijklmnopqrstuvwxy"_s, u"Abcdefghijklmnopqrst"_s},
        {Kind::Number, "number", u"42.7"_s, 42.7},
        {Kind::Number, "number beyond its decimals", u"42.75"_s, 42.7},
        {Kind::Number, "number with letters typed", u"12a3"_s, 123.0},
        {Kind::Number, "number cleared", QString(), QVariant()},
        {Kind::Date, "date", u"12/25/2026"_s, QDate(2026, 12, 25)},
        {Kind::Date, "date cleared", QString(), QVariant()},
        {Kind::Time, "time", u"14:05"_s, QTime(14, 5)},
        {Kind::Check, "check", QString(), false},
        {Kind::Combo, "combo", u"SIC"_s, u"SIC"_s},
        {Kind::ComboData, "combo data", u"Other crew"_s, QVariant::fromValue(qint64(2))},
        {Kind::Lookup, "lookup", u"Pilatus PC-12"_s, u"A3"_s},
        {Kind::Memo, "memo", u"Type rating due"_s, u"Type rating due"_s},
        {Kind::Memo, "memo cleared", QString(), QVariant()},
    };
    return cases;
}

// State that a shading case sets up before the editor's colour and writability are read.
enum class Situation { Browsing, Editing, Inserting, FieldReadOnly, ControlReadOnly, Closed, NoRecord };

}  // namespace

// Registers these types so QTest can carry them as data columns and QFETCH can read them back.
Q_DECLARE_METATYPE(DatasetStep)
Q_DECLARE_METATYPE(GridAction)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Situation)

class TestDataUi : public QObject
{
    Q_OBJECT

private slots:
    // ---- the table model ----------------------------------------------------------------

    void modelShowsEachRecordAsItsFieldText()
    {
        // The model reads rows other than the current one without moving; each must read as
        // the field's own text does when that row is current.
        Pilots p;
        DatasetModel model(&p.table);
        QCOMPARE(model.rowCount(), 4);
        // Every field is a column when no list of names is given and none is hidden.
        QCOMPARE(model.columnCount(), int(p.table.fields().size()));
        QList<QStringList> expected;
        QList<QList<bool>> checks;
        // The first pass walks the dataset and records each field's text and boolean on each
        // record as the reference.
        for (p.table.first(); !p.table.eof(); p.table.next()) {
            QStringList texts;
            QList<bool> checked;
            for (const Field *f : p.table.fields()) {
                // A logical field shows no text; its value comes through the check-state role
                // instead.
                texts << (f->type() == FieldType::Logical ? QString() : f->text());
                checked << f->asBoolean();
            }
            expected << texts;
            checks << checked;
        }
        // Back to the first record, so the model must read the other rows while the cursor is not
        // on them.
        p.table.first();
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex cell = model.index(row, column);
                const bool logical = model.fieldAt(column)->type() == FieldType::Logical;
                QCOMPARE(cell.data(Qt::DisplayRole).toString(), expected.at(row).at(column));
                // Only logical columns answer the check-state role; every other column gives an
                // invalid QVariant.
                QCOMPARE(cell.data(Qt::CheckStateRole),
                         logical ? QVariant(checks.at(row).at(column) ? Qt::Checked : Qt::Unchecked) : QVariant());
            }
        }
    }

    void modelColumns_data()
    {
        QTest::addColumn<QStringList>("fieldNames");
        QTest::addColumn<QStringList>("headers");
        // The test hides Remarks, so it is missing from the default columns, and Name shows its
        // display label.
        QTest::newRow("visible fields") << QStringList()
                                        << QStringList{u"Pilot_No"_s, u"Pilot name"_s, u"Hours"_s,    u"Landings"_s,
                                                       u"Med_Due"_s,  u"Duty_On"_s,    u"Current"_s,  u"Acft_No"_s,
                                                       u"Seat"_s,     u"Seat_Code"_s,  u"Modified"_s, u"Initial"_s};
        // Names match in any case and come in the order given; an unknown name is dropped. Remarks
        // is shown here although hidden, because it is named.
        QTest::newRow("chosen fields, unknown left out")
            << QStringList{u"initial"_s, u"NAME"_s, u"No_Such"_s, u"Remarks"_s}
            << QStringList{u"Initial"_s, u"Pilot name"_s, u"Remarks"_s};
    }

    void modelColumns()
    {
        QFETCH(QStringList, fieldNames);
        QFETCH(QStringList, headers);
        Pilots p;
        // Hiding and relabelling happen before the model is made.
        p.table[u"Remarks"_s].visible = false;
        p.table[u"Name"_s].displayLabel = u"Pilot name"_s;
        DatasetModel model(&p.table, fieldNames);
        QStringList shown;
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, headers);
    }

    void modelFollowsDataset_data()
    {
        QTest::addColumn<DatasetStep>("step");
        QTest::addColumn<QStringList>("names");
        // An append shows as a row even before it is posted.
        QTest::newRow("append shows the new record") << DatasetStep([](Pilots &p) {
            p.table.append();
            p.table[u"Name"_s].setValue(u"Young"_s);
        }) << kNames + QStringList{u"Young"_s};
        QTest::newRow("post of an append") << DatasetStep([](Pilots &p) {
            p.table.append();
            p.table[u"Name"_s].setValue(u"Young"_s);
            p.table.post();
        }) << kNames + QStringList{u"Young"_s};
        // A cancelled append removes the row again.
        QTest::newRow("cancel of an append") << DatasetStep([](Pilots &p) {
            p.table.append();
            p.table[u"Name"_s].setValue(u"Young"_s);
            p.table.cancel();
        }) << kNames;
        // An unposted edit already shows in the model.
        QTest::newRow("edit before post") << DatasetStep([](Pilots &p) {
            p.table.setRecNo(1);
            p.table.edit();
            p.table[u"Name"_s].setValue(u"Brown"_s);
        }) << QStringList{u"Adams"_s, u"Brown"_s, u"Clark"_s, u"Dunn"_s};
        QTest::newRow("cancel of an edit") << DatasetStep([](Pilots &p) {
            p.table.setRecNo(1);
            p.table.edit();
            p.table[u"Name"_s].setValue(u"Brown"_s);
            p.table.cancel();
        }) << kNames;
        QTest::newRow("delete") << DatasetStep([](Pilots &p) {
            p.table.setRecNo(2);
            p.table.deleteRecord();
        }) << QStringList{u"Adams"_s, u"Baker"_s, u"Dunn"_s};
        QTest::newRow("refresh") << DatasetStep([](Pilots &p) { p.table.refresh(); }) << kNames;
        QTest::newRow("emptied") << DatasetStep([](Pilots &p) { p.table.clearRecords(); }) << QStringList();
        QTest::newRow("closed") << DatasetStep([](Pilots &p) { p.table.close(); }) << QStringList();
        QTest::newRow("closed and opened") << DatasetStep([](Pilots &p) {
            p.table.close();
            p.table.open();
        }) << kNames;
        // Several changes made while controls are disabled must all show once they are enabled
        // again: Evans added at the end and Adams deleted from the front.
        QTest::newRow("changes while controls are disabled") << DatasetStep([](Pilots &p) {
            p.table.disableControls();
            Pilots::add(p.table, {u"P5"_s, u"Evans"_s});
            p.table.first();
            p.table.deleteRecord();
            p.table.enableControls();
        }) << QStringList{u"Baker"_s, u"Clark"_s, u"Dunn"_s, u"Evans"_s};
    }

    void modelFollowsDataset()
    {
        QFETCH(DatasetStep, step);
        QFETCH(QStringList, names);
        Pilots p;
        DatasetModel model(&p.table);
        // The tester checks the model's signals and indexes for consistency through every step and
        // fails the test on any breach.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A view reads the model as it changes; a stale row count would show up here.
        QTableView view;
        view.setModel(&model);
        view.show();
        step(p);
        // Lets the view handle pending events before the model is read.
        QCoreApplication::processEvents();
        // The Name column is found by name rather than by position.
        const int nameColumn = model.columnOf(u"Name"_s);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, nameColumn).data().toString();
        QCOMPARE(shown, names);
    }

    // ---- grids ----------------------------------------------------------------------------

    void gridNeverInserts_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<GridAction>("action");
        QTest::addColumn<QString>("lastName");
        // Builds an action that sends each key, with its modifiers, to the view in turn.
        const auto keys = [](QList<QKeyCombination> list) {
            return GridAction([list](Grid &g) {
                for (const QKeyCombination key : list)
                    QTest::keyClick(&g.view, key.key(), key.keyboardModifiers());
            });
        };
        // Every navigation runs in both modes, and none of them may add a row after Dunn.
        for (bool autoEdit : {false, true}) {
            const char *mode = autoEdit ? "auto edit" : "browse";
            QTest::addRow("%s: down on the last row", mode) << autoEdit << keys({Qt::Key_Down}) << u"Dunn"_s;
            QTest::addRow("%s: page down", mode) << autoEdit << keys({Qt::Key_PageDown, Qt::Key_PageDown}) << u"Dunn"_s;
            QTest::addRow("%s: end then down", mode)
                << autoEdit << keys({Qt::ControlModifier | Qt::Key_End, Qt::Key_Down}) << u"Dunn"_s;
            QTest::addRow("%s: tab past the last cell", mode)
                << autoEdit << keys({Qt::ControlModifier | Qt::Key_End, Qt::Key_Tab}) << u"Dunn"_s;
        }
        // With auto edit on, typing Z on the last row's Name opens an editor. The keys "ed" and
        // Return make Zed, and the Down that follows must not add a row.
        QTest::newRow("typing into the last row then down") << true << GridAction([](Grid &g) {
            g.view.setCurrentIndex(g.model.index(3, g.model.columnOf(u"Name"_s)));
            QTest::keyClick(&g.view, 'Z');
            // The first key opened the delegate's editor, which now holds the focus, so the rest
            // of the keys go to it.
            QTest::keyClicks(QApplication::focusWidget(), u"ed"_s);
            // The delegate hands the text over after the editor has seen the key.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QTest::keyClick(&g.view, Qt::Key_Down);
        }) << u"Zed"_s;
    }

    void gridNeverInserts()
    {
        QFETCH(bool, autoEdit);
        QFETCH(GridAction, action);
        QFETCH(QString, lastName);
        Grid g;
        // The keyboard cases need the window active before any key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&g.view));
        g.model.setAutoEdit(autoEdit);
        // Starts on the last record, so any move down is the move that could append.
        g.pilots.table.last();
        action(g);
        QVERIFY(g.pilots.table.state() != DatasetState::Insert);
        QCOMPARE(g.pilots.table.recordCount(), 4);
        QCOMPARE(g.model.rowCount(), 4);
        // The last row still holds Dunn, or Zed after the typing case, which shows that the edit
        // landed on that record and not on a new one.
        QCOMPARE(g.pilots.names().last(), lastName);
    }

    void gridWritesThroughDataset_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<int>("editingRow");  // -1: browsing
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariant>("stored");
        // Without auto edit and with no record in edit, the cell is not editable and setData
        // fails, so Baker stays.
        QTest::newRow("browsing refuses")
            << false << -1 << 1 << u"Name"_s << QVariant(u"Brown"_s) << false << false << false << QVariant(u"Baker"_s);
        // Auto edit on row 2 moves the dataset there and puts it in edit before the write.
        QTest::newRow("auto edit moves and edits")
            << true << -1 << 2 << u"Name"_s << QVariant(u"Brown"_s) << false << true << true << QVariant(u"Brown"_s);
        // With row 0 in edit and holding a pending Pilot_No, a write to row 2 first posts row 0,
        // so X1 is kept, then edits row 2.
        QTest::newRow("editing moves, posts and edits")
            << false << 0 << 2 << u"Name"_s << QVariant(u"Brown"_s) << false << true << true << QVariant(u"Brown"_s);
        QTest::newRow("editing the current row")
            << false << 1 << 1 << u"Hours"_s << QVariant(u"12.5"_s) << false << true << true << QVariant(12.5);
        QTest::newRow("date as typed text") << true << -1 << 1 << u"Med_Due"_s << QVariant(u"07/01/2026"_s) << false
                                            << true << true << QVariant(QDate(2026, 7, 1));
        QTest::newRow("check box") << true << -1 << 1 << u"Current"_s << QVariant(Qt::Checked) << false << true << true
                                   << QVariant(true);
        // Text equal to the value shown, 310.0, writes nothing and leaves the dataset browsing,
        // although setData still succeeds.
        QTest::newRow("unchanged text stays browsing")
            << true << -1 << 1 << u"Hours"_s << QVariant(u"310.0"_s) << false << true << false << QVariant(310.0);
        // A read-only field and the calculated Initial are neither editable nor checkable. With a
        // record already in edit, the dataset stays editing.
        QTest::newRow("read-only field") << true << 1 << 1 << u"Name"_s << QVariant(u"Brown"_s) << true << false
                                         << false << QVariant(u"Baker"_s);
        QTest::newRow("calculated field")
            << true << 1 << 1 << u"Initial"_s << QVariant(u"Q"_s) << false << false << false << QVariant(u"B"_s);
    }

    void gridWritesThroughDataset()
    {
        QFETCH(bool, autoEdit);
        QFETCH(int, editingRow);
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, editable);
        QFETCH(bool, written);
        QFETCH(QVariant, stored);
        Pilots p;
        DatasetModel model(&p.table);
        model.setAutoEdit(autoEdit);
        Field &f = p.table[field];
        // Keeps any read-only flag the field already has and adds the one from the row.
        f.readOnly = f.readOnly || fieldReadOnly;
        if (editingRow >= 0) {
            p.table.setRecNo(editingRow);
            p.table.edit();
            // A pending change in the edited record, checked at the end to prove that a move
            // posted it rather than cancelling it.
            p.table[u"Pilot_No"_s].setValue(u"X1"_s);
        }
        // The spy starts after the setup writes, so only the grid's write is counted.
        QSignalSpy writes(&p.table, &Dataset::dataChanged);
        // A string is sent as edit text; anything else, here Qt::Checked, is sent as a check
        // state.
        const int role = input.typeId() == QMetaType::QString ? Qt::EditRole : Qt::CheckStateRole;
        const QModelIndex cell = model.index(row, model.columnOf(field));
        // Either flag counts, since the logical field is checkable rather than editable.
        QCOMPARE(bool(cell.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)), editable);
        QCOMPARE(model.setData(cell, input, role), editable);
        QCOMPARE(writesOf(writes, &f), written ? 1 : 0);
        QCOMPARE(p.table.valueAt(row, &f), stored);
        // The dataset ends in edit when the write happened or when a record was already in edit
        // beforehand.
        QCOMPARE(p.table.isEditing(), written || editingRow >= 0);
        if (written)
            QCOMPARE(p.table.recNo(), row);
        if (editingRow >= 0 && editingRow != row && written)
            QCOMPARE(p.table.valueAt(editingRow, p.table.fieldByName(u"Pilot_No"_s)).toString(), u"X1"_s);
    }

    void gridRefusedWriteIsReported_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the field's rule") << u"Hours"_s << u"-3"_s << u"Hours cannot be negative."_s;
        QTest::newRow("a date that does not exist")
            << u"Med_Due"_s << u"02/30/2026"_s << u"\"02/30/2026\" is not a valid value for Med_Due."_s;
        QTest::newRow("a number with letters")
            << u"Landings"_s << u"12x"_s << u"\"12x\" is not a valid value for Landings."_s;
        QTest::newRow("a time out of range")
            << u"Duty_On"_s << u"25:00"_s << u"\"25:00\" is not a valid value for Duty_On."_s;
    }

    void gridRefusedWriteIsReported()
    {
        // The grid's editor is free text; what is no value must not reach the field, which
        // would store null or zero for it.
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, message);
        Pilots p;
        DatasetModel model(&p.table);
        model.setAutoEdit(true);
        // The same rule as in the edit-control test: negative hours are refused with the engine's
        // error.
        const Subscription rule = p.table[u"Hours"_s].onValidate.add([](Field &, QVariant &v) {
            if (v.toDouble() < 0)
                throw EngineError(ErrorCode::InvalidOperation, u"Hours cannot be negative."_s);
        });
        const Field *f = p.table.fieldByName(field);
        // Read by row, so the comparison does not depend on where the cursor is.
        const QVariant before = p.table.valueAt(0, f);
        QSignalSpy refused(&model, &DatasetModel::writeRefused);
        // Each input is text that fails, either through the rule or because it parses to no date,
        // integer or time. setData returns false and writeRefused fires once with the message.
        QVERIFY(!model.setData(model.index(0, model.columnOf(field)), input));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), message);
        // The refused text reached the field as no value at all; the stored value is unchanged.
        QCOMPARE(p.table.valueAt(0, f), before);
    }

    void gridCurrentRowFollowsDataset()
    {
        Grid g;
        Dataset &ds = g.pilots.table;
        // The view starts on the dataset's first record.
        QCOMPARE(g.currentRow(), 0);

        ds.setRecNo(3);
        QCOMPARE(g.currentRow(), 3);
        // Setting the view's index to row 1, column 2 moves the dataset; the column plays no part.
        g.view.setCurrentIndex(g.model.index(1, 2));
        QCOMPARE(ds.recNo(), 1);
        QTest::keyClick(&g.view, Qt::Key_Down);
        QCOMPARE(ds.recNo(), 2);

        // Reloads reset the model; the grid stays on the dataset's record.
        ds.refresh();
        QCOMPARE(g.currentRow(), 2);
        ds.append();
        // The appended record is row 4, after the four posted ones; cancelling brings the view
        // back to row 2.
        QCOMPARE(g.currentRow(), 4);
        ds.cancel();
        QCOMPARE(g.currentRow(), 2);
        ds.edit();
        ds[u"Name"_s].setValue(u"Abbott"_s);
        ds.post();
        // Compared with recNo rather than a fixed row after the post.
        QCOMPARE(g.currentRow(), ds.recNo());
        ds.last();
        QCOMPARE(g.currentRow(), 3);
        g.pilots.table.clearRecords();
        // With no records left, the view has no current index.
        QVERIFY(!g.view.currentIndex().isValid());
    }

    // Moving the grid's row posts the record left; whatever the post's rule throws, the grid
    // stays on the record, the record stays in edit and the window is told the rule's message
    // (nothing for a quiet abort).
    void gridStaysOnARecordThatCannotBeLeft_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("engine error") << Refusal::Engine;
        QTest::newRow("rule refusal") << Refusal::Rule;
        QTest::newRow("other exception") << Refusal::Other;
        QTest::newRow("post called off") << Refusal::Abort;
    }

    void gridStaysOnARecordThatCannotBeLeft()
    {
        QFETCH(Refusal, refusal);
        Grid g;
        Dataset &ds = g.pilots.table;
        // Every post is refused in the way the row chooses, with the same message each time.
        const Subscription rule = ds.beforePost.add([refusal](Dataset &) { refuse(refusal, u"Name is required."_s); });
        QSignalSpy refused(g.link, &GridCursorLink::moveRefused);
        ds.setRecNo(1);
        ds.edit();
        // Clearing Name leaves the record in edit with a change when the grid tries to leave it.
        ds[u"Name"_s].clear();
        // Asking the view for row 3 would post record 1, which the rule refuses.
        g.view.setCurrentIndex(g.model.index(3, 0));
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.state(), DatasetState::Edit);
        QCOMPARE(g.currentRow(), 1);
        // A quiet abort tells the window nothing; each of the other refusals emits moveRefused
        // once.
        QCOMPARE(refused.size(), refusal == Refusal::Abort ? 0 : 1);
        if (!refused.isEmpty())
            QCOMPARE(refused.at(0).at(0).toString(), u"Name is required."_s);
    }

    // ---- field-bound edits ----------------------------------------------------------------

    void editorShowsTheCurrentRecord_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("line") << Kind::Line << u"Adams"_s << u"Baker"_s;
        // Hours show with their one decimal, so 310 shows as 310.0.
        QTest::newRow("number") << Kind::Number << u"1250.5"_s << u"310.0"_s;
        // Baker has no medical date, duty time or remarks, so those controls show empty on the
        // second record.
        QTest::newRow("date") << Kind::Date << u"03/04/2026"_s << QString();
        // The time shows with seconds although it was set as 8:30.
        QTest::newRow("time") << Kind::Time << u"08:30:00"_s << QString();
        QTest::newRow("check") << Kind::Check << u"checked"_s << u"unchecked"_s;
        QTest::newRow("combo") << Kind::Combo << u"PIC"_s << u"SIC"_s;
        QTest::newRow("combo data") << Kind::ComboData << u"Captain"_s << u"First officer"_s;
        QTest::newRow("lookup") << Kind::Lookup << u"King Air 200"_s << u"Citation CJ3"_s;
        QTest::newRow("memo") << Kind::Memo << u"Checked out\nIFR"_s << QString();
    }

    void editorShowsTheCurrentRecord()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Bench b(kind);
        Dataset &ds = b.pilots.table;
        QCOMPARE(b.shown(), first);
        ds.next();
        QCOMPARE(b.shown(), second);
        // A change made by the program shows at once, and a cancel takes it back.
        ds.prior();
        ds.edit();
        // Copies Baker's value into Adams' record, so the control must show the second text while
        // Adams is still current.
        b.field().setValue(ds.valueAt(1, &b.field()));
        QCOMPARE(b.shown(), second);
        ds.cancel();
        QCOMPARE(b.shown(), first);
        ds.close();
        // A closed dataset shows empty, or unchecked for the check box.
        QCOMPARE(b.shown(), kind == Kind::Check ? u"unchecked"_s : QString());
    }

    void editorWritesOncePerUserEdit_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("stored");
        for (const EditCase &c : editCases())
            QTest::newRow(c.name) << c.kind << c.input << c.stored;
    }

    void editorWritesOncePerUserEdit()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, input);
        QFETCH(QVariant, stored);
        Bench b(kind);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        // The record is put in edit first, so the user's edit is allowed without auto edit.
        b.pilots.table.edit();
        QSignalSpy writes(&b.pilots.table, &Dataset::dataChanged);
        b.userEdit(input);
        // Coming back and leaving again, with nothing typed, writes nothing more.
        b.leave();
        b.editor->setFocus();
        b.leave();
        // Exactly one write of the field across the edit and the extra focus changes.
        QCOMPARE(writesOf(writes, &b.field()), 1);
        QCOMPARE(b.field().value(), stored);
        // The edit is written to the record but not posted.
        QCOMPARE(b.pilots.table.state(), DatasetState::Edit);
    }

    void editorRefusesEditsWhileBrowsing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("autoEdit");
        // The first case of each kind supplies the input and the stored value. Without auto edit
        // the stored value goes unused, because the test checks the old value instead.
        for (const auto &[kind, name] : kKinds) {
            const auto c = std::find_if(editCases().begin(), editCases().end(),
                                        [k = kind](const EditCase &e) { return e.kind == k; });
            QTest::addRow("%s", name) << kind << c->input << QVariant() << false;
            QTest::addRow("%s with auto edit", name) << kind << c->input << c->stored << true;
        }
    }

    void editorRefusesEditsWhileBrowsing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, input);
        QFETCH(QVariant, stored);
        QFETCH(bool, autoEdit);
        Bench b(kind);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.link()->setAutoEdit(autoEdit);
        // While browsing, a control is writable only with auto edit on.
        QCOMPARE(b.link()->isWritable(), autoEdit);
        const QVariant before = b.field().value();
        const QString shownBefore = b.shown();
        QSignalSpy writes(&b.pilots.table, &Dataset::dataChanged);
        b.userEdit(input);
        b.leave();
        if (autoEdit) {
            // The record went into edit under the user's typing, which must survive that.
            QCOMPARE(b.pilots.table.state(), DatasetState::Edit);
            QCOMPARE(writesOf(writes, &b.field()), 1);
            QCOMPARE(b.field().value(), stored);
        } else {
            QCOMPARE(b.pilots.table.state(), DatasetState::Browse);
            QCOMPARE(writes.size(), 0);
            QCOMPARE(b.field().value(), before);
            // After the refused typing, the control shows its old value again.
            QCOMPARE(b.shown(), shownBefore);
        }
    }

    void editorShades_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<int>("role");  // -1: light green
        QTest::addColumn<bool>("writable");
        // Role -1 stands for the light green of a browsing control. Editable states take the Base
        // colour and locked ones the Button colour.
        const struct
        {
            Situation situation;
            const char *name;
            int role;
            bool writable;
        } situations[] = {
            {Situation::Browsing, "browsing", -1, false},
            {Situation::Editing, "editing", QPalette::Base, true},
            {Situation::Inserting, "inserting", QPalette::Base, true},
            {Situation::FieldReadOnly, "read-only field while editing", QPalette::Button, false},
            {Situation::ControlReadOnly, "read-only control while editing", QPalette::Button, false},
            {Situation::Closed, "closed", QPalette::Button, false},
            {Situation::NoRecord, "no record", QPalette::Button, false},
        };
        // Every kind runs in every situation.
        for (const auto &[kind, kindName] : kKinds)
            for (const auto &s : situations)
                QTest::addRow("%s, %s", kindName, s.name) << kind << s.situation << s.role << s.writable;
    }

    void editorShades()
    {
        QFETCH(Kind, kind);
        QFETCH(Situation, situation);
        QFETCH(int, role);
        QFETCH(bool, writable);
        Bench b(kind);
        Dataset &ds = b.pilots.table;
        switch (situation) {
        case Situation::Browsing: break;
        case Situation::Editing: ds.edit(); break;
        case Situation::Inserting: ds.append(); break;
        case Situation::FieldReadOnly:
            b.field().readOnly = true;
            ds.edit();
            break;
        case Situation::ControlReadOnly:
            b.link()->setReadOnly(true);
            ds.edit();
            break;
        case Situation::Closed: ds.close(); break;
        // clearRecords leaves the dataset without a record.
        case Situation::NoRecord: b.pilots.table.clearRecords(); break;
        }
        // The expected colour comes from the application palette for the editor, so it follows the
        // platform style.
        const QColor expected
            = role < 0 ? QColor(192, 220, 192) : QApplication::palette(b.editor).color(QPalette::ColorRole(role));
        QCOMPARE(b.background(), expected);
        QCOMPARE(b.link()->isWritable(), writable);
    }

    void lookupComboFollowsBothDatasets()
    {
        Bench b(Kind::Lookup);
        auto *combo = static_cast<FieldLookupCombo *>(b.editor);
        Dataset &pilots = b.pilots.table;
        Dataset &aircraft = b.pilots.aircraft;
        // Three aircraft, and two columns for Model and Tail.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->model()->columnCount(), 2);

        // A new aircraft shows in the list at once and the pilot's choice stays shown.
        Pilots::add(aircraft, {u"A9"_s, u"N909TQ"_s, u"Dash 8"_s});
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentText(), u"King Air 200"_s);

        // A key found nowhere shows nothing, then the record that gets that key.
        aircraft.last();
        aircraft.deleteRecord();
        pilots.setRecNo(2);
        QCOMPARE(combo->currentIndex(), -1);
        // Adding A9 again makes Clark's key show Dash 8 without a move.
        Pilots::add(aircraft, {u"A9"_s, u"N909TQ"_s, u"Dash 8"_s});
        QCOMPARE(combo->currentText(), u"Dash 8"_s);

        // A key written by the program shows as its record.
        pilots.edit();
        pilots[u"Acft_No"_s].setValue(u"A2"_s);
        QCOMPARE(combo->currentText(), u"Citation CJ3"_s);
        // keyAt maps a list index back to its Acft_No.
        QCOMPARE(combo->keyAt(combo->currentIndex()), QVariant(u"A2"_s));
    }

    // Delete empties a look-up field given by mistake; while browsing it changes nothing.
    void lookupComboClearsWithDelete_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("key");
        QTest::newRow("editing, Delete") << true << int(Qt::Key_Delete);
        QTest::newRow("editing, Backspace") << true << int(Qt::Key_Backspace);
        QTest::newRow("browsing, Delete") << false << int(Qt::Key_Delete);
    }

    void lookupComboClearsWithDelete()
    {
        QFETCH(bool, editing);
        QFETCH(int, key);
        Bench b(Kind::Lookup);
        auto *combo = static_cast<FieldLookupCombo *>(b.editor);
        Dataset &pilots = b.pilots.table;
        const QVariant before = b.field().value();
        // Adams has A1, so there is a value to clear.
        QVERIFY(!before.isNull());
        if (editing)
            pilots.edit();
        QTest::keyClick(combo, Qt::Key(key));
        // The field is cleared and the list shows no item only while editing; browsing keeps both.
        QCOMPARE(b.field().isNull(), editing);
        QCOMPARE(combo->currentIndex() == -1, editing);
        if (!editing)
            QCOMPARE(b.field().value(), before);
    }

    void readOnlyControlUnlocksOnDoubleClick_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("stored");
        for (const auto &[kind, name] : kKinds) {
            const auto c = std::find_if(editCases().begin(), editCases().end(),
                                        [k = kind](const EditCase &e) { return e.kind == k; });
            // The first edit case of each kind supplies the typing done once the control is
            // unlocked.
            QTest::addRow("%s", name) << kind << c->input << c->stored;
        }
    }

    void readOnlyControlUnlocksOnDoubleClick()
    {
        // The data module's pattern: a double-click unlocks a read-only control of a record in
        // edit, leaving it locks it again.
        QFETCH(Kind, kind);
        QFETCH(QString, input);
        QFETCH(QVariant, stored);
        Bench b(kind);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        FieldLink *link = b.link();
        // The control starts locked. The two handlers below unlock it on a double-click while the
        // record is in edit and lock it again when the control is left.
        link->setReadOnly(true);
        connect(link, &FieldLink::doubleClicked, link, [link] {
            if (link->dataset()->isEditing())
                link->setReadOnly(false);
        });
        connect(link, &FieldLink::left, link, [link] { link->setReadOnly(true); });
        b.pilots.table.edit();
        const QColor base = QApplication::palette(b.editor).color(QPalette::Base);
        const QColor buttonFace = QApplication::palette(b.editor).color(QPalette::Button);
        // A locked control in an edited record shades as button face.
        QCOMPARE(b.background(), buttonFace);

        auto *memo = qobject_cast<QPlainTextEdit *>(b.editor);
        // A memo's mouse events go to its viewport, so the double-click is sent there.
        QTest::mouseDClick(memo ? memo->viewport() : b.editor, Qt::LeftButton);
        // A double-click may open a combo's popup, which would take the keys of the edit that
        // follows.
        if (auto *combo = qobject_cast<QComboBox *>(b.editor))
            combo->hidePopup();
        QVERIFY(link->isWritable());
        QCOMPARE(b.background(), base);

        b.userEdit(input);
        b.leave();
        // The unlocked control wrote the user's edit before leaving locked it again.
        QCOMPARE(b.field().value(), stored);
        QVERIFY(!link->isWritable());
        QCOMPARE(b.background(), buttonFace);
    }

    void keyHookConsumesAcceptedKeys()
    {
        // The plus and minus steps of the data module hang here: an accepted key is theirs.
        Bench b(Kind::Number);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        // Steps Hours by 0.1 on Plus and accepts the event; every other key passes through to the
        // control.
        connect(b.link(), &FieldLink::keyPressed, b.link(), [&b](QKeyEvent *event) {
            if (event->key() == Qt::Key_Plus) {
                b.field().setValue(b.field().asFloat() + 0.1);
                event->accept();
            }
        });
        b.pilots.table.edit();
        b.editor->setFocus();
        // End puts the cursor after 1250.5.
        QTest::keyClick(b.editor, Qt::Key_End);
        QTest::keyClick(b.editor, Qt::Key_Plus);
        // The accepted Plus reached the line edit as no text; the field's new value, 1250.6, shows
        // instead.
        QCOMPARE(b.shown(), u"1250.6"_s);
        // Backspace and 9 reach the control as usual and turn 1250.6 into 1250.9.
        QTest::keyClick(b.editor, Qt::Key_Backspace);
        QTest::keyClick(b.editor, Qt::Key_9);
        QCOMPARE(b.shown(), u"1250.9"_s);
    }

    void pendingEditIsWrittenByCommitAll_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("line") << Kind::Line << QVariant(u"Morgan42"_s);
        // In the number control, Ctrl+A followed by typing Morgan42 keeps only the digits, stored
        // as 42.
        QTest::newRow("number") << Kind::Number << QVariant(42.0);
        QTest::newRow("memo") << Kind::Memo << QVariant(u"Morgan42"_s);
    }

    void pendingEditIsWrittenByCommitAll()
    {
        // Posting from a shortcut leaves the focus in the control the user is typing in.
        QFETCH(Kind, kind);
        QFETCH(QVariant, stored);
        Bench b(kind);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.pilots.table.edit();
        b.editor->setFocus();
        QTest::keyClick(b.editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b.editor, u"Morgan42"_s);
        QSignalSpy writes(&b.pilots.table, &Dataset::dataChanged);
        // Commits every bound control under the window while the focus is still in the editor.
        FieldLink::commitAll(&b.window);
        QCOMPARE(writesOf(writes, &b.field()), 1);
        QCOMPARE(b.field().value(), stored);
        b.leave();
        // Leaving afterwards writes nothing more.
        QCOMPARE(writesOf(writes, &b.field()), 1);
    }

    void refusedInputShowsTheStoredValue_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the field's rule") << Kind::Number << u"-5"_s << u"Hours cannot be negative."_s;
        // 90000 passes the negative check and fails the upper limit, thrown as the rules' own
        // error type.
        QTest::newRow("refused by a rule's own error")
            << Kind::Number << u"90000"_s << u"More hours than a career holds."_s;
        QTest::newRow("a date that does not exist")
            << Kind::Date << u"02/30/2026"_s << u"\"02/30/2026\" is not a valid value for Med_Due."_s;
        // An unfinished time is refused like a date that does not exist, instead of being stored.
        QTest::newRow("an unfinished time") << Kind::Time << u"14:"_s << u"\"14:\" is not a valid value for Duty_On."_s;
    }

    void refusedInputShowsTheStoredValue()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, input);
        QFETCH(QString, message);
        Bench b(kind);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        // Bound to Hours, so only the number cases meet it; the date and time cases are refused by
        // their own parsing.
        const Subscription rule = b.pilots.table[u"Hours"_s].onValidate.add([](Field &, QVariant &v) {
            if (v.toDouble() < 0)
                throw EngineError(ErrorCode::InvalidOperation, u"Hours cannot be negative."_s);
            if (v.toDouble() > 50000)
                refuse(Refusal::Rule, u"More hours than a career holds."_s);
        });
        b.pilots.table.edit();
        const QVariant before = b.field().value();
        const QString shownBefore = b.shown();
        QSignalSpy refused(b.link(), &FieldLink::writeRefused);
        b.userEdit(input);
        b.leave();
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), message);
        // The field keeps its value, the control shows it again and the record stays in edit.
        QCOMPARE(b.field().value(), before);
        QCOMPARE(b.shown(), shownBefore);
        QCOMPARE(b.pilots.table.state(), DatasetState::Edit);
    }

    void autoEditDoesNotEchoTheOldValue()
    {
        // Putting the record into edit re-reads it; that must not flash the old value into
        // the control the user is finishing (nor move its cursor).
        Bench b(Kind::Line);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.link()->setAutoEdit(true);
        b.editor->setFocus();
        QTest::keyClick(b.editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b.editor, u"Morgan"_s);
        // The spy starts after the typing, so only changes caused by the commit are counted, and
        // none are expected.
        QSignalSpy shown(static_cast<QLineEdit *>(b.editor), &QLineEdit::textChanged);
        QTest::keyClick(b.editor, Qt::Key_Return);
        QCOMPARE(b.pilots.table.state(), DatasetState::Edit);
        QCOMPARE(b.field().value(), QVariant(u"Morgan"_s));
        QCOMPARE(shown.size(), 0);
    }

    void halfTypedTextSurvivesOtherFieldsChanging()
    {
        Bench b(Kind::Line);
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.pilots.table.edit();
        b.editor->setFocus();
        QTest::keyClick(b.editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b.editor, u"Mor"_s);
        // A program write to another field of the same record must leave the half-typed text in
        // place.
        b.pilots.table[u"Hours"_s].setValue(1.0);
        QCOMPARE(b.shown(), u"Mor"_s);
        b.leave();
        // The half-typed text is still what leaving writes.
        QCOMPARE(b.field().value(), QVariant(u"Mor"_s));
    }
};

// Creates the application that the widget tests need and runs every private slot.
QTEST_MAIN(TestDataUi)
#include "test_dataui.moc"
