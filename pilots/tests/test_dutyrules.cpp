/*
 * Tests of the duty rules and the copying of checks against a fixture database: shift time
 * arithmetic and how it is applied as fields are typed, refusal of bad input, clocking in and out,
 * deleting shifts a flight log wrote, batch shifts and their all-or-nothing posting, day-off
 * proposals and the next-day-off query, monthly schedule strings, and copying check rides and
 * ratings between pilots. init fixes the clocks at 10 May 2026 08:00, moving a second per reading,
 * so dates and hours are predictable. The fixture collects errors, infos, warnings and beeps
 * instead of showing them, and the tests compare those lists exactly. Table accessors reach the
 * data module's tables by component name, and SQL reads check what was actually stored.
 */
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/CheckCopy.h"
#include "pilots/DutyRules.h"
#include "pilots/PilotRules.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TickingClock.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::pilots::CheckCopy;
using twq::pilots::CopyChoice;
using twq::pilots::DutyRules;
using twq::pilots::PilotRules;
namespace db = twq::dbmanage;
namespace pl = twq::pilots;

Q_DECLARE_METATYPE(twq::pilots::CopyChoice)

namespace {
// Builds a UTC date-time; the expected zulu times below are written with it.
QDateTime z(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}
}  // namespace

class TestDutyRules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shiftTimes_data();
    void shiftTimes();
    void shiftRuleOnTheRecord();
    void badInputRefusedAtTheField_data();
    void badInputRefusedAtTheField();
    void clockInAndOut_data();
    void clockInAndOut();
    void linkedShiftNotDeleted();
    void batchShifts();
    void batchShiftsAllOrNothing();
    void proposedDayOff_data();
    void proposedDayOff();
    void newDayOffAfterTheLast();
    void dayOffReasonLookedUp();
    void nextDayOffQuery();
    void nextDayOffFollowsTheOptions();
    void scheduleText_data();
    void scheduleText();
    void newScheduleMonth_data();
    void newScheduleMonth();
    void copyChecks_data();
    void copyChecks();
    void failedCopyRolledBackWhole();

private:
    // Returns an empty string when NewPilot fails, so callers check for a non-empty number. On
    // success the new pilot is the current one.
    QString newPilot(const QString &id);
    // A closed or open shift of the current pilot, typed as a clerk would.
    void addShift(const QDate &on, const QTime &onTime, const std::optional<QTime> &offTime);

    // Each accessor dereferences the data module's table by name and is usable only between init
    // and cleanup.
    db::Table &pilots() { return *m_dm->table(u"tblPilots"_s); }
    db::Table &shifts() { return *m_dm->table(u"tblShiftLog"_s); }
    db::Table &daysOff() { return *m_dm->table(u"tblDayOff"_s); }
    db::Table &schedules() { return *m_dm->table(u"tblSchedule"_s); }
    db::Table &checkRides() { return *m_dm->table(u"tblChkRides"_s); }
    db::Table &ratings() { return *m_dm->table(u"tblRatings"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<PilotRules> m_pilotRules;
    std::unique_ptr<DutyRules> m_rules;
    // The fixed "today", the date of the ticking clock.
    const QDate m_today{2026, 5, 10};
};

void TestDutyRules::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // A clock that moves a second per reading: keys stay distinct, "today" stays put. The
    // workstation is on zone 0, so GMT is the same clock.
    const twq::testsupport::TickingClock clock(QDateTime(m_today, QTime(8, 0)));
    // The local clock is the ticking clock itself.
    m_fx->localClock = clock;
    // The UTC clock takes the last local reading and relabels the same wall time as UTC, with no
    // shift.
    m_fx->utcClock = [clock] {
        const QDateTime now = clock.last();
        return QDateTime(now.date(), now.time(), Qt::UTC);
    };
    m_dm = &m_fx->dm();
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_pilotRules = std::make_unique<PilotRules>(*m_dm, m_fx->options());
    m_rules = std::make_unique<DutyRules>(*m_dm, m_fx->options(), *m_pilotRules);
    QVERIFY(m_dm->OpenOpsTables());
    // Opening the tables must report no errors; later tests compare the error list exactly.
    QVERIFY2(m_fx->errors.isEmpty(), qPrintable(m_fx->errors.join(u'\n')));
}

void TestDutyRules::cleanup()
{
    m_rules.reset();
    m_pilotRules.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

QString TestDutyRules::newPilot(const QString &id)
{
    // NewPilot leaves the new pilot current, so the Pilot_No field holds its number.
    if (!m_pilotRules->NewPilot(id))
        return {};
    return pilots()[u"Pilot_No"_s].asString();
}

void TestDutyRules::addShift(const QDate &on, const QTime &onTime, const std::optional<QTime> &offTime)
{
    // The off date is set to the on date as a clerk would type it. The roll-over rule may move it
    // to the next day.
    QVERIFY(m_rules->tblShiftLogInsert());
    shifts()[u"On_Date"_s].setValue(on);
    shifts()[u"On_Time"_s].setValue(onTime);
    if (offTime) {
        shifts()[u"Off_Date"_s].setValue(on);
        shifts()[u"Off_Time"_s].setValue(*offTime);
    }
    shifts().post();
}

// --- shifts -------------------------------------------------------------------------------------

void TestDutyRules::shiftTimes_data()
{
    QTest::addColumn<QDate>("onDate");
    QTest::addColumn<QTime>("onTime");
    QTest::addColumn<QDate>("offDate");
    QTest::addColumn<QTime>("offTime");
    // Zone is in hours and is added to the typed local time to give zulu.
    QTest::addColumn<int>("zone");
    QTest::addColumn<QDateTime>("onDuty");  // invalid: none
    QTest::addColumn<QDateTime>("offDuty");
    QTest::addColumn<QDate>("offDateAfter");

    const QDate d(2026, 3, 10);
    // 22:00 to 06:00 on one date rolls the end to 11 Mar. With zone 5 the start is 11 Mar 03:00Z
    // and the end 11 Mar 11:00Z.
    QTest::newRow("22:00 to 06:00 typed on one date, zone 5")
        << d << QTime(22, 0) << d << QTime(6, 0) << 5 << z(2026, 3, 11, 3) << z(2026, 3, 11, 11) << d.addDays(1);
    // An end equal to the start is not taken as a full day, so the end date does not roll.
    QTest::newRow("end equal to start: no length, not a day")
        << d << QTime(10, 0) << d << QTime(10, 0) << 0 << z(2026, 3, 10, 10) << z(2026, 3, 10, 10) << d;
    QTest::newRow("end typed on the next date stays") << d << QTime(22, 0) << d.addDays(1) << QTime(6, 0) << 0
                                                      << z(2026, 3, 10, 22) << z(2026, 3, 11, 6) << d.addDays(1);
    // Zone -3 takes 01:00 on 10 Mar back to 22:00Z on 9 Mar.
    QTest::newRow("east of Greenwich subtracts")
        << d << QTime(1, 0) << d << QTime(9, 30) << -3 << z(2026, 3, 9, 22) << z(2026, 3, 10, 6, 30) << d;
    // 23:00 to 01:00 on 28 Feb 2026 rolls the end into 1 Mar.
    QTest::newRow("end of the month rolls into the next")
        << QDate(2026, 2, 28) << QTime(23, 0) << QDate(2026, 2, 28) << QTime(1, 0) << 0 << z(2026, 2, 28, 23)
        << z(2026, 3, 1, 1) << QDate(2026, 3, 1);
    // With no end there is no off-duty time and no end date. With no start the end is not rolled.
    QTest::newRow("no end yet") << d << QTime(7, 0) << QDate() << QTime() << 2 << z(2026, 3, 10, 9) << QDateTime()
                                << QDate();
    QTest::newRow("end time without start: no roll-over")
        << QDate() << QTime() << d << QTime(6, 0) << 0 << QDateTime() << z(2026, 3, 10, 6) << d;
}

void TestDutyRules::shiftTimes()
{
    QFETCH(QDate, onDate);
    QFETCH(QTime, onTime);
    QFETCH(QDate, offDate);
    QFETCH(QTime, offTime);
    QFETCH(int, zone);
    QFETCH(QDateTime, onDuty);
    QFETCH(QDateTime, offDuty);
    QFETCH(QDate, offDateAfter);

    const pl::ShiftTimes t = pl::shiftTimes(onDate, onTime, offDate, offTime, zone);
    // value_or turns a missing time into an invalid QDateTime, which is what the data rows use for
    // none.
    QCOMPARE(t.onDuty.value_or(QDateTime()), onDuty);
    QCOMPARE(t.offDuty.value_or(QDateTime()), offDuty);
    QCOMPARE(t.offDate, offDateAfter);
}

// The same rule through the record, field by field as a clerk types them, and what is stored.
void TestDutyRules::shiftRuleOnTheRecord()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->tblShiftLogInsert());
    // The defaults of a new shift: duty kind "NF", today's date, zone 0, and Shop set.
    QCOMPARE(shifts()[u"Type_Of_Duty"_s].asString(), u"NF"_s);
    QCOMPARE(shifts()[u"On_Date"_s].asDate(), m_today);
    QCOMPARE(shifts()[u"Zone"_s].asInteger(), 0);
    QVERIFY(shifts()[u"Shop"_s].asBoolean());

    const QDate d(2026, 3, 10);
    shifts()[u"On_Date"_s].setValue(d);
    shifts()[u"On_Time"_s].setValue(QTime(22, 0));
    shifts()[u"Off_Date"_s].setValue(d);
    shifts()[u"Off_Time"_s].setValue(QTime(6, 0));
    // Typing the off time already rolls the end date to the next day, before the zone is typed.
    QCOMPARE(shifts()[u"Off_Date"_s].asDate(), d.addDays(1));
    // A zone typed last moves both zulu times; the end date stays where the roll-over put it.
    shifts()[u"Zone"_s].setValue(5);
    QCOMPARE(shifts()[u"Off_Date"_s].asDate(), d.addDays(1));
    shifts().post();
    const QString entry = shifts()[u"Entry_No"_s].asString();
    // The stored zulu times use zone 5: 22:00 on 10 Mar is 03:00Z on 11 Mar, and 06:00 on 11 Mar
    // is 11:00Z.
    QCOMPARE(m_fx->scalar(u"SELECT On_Duty FROM ShiftLog WHERE Entry_No=:P1"_s, {entry}).toDateTime(),
             z(2026, 3, 11, 3));
    QCOMPARE(m_fx->scalar(u"SELECT Off_Duty FROM ShiftLog WHERE Entry_No=:P1"_s, {entry}).toDateTime(),
             z(2026, 3, 11, 11));
    QVERIFY(m_fx->errors.isEmpty());
}

void TestDutyRules::badInputRefusedAtTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");  // the message names the field
    QTest::newRow("not a date") << u"On_Date"_s << u"31/31/20x6"_s << u"On-Duty Date"_s;
    QTest::newRow("not a time") << u"Off_Time"_s << u"25:61"_s << u"Off-Duty Time"_s;
    QTest::newRow("not a number") << u"Zone"_s << u"five"_s << u"Time Zone"_s;
    // A zone of 24 hours is refused.
    QTest::newRow("zone of a day or more") << u"Zone"_s << u"24"_s << u"time zone"_s;
}

void TestDutyRules::badInputRefusedAtTheField()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->tblShiftLogInsert());
    // The end is filled first so that Off_Duty has a value that must survive the refused input.
    shifts()[u"Off_Date"_s].setValue(m_today);
    shifts()[u"Off_Time"_s].setValue(QTime(17, 0));
    const QVariant before = shifts()[field].value();
    const QVariant offDutyBefore = shifts()[u"Off_Duty"_s].value();
    try {
        // setText must throw an EngineError; if it returns, the value was taken and the test
        // fails.
        shifts()[field].setText(typed);
        QFAIL("the value was taken");
    } catch (const db::EngineError &e) {
        QCOMPARE(e.code(), db::ErrorCode::InvalidValue);
        QVERIFY2(e.message().contains(label, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // A refused value leaves the row inserting, the field and Off_Duty unchanged, and the row
    // still posts.
    QCOMPARE(shifts().state(), db::DatasetState::Insert);
    QCOMPARE(shifts()[field].value(), before);
    QCOMPARE(shifts()[u"Off_Duty"_s].value(), offDutyBefore);
    shifts().post();
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt(), 1);
}

void TestDutyRules::clockInAndOut_data()
{
    QTest::addColumn<int>("before");  // 0 no shift, 1 an open shift, 2 a closed one
    QTest::addColumn<bool>("clockIn");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("info");
    // Clocking in is refused only while the latest shift is open. Clocking out needs an open
    // latest shift.
    QTest::newRow("in, first shift") << 0 << true << true << QString() << QString();
    QTest::newRow("in, after a closed one") << 2 << true << true << QString() << QString();
    // The open-shift refusal is reported as an error. The other two refusals are reported as
    // infos.
    QTest::newRow("in, previous still open") << 1 << true << false << DutyRules::notClockedOutMessage << QString();
    QTest::newRow("out, open shift") << 1 << false << true << QString() << QString();
    QTest::newRow("out, no shift") << 0 << false << false << QString() << DutyRules::clockInFirstMessage;
    QTest::newRow("out, already out") << 2 << false << false << QString() << DutyRules::alreadyClockedOutMessage;
}

void TestDutyRules::clockInAndOut()
{
    QFETCH(int, before);
    QFETCH(bool, clockIn);
    QFETCH(bool, done);
    QFETCH(QString, error);
    QFETCH(QString, info);

    const QString pilotNo = newPilot(u"P1"_s);
    QVERIFY(!pilotNo.isEmpty());
    if (before > 0) {
        // An older closed shift first, so that "last" has to be the latest by its start.
        addShift(m_today.addDays(-3), QTime(8, 0), QTime(12, 0));
        // Today's shift starts at 06:00 and closes at 07:00 only in the closed case.
        addShift(m_today, QTime(6, 0), before == 2 ? std::optional<QTime>(QTime(7, 0)) : std::nullopt);
    }
    // The clock commands come for a pilot chosen elsewhere: the view is on another one.
    QVERIFY(!newPilot(u"P2"_s).isEmpty());
    // The row count before the call, to prove a refused call adds nothing.
    const int rows = m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt();

    const bool result = clockIn ? m_rules->ClockIn(pilotNo) : m_rules->ClockOut(pilotNo);
    QCOMPARE(result, done);
    QCOMPARE(m_fx->errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(m_fx->infos, info.isEmpty() ? QStringList() : QStringList{info});
    // Whether or not it succeeds, the call leaves the named pilot current instead of P2.
    QCOMPARE(pilots()[u"Pilot_No"_s].asString(), pilotNo);
    if (!done) {
        QCOMPARE(shifts().state(), db::DatasetState::Browse);
        QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt(), rows);
        return;
    }
    if (clockIn) {
        QCOMPARE(shifts().state(), db::DatasetState::Insert);
        // Clocking in inserts a shift that starts now, hour 8 from the ticking clock, with no off
        // time.
        QCOMPARE(shifts()[u"On_Date"_s].asDate(), m_today);
        QCOMPARE(shifts()[u"On_Time"_s].asTime().hour(), 8);
        QVERIFY(shifts()[u"Off_Time"_s].isNull());
    } else {
        // Clocking out edits today's 06:00 shift and ends it now. Off_Duty is derived at once.
        QCOMPARE(shifts().state(), db::DatasetState::Edit);
        QCOMPARE(shifts()[u"On_Time"_s].asTime(), QTime(6, 0));
        QCOMPARE(shifts()[u"Off_Date"_s].asDate(), m_today);
        QCOMPARE(shifts()[u"Off_Time"_s].asTime().hour(), 8);
        QCOMPARE(shifts()[u"Off_Duty"_s].asDateTime().date(), m_today);
    }
    shifts().post();
    // After the post, clocking in leaves its new shift open; clocking out leaves none open.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog WHERE Off_Duty IS NULL"_s).toInt(), clockIn ? 1 : 0);
}

void TestDutyRules::linkedShiftNotDeleted()
{
    const QString pilotNo = newPilot(u"P1"_s);
    // The raw insert skips the new-shift defaults, so this flight-log shift has Shop unset.
    m_fx->exec(u"INSERT INTO ShiftLog (Entry_No, Pilot_No, FltLog_No) VALUES (?, ?, ?)"_s,
               {m_dm->NewRecordKey(), pilotNo, u"LOG1"_s});
    // The view is refreshed and moved to its first row so the inserted shift becomes current.
    shifts().refresh();
    shifts().first();
    QVERIFY(!shifts()[u"Shop"_s].asBoolean());
    // DeleteShift refuses the linked shift and reports linkedShiftMessage as the only error.
    QVERIFY(!m_rules->DeleteShift());
    QCOMPARE(m_fx->errors, QStringList{DutyRules::linkedShiftMessage});
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt(), 1);
    // A shift typed here goes.
    m_fx->errors.clear();
    addShift(m_today, QTime(6, 0), QTime(7, 0));
    // With Tell::Quiet the check reports nothing, which the error check at the end relies on.
    QVERIFY(m_rules->ShiftDeletable(twq::core::Tell::Quiet));
    QVERIFY(m_rules->DeleteShift());
    // One shift remains: the linked one, not the typed one that was deleted.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt(), 1);
    QVERIFY(m_fx->errors.isEmpty());
}

void TestDutyRules::batchShifts()
{
    const QString a = newPilot(u"A1"_s);
    const QString b = newPilot(u"B1"_s);
    // The batch: 22:00 to 06:00 on 10 Mar in zone 5, with notes and flight number F100.
    const pl::BatchShift shift{QDate(2026, 3, 10), QTime(22, 0), QDate(2026, 3, 10), QTime(6, 0), 5,
                               u"Night freight"_s, false,        u"F100"_s};
    // A row without a pilot is skipped, and a pilot without a duty kind gets the default "NF".
    // That leaves two shifts.
    const QList<pl::BatchPilot> rows{{a, u"FL"_s}, {QString(), u"TR"_s}, {b, QString()}};
    QCOMPARE(pl::batchCount(rows), 2);
    QVERIFY(m_rules->PostBatchShifts(shift, rows));
    QVERIFY(m_fx->errors.isEmpty());

    db::Query q(&m_dm->adcOps);
    q.setSql(u"SELECT * FROM ShiftLog ORDER BY Type_Of_Duty"_s);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    const QStringList kinds{u"FL"_s, u"NF"_s};
    const QStringList owners{a, b};
    for (int i = 0; i < 2; ++i, q.next()) {
        QCOMPARE(q[u"Pilot_No"_s].asString(), owners.at(i));
        QCOMPARE(q[u"Type_Of_Duty"_s].asString(), kinds.at(i));
        // Each posted shift gets the same roll-over and zone arithmetic as a typed one.
        QCOMPARE(q[u"Off_Date"_s].asDate(), QDate(2026, 3, 11));
        QCOMPARE(q[u"On_Duty"_s].asDateTime(), z(2026, 3, 11, 3));
        QCOMPARE(q[u"Off_Duty"_s].asDateTime(), z(2026, 3, 11, 11));
        QCOMPARE(q[u"Flight_No"_s].asString(), u"F100"_s);
        QCOMPARE(q[u"Notes"_s].asString(), u"Night freight"_s);
        // The modifier text stored by a batch post is compared as this literal text.
        QCOMPARE(q[u"ModifiedBy"_s].asString(), u"(null)"_s);
        QVERIFY(!q[u"Modified"_s].isNull());
    }
    // The view of the pilot shown (B1) sees its new shift.
    QCOMPARE(shifts().recordCount(), 1);
}

// A pilot row the database refuses takes the whole batch with it.
void TestDutyRules::batchShiftsAllOrNothing()
{
    const QString a = newPilot(u"A1"_s);
    // The trigger aborts any insert for pilot 'BAD', the second row of the batch.
    m_fx->exec(u"CREATE TRIGGER refuse_bad BEFORE INSERT ON ShiftLog WHEN NEW.Pilot_No = 'BAD' "
               "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"_s);
    const pl::BatchShift shift{m_today, QTime(8, 0), m_today, QTime(12, 0), 0, QString(), false, QString()};
    QVERIFY(!m_rules->PostBatchShifts(shift, {{a, u"FL"_s}, {u"BAD"_s, u"FL"_s}}));
    QCOMPARE(m_fx->errors.size(), 1);
    QVERIFY2(m_fx->errors.first().contains(u"refused for the test"_s), qPrintable(m_fx->errors.first()));
    // The first pilot's shift is rolled back too: nothing is stored, the view is empty, and the
    // one error carries the database's message.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ShiftLog"_s).toInt(), 0);
    QCOMPARE(shifts().recordCount(), 0);
}

// --- days off -----------------------------------------------------------------------------------

void TestDutyRules::proposedDayOff_data()
{
    QTest::addColumn<QDateTime>("last");  // invalid: none
    QTest::addColumn<int>("dayOffIn");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QDateTime>("proposed");
    const QDateTime now(QDate(2026, 5, 10), QTime(8, 15), Qt::UTC);
    // The proposal is the last day off plus the days of the rest cycle, 1 Mar 10:00Z plus 7 days.
    QTest::newRow("1 March 10:00Z, seven days, zone 0") << z(2026, 3, 1, 10) << 7 << 0 << z(2026, 3, 8, 10);
    // Shown on the clock of zone 5 the zone is subtracted: 10:00Z becomes 05:00.
    QTest::newRow("written on the clock of zone 5") << z(2026, 3, 1, 10) << 7 << 5 << z(2026, 3, 8, 5);
    QTest::newRow("across the month end") << z(2026, 2, 25, 23) << 6 << 0 << z(2026, 3, 3, 23);
    // With no day off yet the proposal is now, whatever the zone.
    QTest::newRow("no day off yet: now") << QDateTime() << 7 << 5 << now;
}

void TestDutyRules::proposedDayOff()
{
    QFETCH(QDateTime, last);
    QFETCH(int, dayOffIn);
    QFETCH(int, zone);
    QFETCH(QDateTime, proposed);
    const QDateTime now(QDate(2026, 5, 10), QTime(8, 15), Qt::UTC);
    const std::optional<QDateTime> l = last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
    QCOMPARE(pl::proposedDayOff(l, dayOffIn, zone, now), proposed);
}

void TestDutyRules::newDayOffAfterTheLast()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->NewDayOff());
    // None before: now, to the minute.
    QCOMPARE(daysOff()[u"DayOff_Date"_s].asDate(), m_today);
    // The seconds of the ticking clock are dropped, so the time is exactly 08:00.
    QCOMPARE(daysOff()[u"DayOff_Time"_s].asTime(), QTime(8, 0));
    daysOff()[u"DayOff_Date"_s].setValue(QDate(2026, 3, 1));
    daysOff()[u"DayOff_Time"_s].setValue(QTime(10, 0));
    // With zone 0 the zulu day off equals the typed date and time.
    QCOMPARE(daysOff()[u"DayOff"_s].asDateTime(), z(2026, 3, 1, 10));
    daysOff().post();

    QVERIFY(m_rules->NewDayOff());
    // The second day off is proposed 7 days after the first: 8 Mar at 10:00, zone 0.
    QCOMPARE(daysOff()[u"DayOff_Date"_s].asDate(), QDate(2026, 3, 8));
    QCOMPARE(daysOff()[u"DayOff_Time"_s].asTime(), QTime(10, 0));
    QCOMPARE(daysOff()[u"Zone"_s].asInteger(), 0);
    QCOMPARE(daysOff()[u"DayOff"_s].asDateTime(), z(2026, 3, 8, 10));
    daysOff()[u"Zone"_s].setValue(-2);
    // Zone -2 gives zulu 08:00 from a local 10:00. The row is then cancelled, not posted.
    QCOMPARE(daysOff()[u"DayOff"_s].asDateTime(), z(2026, 3, 8, 8));
    daysOff().cancel();
    QVERIFY(m_fx->errors.isEmpty());
}

// The reason shows through the day-off types, which close with the days off.
void TestDutyRules::dayOffReasonLookedUp()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->NewDayOff());
    // Reason code 2 reads as "Vacation" through the lookup table, both before and after the post.
    daysOff()[u"DayOff_Type"_s].setValue(2);
    QCOMPARE(daysOff()[u"Type"_s].asString(), u"Vacation"_s);
    daysOff().post();
    QCOMPARE(daysOff()[u"Type"_s].asString(), u"Vacation"_s);
    daysOff().close();
    // Closing the days off closes the lookup table as well.
    QVERIFY(!m_dm->table(u"tblDayOffTypeLookup"_s)->isActive());
}

void TestDutyRules::nextDayOffQuery()
{
    const QString pilotNo = newPilot(u"P1"_s);
    // A pilot with no day off has neither a next day off nor hours remaining.
    QVERIFY(pilots()[u"NextDayOff"_s].isNull());
    QVERIFY(pilots()[u"DayOff_HrsRem"_s].isNull());
    // Two days off; the latest one counts. Now is 10 May 08:00Z.
    for (const QDate &d : {QDate(2026, 5, 1), QDate(2026, 5, 6)}) {
        QVERIFY(m_rules->NewDayOff());
        daysOff()[u"DayOff_Date"_s].setValue(d);
        daysOff()[u"DayOff_Time"_s].setValue(QTime(20, 0));
        daysOff().post();
    }
    // The latest day off, 6 May 20:00, plus 7 days gives 13 May 20:00Z.
    QCOMPARE(pilots()[u"NextDayOff"_s].asDateTime(), z(2026, 5, 13, 20));
    // 3 days 12 hours (less the seconds the test clock has moved on).
    QCOMPARE(pilots()[u"DayOff_HrsRem"_s].asInteger(), 83);
    // Deleting the latest goes back to the one before, already passed: negative hours.
    daysOff().last();
    QVERIFY(m_rules->DeleteDayOff());
    // The remaining day off, 1 May 20:00, gives 8 May 20:00, 36 hours before 10 May 08:00.
    QCOMPARE(pilots()[u"NextDayOff"_s].asDateTime(), z(2026, 5, 8, 20));
    QCOMPARE(pilots()[u"DayOff_HrsRem"_s].asInteger(), -36);
    // One row for the pilot remains in SCHEDULE after the delete.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM SCHEDULE WHERE Pilot_No=:P1"_s, {pilotNo}).toInt(), 1);
    QVERIFY(m_fx->errors.isEmpty());
}

void TestDutyRules::nextDayOffFollowsTheOptions()
{
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    QVERIFY(m_rules->NewDayOff());
    daysOff()[u"DayOff_Date"_s].setValue(QDate(2026, 5, 6));
    daysOff()[u"DayOff_Time"_s].setValue(QTime(20, 0));
    daysOff().post();
    db::Table &options = *m_dm->table(u"tblOptions"_s);
    QVERIFY(m_dm->TryEdit(&options, 1, twq::core::Tell::User));
    // Raising the rest cycle to 10 days moves the next day off from 6 May 20:00 to 16 May 20:00.
    options[u"F121Sup_DayOffIn"_s].setValue(10);
    options.post();
    QCOMPARE(m_rules->dayOffIn(), 10);
    QCOMPARE(pilots()[u"NextDayOff"_s].asDateTime(), z(2026, 5, 16, 20));

    // A closed query stays closed when the options load again.
    db::Query &q = *m_dm->query(u"qryNextDayOff"_s);
    q.close();
    QVERIFY(m_dm->TryEdit(&options, 1, twq::core::Tell::User));
    options[u"F121Sup_DayOffIn"_s].setValue(9);
    options.post();
    // Saving the options does not reopen a closed query. Opening it again picks up the 9-day
    // cycle: 15 May.
    QVERIFY(!q.isActive());
    q.open();
    QCOMPARE(pilots()[u"NextDayOff"_s].asDateTime(), z(2026, 5, 15, 20));
    QVERIFY(m_fx->errors.isEmpty());
}

// --- schedules ----------------------------------------------------------------------------------

void TestDutyRules::scheduleText_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QString>("text");
    // One character per day of the month, 'X' for a scheduled day and '-' otherwise. February 2026
    // has 28 characters.
    QTest::newRow("February") << QDate(2026, 2, 1) << QList<int>{1, 2, 28} << u"XX-------------------------X"_s;
    QTest::newRow("February of a leap year")
        << QDate(2028, 2, 1) << QList<int>{29} << u"----------------------------X"_s;
    QTest::newRow("April: thirty") << QDate(2026, 4, 1) << QList<int>{15, 30} << u"--------------X--------------X"_s;
    QTest::newRow("March: thirty-one") << QDate(2026, 3, 1) << QList<int>{31} << u"------------------------------X"_s;
    // With nothing scheduled, June gives 30 dashes.
    QTest::newRow("nothing scheduled") << QDate(2026, 6, 1) << QList<int>{} << QString(30, u'-');
}

void TestDutyRules::scheduleText()
{
    QFETCH(QDate, month);
    QFETCH(QList<int>, days);
    QFETCH(QString, text);
    QCOMPARE(pl::scheduleText(month, days), text);
    // Padding fills to 31 with dashes after the month's own characters.
    const QString padded = pl::paddedSchedule(text);
    QCOMPARE(padded.size(), 31);
    QVERIFY(padded.startsWith(text));
    QVERIFY(padded.mid(text.size()).count(u'-') == 31 - text.size());
    // Reading the padded string for its month gives back exactly the days, so the padding adds
    // none.
    QCOMPARE(pl::scheduledDays(padded, month), days);
}

void TestDutyRules::newScheduleMonth_data()
{
    QTest::addColumn<QDate>("chosen");
    QTest::addColumn<bool>("made");
    QTest::newRow("a month without one") << QDate(2026, 7, 1) << true;
    QTest::newRow("the same month, first day") << QDate(2026, 6, 1) << false;
    QTest::newRow("the same month, any other day") << QDate(2026, 6, 23) << false;
}

void TestDutyRules::newScheduleMonth()
{
    QFETCH(QDate, chosen);
    QFETCH(bool, made);
    QVERIFY(!newPilot(u"P1"_s).isEmpty());
    // With no schedule yet the proposal is the first day of the current month.
    QCOMPARE(m_rules->ProposedScheduleMonth(), QDate(2026, 5, 1));
    // Any day of June makes the June schedule, which starts with 31 dashes.
    QVERIFY(m_rules->tblScheduleInsert(QDate(2026, 6, 17)));
    QCOMPARE(schedules()[u"MonthBegins"_s].asDate(), QDate(2026, 6, 1));
    QCOMPARE(schedules()[u"Scheduled_Days"_s].asString(), QString(31, u'-'));
    schedules().post();
    // Once June exists, the proposal is the month after it.
    QCOMPARE(m_rules->ProposedScheduleMonth(), QDate(2026, 7, 1));

    // A date in a month that already has a schedule is refused with a warning and a beep, leaving
    // the table browsing.
    QCOMPARE(m_rules->NewScheduleMonth(chosen), made);
    if (made) {
        QCOMPARE(schedules()[u"MonthBegins"_s].asDate(), chosen);
        schedules().post();
        QVERIFY(m_fx->warnings.isEmpty());
    } else {
        QCOMPARE(m_fx->warnings, QStringList{DutyRules::scheduleExistsMessage});
        QCOMPARE(m_fx->beeps, 1);
        QCOMPARE(schedules().state(), db::DatasetState::Browse);
    }
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM DUTYSCHEDULE"_s).toInt(), made ? 2 : 1);
    schedules().first();
    // Back on the June row, the erase text names that month.
    QCOMPARE(m_rules->ScheduleEraseText(), u"the Duty Schedule for June, 2026"_s);
}

// --- copying checks -----------------------------------------------------------------------------

void TestDutyRules::copyChecks_data()
{
    QTest::addColumn<CopyChoice>("choice");
    QTest::addColumn<bool>("fromItself");
    QTest::addColumn<QStringList>("rides");    // the target's check rides afterwards, in order
    QTest::addColumn<QStringList>("classes");  // its rating classes, sorted
    // The target pilot has the two check rides every new pilot gets plus "Own third". The source
    // has the same two plus "Line Check".
    const QStringList own{u"Instrument Check (297)"_s, u"Route Check (299)"_s, u"Own third"_s};
    const QStringList copied{u"Instrument Check (297)"_s, u"Route Check (299)"_s, u"Line Check"_s};
    const QStringList ownRatings{u"MEL"_s, u"SEL"_s};
    // Each new pilot starts with MEL and SEL ratings. Copying the source adds its MEL, SEL and
    // SES.
    const QStringList bothRatings{u"MEL"_s, u"MEL"_s, u"SEL"_s, u"SEL"_s, u"SES"_s};
    QTest::newRow("check rides") << CopyChoice::Checkrides << false << own + copied << ownRatings;
    QTest::newRow("ratings") << CopyChoice::Ratings << false << own << bothRatings;
    QTest::newRow("both") << CopyChoice::Both << false << own + copied << bothRatings;
    // Copying from the pilot shown changes nothing.
    QTest::newRow("from the pilot shown: nothing") << CopyChoice::Both << true << own << ownRatings;
}

void TestDutyRules::copyChecks()
{
    QFETCH(CopyChoice, choice);
    QFETCH(bool, fromItself);
    QFETCH(QStringList, rides);
    QFETCH(QStringList, classes);

    // The source pilot's dates are old and its base months not January.
    const QString from = newPilot(u"FROM"_s);
    QVERIFY(m_pilotRules->InsertCheckRide());
    checkRides()[u"Description"_s].setValue(u"Line Check"_s);
    checkRides()[u"Valid_Count"_s].setValue(24);
    checkRides()[u"Valid_DM"_s].setValue(u"D"_s);
    checkRides().post();
    // The source's rides get Check_Date 40000 and base month 7 by SQL, so the copies and the
    // source count can be told apart later.
    m_fx->exec(u"UPDATE ChkRides SET Check_Date = 40000, Base_Month = 7 WHERE Pilot_No = ?"_s, {from});
    QVERIFY(m_pilotRules->InsertRating());
    ratings()[u"Class"_s].setValue(u"SES"_s);
    ratings()[u"Type"_s].setValue(u"C208"_s);
    ratings()[u"Valid_Count"_s].setValue(9);
    ratings().post();

    const QString to = newPilot(u"TO"_s);
    QVERIFY(m_pilotRules->InsertCheckRide());
    checkRides()[u"Description"_s].setValue(u"Own third"_s);
    checkRides().post();

    const pl::CopyOutcome r = CheckCopy(*m_dm, *m_pilotRules).CopyPilotChecks(fromItself ? to : from, choice);
    // Both flags are true even when the choice copies only one kind.
    QVERIFY(r.checkRidesDone && r.ratingsDone);
    QVERIFY(m_fx->errors.isEmpty());

    QStringList gotRides;
    int seq = 0;
    for (checkRides().first(); !checkRides().eof(); checkRides().next()) {
        gotRides << checkRides()[u"Description"_s].asString();
        QCOMPARE(checkRides()[u"SeqNo"_s].asInteger(), ++seq);
        // Copied rides come after the target's three, with SeqNo continuing, today's date and base
        // month 1. Count and unit are kept.
        if (seq > 3) {
            QCOMPARE(checkRides()[u"Check_Date"_s].asDate(), m_today);
            QCOMPARE(checkRides()[u"Base_Month"_s].asInteger(), 1);
        }
        if (checkRides()[u"Description"_s].asString() == u"Line Check"_s) {
            QCOMPARE(checkRides()[u"Valid_Count"_s].asInteger(), 24);
            QCOMPARE(checkRides()[u"Valid_DM"_s].asString(), u"D"_s);
        }
    }
    QCOMPARE(gotRides, rides);
    QStringList gotRatings;
    for (ratings().first(); !ratings().eof(); ratings().next()) {
        gotRatings << ratings()[u"Class"_s].asString();
        // Every rating of the target shows today's issue date, and the copied SES keeps its type
        // and count.
        QCOMPARE(ratings()[u"Issue_Date"_s].asDate(), m_today);
        if (ratings()[u"Class"_s].asString() == u"SES"_s) {
            QCOMPARE(ratings()[u"Type"_s].asString(), u"C208"_s);
            QCOMPARE(ratings()[u"Valid_Count"_s].asInteger(), 9);
        }
    }
    gotRatings.sort();
    QCOMPARE(gotRatings, classes);
    // The count of copied rides is 3 when check rides were copied and 0 otherwise.
    QCOMPARE(r.checkRidesCopied, rides.size() - 3);
    // The source pilot keeps exactly what it had.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ChkRides WHERE Pilot_No=:P1 AND Check_Date = 40000"_s, {from}).toInt(),
             3);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Ratings WHERE Pilot_No=:P1"_s, {from}).toInt(), 3);
}

// A check ride that cannot be written takes every copied check ride with it; the ratings of
// "Both" are copied all the same.
void TestDutyRules::failedCopyRolledBackWhole()
{
    const QString from = newPilot(u"FROM"_s);
    const QString to = newPilot(u"TO"_s);
    int posts = 0;
    // The handler throws on the second post of a check ride.
    db::Subscription refuse = checkRides().beforePost.add([&posts](db::Dataset &) {
        if (++posts == 2)
            throw db::EngineError(db::ErrorCode::InvalidValue, u"disk full for the test"_s);
    });
    const pl::CopyOutcome r = CheckCopy(*m_dm, *m_pilotRules).CopyPilotChecks(from, CopyChoice::Both);
    QVERIFY(!r.checkRidesDone);
    QVERIFY(r.ratingsDone);
    // The first copied ride is rolled back with the rest, so the target keeps only its own two
    // rides.
    QCOMPARE(r.checkRidesCopied, 0);
    QCOMPARE(r.ratingsCopied, 2);
    QCOMPARE(m_fx->errors, QStringList{CheckCopy::checkRideFailedMessage});
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ChkRides WHERE Pilot_No=:P1"_s, {to}).toInt(), 2);
    // The source's two ratings are still copied, giving the target four, and the ride view ends
    // browsing.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Ratings WHERE Pilot_No=:P1"_s, {to}).toInt(), 4);
    QCOMPARE(checkRides().recordCount(), 2);
    QCOMPARE(checkRides().state(), db::DatasetState::Browse);
}

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestDutyRules)
#include "test_dutyrules.moc"
