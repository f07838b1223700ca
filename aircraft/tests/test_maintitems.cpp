/*
 * Tests MaintItemRules and the free functions around maintenance items: due-value arithmetic,
 * remaining figures and status, the pending-maintenance query, list views and order, sign-off
 * history, last-done changes that need a reason, duplication, copying between aircraft and
 * deletion. init builds a ModuleFixture with a ticking local clock and a fixed UTC clock, opens
 * the ops tables, and makes an AircraftRules and a MaintItemRules over the data module; cleanup
 * tears them down in reverse order. Most tests add an aircraft through newAircraft, then add items
 * through newItem, then read fields of tblAcftMaint back. Every expected date is counted from
 * m_today, 10 May 2026.
 */
#include "aircraft/AircraftRules.h"
#include "aircraft/MaintItems.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/TickingClock.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::AircraftRules;
using twq::aircraft::MaintItemRules;
using twq::core::TdmOps;
namespace ac = twq::aircraft;
namespace db = twq::dbmanage;

using OptHours = std::optional<double>;
using OptCount = std::optional<qint64>;
// Lets std::optional values travel through QTest data columns and QFETCH; an empty optional stands
// for a null field.
Q_DECLARE_METATYPE(OptHours)
Q_DECLARE_METATYPE(OptCount)

class TestMaintItems : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dueValuesFollowTheFields_data();
    void dueValuesFollowTheFields();
    void remainingAndStatus_data();
    void remainingAndStatus();
    void calculatedFieldsOfTheList();
    void pendingMaintenance_data();
    void pendingMaintenance();
    void views_data();
    void views();
    void viewAndOrderAreKept();
    void insertOnlyThroughTheProgram();
    void signOffTwiceOnTheSameDay();
    void recordActionSignsOffToday();
    void systemChangeLogsNamesAndReloadsTimes();
    void directChangeNeedsAReason_data();
    void directChangeNeedsAReason();
    void duplicateCopiesIntervalsNotHistory();
    void copyFromAnotherAircraft();
    void failingCopyIsRolledBackWhole();
    void deleteItem();

private:
    QString newAircraft(const QString &tail, double afHrs, qint64 ldgs);
    QString newItem(const QString &name, const QString &ata, qint64 intervalHours = 0, int months = 0);
    void setLookAhead(double hours, int cycles, int months);
    // History lines of the current item with blank lines dropped; the newest entry is at index 0.
    QStringList noteLines() { return items()[u"Notes"_s].asString().split(u'\n', Qt::SkipEmptyParts); }

    // Both helpers dereference the data module's open tables, which exist only after OpenOpsTables
    // succeeded in init.
    db::Table &aircraft() { return *m_dm->table(u"tblAircraft"_s); }
    db::Table &items() { return *m_dm->table(u"tblAcftMaint"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    // Non-owning pointer to the fixture's data module, cleared in cleanup before the fixture goes.
    TdmOps *m_dm = nullptr;
    std::unique_ptr<AircraftRules> m_aircraft;
    // MaintItemRules is built over *m_dm and *m_aircraft, and AircraftRules over *m_dm, so both
    // are destroyed before the fixture.
    std::unique_ptr<MaintItemRules> m_rules;
    QStringList m_errors;
    // The tests' fixed today; both clocks read this date, and it is the date passed to
    // CalcMaintRemaining.
    const QDate m_today{2026, 5, 10};
};

void TestMaintItems::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // Record keys come from the clock: it moves on a second at every reading.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    // UTC readings stay fixed at 13:00 on the same day, unlike the ticking local clock.
    m_fx->utcClock = [this] { return QDateTime(m_today, QTime(13, 0), Qt::UTC); };
    m_dm = &m_fx->dm();
    // This name appears in history lines as " by TESTER]".
    m_dm->userName = u"TESTER"_s;
    m_aircraft = std::make_unique<AircraftRules>(*m_dm, m_fx->options());
    m_rules = std::make_unique<MaintItemRules>(*m_dm, m_fx->options(), *m_aircraft);
    // Opens the tables the helpers dereference; a failure stops the test here.
    QVERIFY(m_dm->OpenOpsTables());
    // Messages raised while opening are dropped, so each test compares only its own.
    m_errors.clear();
}

void TestMaintItems::cleanup()
{
    // Reverse order of construction: the rules hold references into the data module and into the
    // aircraft rules.
    m_rules.reset();
    m_aircraft.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

QString TestMaintItems::newAircraft(const QString &tail, double afHrs, qint64 ldgs)
{
    // Engine 1 installed new at airframe 1000 h / 800 landings.
    return twq::testsupport::newAircraft(*m_dm, tail,
                                         {{u"No_Engines"_s, 1},
                                          {u"AF_Hrs"_s, afHrs},
                                          {u"AF_Ldgs"_s, ldgs},
                                          {u"E1_Inst_AcftHrs"_s, 1000.0},
                                          {u"E1_Inst_AcftCyc"_s, 800},
                                          {u"E1_Inst_Hrs"_s, 0.0},
                                          {u"E1_Inst_Cyc"_s, 0}});
}

QString TestMaintItems::newItem(const QString &name, const QString &ata, qint64 intervalHours, int months)
{
    // Returns an empty key when no item can be started, for instance with no aircraft present.
    if (!m_rules->NewMaintItem(MaintItemRules::Copy::None))
        return {};
    db::Table &t = items();
    t[u"Item_Name"_s].setValue(name);
    t[u"ATA_Code"_s].setValue(ata);
    // Zero intervals are left at their defaults instead of being written as 0.
    if (intervalHours)
        t[u"Interval_Hours"_s].setValue(intervalHours);
    if (months)
        t[u"Interval_Months"_s].setValue(months);
    t.post();
    // The new item's key, read after post so callers can locate it again.
    return t[u"Rec_No"_s].asString();
}

void TestMaintItems::setLookAhead(double hours, int cycles, int months)
{
    db::Table &o = *m_dm->table(u"tblOptions"_s);
    // Writes the hours, cycles and months look-ahead into the options record before items are
    // added; for example, (10, 10, 2) makes an item with 4.5 h left Pending.
    o.edit();
    o[u"isHrsMin"_s].setValue(hours);
    o[u"isCycMin"_s].setValue(cycles);
    o[u"isMosMin"_s].setValue(months);
    o.post();
}

// --- due and remaining values -------------------------------------------------------------------

// Typed into a new item, as a mechanic sets one up: the due values follow at once.
void TestMaintItems::dueValuesFollowTheFields_data()
{
    QTest::addColumn<QDate>("lastDate");
    QTest::addColumn<double>("lastHours");
    QTest::addColumn<int>("lastCycles");
    QTest::addColumn<int>("intervalHours");
    QTest::addColumn<int>("intervalCycles");
    QTest::addColumn<int>("intervalCount");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<OptHours>("dueHours");
    QTest::addColumn<OptCount>("dueCycles");

    // 1234.5 + 100 = 1334.5 h; with no month or cycle interval, the date and cycles stay null.
    QTest::newRow("100 h from 1234.5") << QDate(2024, 3, 15) << 1234.5 << 0 << 100 << 0 << 0 << u"M"_s << QDate()
                                       << OptHours(1334.5) << OptCount();
    // 15 Mar 2024 plus 12 months is 15 Mar 2025, which moves to that month's end, 31 Mar 2025.
    QTest::newRow("12 months to the month end")
        << QDate(2024, 3, 15) << 0.0 << 0 << 0 << 0 << 12 << u"M"_s << QDate(2025, 3, 31) << OptHours() << OptCount();
    // With unit D the count is in days: 15 Mar + 30 days is 14 Apr, and the due date is the day
    // before, 13 Apr.
    QTest::newRow("30 days: the day before")
        << QDate(2024, 3, 15) << 0.0 << 0 << 0 << 0 << 30 << u"D"_s << QDate(2024, 4, 13) << OptHours() << OptCount();
    // Both August starts end on 28 Feb 2025, the last day of February.
    QTest::newRow("6 months from 31 Aug")
        << QDate(2024, 8, 31) << 0.0 << 0 << 0 << 0 << 6 << u"M"_s << QDate(2025, 2, 28) << OptHours() << OptCount();
    QTest::newRow("6 months from 15 Aug")
        << QDate(2024, 8, 15) << 0.0 << 0 << 0 << 0 << 6 << u"M"_s << QDate(2025, 2, 28) << OptHours() << OptCount();
    // 950 + 500 = 1450 cycles.
    QTest::newRow("cycles") << QDate(2024, 3, 15) << 0.0 << 950 << 0 << 500 << 0 << u"M"_s << QDate() << OptHours()
                            << OptCount(1450);
    // Each limit is computed on its own: 812.3 + 50 = 862.3 h, 640 + 100 = 740 cycles, and 15 Mar
    // + 3 months to the end of June.
    QTest::newRow("all three") << QDate(2024, 3, 15) << 812.3 << 640 << 50 << 100 << 3 << u"M"_s << QDate(2024, 6, 30)
                               << OptHours(862.3) << OptCount(740);
    QTest::newRow("no intervals") << QDate(2024, 3, 15) << 1234.5 << 900 << 0 << 0 << 0 << u"M"_s << QDate()
                                  << OptHours() << OptCount();
    // A month interval with no last date yields no due date.
    QTest::newRow("no last date") << QDate() << 0.0 << 0 << 0 << 0 << 12 << u"M"_s << QDate() << OptHours()
                                  << OptCount();
}

void TestMaintItems::dueValuesFollowTheFields()
{
    QFETCH(QDate, lastDate);
    QFETCH(double, lastHours);
    QFETCH(int, lastCycles);
    QFETCH(int, intervalHours);
    QFETCH(int, intervalCycles);
    QFETCH(int, intervalCount);
    QFETCH(QString, unit);
    QFETCH(QDate, dueDate);
    QFETCH(OptHours, dueHours);
    QFETCH(OptCount, dueCycles);

    newAircraft(u"N100TW"_s, 1200.0, 900);
    // A new item starts with its last-done fields writable, so they can be typed without a reason.
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::None));
    QVERIFY(m_rules->lastDoneWritable());
    db::Table &t = items();
    // The "no last date" row clears the field instead of setting it.
    if (lastDate.isValid())
        t[u"Last_Date"_s].setValue(lastDate);
    else
        t[u"Last_Date"_s].clear();
    t[u"Last_Hours"_s].setValue(lastHours);
    t[u"Last_Cycles"_s].setValue(lastCycles);
    t[u"Interval_DM"_s].setValue(unit);
    t[u"Interval_Hours"_s].setValue(intervalHours);
    t[u"Interval_Cycles"_s].setValue(intervalCycles);
    t[u"Interval_Months"_s].setValue(intervalCount);
    t.post();

    // Null fields become an empty QDate or optional, so null and computed values compare in one
    // step.
    QCOMPARE(t[u"Due_Date"_s].isNull() ? QDate() : t[u"Due_Date"_s].asDate(), dueDate);
    QCOMPARE(t[u"Due_Hours"_s].isNull() ? OptHours() : OptHours(t[u"Due_Hours"_s].asFloat()), dueHours);
    QCOMPARE(t[u"Due_Cycles"_s].isNull() ? OptCount() : OptCount(t[u"Due_Cycles"_s].asInteger()), dueCycles);
}

void TestMaintItems::remainingAndStatus_data()
{
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<OptHours>("dueHours");
    QTest::addColumn<OptCount>("dueCycles");
    QTest::addColumn<double>("systemHrs");
    QTest::addColumn<int>("systemCycles");
    QTest::addColumn<int>("mosMin");
    QTest::addColumn<bool>("workCard");
    QTest::addColumn<OptHours>("hoursRem");
    QTest::addColumn<OptCount>("cyclesRem");
    QTest::addColumn<std::optional<int>>("monthsRem");
    QTest::addColumn<QString>("status");

    // Same date as m_today, which is what the test passes to CalcMaintRemaining.
    const QDate today(2026, 5, 10);
    // 1334.5 − 1330 = 4.5 h, inside the 10 h look-ahead, so the item is Pending.
    QTest::newRow("4.5 h left, look-ahead 10") << QDate() << OptHours(1334.5) << OptCount() << 1330.0 << 0 << 2 << false
                                               << OptHours(4.5) << OptCount() << std::optional<int>() << u"Pending"_s;
    // 1334.5 − 1341.2 is negative and is clamped to 0.
    QTest::newRow("past due shows 0") << QDate() << OptHours(1334.5) << OptCount() << 1341.2 << 0 << 2 << false
                                      << OptHours(0.0) << OptCount() << std::optional<int>() << u"Pending"_s;
    // 170 h is beyond 10 h and nothing else is set, so the item is Ok.
    QTest::newRow("hours far off") << QDate() << OptHours(1500.0) << OptCount() << 1330.0 << 0 << 2 << false
                                   << OptHours(170.0) << OptCount() << std::optional<int>() << u"Ok"_s;
    // Exactly 10 h left still counts as inside the look-ahead.
    QTest::newRow("exactly at the look-ahead") << QDate() << OptHours(1340.0) << OptCount() << 1330.0 << 0 << 2 << false
                                               << OptHours(10.0) << OptCount() << std::optional<int>() << u"Pending"_s;
    // With no due values there are no remaining figures, and the status is Ok.
    QTest::newRow("no due values") << QDate() << OptHours() << OptCount() << 1330.0 << 900 << 2 << false << OptHours()
                                   << OptCount() << std::optional<int>() << u"Ok"_s;
    // With a month look-ahead of 0, a date due today has 0 months left, which still counts as
    // Pending.
    QTest::newRow("due today, no look-ahead") << today << OptHours() << OptCount() << 0.0 << 0 << 0 << false
                                              << OptHours() << OptCount() << std::optional<int>(0) << u"Pending"_s;
    // 1000 − 995 leaves 5 cycles, inside 10; the open work card turns Pending into Scheduled.
    QTest::newRow("cycles within reach, work card open")
        << QDate() << OptHours() << OptCount(1000) << 0.0 << 995 << 2 << true << OptHours() << OptCount(5)
        << std::optional<int>() << u"Scheduled"_s;
    // 92 days / 30.4375 = 3.02: three whole months, beyond a look-ahead of 2.
    QTest::newRow("three months off") << today.addDays(92) << OptHours() << OptCount() << 0.0 << 0 << 2 << false
                                      << OptHours() << OptCount() << std::optional<int>(3) << u"Ok"_s;
    // 60 days: one whole month.
    QTest::newRow("two months off in days, one whole")
        << today.addDays(60) << OptHours() << OptCount() << 0.0 << 0 << 2 << false << OptHours() << OptCount()
        << std::optional<int>(1) << u"Pending"_s;
    // 5 h left, 5000 − 900 = 4100 cycles left, and 365 / 30.4375 = 11.99, which rounds down to 11
    // months; the hours alone make the item Pending.
    QTest::newRow("first limit decides") << today.addYears(1) << OptHours(1335.0) << OptCount(5000) << 1330.0 << 900
                                         << 2 << false << OptHours(5.0) << OptCount(4100) << std::optional<int>(11)
                                         << u"Pending"_s;
}

void TestMaintItems::remainingAndStatus()
{
    QFETCH(QDate, dueDate);
    QFETCH(OptHours, dueHours);
    QFETCH(OptCount, dueCycles);
    QFETCH(double, systemHrs);
    QFETCH(int, systemCycles);
    QFETCH(int, mosMin);
    QFETCH(bool, workCard);
    QFETCH(OptHours, hoursRem);
    QFETCH(OptCount, cyclesRem);
    QFETCH(std::optional<int>, monthsRem);
    QFETCH(QString, status);

    const ac::MaintDue due{dueDate, dueHours, dueCycles};
    // Look-ahead here is 10 h, 10 cycles and the row's month count.
    const ac::MaintRemaining r = ac::CalcMaintRemaining(due, systemHrs, systemCycles, m_today, {10.0, 10, mosMin});
    QCOMPARE(r.hours, hoursRem);
    QCOMPARE(r.cycles, cyclesRem);
    QCOMPARE(r.months, monthsRem);
    // Status comes from the remaining figures plus whether a work card is open.
    QCOMPARE(ac::MaintStatus(r, workCard), status);
}

// The list's calculated fields read the item's own copy of the system times, which the update
// chain keeps current.
void TestMaintItems::calculatedFieldsOfTheList()
{
    setLookAhead(10.0, 10, 2);
    newAircraft(u"N100TW"_s, 1330.0, 900);
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::None));
    db::Table &t = items();
    t[u"Item_Name"_s].setValue(u"100 hour inspection"_s);
    t[u"Action_Code"_s].setValue(u"INS"_s);
    t[u"Last_Hours"_s].setValue(1234.5);
    t[u"Interval_Hours"_s].setValue(100);
    t.post();
    // The item's system is the airframe by default, so post copies the airframe's 1330 h into it.
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 1330.0);
    // Due is 1234.5 + 100 = 1334.5, which leaves 1334.5 − 1330 = 4.5 h.
    QCOMPARE(t[u"Hours_Rem"_s].asFloat(), 4.5);
    QCOMPARE(t[u"Status"_s].asString(), u"Pending"_s);
    QCOMPARE(t[u"System_Name"_s].asString(), u"Airframe"_s);
    // No cycle or month interval is set, so those remainders stay null.
    QVERIFY(t[u"Cycles_Rem"_s].isNull());
    QVERIFY(t[u"Months_Rem"_s].isNull());
    const QVariant action = m_fx->scalar(u"SELECT \"Description\" FROM ACTION WHERE \"Action\" = 'INS'"_s);
    // Action shows the ACTION table's description for the item's Action_Code.
    QCOMPARE(t[u"Action"_s].value(), action);

    // The airframe flies on: the chain copies its time into the item and nothing remains.
    db::Table &a = aircraft();
    a.edit();
    a[u"AF_Hrs"_s].setValue(1340.0);
    a.post();
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 1340.0);
    // 1334.5 − 1340 is negative and shows as 0.
    QCOMPARE(t[u"Hours_Rem"_s].asFloat(), 0.0);
}

// Which items each view shows: A comes due by hours, B has a work card open and comes due by
// date, C is far off, D has no intervals at all.
// An aircraft's pending maintenance, as the launch wizard lists it: each figure against its
// look-ahead (10 h, 200 cycles, 2 months, 30 days), the item only when one of them comes due.
void TestMaintItems::pendingMaintenance_data()
{
    QTest::addColumn<QVariant>("dueHours");
    QTest::addColumn<QVariant>("dueCycles");
    QTest::addColumn<QVariant>("dueDate");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("due");  // the figures coming due: h, c, m, d
    const QVariant none;
    // System times: 1000 h, 500 cycles.
    QTest::newRow("10.0 h left") << QVariant(1010.0) << none << none << true << u"h"_s;
    // 10.2 h is just beyond it, and nothing else is set.
    QTest::newRow("10.2 h left") << QVariant(1010.2) << none << none << false << QString();
    // 700 − 500 = 200 cycles, exactly the cycle look-ahead; 701 leaves 201.
    QTest::newRow("200 cycles left") << none << QVariant(700) << none << true << u"c"_s;
    QTest::newRow("201 cycles left") << none << QVariant(701) << none << false << QString();
    // 30 days falls inside both the 30-day and the 2-month look-ahead.
    QTest::newRow("due in 30 days") << none << none << QVariant(m_today.addDays(30)) << true << u"md"_s;
    // 60 days is inside 2 months but beyond 30 days.
    QTest::newRow("due in 60 days") << none << none << QVariant(m_today.addDays(60)) << true << u"m"_s;
    // 100 days is beyond both, so the item is not listed.
    QTest::newRow("due in 100 days") << none << none << QVariant(m_today.addDays(100)) << false << QString();
    // Past due on both hours and date: h, m and d are all Due.
    QTest::newRow("past due") << QVariant(990.0) << none << QVariant(m_today.addDays(-5)) << true << u"hmd"_s;
    QTest::newRow("nothing set") << none << none << none << false << QString();
}

void TestMaintItems::pendingMaintenance()
{
    QFETCH(QVariant, dueHours);
    QFETCH(QVariant, dueCycles);
    QFETCH(QVariant, dueDate);
    QFETCH(bool, listed);
    QFETCH(QString, due);
    // M2 belongs to another aircraft and is due on every figure, so listing only M1 shows the
    // query keeps to A1; empty QVariants bind as NULL.
    m_fx->exec(u"INSERT INTO ACFTMAINT (Rec_No, Acft_No, Item_Name, Due_Hours, Due_Cycles, Due_Date, System_Hrs, "
               u"System_Cycles) VALUES ('M1', 'A1', 'Check', ?, ?, ?, 1000, 500), "
               u"('M2', 'OTHER', 'Other aircraft', 1000, 500, NULL, 1000, 500)"_s,
               {dueHours, dueCycles, dueDate});
    const ac::MaintLookAhead ahead{10, 200, 2, 30};
    // Reads straight from the database through adcOps, not from the open tables.
    const QList<ac::PendingMaintItem> pending = ac::PendingMaintenance(m_dm->adcOps, u"A1"_s, m_today, ahead);
    QCOMPARE(pending.size(), listed ? 1 : 0);
    if (!listed)
        return;
    const ac::PendingMaintItem &item = pending.first();
    QCOMPARE(item.itemName, u"Check"_s);
    QString figures;
    // Collects one letter for each figure whose level is Due, in h, c, m, d order, to compare with
    // the data string.
    const auto level = [&](twq::calc::DueLevel l, QChar c) {
        if (l == twq::calc::DueLevel::Due)
            figures += c;
    };
    level(item.hoursLevel(), u'h');
    level(item.cyclesLevel(), u'c');
    level(item.monthsLevel(), u'm');
    level(item.daysLevel(), u'd');
    QCOMPARE(figures, due);
    if (dueDate.isValid())
        QCOMPARE(item.days, std::optional<qint64>(std::max<qint64>(0, m_today.daysTo(dueDate.toDate()))));
}

void TestMaintItems::views_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << int(ac::mvAll) << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    // Items with nothing coming due inside the look-ahead: C and D.
    QTest::newRow("no action") << int(ac::mvNoAction) << QStringList{u"C"_s, u"D"_s};
    // A alone: B is also in range but has a work card, which puts it under scheduled.
    QTest::newRow("pending") << int(ac::mvActionPending) << QStringList{u"A"_s};
    QTest::newRow("scheduled") << int(ac::mvActionScheduled) << QStringList{u"B"_s};
}

void TestMaintItems::views()
{
    QFETCH(int, view);
    QFETCH(QStringList, shown);
    // One-month look-ahead, so B's due date at the end of this month falls inside it.
    setLookAhead(10.0, 10, 1);
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"A"_s, u"05-10"_s, 100);   // last done at 0 h: due 100 h, long past
    newItem(u"B"_s, u"05-20"_s, 0, 1);  // due at the end of this month
    newItem(u"C"_s, u"05-30"_s, 0, 24);
    newItem(u"D"_s, u"05-40"_s);
    QVERIFY(items().locate({u"Item_Name"_s}, {u"B"_s}));
    items().edit();
    // Giving B a work card number is what makes it Scheduled.
    items()[u"WCRec_No"_s].setValue(u"WC1"_s);
    items().post();

    // The view filters the items; the names are sorted because the row order is not under test
    // here.
    m_rules->SetAcftMaintView(ac::TMaintView(view));
    QStringList names;
    for (items().first(); !items().eof(); items().next())
        names << items()[u"Item_Name"_s].asString();
    names.sort();
    QCOMPARE(names, shown);
    QVERIFY(m_errors.isEmpty());
}

void TestMaintItems::viewAndOrderAreKept()
{
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"Zeta"_s, u"01"_s);
    newItem(u"Alpha"_s, u"02"_s);
    // By name, Alpha comes before Zeta.
    m_rules->SetAcftMaintOrder(ac::ioName);
    items().first();
    QCOMPARE(items()[u"Item_Name"_s].asString(), u"Alpha"_s);
    m_rules->SetAcftMaintOrder(ac::ioGama);
    items().first();
    // Under ioGama the expected first row is Zeta.
    QCOMPARE(items()[u"Item_Name"_s].asString(), u"Zeta"_s);
    m_rules->SetAcftMaintView(ac::mvActionPending);
    // The view and the order are both stored as workstation view settings, and changing the view
    // keeps the order set before it.
    QCOMPARE(m_dm->workstation().viewSetting(u"AcftMaintView"_s), int(ac::mvActionPending));
    QCOMPARE(m_dm->workstation().viewSetting(u"AcftMaintOrder"_s), int(ac::ioGama));
}

void TestMaintItems::insertOnlyThroughTheProgram()
{
    // No aircraft: nothing to add to.
    QVERIFY(!m_rules->NewMaintItem(MaintItemRules::Copy::None));
    newAircraft(u"N100TW"_s, 1200.0, 900);
    // A grid's plain append is called off quietly.
    QVERIFY_THROWS_EXCEPTION(twq::AbortError, items().append());
    // The refused append leaves the table browsing.
    QCOMPARE(items().state(), db::DatasetState::Browse);
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::None));
    db::Table &t = items();
    QCOMPARE(t.state(), db::DatasetState::Insert);
    // The new item is linked to the current aircraft, with system 0, last done today at 0 h and 0
    // cycles, unit M, and the airframe's 1200 h as system time.
    QCOMPARE(t[u"Acft_No"_s].asString(), aircraft()[u"Acft_No"_s].asString());
    QCOMPARE(t[u"System"_s].asInteger(), 0);
    QCOMPARE(t[u"Last_Date"_s].asDate(), m_today);
    QCOMPARE(t[u"Last_Hours"_s].asFloat(), 0.0);
    QCOMPARE(t[u"Last_Cycles"_s].asInteger(), 0);
    QCOMPARE(t[u"Interval_DM"_s].asString(), u"M"_s);
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 1200.0);
    // Rec_No is already assigned before post, and it is 15 characters long.
    QCOMPARE(t[u"Rec_No"_s].asString().size(), 15);
    // Cancelled, so no item is stored.
    t.cancel();
    QVERIFY(m_errors.isEmpty());
}

// --- sign-off and history -----------------------------------------------------------------------

void TestMaintItems::signOffTwiceOnTheSameDay()
{
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"100 hour inspection"_s, u"05-20"_s, 100);
    db::Table &t = items();
    // Each pass opens an edit, signs off with that work-order text and posts; the second sign-off
    // on the same day still adds its own line.
    for (const QString &wo : {u"WO-17"_s, u"n/a"_s}) {
        QVERIFY(m_dm->TryEdit(&t, 1, twq::core::Tell::User));
        QVERIFY(m_rules->SignOffMaintItem(wo, m_today));
        t.post();
    }
    // Last-done values take the airframe's current 1330 h and 900 landings, giving due hours 1330
    // + 100 = 1430.
    QCOMPARE(t[u"Last_Hours"_s].asFloat(), 1330.0);
    QCOMPARE(t[u"Last_Cycles"_s].asInteger(), 900);
    QCOMPARE(t[u"Last_Date"_s].asDate(), m_today);
    QCOMPARE(t[u"Due_Hours"_s].asFloat(), 1430.0);
    const QStringList lines = noteLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(u" -- Maintenance Completed - [W/O #:n/a, Date:"_s), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(u"[W/O #:WO-17, Date:"_s), qPrintable(lines.at(1)));
    // Each line ends with the hours to one decimal and the cycles.
    QVERIFY2(lines.at(1).endsWith(u"Hrs:1330.0, Cyc:900]"_s), qPrintable(lines.at(1)));
    QVERIFY(lines.at(0).startsWith(u"["_s) && lines.at(0).contains(u" by TESTER]"_s));
    // A sign-off updates the last-done values without writing any "changed from" lines.
    QVERIFY(!t[u"Notes"_s].asString().contains(u"changed from"_s));

    // Outside edit nothing is signed off.
    QVERIFY(!m_rules->SignOffMaintItem(u"WO-18"_s, m_today));
}

void TestMaintItems::recordActionSignsOffToday()
{
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"Annual"_s, u"05-20"_s, 0, 12);
    // Puts the item in edit and signs it off with today's date, leaving the post to the caller.
    QVERIFY(m_rules->RecordAction());
    db::Table &t = items();
    QCOMPARE(t.state(), db::DatasetState::Edit);
    t.post();
    QCOMPARE(t[u"Last_Date"_s].asDate(), m_today);
    // 10 May 2026 + 12 months, moved to the month end, is 31 May 2027.
    QCOMPARE(t[u"Due_Date"_s].asDate(), QDate(2027, 5, 31));
    QVERIFY(t[u"Notes"_s].asString().contains(u"[W/O #:n/a, Date:"_s));
}

void TestMaintItems::systemChangeLogsNamesAndReloadsTimes()
{
    setLookAhead(10.0, 10, 2);
    newAircraft(u"N100TW"_s, 1330.0, 900);
    // Last hours 0 + 400 puts the item due at 400 h.
    newItem(u"Borescope"_s, u"72-00"_s, 400);  // due at 400 h
    db::Table &t = items();
    QCOMPARE(t[u"Hours_Rem"_s].asFloat(), 0.0);  // the airframe is far past 400 h
    QVERIFY(m_dm->TryEdit(&t, 1, twq::core::Tell::User));
    t[u"System"_s].setValue(1);
    // Reloaded at once: engine 1 has run 330 h since it was installed new.
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 330.0);
    // 900 − 800 landings since install gives 100 cycles, and 400 − 330 leaves 70 h.
    QCOMPARE(t[u"System_Cycles"_s].asInteger(), 100);
    QCOMPARE(t[u"Hours_Rem"_s].asFloat(), 70.0);
    t.post();
    const QStringList lines = noteLines();
    QCOMPARE(lines.size(), 1);
    // The change is logged with the old and new system names and an empty explanation.
    QVERIFY2(lines.at(0).endsWith(u"--System changed from [Airframe] to [Engine 1] - Explanation: "_s),
             qPrintable(lines.at(0)));
    // 70 h is beyond the 10 h look-ahead, so the item is Ok.
    QCOMPARE(t[u"Status"_s].asString(), u"Ok"_s);
}

// The last-done values unlock only with a reason, which their history lines quote.
void TestMaintItems::directChangeNeedsAReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("with a reason") << u"Found the logbook entry of March"_s << true;
    QTest::newRow("empty reason") << u"   "_s << false;
}

void TestMaintItems::directChangeNeedsAReason()
{
    QFETCH(QString, reason);
    QFETCH(bool, unlocked);
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"Phase 1"_s, u"05-20"_s, 200);
    db::Table &t = items();
    QVERIFY(m_dm->TryEdit(&t, 1, twq::core::Tell::User));
    // Once an item has been stored, editing it leaves the last-done fields read-only.
    QVERIFY(t[u"Last_Hours"_s].readOnly);
    QVERIFY(!m_rules->lastDoneWritable());
    // A blank reason, "   ", is refused and leaves them locked.
    QCOMPARE(m_rules->UnlockLastDone(reason), unlocked);
    QCOMPARE(m_rules->lastDoneWritable(), unlocked);
    QCOMPARE(t[u"Last_Hours"_s].readOnly, !unlocked);
    if (!unlocked) {
        t.cancel();
        return;
    }
    t[u"Last_Date"_s].setValue(QDate(2026, 3, 2));
    t[u"Last_Hours"_s].setValue(1250.5);
    t[u"Last_Cycles"_s].setValue(870);
    // Due hours follow at once: 1250.5 + 200 = 1450.5.
    QCOMPARE(t[u"Due_Hours"_s].asFloat(), 1450.5);
    t.post();
    const QStringList lines = noteLines();
    // One history line for each changed last-done field.
    QCOMPARE(lines.size(), 3);
    // Written date, hours, cycles, each at the top.
    QVERIFY2(lines.at(0).endsWith(u"--Last Completed Cycles changed from [0] to [870] - Explanation: "_s + reason),
             qPrintable(lines.at(0)));
    // The old hours appear right-aligned in six characters with one decimal.
    QVERIFY2(lines.at(1).endsWith(u"--Last Completed Hrs changed from [   0.0] to [1250.5] - Explanation: "_s + reason),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(u"--Last Completed Date changed from ["_s), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(2).endsWith(u"] - Explanation: "_s + reason), qPrintable(lines.at(2)));
    // Locked again after the post, and the next change would need a reason of its own.
    QVERIFY(t[u"Last_Hours"_s].readOnly);
    QVERIFY(m_dm->TryEdit(&t, 1, twq::core::Tell::User));
    // The unlock lasted only for the edit that was posted.
    QVERIFY(!m_rules->lastDoneWritable());
    t.cancel();
}

void TestMaintItems::duplicateCopiesIntervalsNotHistory()
{
    newAircraft(u"N100TW"_s, 1330.0, 900);
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::None));
    // Every field is filled, so the test can tell the fields Copy::Current copies from those it
    // resets (last-done values, notes, work card).
    db::Table &t = items();
    t[u"Item_Name"_s].setValue(u"Propeller overhaul"_s);
    t[u"Item_ID"_s].setValue(u"AD 2024-11-03"_s);
    t[u"ATA_Code"_s].setValue(u"61-10"_s);
    t[u"Action_Code"_s].setValue(u"OVH"_s);
    t[u"System"_s].setValue(1);
    t[u"AWItem"_s].setValue(true);
    t[u"Interval_Hours"_s].setValue(3000);
    t[u"Interval_Cycles"_s].setValue(2000);
    t[u"Interval_Months"_s].setValue(60);
    t[u"Work_Description"_s].setValue(u"Overhaul per CMM 61-10-01."_s);
    t[u"Compliance"_s].setValue(u"Shop certificate."_s);
    t[u"Last_Date"_s].setValue(QDate(2024, 1, 5));
    t[u"Last_Hours"_s].setValue(120.0);
    t[u"Notes"_s].setValue(u"history"_s);
    t[u"WCRec_No"_s].setValue(u"WC9"_s);
    t.post();
    const QString first = t[u"Rec_No"_s].asString();

    // Copy::Current starts a new item from the current one.
    QVERIFY(m_rules->NewMaintItem(MaintItemRules::Copy::Current));
    for (const QString &name :
         {u"Item_Name"_s, u"Item_ID"_s, u"ATA_Code"_s, u"Action_Code"_s, u"System"_s, u"AWItem"_s, u"Interval_Hours"_s,
          u"Interval_Cycles"_s, u"Interval_Months"_s, u"Interval_DM"_s, u"Work_Description"_s, u"Compliance"_s}) {
        const QVariant copied = t[name].value();
        // Each copied field must equal the first item's stored value, read by key from the
        // database.
        QCOMPARE(copied, m_fx->scalar(u"SELECT \"%1\" FROM ACFTMAINT WHERE \"Rec_No\" = :p0"_s.arg(name), {first}));
    }
    QVERIFY(t[u"Rec_No"_s].asString() != first);
    // Last-done values are reset to today and 0 h, not copied.
    QCOMPARE(t[u"Last_Date"_s].asDate(), m_today);
    QCOMPARE(t[u"Last_Hours"_s].asFloat(), 0.0);
    QVERIFY(t[u"Notes"_s].isNull());
    QVERIFY(t[u"WCRec_No"_s].isNull());
    // The system's times come with the system; the due values follow today's last-done values.
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 330.0);
    // Due hours are 0 + 3000, and the due date is 10 May 2026 + 60 months, moved to the month end:
    // 31 May 2031.
    QCOMPARE(t[u"Due_Hours"_s].asFloat(), 3000.0);
    QCOMPARE(t[u"Due_Date"_s].asDate(), QDate(2031, 5, 31));
    t.post();
}

// --- copy from another aircraft, delete ---------------------------------------------------------

void TestMaintItems::copyFromAnotherAircraft()
{
    // The source aircraft; the two items added next belong to it.
    const QString from = newAircraft(u"N200TW"_s, 4000.0, 3000);
    newItem(u"Second"_s, u"32-00"_s, 500);
    newItem(u"First"_s, u"05-20"_s, 0, 12);
    const QString to = newAircraft(u"N300TW"_s, 1330.0, 900);
    // Back to the target, so Own and the copies belong to it.
    QVERIFY(aircraft().locate({u"Acft_No"_s}, {to}));
    newItem(u"Own"_s, u"99"_s);

    // Adds copies of the source's two items next to the target's own item, which makes 3.
    QVERIFY(m_rules->CopyMaintFromAircraft(from));
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ACFTMAINT WHERE \"Acft_No\" = :p0"_s, {to}).toInt(), 3);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ACFTMAINT WHERE \"Acft_No\" = :p0"_s, {from}).toInt(), 2);
    // In ATA order: keys are taken from the clock as the copies are made.
    QCOMPARE(m_fx->scalar(u"SELECT \"Item_Name\" FROM ACFTMAINT WHERE \"Acft_No\" = :p0 AND \"Item_Name\" <> 'Own' "
                          u"ORDER BY \"Rec_No\""_s,
                          {to})
                 .toString(),
             u"First"_s);
    QVERIFY(items().locate({u"Item_Name"_s}, {u"Second"_s}));
    db::Table &t = items();
    // Copies take the target's system time and reset last-done values, then recompute due: 0 + 500
    // h here, and 31 May 2027 for the 12-month item.
    QCOMPARE(t[u"System_Hrs"_s].asFloat(), 1330.0);
    QCOMPARE(t[u"Last_Hours"_s].asFloat(), 0.0);
    QCOMPARE(t[u"Last_Date"_s].asDate(), m_today);
    QCOMPARE(t[u"Due_Hours"_s].asFloat(), 500.0);
    QVERIFY(items().locate({u"Item_Name"_s}, {u"First"_s}));
    QCOMPARE(t[u"Due_Date"_s].asDate(), QDate(2027, 5, 31));

    // Onto itself: nothing happens.
    QVERIFY(m_rules->CopyMaintFromAircraft(to));
    // The count stays at 3.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ACFTMAINT WHERE \"Acft_No\" = :p0"_s, {to}).toInt(), 3);
}

// The database refuses the third copy: none of the copies stays, the message says so.
void TestMaintItems::failingCopyIsRolledBackWhole()
{
    const QString from = newAircraft(u"N200TW"_s, 4000.0, 3000);
    newItem(u"A"_s, u"01"_s, 100);
    newItem(u"B"_s, u"02"_s, 100);
    newItem(u"C"_s, u"03"_s, 100);
    const QString to = newAircraft(u"N300TW"_s, 1330.0, 900);
    QVERIFY(aircraft().locate({u"Acft_No"_s}, {to}));
    // The trigger aborts only the insert of C on the target aircraft.
    m_dm->adcOps.execute(u"CREATE TRIGGER refuse_c BEFORE INSERT ON ACFTMAINT WHEN NEW.\"Item_Name\" = 'C' "
                         u"AND NEW.\"Acft_No\" = '%1' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"_s.arg(to));

    QVERIFY(!m_rules->CopyMaintFromAircraft(from));
    // One generic message, and the copies of A and B are undone as well, leaving the target with
    // none.
    QCOMPARE(m_errors, QStringList{u"Copy failed. Try again later."_s});
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ACFTMAINT WHERE \"Acft_No\" = :p0"_s, {to}).toInt(), 0);
    QCOMPARE(items().state(), db::DatasetState::Browse);
    // The item table is back to browsing and, for the target aircraft, empty.
    QVERIFY(items().isEmpty());
}

void TestMaintItems::deleteItem()
{
    newAircraft(u"N100TW"_s, 1330.0, 900);
    newItem(u"A"_s, u"01"_s);
    const QString keep = newItem(u"B"_s, u"02"_s);
    QVERIFY(items().locate({u"Item_Name"_s}, {u"A"_s}));
    // Deletes only the current item, A.
    QVERIFY(m_rules->DeleteMaintItem());
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM ACFTMAINT"_s).toInt(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT \"Rec_No\" FROM ACFTMAINT"_s).toString(), keep);
}

QTEST_GUILESS_MAIN(TestMaintItems)
#include "test_maintitems.moc"
