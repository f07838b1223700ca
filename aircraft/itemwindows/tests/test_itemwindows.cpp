/*
 * Qt Test checks on the maintenance panel and the item dialog, run against a fresh module fixture
 * for each test. init() builds the fixture, the aircraft and maintenance rules, and a
 * ScriptedPrompter installed through PrompterOverride, so message boxes and input lines are
 * answered without a user. Data module errors go to m_errors, so a test can require that none
 * occurred. cleanup() tears things down in reverse order.
 */
#include "aircraft/AircraftRules.h"
#include "aircraft/itemwindows/MaintItemsPanel.h"
#include "aircraft/itemwindows/TdlgMaintItem.h"
#include "aircraft/MaintItems.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::MaintItemRules;
using twq::aircraft::itemwindows::MaintItemsPanel;
using twq::aircraft::itemwindows::TdlgMaintItem;
namespace ac = twq::aircraft;
namespace db = twq::dbmanage;
namespace helpers = twq::core::helpers;

namespace {

// Answers every box with the first button and every input line with the scripted text.
class ScriptedPrompter : public helpers::Prompter
{
public:
    // Every question text is recorded so a test can check what was asked. Yes is preferred over
    // Ok, and anything else gets NoButton.
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        asked << text;
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        return buttons & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::NoButton;
    }
    std::optional<QString> inputLine(const QString &, const QString &prompt) override
    {
        asked << prompt;
        // An empty optional plays the part of a cancelled input.
        return line;
    }
    void beep() override {}

    QStringList asked;
    std::optional<QString> line;
};

}  // namespace

class TestItemWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelFollowsTheAircraft();
    void viewChoiceAndCaption_data();
    void viewChoiceAndCaption();
    void dueCellsAreRed();
    void dialogUnlocksLastDoneWithAReason_data();
    void dialogUnlocksLastDoneWithAReason();
    void recordActionFromThePanel();

private:
    QString newAircraft(const QString &tail);
    void newItem(const QString &name, qint64 intervalHours);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    std::unique_ptr<ac::AircraftRules> m_aircraft;
    std::unique_ptr<MaintItemRules> m_rules;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<helpers::PrompterOverride> m_override;
    // Filled by the fixture's error hook, and cleared at each init().
    QStringList m_errors;
};

void TestItemWindows::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_fx->dm().userName = u"TESTER"_s;
    m_aircraft = std::make_unique<ac::AircraftRules>(m_fx->dm(), m_fx->options());
    m_rules = std::make_unique<MaintItemRules>(m_fx->dm(), m_fx->options(), *m_aircraft);
    QVERIFY(m_fx->dm().OpenOpsTables());
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
}

void TestItemWindows::cleanup()
{
    // The override is removed before the prompter it points to is destroyed, and the rules before
    // the fixture whose data module they use.
    m_override.reset();
    m_prompter.reset();
    m_rules.reset();
    m_aircraft.reset();
    m_fx.reset();
}

QString TestItemWindows::newAircraft(const QString &tail)
{
    // Each aircraft starts at 1330 airframe hours, which is the figure the due and sign-off checks
    // work from.
    return twq::testsupport::newAircraft(m_fx->dm(), tail, {{u"AF_Hrs"_s, 1330.0}});
}

void TestItemWindows::newItem(const QString &name, qint64 intervalHours)
{
    // Each item is created for the current aircraft, that is, the one added last.
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::None));
    m_rules->items()[u"Item_Name"_s].setValue(name);
    m_rules->items()[u"Interval_Hours"_s].setValue(intervalHours);
    m_rules->items().post();
}

void TestItemWindows::panelFollowsTheAircraft()
{
    const QString first = newAircraft(u"N1TW"_s);
    newItem(u"A"_s, 100);
    newItem(u"B"_s, 100);
    newAircraft(u"N2TW"_s);
    newItem(u"C"_s, 100);
    MaintItemsPanel panel(*m_rules);
    panel.show();
    auto *grid = panel.findChild<QTableView *>(u"grid"_s);
    QVERIFY(grid);
    // N2TW was added last and is current, so only item C shows; moving to N1TW brings A and B.
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(m_fx->dm().table(u"tblAircraft"_s)->locate({u"Acft_No"_s}, {first}));
    QCOMPARE(grid->model()->rowCount(), 2);
    // Without an aircraft's edit blocking them, the commands are there; the window can switch them off.
    auto *newButton = panel.findChild<QPushButton *>(u"newButton"_s);
    QVERIFY(newButton->isEnabled());
    panel.setCommandsEnabled(false);
    QVERIFY(!newButton->isEnabled());
}

void TestItemWindows::viewChoiceAndCaption_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("view");
    QTest::newRow("all") << 0 << u"Maintenance"_s << int(ac::mvAll);
    QTest::newRow("pending") << 1 << u"Maintenance: Pending"_s << int(ac::mvActionPending);
    QTest::newRow("scheduled") << 2 << u"Maintenance: Scheduled"_s << int(ac::mvActionScheduled);
}

void TestItemWindows::viewChoiceAndCaption()
{
    QFETCH(int, choice);
    QFETCH(QString, caption);
    QFETCH(int, view);
    newAircraft(u"N1TW"_s);
    MaintItemsPanel panel(*m_rules);
    QSignalSpy captions(&panel, &MaintItemsPanel::tabCaptionChanged);
    auto *combo = panel.findChild<QComboBox *>(u"viewCombo"_s);
    QVERIFY(combo);
    combo->setCurrentIndex(choice);
    // setCurrentIndex does not emit activated, which only comes from user interaction, so the test
    // emits it by hand.
    emit combo->activated(choice);
    QCOMPARE(int(m_rules->maintView()), view);
    QCOMPARE(panel.tabCaption(), caption);
    QVERIFY(!captions.isEmpty());
    QCOMPARE(captions.last().first().toString(), caption);
}

void TestItemWindows::dueCellsAreRed()
{
    newAircraft(u"N1TW"_s);
    newItem(u"Due"_s, 100);   // due at 100 h, the airframe is at 1330 h
    newItem(u"Far"_s, 5000);  // 3670 h to go
    MaintItemsPanel panel(*m_rules);
    auto *grid = panel.findChild<QTableView *>(u"grid"_s);
    QAbstractItemModel *model = grid->model();
    int hoursColumn = -1;
    int nameColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        if (header == u"Hours Rem"_s)
            hoursColumn = c;
        if (header == u"Item Name"_s)
            nameColumn = c;
    }
    QVERIFY(hoursColumn >= 0 && nameColumn >= 0);
    // On each row only the "Hours Rem" cell of the due item may be red; the name cell is never
    // red.
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool due = model->index(row, nameColumn).data().toString() == u"Due"_s;
        const QVariant background = model->index(row, hoursColumn).data(Qt::BackgroundRole);
        QCOMPARE(background.isValid() && background.value<QColor>() == QColor(Qt::red), due);
        QVERIFY(!model->index(row, nameColumn).data(Qt::BackgroundRole).isValid()
                || model->index(row, nameColumn).data(Qt::BackgroundRole).value<QColor>() != QColor(Qt::red));
    }
}

// The "Edit" beside the last completed values asks for a reason; none leaves them locked.
void TestItemWindows::dialogUnlocksLastDoneWithAReason_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("reason") << std::optional<QString>(u"Logbook found"_s) << true;
    // Rows cover a real reason (unlocked), an empty reason and a cancelled prompt (both still
    // locked).
    QTest::newRow("empty") << std::optional<QString>(u""_s) << false;
    QTest::newRow("cancelled") << std::optional<QString>() << false;
}

void TestItemWindows::dialogUnlocksLastDoneWithAReason()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, unlocked);
    newAircraft(u"N1TW"_s);
    newItem(u"A"_s, 100);
    TdlgMaintItem dialog(*m_rules);
    dialog.show();
    auto *edit = dialog.findChild<QPushButton *>(u"lastDoneEdit"_s);
    auto *lastHours = dialog.findChild<QLineEdit *>(u"Last_Hours"_s);
    QVERIFY(edit && lastHours);
    dialog.Edit();
    QCOMPARE(m_rules->items().state(), db::DatasetState::Edit);
    QVERIFY(edit->isEnabled());
    QVERIFY(lastHours->isReadOnly());
    m_prompter->line = answer;
    dialog.EditLastDone();
    QVERIFY(m_prompter->asked.contains(u"Enter reason for modifying the Last Completed fields..."_s));
    QCOMPARE(m_rules->lastDoneWritable(), unlocked);
    QCOMPARE(lastHours->isReadOnly(), !unlocked);
    QCOMPARE(edit->isEnabled(), !unlocked);
    // Saving ends the edit, and the fields lock again even after an unlock.
    dialog.Save();
    QCOMPARE(m_rules->items().state(), db::DatasetState::Browse);
    QVERIFY(lastHours->isReadOnly());
}

void TestItemWindows::recordActionFromThePanel()
{
    newAircraft(u"N1TW"_s);
    newItem(u"A"_s, 100);
    MaintItemsPanel panel(*m_rules);
    panel.RecordAction();
    QVERIFY(
        m_prompter->asked.first().startsWith(u"The Last Completed fields will be set the current System values."_s));
    QCOMPARE(m_rules->items().state(), db::DatasetState::Browse);
    // The sign-off copies the airframe's 1330 h into Last_Hours, and the next due is 1330 + 100 =
    // 1430.
    QCOMPARE(m_rules->items()[u"Last_Hours"_s].asFloat(), 1330.0);
    QCOMPARE(m_rules->items()[u"Due_Hours"_s].asFloat(), 1430.0);
    QVERIFY(m_errors.isEmpty());
}

QTEST_MAIN(TestItemWindows)
#include "test_itemwindows.moc"
