/*
 * Qt Test cases for the squawk list panels and the squawk dialog, run on a module fixture that
 * holds one aircraft, N241TW at 1000 hours, with the local clock fixed at 8:00 on m_today. Before
 * the fixture exists, init installs a prompter override that agrees to every question and records
 * each message. Then it builds AircraftRules and the SquawkRules on top of them, and cleanup tears
 * these down in reverse. Squawks enter only through SquawkRules::NewSquawk via addSquawk, and the
 * cases read the panel grid by header text through cell().
 */
#include "aircraft/AircraftRules.h"
#include "aircraft/Squawks.h"
#include "aircraft/squawkwindows/SquawkPanels.h"
#include "aircraft/squawkwindows/TdlgSquawk.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TickingClock.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace db = twq::dbmanage;
namespace ac = twq::aircraft;
namespace sw = twq::aircraft::squawkwindows;
namespace perm = twq::core::login::Permission;

namespace {

// Answers every question with yes and the typed confirmation with "Yes"; keeps what was said.
class AgreeingPrompter : public twq::core::helpers::Prompter
{
public:
    // Every message text in the order shown; init clears it so each case sees only its own.
    QStringList said;
    QMessageBox::StandardButton message(twq::core::helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        said << text;
        // Yes wins when offered; otherwise Ok if offered, otherwise no button, so a question
        // without Yes or Ok counts as declined.
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        return buttons & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::NoButton;
    }
    // The typed confirmation always comes back as "Yes", so delete confirmations that need typing
    // go through.
    std::optional<QString> inputLine(const QString &, const QString &) override { return u"Yes"_s; }
    void beep() override {}
};

}  // namespace

class TestSquawkWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listColoursOpenAndOverdue();
    void viewChoiceFiltersAndNamesTheTab_data();
    void viewChoiceFiltersAndNamesTheTab();
    void commandsNeedRulesAndAnAircraftAtRest();
    void dialogButtonsFollowTheState_data();
    void dialogButtonsFollowTheState();
    void postedFlightSquawkNotEditedHere();
    void deleteAsksAndErases();

private:
    void addSquawk(const QString &category, int daysAgo, const QDate &corrected = {});
    QTableView *gridOf(sw::DeferralListPanel &panel) { return panel.grid(); }
    QVariant cell(sw::DeferralListPanel &panel, int row, const QString &header, int role);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<ac::AircraftRules> m_aircraftRules;
    std::unique_ptr<ac::SquawkRules> m_rules;
    AgreeingPrompter m_prompter;
    std::unique_ptr<twq::core::helpers::PrompterOverride> m_override;
    // The fixed day that every squawk age and due date is measured from.
    const QDate m_today{2026, 5, 10};
};

void TestSquawkWindows::init()
{
    m_prompter.said.clear();
    // Installed before the fixture is built and released last in cleanup, so every message of the
    // case, setup included, reaches m_prompter.
    m_override = std::make_unique<twq::core::helpers::PrompterOverride>(m_prompter);
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // Fixing the clock ties "overdue" and "days to go" to m_today, so the day-based expectations
    // hold on any run date.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_dm = &m_fx->dm();
    m_aircraftRules = std::make_unique<ac::AircraftRules>(*m_dm, m_fx->options());
    m_rules = std::make_unique<ac::SquawkRules>(*m_dm, m_fx->options(), *m_aircraftRules);
    QVERIFY(m_dm->OpenOpsTables());
    db::Table &a = *m_dm->table(u"tblAircraft"_s);
    // The single aircraft row that the panels and dialogs attach to; NewSquawk needs a current
    // aircraft.
    a.append();
    a[u"Acft_ID"_s].setValue(u"N241TW"_s);
    a[u"AF_Hrs"_s].setValue(1000.0);
    a.post();
}

void TestSquawkWindows::cleanup()
{
    // The rules refer to the fixture's data module and options, so they go before the fixture; the
    // prompter override goes last.
    m_rules.reset();
    m_aircraftRules.reset();
    m_dm = nullptr;
    m_fx.reset();
    m_override.reset();
}

void TestSquawkWindows::addSquawk(const QString &category, int daysAgo, const QDate &corrected)
{
    // NewSquawk leaves a new row being inserted in tblSquawk; the fields are filled and then
    // posted. On failure QVERIFY returns only from this helper.
    QVERIFY(m_rules->NewSquawk());
    db::Table &s = *m_dm->table(u"tblSquawk"_s);
    s[u"Date_Noted"_s].setValue(m_today.addDays(-daysAgo));
    s[u"MEL_Category"_s].setValue(category);
    // Two lines, so the grid shows the first line followed by " …", which the colour test uses as
    // its key.
    s[u"Description"_s].setValue(u"Squawk %1\nsecond line"_s.arg(category));
    if (corrected.isValid())
        s[u"Date_Corrected"_s].setValue(corrected);
    s.post();
}

QVariant TestSquawkWindows::cell(sw::DeferralListPanel &panel, int row, const QString &header, int role)
{
    QAbstractItemModel *model = panel.grid()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == header)
            return model->index(row, c).data(role);
    // An unknown header yields this text instead of data, so the comparison fails while naming the
    // missing column.
    return u"no column %1"_s.arg(header);
}

// A mechanic sees at a glance what is open and what has run out of time.
void TestSquawkWindows::listColoursOpenAndOverdue()
{
    addSquawk(u"B"_s, 5);                         // due 2 days ago: overdue
    addSquawk(u"C"_s, 1);                         // nine days to go
    addSquawk(u"-"_s, 20, m_today.addDays(-15));  // resolved
    sw::SquawksPanel panel(*m_dm, m_fx->options());
    panel.attach(*m_rules, [](int) { return true; });
    QCOMPARE(panel.grid()->model()->rowCount(), 3);
    QMap<QString, QList<QVariant>> byDescription;
    for (int row = 0; row < 3; ++row)
        byDescription[cell(panel, row, u"Problem Description"_s, Qt::DisplayRole).toString()] = {
            cell(panel, row, u"Status"_s, Qt::BackgroundRole), cell(panel, row, u"MEL Due Date"_s, Qt::BackgroundRole)};
    const QVariant red = QColor(Qt::red);
    // Overdue B is red in both Status and MEL Due Date; open C is red only in Status; the resolved
    // one has no colour.
    QCOMPARE(byDescription.value(u"Squawk B …"_s), (QList<QVariant>{red, red}));
    QCOMPARE(byDescription.value(u"Squawk C …"_s), (QList<QVariant>{red, QVariant()}));
    QCOMPARE(byDescription.value(u"Squawk - …"_s), (QList<QVariant>{QVariant(), QVariant()}));
}

void TestSquawkWindows::viewChoiceFiltersAndNamesTheTab_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("caption");
    // Of one open C squawk and one corrected one, "all" lists both, "pending" only the open one,
    // and "scheduled" neither; the tab caption changes with the choice.
    QTest::newRow("all") << 0 << 2 << u"Squawks"_s;
    QTest::newRow("pending") << 1 << 1 << u"Pending Squawks"_s;
    QTest::newRow("scheduled") << 2 << 0 << u"Scheduled Squawks"_s;
}

void TestSquawkWindows::viewChoiceFiltersAndNamesTheTab()
{
    QFETCH(int, choice);
    QFETCH(int, rows);
    QFETCH(QString, caption);
    addSquawk(u"C"_s, 1);
    addSquawk(u"-"_s, 3, m_today);
    sw::SquawksPanel panel(*m_dm, m_fx->options());
    panel.attach(*m_rules, [](int) { return true; });
    QString seen;
    connect(&panel, &sw::DeferralListPanel::tabCaptionChanged, this, [&seen](const QString &c) { seen = c; });
    auto *views = panel.findChild<QComboBox *>(u"cbView"_s);
    views->setCurrentIndex(choice);
    // setCurrentIndex does not emit activated, so the signal is sent by hand, the way a user's
    // pick would send it.
    emit views->activated(choice);
    QCOMPARE(panel.grid()->model()->rowCount(), rows);
    QCOMPARE(seen, caption);
    QCOMPARE(panel.tabCaption(), caption);
}

void TestSquawkWindows::commandsNeedRulesAndAnAircraftAtRest()
{
    addSquawk(u"C"_s, 1);
    sw::SquawksPanel panel(*m_dm, m_fx->options());
    auto *add = panel.findChild<QPushButton *>(u"btnNew"_s);
    auto *edit = panel.findChild<QPushButton *>(u"btnEdit"_s);
    QVERIFY(!add->isEnabled() && !edit->isEnabled());  // no rules yet: the list only shows
    panel.attach(*m_rules, [](int) { return true; });
    QVERIFY(add->isEnabled() && edit->isEnabled());
    db::Table &a = *m_dm->table(u"tblAircraft"_s);
    // While the aircraft row is being edited, the panel disables its commands; cancelling
    // re-enables them.
    a.edit();
    QVERIFY(!add->isEnabled() && !edit->isEnabled());
    a.cancel();
    QVERIFY(add->isEnabled());
}

void TestSquawkWindows::dialogButtonsFollowTheState_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("may edit") << true << QStringList{u"Save"_s, u"Save && Close"_s, u"Cancel"_s};
    QTest::newRow("may not") << false << QStringList{u"Edit"_s, u"New"_s, u"Close"_s};
}

void TestSquawkWindows::dialogButtonsFollowTheState()
{
    QFETCH(bool, granted);
    QFETCH(QStringList, texts);
    addSquawk(u"C"_s, 1);
    QList<int> asked;
    // Aircraft-kind dialog whose permission check records each code asked and answers with the
    // row's `granted`.
    sw::TdlgSquawk dialog(*m_dm, m_fx->options(), *m_rules, [&](int code) {
        asked << code;
        return granted;
    });
    // The trailing space is dropped from the caption.
    dialog.setTailNumber(u"N241TW "_s);
    QCOMPARE(dialog.windowTitle(), u"Squawk Record: N241TW"_s);
    const auto buttons = [&dialog] {
        return QStringList{dialog.findChild<QPushButton *>(u"btnFirst"_s)->text(),
                           dialog.findChild<QPushButton *>(u"btnSecond"_s)->text(),
                           dialog.findChild<QPushButton *>(u"btnThird"_s)->text()};
    };
    QCOMPARE(buttons(), (QStringList{u"Edit"_s, u"New"_s, u"Close"_s}));
    // Edit asks for ASMod exactly once. When granted, the buttons switch to saving; when refused,
    // they stay as they were.
    dialog.findChild<QPushButton *>(u"btnFirst"_s)->click();
    QCOMPARE(asked, QList<int>{perm::ASMod});
    QCOMPARE(buttons(), texts);
    if (granted) {
        // Closing while editing keeps what was typed.
        (*m_dm->table(u"tblSquawk"_s))[u"ATA"_s].setValue(u"33-40"_s);
        dialog.reject();
        QCOMPARE(m_dm->table(u"tblSquawk"_s)->state(), db::DatasetState::Browse);
        QCOMPARE((*m_dm->table(u"tblSquawk"_s))[u"ATA"_s].asString(), u"33-40"_s);
    }
}

void TestSquawkWindows::postedFlightSquawkNotEditedHere()
{
    db::Table &f = *m_dm->table(u"tblFltLog"_s);
    f.append();
    f[u"Log_No"_s].setValue(m_dm->NewRecordKey());  // no flight rules here to key it
    f[u"Flight_No"_s].setValue(u"501"_s);
    f.post();
    db::Table &fs = *m_dm->table(u"tblFltSqk"_s);
    // Direct inserts into tblFltSqk are allowed only around this one append and are switched off
    // again once it is posted.
    m_dm->setInsertAllowed(u"tblFltSqk"_s, true);
    fs.append();
    fs[u"SqkNo"_s].setValue(m_dm->NewRecordKey());
    fs[u"Log_No"_s].setValue(f[u"Log_No"_s].value());
    // The posted flag is what makes the flight dialog refuse to edit the row.
    fs[u"Posted"_s].setValue(true);
    fs.post();
    m_dm->setInsertAllowed(u"tblFltSqk"_s, false);
    sw::TdlgSquawk dialog(
        *m_dm, m_fx->options(), *m_rules, [](int) { return true; }, [] { return false; });
    // Edit is refused with exactly one message, and the table never leaves Browse.
    QVERIFY(!dialog.Edit());
    QCOMPARE(m_prompter.said, QStringList{u"Posted squawks must be edited from the Aircraft Records window."_s});
    QCOMPARE(fs.state(), db::DatasetState::Browse);
}

void TestSquawkWindows::deleteAsksAndErases()
{
    addSquawk(u"C"_s, 1);
    sw::SquawksPanel panel(*m_dm, m_fx->options());
    QList<int> asked;
    panel.attach(*m_rules, [&asked](int code) {
        asked << code;
        return true;
    });
    // Delete asks only for ASDel; the agreeing prompter confirms, and the one squawk is erased.
    panel.DeleteRecord();
    QCOMPARE(asked, QList<int>{perm::ASDel});
    QVERIFY(m_prompter.said.value(0).contains(u"the selected squawk record"_s));
    QCOMPARE(m_dm->table(u"tblSquawk"_s)->recordCount(), 0);
}

QTEST_MAIN(TestSquawkWindows)
#include "test_squawkwindows.moc"
