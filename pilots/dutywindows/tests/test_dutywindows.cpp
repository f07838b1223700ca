/*
 * Widget tests for the duty windows: the month calendar bound to tblSchedule, the batch shift
 * dialog, and the buttons of the shift dialog. init builds a fresh fixture database for each test,
 * creates the rule objects in dependency order, opens the operations tables and adds one pilot,
 * P1. cleanup tears everything down in reverse. The batch test swaps the user prompts for
 * YesPrompter, so each question is recorded and answered Yes. The dialogs and calendars are then
 * driven by clicks and by dataset state changes, and results are read back from the tables or by
 * SQL.
 */
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/DutyRules.h"
#include "pilots/dutywindows/ScheduleCalendar.h"
#include "pilots/dutywindows/TdlgBatchShift.h"
#include "pilots/dutywindows/TdlgShift.h"
#include "pilots/PilotRules.h"
#include "testsupport/module/ModuleFixture.h"

#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::pilots::DutyRules;
using twq::pilots::PilotRules;
using twq::pilots::dutywindows::DutyContext;
using twq::pilots::dutywindows::ScheduleCalendar;
using twq::pilots::dutywindows::TdlgBatchShift;
namespace db = twq::dbmanage;
namespace helpers = twq::core::helpers;

namespace {

// Answers every question with Yes and remembers it.
class YesPrompter : public helpers::Prompter
{
public:
    // The buttons offered are ignored. Every message counts as answered Yes, and its text is kept
    // in order for the test to compare.
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        asked << text;
        return QMessageBox::Yes;
    }
    // Beeps are only counted. An empty save is expected to beep once without asking anything.
    void beep() override { ++beeps; }
    QStringList asked;
    int beeps = 0;
};

}  // namespace

// QtTest runs init before and cleanup after each private slot. Each _data slot's rows run the
// matching test once per row.
class TestDutyWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calendarReadsAndWritesTheDayString_data();
    void calendarReadsAndWritesTheDayString();
    void calendarIgnoresClicksWhileBrowsing();
    void batchDialogPostsForTheChosenPilots();
    void shiftDialogButtons_data();
    void shiftDialogButtons();

private:
    // Clicks the cell of `day` of the month shown.
    static void clickDay(ScheduleCalendar &calendar, int day);

    // The table belongs to the fixture's data module, so this is usable only between init and
    // cleanup.
    db::Table &schedules() { return *m_dm->table(u"tblSchedule"_s); }

    // The fixture owns the database and data module. m_dm points into it, and the rule objects
    // hold references to it, so the fixture must be destroyed last.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<PilotRules> m_pilots;
    std::unique_ptr<DutyRules> m_duty;
    // The Pilot_No of P1, read right after it is created.
    QString m_pilotNo;
};

void TestDutyWindows::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    // FlightLogRules takes the leg-time rules and DutyRules takes the pilot rules, so each is
    // built after what it is given.
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_pilots = std::make_unique<PilotRules>(*m_dm, m_fx->options());
    m_duty = std::make_unique<DutyRules>(*m_dm, m_fx->options(), *m_pilots);
    QVERIFY(m_dm->OpenOpsTables());
    QVERIFY(m_pilots->NewPilot(u"P1"_s));
    // NewPilot leaves the new pilot current, so its Pilot_No field holds P1's number.
    m_pilotNo = m_dm->table(u"tblPilots"_s)->fieldByName(u"Pilot_No"_s)->asString();
}

// The rules go first, then m_dm is cleared before the fixture that owns the data module is
// destroyed.
void TestDutyWindows::cleanup()
{
    m_duty.reset();
    m_pilots.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

void TestDutyWindows::clickDay(ScheduleCalendar &calendar, int day)
{
    // The calendar's day grid is found as its QTableView child.
    auto *view = calendar.findChild<QTableView *>();
    QVERIFY(view);
    // The grid also shows days of the neighbouring months: a small number near the top and a
    // large one near the bottom belong to this month.
    QModelIndex found;
    const QAbstractItemModel *model = view->model();
    // The search starts at model row 1, and every column of every later row is compared with the
    // day.
    for (int r = 1; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            if (model->data(i).toInt() != day)
                continue;
            // For a day below 15 the first match is kept; from 15 up each later match replaces it.
            // For example, day 1 can show twice, in this month's top row and next month's bottom
            // row, and the top one is kept.
            if (!found.isValid() || day >= 15)
                found = i;
        }
    QVERIFY(found.isValid());
    // The click lands at the centre of the cell, in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found).center());
}

void TestDutyWindows::calendarReadsAndWritesTheDayString_data()
{
    // Per row: the month, the stored day string, the days the calendar should show, the days
    // clicked in order, and the string expected after the clicks.
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("written");
    // February 2026 stores 31 characters, but only day 1 is inside the month. Clicking 1 clears it
    // and clicking 28 sets it, so 28 characters are written with X only at 28.
    QTest::newRow("February: 28 characters written")
        << QDate(2026, 2, 1) << u"X-----------------------------X"_s << QList<int>{1} << QList<int>{1, 28}
        << u"---------------------------X"_s;
    QTest::newRow("February of a leap year: 29") << QDate(2028, 2, 1) << QString(31, u'-') << QList<int>{}
                                                 << QList<int>{29, 3} << u"--X-------------------------X"_s;
    // "-X" marks day 2 of March. Clicking 31 gives 31 characters with X at 2 and 31.
    QTest::newRow("a short stored text reads padded")
        << QDate(2026, 3, 1) << u"-X"_s << QList<int>{2} << QList<int>{31} << u"-X----------------------------X"_s;
    // Clicking 15 twice sets and then clears it, and clicking 30 leaves a 30-character April
    // string with X only at 30.
    QTest::newRow("a day clicked twice is cleared") << QDate(2026, 4, 1) << QString(31, u'-') << QList<int>{}
                                                    << QList<int>{15, 15, 30} << u"-----------------------------X"_s;
}

void TestDutyWindows::calendarReadsAndWritesTheDayString()
{
    QFETCH(QDate, month);
    QFETCH(QString, stored);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, written);

    QVERIFY(m_duty->tblScheduleInsert(month));
    schedules()[u"Scheduled_Days"_s].setValue(stored);
    // The stored string is posted before the calendar is bound, so the calendar reads it from a
    // browsing row.
    schedules().post();

    ScheduleCalendar calendar;
    calendar.bind(&schedules());
    calendar.resize(400, 260);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QCOMPARE(calendar.month(), month);
    QCOMPARE(calendar.daysOnDuty(), shown);
    QCOMPARE(calendar.monthShown(), month.month());
    QCOMPARE(calendar.yearShown(), month.year());

    // Clicks write only while the row is being edited, so the edit is begun before clicking.
    QVERIFY(m_dm->TryEdit(&schedules(), 1, twq::core::Tell::User));
    for (int day : clicks)
        clickDay(calendar, day);
    QCOMPARE(schedules()[u"Scheduled_Days"_s].asString(), written);
    // The written string is as long as the shown month: 28 or 29 for February, 30 for April.
    QCOMPARE(written.size(), month.daysInMonth());
    schedules().post();

    // Read back from the database: padded to 31 with '-'.
    db::Query q(&m_dm->adcOps);
    q.setSql(u"SELECT Scheduled_Days FROM DUTYSCHEDULE"_s);
    q.open();
    QCOMPARE(q.fields().first()->asString(), written);
    QCOMPARE(twq::pilots::paddedSchedule(q.fields().first()->asString()).size(), 31);
    // After the post, the calendar's days on duty match what scheduledDays reads from the written
    // string for that month.
    QCOMPARE(calendar.daysOnDuty(), twq::pilots::scheduledDays(written, month));
}

// A click while the schedule row is only browsed changes nothing: the row stays in Browse, the
// fresh row's 31 dashes stay, and no day is shown.
void TestDutyWindows::calendarIgnoresClicksWhileBrowsing()
{
    QVERIFY(m_duty->tblScheduleInsert(QDate(2026, 6, 1)));
    schedules().post();
    ScheduleCalendar calendar;
    calendar.bind(&schedules());
    calendar.resize(400, 260);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    clickDay(calendar, 10);
    QCOMPARE(schedules().state(), db::DatasetState::Browse);
    QCOMPARE(schedules()[u"Scheduled_Days"_s].asString(), QString(31, u'-'));
    QVERIFY(calendar.daysOnDuty().isEmpty());
}

void TestDutyWindows::batchDialogPostsForTheChosenPilots()
{
    YesPrompter prompter;
    // PrompterOverride installs the Yes prompter for the rest of this scope.
    helpers::PrompterOverride use(prompter);
    QVERIFY(m_pilots->NewPilot(u"P2"_s));
    const QString second = m_dm->table(u"tblPilots"_s)->fieldByName(u"Pilot_No"_s)->asString();
    // The empty fourth member is the modify check, which then allows every change.
    const DutyContext ctx{*m_dm, *m_pilots, *m_duty, {}};
    TdlgBatchShift dlg(ctx);

    // Nothing chosen: the save does nothing but beep.
    QVERIFY(!dlg.save());
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(prompter.asked.isEmpty());

    dlg.addRow(m_pilotNo, u"FL"_s);
    dlg.addRow(second, u"SI"_s);
    // The dialog keeps an empty first row, so two added pilots give three rows, and the save
    // counts only the two.
    QCOMPARE(dlg.pilotRows().size(), 3);  // the empty first row stays and is ignored
    QVERIFY(dlg.save());
    QCOMPARE(prompter.asked, QStringList{u"Post 2 duty shifts?"_s});
    db::Query q(&m_dm->adcOps);
    // Ordering by duty kind puts P1's "FL" ahead of the second pilot's "SI", so the first row is
    // P1's.
    q.setSql(u"SELECT Pilot_No, Type_Of_Duty FROM ShiftLog ORDER BY Type_Of_Duty"_s);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q[u"Pilot_No"_s].asString(), m_pilotNo);
    QCOMPARE(q[u"Type_Of_Duty"_s].asString(), u"FL"_s);

    // Cancel with pilots chosen asks before discarding.
    prompter.asked.clear();
    // With pilots chosen, reject asks the discard question; the Yes prompter answers it.
    dlg.reject();
    QCOMPARE(prompter.asked, QStringList{u"Cancel posting and discard information?"_s});
}

void TestDutyWindows::shiftDialogButtons_data()
{
    QTest::addColumn<bool>("fromFlightLog");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("enabled");
    // The button texts while browsing and while editing; "&&" is a literal ampersand in the button
    // text.
    const QStringList browse{u"&Edit"_s, u"&New"_s, u"&Close"_s};
    const QStringList edit{u"&Save"_s, u"Save && C&lose"_s, u"&Cancel"_s};
    QTest::newRow("typed here, browsing") << false << false << browse << QList<bool>{true, true, true};
    QTest::newRow("typed here, editing") << false << true << edit << QList<bool>{true, true, true};
    // A shift a flight log wrote disables Edit and New; only Close stays enabled.
    QTest::newRow("written by a flight log") << true << false << browse << QList<bool>{false, false, true};
}

void TestDutyWindows::shiftDialogButtons()
{
    QFETCH(bool, fromFlightLog);
    QFETCH(bool, editing);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, enabled);
    db::Table &shifts = *m_dm->table(u"tblShiftLog"_s);
    // The shift is posted before the dialog is built, so the dialog opens on a browsing row.
    QVERIFY(m_duty->tblShiftLogInsert());
    if (fromFlightLog)
        shifts[u"FltLog_No"_s].setValue(u"LOG1"_s);
    shifts.post();
    const DutyContext ctx{*m_dm, *m_pilots, *m_duty, {}};
    twq::pilots::dutywindows::TdlgShift dlg(ctx, twq::pilots::dutywindows::ShiftMode::Edit);
    if (editing)
        QVERIFY(m_dm->TryEdit(&shifts, 1, twq::core::Tell::User));
    QStringList gotTexts;
    QList<bool> gotEnabled;
    for (const char *name : {"btnFirst", "btnSecond", "btnThird"}) {
        auto *b = dlg.findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY(b);
        gotTexts << b->text();
        gotEnabled << b->isEnabled();
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotEnabled, enabled);
    // Edit mode gives the plain "Duty Shift" caption followed by the pilot's name.
    QVERIFY(dlg.windowTitle().startsWith(u"Duty Shift: "_s));
    // The edit begun above is cancelled before the dialog and the fixture go away.
    if (editing)
        shifts.cancel();
}

// QTEST_MAIN creates a full application because these tests show widgets and click them.
QTEST_MAIN(TestDutyWindows)
#include "test_dutywindows.moc"
