/*
 * Qt Test suite that drives the options window, TfrmOptions, against a data module built by
 * ModuleFixture. init gives each test a fresh fixture whose prompts go to a ScriptedPrompter and
 * whose error messages collect in m_errors, and it requires the options table to hold one row.
 * makeWindow wires the window's permission check to a callback that records each flag name asked
 * and answers with m_allow. Tests act through the window's three buttons and through controls
 * found by their dataField property. They then check the dataset state, the data module's
 * sticky-edit flag, and what a second connection reads back through stored(). The colour-storage
 * functions and the rounding-grid rows are also checked directly, row by row.
 */
#include "calc/ElapsedTime.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldAccess.h"
#include "core/dataui/FieldCheckBox.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/options/OptionsRecord.h"
#include "core/options/ProgramFormats.h"
#include "core/optionswindow/FieldColorBox.h"
#include "core/optionswindow/RoundingGrid.h"
#include "core/optionswindow/TfrmOptions.h"
#include "dbmanage/engine/MemTable.h"
#include "testsupport/module/ModuleFixture.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::options::OptionsRecord;
using namespace twq::core::optionswindow;
namespace db = twq::dbmanage;
namespace calc = twq::calc;
namespace helpers = twq::core::helpers;
namespace ui = twq::core::dataui;

// These declarations let QTest::addColumn and QFETCH carry OptionsPage and RoundingScheme values
// in data-driven rows.
Q_DECLARE_METATYPE(OptionsPage)
Q_DECLARE_METATYPE(calc::RoundingScheme)

namespace {

// Answers the boxes from a script and keeps what was asked; unscripted boxes get No.
class ScriptedPrompter : public helpers::Prompter
{
public:
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        // Every box's text is kept in order, and tests compare the whole list, so one unexpected
        // extra box makes them fail.
        asked.append(text);
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    }
    // Beeps are dropped and not recorded, so no test can observe them.
    void beep() override {}

    QList<QMessageBox::StandardButton> answers;
    QStringList asked;
};

// These three fields each back a FieldColorBox whose enabled state tests tie to edit mode. The
// function-local static keeps the returned reference valid for the whole run.
const QStringList &colourFields()
{
    static const QStringList fields{u"PreMonthColor"_s, u"GraceMonthColor"_s, u"ExpiredColor"_s};
    return fields;
}

// Scans every descendant widget and returns the first whose dynamic "dataField" property matches
// the field name exactly, with case significant. Returns nullptr when none matches.
QWidget *controlOf(const QWidget &form, const QString &field)
{
    const QList<QWidget *> all = form.findChildren<QWidget *>();
    for (QWidget *w : all)
        if (w->property("dataField").toString() == field)
            return w;
    return nullptr;
}

template <typename W>
W *control(const QWidget &form, const QString &field)
{
    // qobject_cast gives nullptr both when no widget carries the field and when the widget is not
    // a W.
    return qobject_cast<W *>(controlOf(form, field));
}

QPushButton *button(const QWidget &form, const char *name)
{
    // Looks the button up by objectName; the window's captions change with mode, so tests never
    // find buttons by their text.
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

// A finished user edit: the text replaces what is there, then Return.
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // leavingWhileEditingPosts leaves out this key to produce an unfinished edit.
    QTest::keyClick(edit, Qt::Key_Return);
}

// A user's choice in a drop-down list.
void choose(QComboBox *combo, const QVariant &data)
{
    const int index = combo->findData(data);
    // Inside this void helper a failed QVERIFY2 records the missing value and returns before the
    // combo is touched.
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    combo->setCurrentIndex(index);
    // setCurrentIndex alone never emits activated, which Qt keeps for user interaction, so it is
    // emitted by hand to run the window's user-choice handling.
    emit combo->activated(index);
}

void chooseText(QComboBox *combo, const QString &text)
{
    // Matches the displayed item text rather than the item data; it is used for DateFmt, where the
    // test knows the format text.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QColor background(QWidget *w)
{
    // The Base palette role is the colour tests compare with the read-only and editing shades.
    return w->palette().color(QPalette::Base);
}

}  // namespace

class TestOptionsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyOptionFieldIsBound();
    void opensOnPage_data();
    void opensOnPage();
    void browseMode();
    void editSaveRoundTrip();
    void editRefused_data();
    void editRefused();
    void lockedRecordStaysBrowsing();
    void editWithoutDataFolder();
    void valuesOutsideTheirRange_data();
    void valuesOutsideTheirRange();
    void cancel_data();
    void cancel();
    void leavingWhileEditingPosts_data();
    void leavingWhileEditingPosts();
    void timerPostReturnsToBrowsing();
    void stepKeys();
    void colourWrittenAtOnce_data();
    void colourWrittenAtOnce();
    void storedColourLayout_data();
    void storedColourLayout();
    void roundingGridRows_data();
    void roundingGridRows();
    void gridFollowsChosenScheme();
    void dateFormatReachesLaterDateEdits();

private:
    std::unique_ptr<TfrmOptions> makeWindow();
    void startEditing(TfrmOptions &w);
    QVariant stored(const QString &field);

    // m_dm, m_options and m_table point into the fixture and are meaningful only while m_fx lives.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    OptionsRecord *m_options = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // The override holds the prompter, so the prompter must exist first and be released last.
    std::unique_ptr<helpers::PrompterOverride> m_override;
    db::Table *m_table = nullptr;
    QStringList m_errors;
    // Flag names the permission callback was asked for, in order; m_allow is its answer and is
    // reset to true before every test.
    QStringList m_permissionsAsked;
    bool m_allow = true;
};

// All setup is per test in init, so nothing is shared between test functions.
void TestOptionsWindow::initTestCase()
{}

void TestOptionsWindow::init()
{
    m_errors.clear();
    m_permissionsAsked.clear();
    m_allow = true;
    // The prompter and override are created before the fixture, so the fixture's lifetime is
    // covered by the scripted answers.
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
    m_table = m_dm->table(u"tblOptions"_s);
    QVERIFY(m_table);
    m_table->open();
    // The options table must hold exactly one row, the record every test edits.
    QCOMPARE(m_table->recordCount(), 1);
}

void TestOptionsWindow::cleanup()
{
    m_options = nullptr;
    m_dm = nullptr;
    // The fixture goes first, then the override, then the prompter the override refers to.
    m_fx.reset();
    m_override.reset();
    m_prompter.reset();
}

std::unique_ptr<TfrmOptions> TestOptionsWindow::makeWindow()
{
    // The callback turns each permission code into its flag name with permissionFlagName, records
    // it, and answers with m_allow.
    return std::make_unique<TfrmOptions>(*m_dm, *m_options, [this](int code) {
        m_permissionsAsked.append(twq::core::login::permissionFlagName(code));
        return m_allow;
    });
}

void TestOptionsWindow::startEditing(TfrmOptions &w)
{
    // Clicks Edit; the test fails here when the table did not enter edit, for example if m_allow
    // is false.
    button(w, "firstButton")->click();
    QVERIFY(m_table->isEditing());
}

QVariant TestOptionsWindow::stored(const QString &field)
{
    // What another workstation would read: the committed row, not the window's record.
    db::Connection other;
    // A separate Connection on the fixture's data folder sees only posted changes, never the
    // window's pending edit. It reads the first row, relying on the single options row init
    // checks.
    other.open(m_fx->dataFolder());
    db::Table options(&other, u"Options"_s);
    options.open();
    options.first();
    return options.fieldByName(field)->value();
}

void TestOptionsWindow::everyOptionFieldIsBound()
{
    auto w = makeWindow();
    QStringList bound;
    const QList<ui::FieldLink *> links = w->findChildren<ui::FieldLink *>();
    for (const ui::FieldLink *link : links) {
        QCOMPARE(link->dataset(), m_table);
        QVERIFY2(link->field(), qPrintable(link->fieldName()));
        bound.append(link->fieldName().toLower());
    }
    QStringList expected;
    for (const db::Field *f : m_table->fields())
        if (f->kind() == db::FieldKind::Data)
            expected.append(f->name().toLower());
    // The key and the stamp belong to the data module.
    for (const QString &own : {u"options_no"_s, u"modified"_s, u"modifiedby"_s})
        QVERIFY(expected.removeOne(own));
    bound.sort();
    expected.sort();
    QCOMPARE(bound, expected);
}

void TestOptionsWindow::opensOnPage_data()
{
    QTest::addColumn<OptionsPage>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("program") << OptionsPage::Program << u"Program Options"_s << QSize(500, 290);
    QTest::newRow("flight log") << OptionsPage::FlightLog << u"Flight Log Options"_s << QSize(500, 290);
    QTest::newRow("pilot records") << OptionsPage::PilotRecords << u"Pilot Records Options"_s << QSize(675, 364);
    QTest::newRow("aircraft records") << OptionsPage::AircraftRecords << u"Aircraft Record Options"_s
                                      << QSize(500, 290);
    QTest::newRow("report") << OptionsPage::Report << u"Report Options"_s << QSize(460, 240);
}

void TestOptionsWindow::opensOnPage()
{
    QFETCH(OptionsPage, page);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    auto w = makeWindow();
    // From the largest page first, so a page cannot keep the size of the one before.
    w->openOnPage(OptionsPage::PilotRecords);
    w->openOnPage(page);
    QVERIFY(w->isVisible());
    QCOMPARE(w->page(), page);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->size(), size);
    // The page's minimumSizeHint must fit inside the fixed size, and a failure prints what the
    // page needs.
    QVERIFY2(
        w->minimumSizeHint().width() <= size.width() && w->minimumSizeHint().height() <= size.height(),
        qPrintable(u"the page needs %1 x %2"_s.arg(w->minimumSizeHint().width()).arg(w->minimumSizeHint().height())));
}

void TestOptionsWindow::browseMode()
{
    auto w = makeWindow();
    w->show();
    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    QVERIFY(button(*w, "secondButton")->isHidden());
    QCOMPARE(button(*w, "thirdButton")->text(), u"Close"_s);
    for (const QString &f : colourFields())
        QVERIFY2(!control<FieldColorBox>(*w, f)->isEnabled(), qPrintable(f));
    auto *company = control<ui::FieldLineEdit>(*w, u"CompanyName"_s);
    QCOMPARE(company->text(), u"Generic Charter Inc"_s);
    QVERIFY(company->isReadOnly());
    QCOMPARE(background(company), ui::shadeColour(ui::FieldShade::ReadOnly, company));

    // Nothing typed while browsing reaches the record.
    type(company, u"Someone Else"_s);
    // Typing and Return into the read-only field leave the table in Browse with the old value.
    QCOMPARE(m_table->state(), db::DatasetState::Browse);
    QCOMPARE(m_table->fieldByName(u"CompanyName"_s)->asString(), u"Generic Charter Inc"_s);
}

void TestOptionsWindow::editSaveRoundTrip()
{
    auto w = makeWindow();
    w->show();
    startEditing(*w);
    // Edit asks exactly one permission, OPOpn, once.
    QCOMPARE(m_permissionsAsked, QStringList{u"OPOpn"_s});
    // The data module marks the record sticky while the window edits it, and the save clears this
    // again.
    QVERIFY(m_dm->IsStickyEdit(*m_table));
    QCOMPARE(button(*w, "firstButton")->text(), u"Save"_s);
    QVERIFY(!button(*w, "secondButton")->isHidden());
    QCOMPARE(button(*w, "secondButton")->text(), u"Save && Close"_s);
    QCOMPARE(button(*w, "thirdButton")->text(), u"Cancel"_s);
    for (const QString &f : colourFields())
        QVERIFY2(control<FieldColorBox>(*w, f)->isEnabled(), qPrintable(f));
    auto *company = control<ui::FieldLineEdit>(*w, u"CompanyName"_s);
    QVERIFY(!company->isReadOnly());
    QCOMPARE(background(company), ui::shadeColour(ui::FieldShade::Editing, company));

    type(company, u"Tarnwick Air"_s);
    type(control<ui::FieldNumberEdit>(*w, u"MaxDuty"_s), u"13.5"_s);
    type(control<ui::FieldNumberEdit>(*w, u"F121Sup_DayOffIn"_s), u"6"_s);
    choose(control<ui::FieldComboBox>(*w, u"DistUnits"_s), u"N"_s);
    choose(control<ui::FieldComboBox>(*w, u"TL_DM"_s), u"M"_s);
    choose(control<ui::FieldComboBox>(*w, u"RoundingFactor"_s), u"2"_s);
    // The click flips the box, so the stored false below means the record started as true.
    control<ui::FieldCheckBox>(*w, u"EnforceCloseSequencing"_s)->click();
    // Not saved yet: nobody else sees it.
    QCOMPARE(stored(u"CompanyName"_s).toString(), u"Generic Charter Inc"_s);

    // The spy is attached before Save so that exactly one loaded emission from the save is
    // counted.
    QSignalSpy loaded(m_options, &OptionsRecord::loaded);
    button(*w, "firstButton")->click();
    QCOMPARE(m_table->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->IsStickyEdit(*m_table));
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(stored(u"CompanyName"_s).toString(), u"Tarnwick Air"_s);
    QCOMPARE(stored(u"MaxDuty"_s).toDouble(), 13.5);
    QCOMPARE(stored(u"F121Sup_DayOffIn"_s).toInt(), 6);
    QCOMPARE(stored(u"DistUnits"_s).toString(), u"N"_s);
    QCOMPARE(stored(u"TL_DM"_s).toString(), u"M"_s);
    QCOMPARE(stored(u"RoundingFactor"_s).toInt(), 2);
    QCOMPARE(stored(u"EnforceCloseSequencing"_s).toBool(), false);
    // ModifiedBy is filled on post even though the window never binds it.
    QVERIFY(!stored(u"ModifiedBy"_s).toString().isEmpty());
    // The options in memory follow the save, and with them the rules that read them.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(m_options->current().companyName, u"Tarnwick Air"_s);
    // Distance unit "N" reads back as DistanceUnit(0), and rounding factor "2" gives the
    // UsAirForce scheme in the formats.
    QCOMPARE(m_options->current().distanceUnit, calc::DistanceUnit(0));
    QCOMPARE(m_options->formats().roundingScheme(), calc::RoundingScheme::UsAirForce);

    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    QVERIFY(button(*w, "secondButton")->isHidden());
    QCOMPARE(button(*w, "thirdButton")->text(), u"Close"_s);
    QVERIFY(company->isReadOnly());
    QVERIFY(!control<FieldColorBox>(*w, u"ExpiredColor"_s)->isEnabled());
    // A full edit-and-save shows no box at all.
    QVERIFY(m_prompter->asked.isEmpty());
}

void TestOptionsWindow::editRefused_data()
{
    QTest::addColumn<bool>("withCheck");
    QTest::newRow("permission refused") << true;
    QTest::newRow("no permission check given") << false;
}

void TestOptionsWindow::editRefused()
{
    QFETCH(bool, withCheck);
    m_allow = false;
    auto w
        = withCheck ? makeWindow() : std::make_unique<TfrmOptions>(*m_dm, *m_options, TfrmOptions::PermissionCheck());
    w->show();
    button(*w, "firstButton")->click();
    QCOMPARE(m_permissionsAsked, withCheck ? QStringList{u"OPOpn"_s} : QStringList());
    QCOMPARE(m_table->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->IsStickyEdit(*m_table));
    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    QVERIFY(button(*w, "secondButton")->isHidden());
    QVERIFY(control<ui::FieldLineEdit>(*w, u"CompanyName"_s)->isReadOnly());
    // The check tells the user; the window adds nothing.
    QVERIFY(m_prompter->asked.isEmpty());
    QVERIFY(m_errors.isEmpty());
}

void TestOptionsWindow::lockedRecordStaysBrowsing()
{
    // A second connection holds the options row in edit, so the window's Edit must fail on the
    // lock.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table held(&other, u"Options"_s);
    held.open();
    held.first();
    held.edit();

    auto w = makeWindow();
    w->show();
    button(*w, "firstButton")->click();
    // The lock is reported once through the fixture's error hook with this exact text, and the
    // window stays browsing.
    QCOMPARE(m_errors, QStringList{u"Record is locked by another user. Try again later."_s});
    QCOMPARE(m_table->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->IsStickyEdit(*m_table));
    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    // Cancelling releases the second connection's hold on the row.
    held.cancel();
}

void TestOptionsWindow::editWithoutDataFolder()
{
    // With the table closed before the window is built, the fields show empty text.
    m_table->close();
    auto w = makeWindow();
    w->show();
    QVERIFY(control<ui::FieldLineEdit>(*w, u"CompanyName"_s)->text().isEmpty());
    button(*w, "firstButton")->click();
    // Edit then gives exactly this one box and leaves the table Inactive.
    QCOMPARE(m_prompter->asked, QStringList{u"The options cannot be edited while no data folder is open."_s});
    QCOMPARE(m_table->state(), db::DatasetState::Inactive);
    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    // The grid still shows the scheme the calculations use.
    auto *grid = w->findChild<QTableWidget *>(u"roundingGrid"_s);
    QCOMPARE(grid->item(0, 0)->text(),
             twq::core::optionswindow::roundingGridRows(m_options->formats().roundingScheme()).first().minutes);
}

void TestOptionsWindow::valuesOutsideTheirRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("zone 23") << u"Zone"_s << u"23"_s << 0 << true;
    QTest::newRow("zone -23 (a minus sign, not a step)") << u"Zone"_s << u"-23"_s << 0 << true;
    QTest::newRow("zone 24") << u"Zone"_s << u"24"_s << 0 << false;
    QTest::newRow("report zone -24") << u"ZoneR"_s << u"-24"_s << 0 << false;
    QTest::newRow("clock zone -5") << u"ZoneL"_s << u"-5"_s << 0 << true;
    QTest::newRow("clock zone 30") << u"ZoneL"_s << u"30"_s << 0 << false;
    QTest::newRow("rest cycle 2") << u"F121Sup_DayOffIn"_s << u"2"_s << 7 << true;
    QTest::newRow("rest cycle 365") << u"F121Sup_DayOffIn"_s << u"365"_s << 7 << true;
    QTest::newRow("rest cycle 1") << u"F121Sup_DayOffIn"_s << u"1"_s << 7 << false;
    QTest::newRow("rest cycle 366") << u"F121Sup_DayOffIn"_s << u"366"_s << 7 << false;
    QTest::newRow("warning 1") << u"F121Sup_DayOffWarning"_s << u"1"_s << 2 << true;
    QTest::newRow("warning 99") << u"F121Sup_DayOffWarning"_s << u"99"_s << 2 << true;
    QTest::newRow("warning 0") << u"F121Sup_DayOffWarning"_s << u"0"_s << 2 << false;
    QTest::newRow("warning 100") << u"F121Sup_DayOffWarning"_s << u"100"_s << 2 << false;
}

void TestOptionsWindow::valuesOutsideTheirRange()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, before);
    QFETCH(bool, accepted);
    auto w = makeWindow();
    w->show();
    startEditing(*w);
    auto *edit = control<ui::FieldNumberEdit>(*w, field);
    QVERIFY(edit);
    type(edit, typed);
    // On a refusal both the field and the editor text return to before; for example typing 366
    // into the rest cycle leaves 7.
    QCOMPARE(m_table->fieldByName(field)->asInteger(), accepted ? typed.toInt() : before);
    QCOMPARE(edit->text(), accepted ? typed : QString::number(before));
    // A refusal is said at once; the record stays in edit for another try.
    QCOMPARE(m_prompter->asked.size(), accepted ? 0 : 1);
    if (!accepted)
        QVERIFY2(m_prompter->asked.first().contains(u"must be"_s), qPrintable(m_prompter->asked.first()));
    // Refused or not, the record stays in Edit.
    QCOMPARE(m_table->state(), db::DatasetState::Edit);
}

void TestOptionsWindow::cancel_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
}

void TestOptionsWindow::cancel()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, cancelled);
    auto w = makeWindow();
    w->show();
    startEditing(*w);
    auto *company = control<ui::FieldLineEdit>(*w, u"CompanyName"_s);
    type(company, u"Tarnwick Air"_s);
    // chooseColor writes the field at once, so Cancel must also undo the colour as well as the
    // typed text.
    control<FieldColorBox>(*w, u"ExpiredColor"_s)->chooseColor(Qt::red);

    m_prompter->answers = {answer};
    button(*w, "thirdButton")->click();
    QCOMPARE(m_prompter->asked, QStringList{u"Cancel changes?"_s});
    // Cancel never closes the window, whichever answer is given.
    QVERIFY(w->isVisible());
    if (cancelled) {
        QCOMPARE(m_table->state(), db::DatasetState::Browse);
        QVERIFY(!m_dm->IsStickyEdit(*m_table));
        QCOMPARE(company->text(), u"Generic Charter Inc"_s);
        // Undoing the colour brings back the stored 0, which the box shows as black.
        QCOMPARE(m_table->fieldByName(u"ExpiredColor"_s)->asInteger(), 0);
        QCOMPARE(control<FieldColorBox>(*w, u"ExpiredColor"_s)->color(), QColor(Qt::black));
        QCOMPARE(button(*w, "thirdButton")->text(), u"Close"_s);
    } else {
        QCOMPARE(m_table->state(), db::DatasetState::Edit);
        QVERIFY(m_dm->IsStickyEdit(*m_table));
        QCOMPARE(company->text(), u"Tarnwick Air"_s);
        QCOMPARE(button(*w, "thirdButton")->text(), u"Cancel"_s);
    }
    // Neither answer posts anything, so the committed row keeps its old name.
    QCOMPARE(stored(u"CompanyName"_s).toString(), u"Generic Charter Inc"_s);
}

void TestOptionsWindow::leavingWhileEditingPosts_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save && Close") << u"save and close"_s;
    QTest::newRow("close box") << u"close"_s;
    QTest::newRow("escape") << u"escape"_s;
}

void TestOptionsWindow::leavingWhileEditingPosts()
{
    QFETCH(QString, how);
    auto w = makeWindow();
    w->show();
    startEditing(*w);
    auto *company = control<ui::FieldLineEdit>(*w, u"CompanyName"_s);
    // Typed but not finished: leaving must not lose it.
    company->selectAll();
    QTest::keyClicks(company, u"Tarnwick Air"_s);
    if (how == u"save and close"_s)
        button(*w, "secondButton")->click();
    else if (how == u"close"_s)
        w->close();
    else
        QTest::keyClick(w.get(), Qt::Key_Escape);
    // Each way closes the window, posts the unfinished text and asks nothing.
    QVERIFY(!w->isVisible());
    QCOMPARE(m_table->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->IsStickyEdit(*m_table));
    QCOMPARE(stored(u"CompanyName"_s).toString(), u"Tarnwick Air"_s);
    QVERIFY(m_prompter->asked.isEmpty());
}

void TestOptionsWindow::timerPostReturnsToBrowsing()
{
    // A post the window did not make (another part of the program) ends its edit mode too.
    auto w = makeWindow();
    w->show();
    startEditing(*w);
    // The post goes through the data module directly, with no button click, and the buttons and
    // read-only state must still return to browsing.
    m_dm->PostStickyRecord(*m_table);
    QCOMPARE(button(*w, "firstButton")->text(), u"Edit"_s);
    QVERIFY(button(*w, "secondButton")->isHidden());
    QVERIFY(control<ui::FieldLineEdit>(*w, u"CompanyName"_s)->isReadOnly());
}

void TestOptionsWindow::stepKeys()
{
    // Counts step with plus and minus as in every record window; only while editing.
    auto w = makeWindow();
    w->show();
    auto *cycle = control<ui::FieldNumberEdit>(*w, u"F121Sup_DayOffIn"_s);
    // While browsing, plus leaves the stored 7 unchanged.
    QTest::keyClick(cycle, Qt::Key_Plus);
    QCOMPARE(m_table->fieldByName(u"F121Sup_DayOffIn"_s)->asInteger(), 7);
    startEditing(*w);
    QTest::keyClick(cycle, Qt::Key_Plus);
    QCOMPARE(m_table->fieldByName(u"F121Sup_DayOffIn"_s)->asInteger(), 8);
    QTest::keyClick(cycle, Qt::Key_Minus);
    QTest::keyClick(cycle, Qt::Key_Minus);
    // In edit mode plus goes 7 to 8, then two minuses go 8 to 7 to 6.
    QCOMPARE(m_table->fieldByName(u"F121Sup_DayOffIn"_s)->asInteger(), 6);
}

void TestOptionsWindow::colourWrittenAtOnce_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("pre-month") << u"PreMonthColor"_s;
    QTest::newRow("grace month") << u"GraceMonthColor"_s;
    QTest::newRow("expired") << u"ExpiredColor"_s;
}

void TestOptionsWindow::colourWrittenAtOnce()
{
    QFETCH(QString, field);
    auto w = makeWindow();
    w->openOnPage(OptionsPage::Report);
    auto *box = control<FieldColorBox>(*w, field);
    QVERIFY(box);
    // chooseColor returns false and writes nothing while browsing, so the field keeps 0.
    QVERIFY(!box->chooseColor(QColor(0, 0, 255)));  // browsing: nothing written
    QCOMPARE(m_table->fieldByName(field)->asInteger(), 0);

    startEditing(*w);
    QSignalSpy changed(m_table, &db::Dataset::dataChanged);
    // In edit mode one choice gives exactly one dataChanged and stores 0xFF0000, because blue goes
    // in the high byte.
    QVERIFY(box->chooseColor(QColor(0, 0, 255)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_table->fieldByName(field)->asInteger(), 0xFF0000);
    QCOMPARE(box->color(), QColor(0, 0, 255));
    // Save posts the colour, so another connection reads the same value.
    button(*w, "firstButton")->click();
    QCOMPARE(stored(field).toInt(), 0xFF0000);
}

void TestOptionsWindow::storedColourLayout_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("black") << qint64(0) << QColor(0, 0, 0);
    QTest::newRow("red in the low byte") << qint64(0x0000FF) << QColor(255, 0, 0);
    QTest::newRow("green") << qint64(0x00FF00) << QColor(0, 255, 0);
    QTest::newRow("blue in the high byte") << qint64(0xFF0000) << QColor(0, 0, 255);
    QTest::newRow("mixed") << qint64(0x336699) << QColor(0x99, 0x66, 0x33);
}

void TestOptionsWindow::storedColourLayout()
{
    QFETCH(qint64, stored);
    QFETCH(QColor, colour);
    // The check runs in both directions, so each conversion is the exact inverse of the other for
    // these values.
    QCOMPARE(colorOfStored(stored), colour);
    QCOMPARE(qint64(storedOfColor(colour)), stored);
}

void TestOptionsWindow::roundingGridRows_data()
{
    QTest::addColumn<calc::RoundingScheme>("scheme");
    QTest::addColumn<QStringList>("minutes");
    QTest::newRow("Decimal A") << calc::RoundingScheme::DecimalA
                               << QStringList{u"0:00 - 0:02"_s, u"0:03 - 0:08"_s, u"0:09 - 0:14"_s, u"0:15 - 0:20"_s,
                                              u"0:21 - 0:26"_s, u"0:27 - 0:32"_s, u"0:33 - 0:38"_s, u"0:39 - 0:44"_s,
                                              u"0:45 - 0:50"_s, u"0:51 - 0:56"_s, u"0:57 - 0:60"_s};
    QTest::newRow("Decimal B") << calc::RoundingScheme::DecimalB
                               << QStringList{u"0:00 - 0:03"_s, u"0:04 - 0:09"_s, u"0:10 - 0:15"_s, u"0:16 - 0:21"_s,
                                              u"0:22 - 0:27"_s, u"0:28 - 0:33"_s, u"0:34 - 0:39"_s, u"0:40 - 0:45"_s,
                                              u"0:46 - 0:51"_s, u"0:52 - 0:57"_s, u"0:58 - 0:60"_s};
    QTest::newRow("US Air Force") << calc::RoundingScheme::UsAirForce
                                  << QStringList{u"0:00 - 0:02"_s, u"0:03 - 0:08"_s, u"0:09 - 0:14"_s, u"0:15 - 0:20"_s,
                                                 u"0:21 - 0:26"_s, u"0:27 - 0:33"_s, u"0:34 - 0:39"_s, u"0:40 - 0:45"_s,
                                                 u"0:46 - 0:51"_s, u"0:52 - 0:57"_s, u"0:58 - 0:60"_s};
    const QStringList fromOne{u"0:00 - 0:00"_s, u"0:01 - 0:06"_s, u"0:07 - 0:12"_s, u"0:13 - 0:18"_s,
                              u"0:19 - 0:24"_s, u"0:25 - 0:30"_s, u"0:31 - 0:36"_s, u"0:37 - 0:42"_s,
                              u"0:43 - 0:48"_s, u"0:49 - 0:54"_s, u"0:55 - 0:60"_s};
    QTest::newRow("US Navy") << calc::RoundingScheme::UsNavy << fromOne;
    QTest::newRow("US Army") << calc::RoundingScheme::UsArmy << fromOne;
}

void TestOptionsWindow::roundingGridRows()
{
    QFETCH(calc::RoundingScheme, scheme);
    QFETCH(QStringList, minutes);
    const QList<RoundingGridRow> rows = twq::core::optionswindow::roundingGridRows(scheme);
    // Row count and both columns are compared for every row, with the tenths the same for all
    // schemes.
    QCOMPARE(rows.size(), RoundingGridRowCount);
    const QStringList tenths{u"0.0"_s, u"0.1"_s, u"0.2"_s, u"0.3"_s, u"0.4"_s, u"0.5"_s,
                             u"0.6"_s, u"0.7"_s, u"0.8"_s, u"0.9"_s, u"1.0"_s};
    for (int i = 0; i < RoundingGridRowCount; ++i) {
        QCOMPARE(rows[i].minutes, minutes[i]);
        QCOMPARE(rows[i].tenths, tenths[i]);
    }
}

void TestOptionsWindow::gridFollowsChosenScheme()
{
    auto w = makeWindow();
    auto *grid = w->findChild<QTableWidget *>(u"roundingGrid"_s);
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), RoundingGridRowCount);
    auto shown = [grid] {
        QList<RoundingGridRow> rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows.append({grid->item(r, 0)->text(), grid->item(r, 1)->text()});
        return rows;
    };
    // A new record's scheme, then the one chosen while editing, before it is saved.
    QCOMPARE(shown(), twq::core::optionswindow::roundingGridRows(calc::RoundingScheme::UsArmy));
    auto *choice = control<ui::FieldComboBox>(*w, u"RoundingFactor"_s);
    // The displayed item text is compared exactly, tab included.
    QCOMPARE(choice->currentText(), u"US Army (Army 2408)\t4"_s);
    startEditing(*w);
    choose(choice, u"1"_s);
    // Choosing "1" switches the grid to DecimalB before anything is saved.
    QCOMPARE(shown(), twq::core::optionswindow::roundingGridRows(calc::RoundingScheme::DecimalB));
    // Cancelled: back to the stored scheme.
    m_prompter->answers = {QMessageBox::Yes};
    button(*w, "thirdButton")->click();
    QCOMPARE(shown(), twq::core::optionswindow::roundingGridRows(calc::RoundingScheme::UsArmy));
}

void TestOptionsWindow::dateFormatReachesLaterDateEdits()
{
    // A table of the data folder: its fields follow the formats of the module's connection.
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (Arpt_No, ID, FAA_IED) VALUES (?, ?, ?)"_s,
                         {u"A1"_s, u"KAAA"_s, QDate(2026, 3, 4)});
    db::Table dates(&m_dm->adcOps, u"AIRPORTS"_s);
    dates.open();
    dates.first();
    const ui::FieldDateEdit before(&dates, u"FAA_IED"_s);
    // An editor built before the change shows month first, 03/04/2026.
    QCOMPARE(before.text(), u"03/04/2026"_s);

    auto w = makeWindow();
    w->show();
    startEditing(*w);
    chooseText(control<ui::FieldComboBox>(*w, u"DateFmt"_s), u"dd/mm/yyyy"_s);
    // Chosen but not saved: the program keeps its format.
    QCOMPARE(m_options->formats().shortDateFormat(), u"mm/dd/yyyy"_s);
    button(*w, "firstButton")->click();
    QCOMPARE(stored(u"DateFmt"_s).toString(), u"dd/mm/yyyy"_s);

    QCOMPARE(m_options->formats().shortDateFormat(), u"dd/mm/yyyy"_s);
    // The connection's own date setting follows the save in its own notation, compared
    // lower-cased.
    QCOMPARE(m_dm->adcOps.settings().dateFormat().toLower(), u"dd/mm/ccyy"_s);
    const ui::FieldDateEdit after(&dates, u"FAA_IED"_s);
    // A date editor built after the save shows day first, 04/03/2026, with the Qt-style
    // placeholder.
    QCOMPARE(after.text(), u"04/03/2026"_s);
    QCOMPARE(after.placeholderText(), u"dd/MM/yyyy"_s);
    // qtShortDateFormat gives the Qt pattern for the chosen format, so the same date formats day
    // first.
    QCOMPARE(QDate(2026, 3, 4).toString(m_options->formats().qtShortDateFormat()), u"04/03/2026"_s);
}

// QTEST_MAIN runs every private slot as a test; the moc include is needed because this Q_OBJECT
// class is declared in the .cpp file.
QTEST_MAIN(TestOptionsWindow)
#include "test_optionswindow.moc"
