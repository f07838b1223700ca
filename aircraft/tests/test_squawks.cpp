/*
 * Exercises the aircraft squawk rules against a module fixture. The tests cover MEL deadlines and
 * overdue checks, squawk numbering and renumbering, list views and statuses, DMI and carry-over
 * deferrals, resolving, and posting a flight's squawks to its aircraft. For each test function,
 * init builds a fresh fixture whose clock starts at 08:00 on 10 May 2026, plus the rule objects
 * built on it; cleanup tears them down in reverse order. Most tests drive the rules through the
 * fixture's tables and read fields back, and some check stored rows with raw SQL. Messages from
 * the fixture's error hook and script ids emitted by the aircraft rules are collected so tests can
 * assert on them.
 */
#include "aircraft/AircraftRules.h"
#include "aircraft/MelRules.h"
#include "aircraft/Squawks.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/TickingClock.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::DeferralKind;
using twq::aircraft::SquawkRules;
using twq::aircraft::TMaintView;
using twq::core::TdmOps;
namespace db = twq::dbmanage;
namespace ac = twq::aircraft;

// Registers the view and deferral enums so the data-driven tests can carry them in QTest columns.
Q_DECLARE_METATYPE(TMaintView)
Q_DECLARE_METATYPE(DeferralKind)

class TestSquawks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void melCategoryAndDeadline_data();
    void melCategoryAndDeadline();
    void overdue_data();
    void overdue();
    void squawkNumber_data();
    void squawkNumber();
    void insertDefaultsAndGuard();
    void numberingIgnoresTheView_data();
    void numberingIgnoresTheView();
    void renumberInCreationOrder_data();
    void renumberInCreationOrder();
    void viewsAndStatus_data();
    void viewsAndStatus();
    void deferralViews_data();
    void deferralViews();
    void flightDaysCountedAfterPost_data();
    void flightDaysCountedAfterPost();
    void deferralFromSquawk_data();
    void deferralFromSquawk();
    void resolve();
    void flightSquawkPostedToAircraft();
    void overdueRowsOfTheList();

private:
    // Adds an aircraft whose AF_Hrs is afHrs and returns its key; new squawks take their
    // Hours_Noted from these hours, as insertDefaultsAndGuard checks.
    QString newAircraft(const QString &tail, double afHrs = 1234.5);
    // A squawk of the current aircraft, posted; returns its key.
    QString addSquawk(const QString &description, const QDate &corrected = {}, const QString &workCard = {});
    // Reads every squawk's RecordNo straight from storage in Rec_No order, so the list's view
    // filter and index play no part.
    QList<qint64> numbersInCreationOrder();
    // Converts a date to its stored form for use as a raw SQL parameter.
    static QVariant day(const QDate &d) { return db::toStorage(db::FieldType::Date, d); }

    // Shortcuts to the data module's tables; tests use them only after init has opened the
    // operations tables.
    db::Table &aircraft() { return *m_dm->table(u"tblAircraft"_s); }
    db::Table &squawks() { return *m_dm->table(u"tblSquawk"_s); }
    db::Table &flightSquawks() { return *m_dm->table(u"tblFltSqk"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    // Points into the fixture's data module; cleanup nulls it before the fixture is destroyed.
    TdmOps *m_dm = nullptr;
    std::unique_ptr<ac::AircraftRules> m_aircraftRules;
    std::unique_ptr<SquawkRules> m_rules;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    std::unique_ptr<twq::flights::FlightLogRules> m_flightRules;
    // Filled by the fixture's error hook; tests expect it empty unless they provoke a message.
    QStringList m_errors;
    // Filled with the ids that AircraftRules reports through scriptRun.
    QStringList m_scripts;
    // The same day as the date literals in the data functions, so their expected dates line up
    // with the fixture's clock.
    const QDate m_today{2026, 5, 10};
};

void TestSquawks::init()
{
    m_errors.clear();
    m_scripts.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // Starts the clock at 08:00 on m_today, so new records get m_today as their default date, as
    // insertDefaultsAndGuard checks.
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_dm = &m_fx->dm();
    // Resolution stamps carry this user name; resolve expects the text "by MECH]".
    m_dm->userName = u"MECH"_s;
    // Built in dependency order: SquawkRules and FlightLogRules take references to the
    // AircraftRules and LegTimeRules passed in, so those must exist first.
    m_aircraftRules = std::make_unique<ac::AircraftRules>(*m_dm, m_fx->options());
    m_rules = std::make_unique<SquawkRules>(*m_dm, m_fx->options(), *m_aircraftRules);
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flightRules = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    connect(m_aircraftRules.get(), &ac::AircraftRules::scriptRun, this,
            [this](const QString &id) { m_scripts.append(id); });
    QVERIFY(m_dm->OpenOpsTables());
    // Drops anything reported while the tables were opened, so each test sees only its own errors.
    m_errors.clear();
}

void TestSquawks::cleanup()
{
    // Resets in reverse order of construction: each rule object goes before the objects it
    // references, and the fixture, which owns the data module, goes last.
    m_flightRules.reset();
    m_legTimes.reset();
    m_rules.reset();
    m_aircraftRules.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

QString TestSquawks::newAircraft(const QString &tail, double afHrs)
{
    return twq::testsupport::newAircraft(*m_dm, tail, {{u"AF_Hrs"_s, afHrs}});
}

QString TestSquawks::addSquawk(const QString &description, const QDate &corrected, const QString &workCard)
{
    // Returns an empty key when NewSquawk refuses, for example when there is no aircraft.
    if (!m_rules->NewSquawk())
        return {};
    db::Table &s = squawks();
    s[u"Description"_s].setValue(description);
    // A correction date makes the squawk Resolved and a work card makes it Scheduled; with neither
    // it stays Pending, as viewsAndStatus expects.
    if (corrected.isValid())
        s[u"Date_Corrected"_s].setValue(corrected);
    if (!workCard.isEmpty())
        s[u"WCRec_No"_s].setValue(workCard);
    s.post();
    // Read after the post, so the key returned is the stored one.
    return s[u"Rec_No"_s].asString();
}

QList<qint64> TestSquawks::numbersInCreationOrder()
{
    db::Query q(&m_dm->adcOps);
    // Rec_No order stands for creation order; the renumbering test relies on keys rising as
    // squawks are added.
    q.setSql(u"SELECT \"RecordNo\" AS N FROM Squawk ORDER BY \"Rec_No\""_s);
    q.open();
    QList<qint64> numbers;
    for (q.first(); !q.eof(); q.next())
        numbers << q[u"N"_s].asInteger();
    return numbers;
}

// --- MEL rules ----------------------------------------------------------------------------------

// The same rules on the aircraft's squawks and on a flight's squawks.
void TestSquawks::melCategoryAndDeadline_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QDate>("noted");
    QTest::addColumn<QStringList>("categories");  // chosen one after the other
    QTest::addColumn<QVariant>("interval");       // typed after the category; invalid: none
    QTest::addColumn<QString>("unit");            // chosen last; empty: none
    QTest::addColumn<QVariant>("wantInterval");
    QTest::addColumn<QDate>("wantDate");
    QTest::addColumn<QVariant>("wantHours");

    const QDate may10(2026, 5, 10);
    const QVariant none;
    for (const QString &table : {u"tblSquawk"_s, u"tblFltSqk"_s}) {
        const auto row
            = [&table](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(table), name); };
        // Category C gives 10 days, so 10 May + 10 = 20 May. With unit H the interval is added to
        // Hours_Noted instead (1234.5 + 10 = 1244.5) and no date is set. B gives 3 days (1 Mar + 3
        // = 4 Mar); D gives 120 (10 May + 120 = 7 Sep).
        row("C reported 10 May is due 20 May")
            << table << may10 << QStringList{u"C"_s} << none << QString() << QVariant(10) << QDate(2026, 5, 20) << none;
        row("C in hours: 1234.5 gives 1244.5, no date")
            << table << may10 << QStringList{u"C"_s} << none << u"H"_s << QVariant(10) << QDate() << QVariant(1244.5);
        row("B reported 1 Mar grounds on 4 Mar") << table << QDate(2026, 3, 1) << QStringList{u"B"_s} << none
                                                 << QString() << QVariant(3) << QDate(2026, 3, 4) << none;
        row("D is 120 days") << table << may10 << QStringList{u"D"_s} << none << QString() << QVariant(120)
                             << QDate(2026, 9, 7) << none;
        // Choosing C and then "-" shows that the later choice wipes the interval and deadlines the
        // first one set.
        row("- clears interval and deadlines")
            << table << may10 << QStringList{u"C"_s, u"-"_s} << none << QString() << none << QDate() << none;
        // For A and O the category sets no interval, so the typed value stands; with unit F
        // neither a date nor hours are set until flight days are counted.
        row("A keeps what is typed; flight days wait for the count")
            << table << may10 << QStringList{u"A"_s} << QVariant(7) << u"F"_s << QVariant(7) << QDate() << none;
        row("O in days") << table << may10 << QStringList{u"O"_s} << QVariant(5) << u"D"_s << QVariant(5)
                         << QDate(2026, 5, 15) << none;
    }
}

void TestSquawks::melCategoryAndDeadline()
{
    QFETCH(QString, table);
    QFETCH(QDate, noted);
    QFETCH(QStringList, categories);
    QFETCH(QVariant, interval);
    QFETCH(QString, unit);
    QFETCH(QVariant, wantInterval);
    QFETCH(QDate, wantDate);
    QFETCH(QVariant, wantHours);

    newAircraft(u"N100"_s);
    // Flight squawks are added through the flight-log rules, so a flight record is posted first to
    // hold them.
    if (table == u"tblSquawk"_s) {
        QVERIFY(m_rules->NewSquawk());
    } else {
        db::Table &f = *m_dm->table(u"tblFltLog"_s);
        f.append();
        f[u"Flight_No"_s].setValue(u"501"_s);
        f.post();
        QVERIFY(m_flightRules->InsertSquawk());
    }
    db::Table &s = *m_dm->table(table);
    s[u"Date_Noted"_s].setValue(noted);
    s[u"Hours_Noted"_s].setValue(1234.5);
    s[u"MEL_FDays_Rem"_s].setValue(4);  // left over from an earlier count
    // Each category goes through the field in turn, so a later choice overrides an earlier one.
    for (const QString &c : categories)
        s[u"MEL_Category"_s].setValue(c);
    if (interval.isValid())
        s[u"MEL_Interval"_s].setValue(interval);
    if (!unit.isEmpty())
        s[u"MEL_DH"_s].setValue(unit);
    s.post();

    // Null fields are turned into invalid QVariants or dates, so they compare against the "none"
    // entries in the data.
    QCOMPARE(s[u"MEL_Interval"_s].isNull() ? QVariant() : QVariant(int(s[u"MEL_Interval"_s].asInteger())),
             wantInterval);
    QCOMPARE(s[u"MEL_Due_Date"_s].isNull() ? QDate() : s[u"MEL_Due_Date"_s].asDate(), wantDate);
    QCOMPARE(s[u"MEL_Due_Hrs"_s].isNull() ? QVariant() : QVariant(s[u"MEL_Due_Hrs"_s].asFloat()), wantHours);
    // The stale remaining count must be cleared on post; only with unit F may it stay.
    QVERIFY(s[u"MEL_FDays_Rem"_s].isNull() || unit == u"F"_s);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestSquawks::overdue_data()
{
    QTest::addColumn<bool>("corrected");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<QVariant>("dueHours");
    QTest::addColumn<QVariant>("daysLeft");
    QTest::addColumn<double>("airframe");
    QTest::addColumn<bool>("overdue");

    const QDate today(2026, 5, 10);
    const QVariant none;
    // A due date grounds from the start of that day, so today equal to the due date already counts
    // as overdue.
    QTest::newRow("due tomorrow") << false << u"D"_s << today.addDays(1) << none << none << 100.0 << false;
    QTest::newRow("grounded from 00:00 of the due date") << false << u"D"_s << today << none << none << 100.0 << true;
    QTest::newRow("due yesterday") << false << u"D"_s << today.addDays(-1) << none << none << 100.0 << true;
    QTest::newRow("resolved is never overdue") << true << u"D"_s << today.addDays(-9) << none << none << 100.0 << false;
    // Hours are reached when the airframe hours are at or above the due hours: 1244.4 is not
    // overdue, 1244.5 is.
    QTest::newRow("hours not yet reached") << false << u"H"_s << QDate() << QVariant(1244.5) << none << 1244.4 << false;
    QTest::newRow("hours reached") << false << u"H"_s << QDate() << QVariant(1244.5) << none << 1244.5 << true;
    // With flight days, one day left is still open; zero days left is overdue.
    QTest::newRow("one flight day left") << false << u"F"_s << QDate() << none << QVariant(1) << 0.0 << false;
    QTest::newRow("no flight day left") << false << u"F"_s << QDate() << none << QVariant(0) << 0.0 << true;
    // With no date, hours or day count there is no deadline, so even 9999 airframe hours is not
    // overdue.
    QTest::newRow("no deadline") << false << u"D"_s << QDate() << none << none << 9999.0 << false;
}

void TestSquawks::overdue()
{
    QFETCH(bool, corrected);
    QFETCH(QString, unit);
    QFETCH(QDate, dueDate);
    QFETCH(QVariant, dueHours);
    QFETCH(QVariant, daysLeft);
    QFETCH(double, airframe);
    QFETCH(bool, overdue);

    // Builds the deadline directly, with no tables involved.
    ac::SquawkDeadline d;
    d.corrected = corrected;
    // Every data row gives a one-letter unit, so at(0) always has a character to take.
    d.unit = unit.at(0);
    d.dueDate = dueDate;
    if (dueHours.isValid())
        d.dueHours = dueHours.toDouble();
    if (daysLeft.isValid())
        d.flightDaysLeft = daysLeft.toInt();
    const QDate today(2026, 5, 10);
    QCOMPARE(ac::melOverdue(d, today, airframe), overdue);
    // Overdue rows get colours; rows that are not overdue get none.
    QCOMPARE(ac::deadlineColours(overdue).has_value(), overdue);
    // Checks dueDateOverdue against its rule written out inline: not corrected, a valid date, and
    // today on or after that date.
    QCOMPARE(ac::dueDateOverdue(corrected, dueDate, today), !corrected && dueDate.isValid() && today >= dueDate);
}

// --- numbering ----------------------------------------------------------------------------------

void TestSquawks::squawkNumber_data()
{
    QTest::addColumn<QString>("flightNo");
    QTest::addColumn<QVariant>("seqNo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");

    // With no flight, the number is Shop. From a flight, the flight and sequence numbers are
    // joined with a hyphen (1234 and 2 give 1234-2). A typed number is kept as it is.
    QTest::newRow("shop squawk") << QString() << QVariant() << QString() << u"Shop"_s;
    QTest::newRow("from a flight") << u"1234"_s << QVariant(2) << QString() << u"1234-2"_s;
    QTest::newRow("typed number stays") << u"1234"_s << QVariant(2) << u"LS-77"_s << u"LS-77"_s;
}

void TestSquawks::squawkNumber()
{
    QFETCH(QString, flightNo);
    QFETCH(QVariant, seqNo);
    QFETCH(QString, typed);
    QFETCH(QString, number);

    newAircraft(u"N100"_s);
    QVERIFY(m_rules->NewSquawk());
    db::Table &s = squawks();
    s[u"Flight_No"_s].setValue(flightNo);
    s[u"Seq_No"_s].setValue(seqNo);
    s[u"Squawk_No"_s].setValue(typed);
    s.post();
    QCOMPARE(s[u"Squawk_No"_s].asString(), number);
}

void TestSquawks::insertDefaultsAndGuard()
{
    // No aircraft: nothing to add a squawk to.
    QVERIFY(!m_rules->NewSquawk());
    QVERIFY(!m_rules->NewDMI());

    const QString acftNo = newAircraft(u"N100"_s, 2001.3);
    QVERIFY(m_rules->NewSquawk());
    db::Table &s = squawks();
    QCOMPARE(s[u"Acft_No"_s].asString(), acftNo);
    // Hours_Noted comes from the aircraft's AF_Hrs of 2001.3, and Date_Noted from the fixture's
    // clock.
    QCOMPARE(s[u"Hours_Noted"_s].asFloat(), 2001.3);
    QCOMPARE(s[u"Date_Noted"_s].asDate(), m_today);
    QCOMPARE(s[u"MEL_Category"_s].asString(), u"-"_s);
    QCOMPARE(s[u"MEL_DH"_s].asString(), u"D"_s);
    // The aircraft's first squawk gets RecordNo 1.
    QCOMPARE(s[u"RecordNo"_s].asInteger(), 1);
    QVERIFY(!s[u"Rec_No"_s].asString().isEmpty());
    s.post();
    // Status is set on post: with no correction date and no work card it is Pending.
    QCOMPARE(s[u"Status"_s].asString(), u"Pending"_s);

    // A grid's own append is not the program's insert: called off, nothing written.
    bool aborted = false;
    try {
        s.append();
    } catch (const twq::AbortError &) {
        aborted = true;
    }
    QVERIFY(aborted);
    // The count stays at 1, so the aborted append wrote no row.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Squawk"_s).toLongLong(), 1);

    // A carry-over is created in tblCarryOver with Record_Type C and the current aircraft and date
    // filled in.
    QVERIFY(m_rules->NewCarryover());
    db::Table &c = *m_dm->table(u"tblCarryOver"_s);
    QCOMPARE(c[u"Record_Type"_s].asString(), u"C"_s);
    QCOMPARE(c[u"Acft_No"_s].asString(), acftNo);
    QCOMPARE(c[u"Date_Reported"_s].asDate(), m_today);
    c.post();
    QCOMPARE(m_dm->table(u"tblDMI"_s)->recordCount(), 0);  // the other half of the file
}

void TestSquawks::numberingIgnoresTheView_data()
{
    QTest::addColumn<TMaintView>("view");
    QTest::newRow("all") << ac::mvAll;
    QTest::newRow("pending only") << ac::mvActionPending;
    QTest::newRow("scheduled only") << ac::mvActionScheduled;
    QTest::newRow("resolved only") << ac::mvNoAction;
}

void TestSquawks::numberingIgnoresTheView()
{
    QFETCH(TMaintView, view);
    newAircraft(u"N100"_s);
    addSquawk(u"one"_s);
    addSquawk(u"two"_s, {}, u"WC1"_s);
    addSquawk(u"three"_s, m_today);  // resolved: the highest number
    // Whatever the view hides, the next RecordNo is one past the aircraft's highest: 3 + 1 = 4.
    m_rules->SetSquawkView(view);
    QVERIFY(m_rules->NewSquawk());
    QCOMPARE(squawks()[u"RecordNo"_s].asInteger(), 4);
    // Discards the unposted insert before another aircraft is added.
    squawks().cancel();
    // Another aircraft starts at 1.
    newAircraft(u"N200"_s);
    QVERIFY(m_rules->NewSquawk());
    QCOMPARE(squawks()[u"RecordNo"_s].asInteger(), 1);
}

void TestSquawks::renumberInCreationOrder_data()
{
    QTest::addColumn<bool>("lockOne");
    QTest::addColumn<QList<qint64>>("numbers");
    // Deleting number 2 leaves 1 and 3, and renumbering closes the gap to 1 and 2. If the third
    // squawk is locked, renumbering fails as a whole and 1 and 3 stay.
    QTest::newRow("after deleting number 2") << false << QList<qint64>{1, 2};
    QTest::newRow("a locked squawk leaves every number") << true << QList<qint64>{1, 3};
}

void TestSquawks::renumberInCreationOrder()
{
    QFETCH(bool, lockOne);
    QFETCH(QList<qint64>, numbers);

    newAircraft(u"N100"_s);
    addSquawk(u"one"_s);
    const QString second = addSquawk(u"two"_s);
    const QString third = addSquawk(u"three"_s);
    // A filtered view is chosen so the test can later check that renumbering leaves the list's
    // filter, index and current record as they were.
    m_rules->SetSquawkView(ac::mvActionPending);
    db::Table &s = squawks();
    QVERIFY(s.locate({u"Rec_No"_s}, {second}));
    s.deleteRecord();
    // Deleting leaves a gap, because numbers are not shifted on delete.
    QCOMPARE(numbersInCreationOrder(), (QList<qint64>{1, 3}));

    // A second connection on the same data folder puts the third squawk in edit, holding a lock
    // that the rules' connection then meets.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table otherSquawks(&other, u"Squawk"_s);
    otherSquawks.open();
    if (lockOne) {
        QVERIFY(otherSquawks.locate({u"Rec_No"_s}, {third}));
        otherSquawks.edit();
    }
    // Makes the third squawk current so the test can check that the same record is current
    // afterwards.
    QVERIFY(s.locate({u"Rec_No"_s}, {third}));
    QCOMPARE(m_rules->RenumberSquawks(), !lockOne);
    QCOMPARE(numbersInCreationOrder(), numbers);
    // A failed renumber reports the lock through the error hook, and a successful one reports
    // nothing.
    QCOMPARE(m_errors, lockOne ? QStringList{u"Record is locked by another user. Try again later."_s} : QStringList());
    // The list keeps its view, order and record.
    QCOMPARE(s.indexName(), u"BYACFTDATEREV"_s);
    QVERIFY(s.filtered());
    QCOMPARE(s[u"Rec_No"_s].asString(), third);
    // No transaction is left open, whether renumbering committed or failed.
    QVERIFY(!m_dm->adcOps.inTransaction());
    // Releases the other connection's edit and its lock.
    if (lockOne)
        otherSquawks.cancel();
}

// --- views and status ---------------------------------------------------------------------------

void TestSquawks::viewsAndStatus_data()
{
    QTest::addColumn<TMaintView>("view");
    QTest::addColumn<QStringList>("statuses");
    QTest::newRow("all") << ac::mvAll << QStringList{u"Pending"_s, u"Resolved"_s, u"Scheduled"_s};
    QTest::newRow("no action") << ac::mvNoAction << QStringList{u"Resolved"_s};
    QTest::newRow("pending") << ac::mvActionPending << QStringList{u"Pending"_s};
    QTest::newRow("scheduled") << ac::mvActionScheduled << QStringList{u"Scheduled"_s};
}

void TestSquawks::viewsAndStatus()
{
    QFETCH(TMaintView, view);
    QFETCH(QStringList, statuses);

    newAircraft(u"N100"_s);
    addSquawk(u"pending"_s);
    addSquawk(u"resolved"_s, m_today);
    addSquawk(u"scheduled"_s, {}, u"WC1"_s);
    m_rules->SetSquawkView(view);
    QStringList seen;
    db::Table &s = squawks();
    // Walks only the rows the view lets through; the statuses are sorted so the check does not
    // depend on index order.
    for (s.first(); !s.eof(); s.next())
        seen << s[u"Status"_s].asString();
    seen.sort();
    QCOMPARE(seen, statuses);
    // The chosen view is stored in the workstation settings under SquawkView as its integer value.
    QCOMPARE(m_dm->workstation().viewSetting(u"SquawkView"_s), int(view));
}

void TestSquawks::deferralViews_data()
{
    QTest::addColumn<DeferralKind>("kind");
    QTest::addColumn<TMaintView>("view");
    QTest::addColumn<QStringList>("statuses");
    for (DeferralKind kind : {DeferralKind::DMI, DeferralKind::Carryover}) {
        const char *name = kind == DeferralKind::DMI ? "DMI" : "carry-over";
        QTest::addRow("%s all", name) << kind << ac::mvAll << QStringList{u"Pending"_s, u"Resolved"_s, u"Scheduled"_s};
        QTest::addRow("%s closed", name) << kind << ac::mvNoAction << QStringList{u"Resolved"_s};
        QTest::addRow("%s pending", name) << kind << ac::mvActionPending << QStringList{u"Pending"_s};
        QTest::addRow("%s scheduled", name) << kind << ac::mvActionScheduled << QStringList{u"Scheduled"_s};
    }
}

void TestSquawks::deferralViews()
{
    QFETCH(DeferralKind, kind);
    QFETCH(TMaintView, view);
    QFETCH(QStringList, statuses);

    newAircraft(u"N100"_s);
    // Both kinds in the one file: each list sees its own only.
    for (DeferralKind k : {DeferralKind::DMI, DeferralKind::Carryover}) {
        db::Table &t = m_rules->deferrals(k);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(m_rules->NewDeferral(k));
            // Row 0 stays Pending, row 1 is closed and so Resolved, and row 2 has a work card and
            // so Scheduled.
            t[u"Record_No"_s].setValue(u"%1"_s.arg(i));
            if (i == 1)
                t[u"Date_Closed"_s].setValue(m_today);
            if (i == 2)
                t[u"WCRec_No"_s].setValue(u"WC"_s);
            t.post();
        }
    }
    m_rules->SetDeferralView(kind, view);
    db::Table &t = m_rules->deferrals(kind);
    QStringList seen;
    for (t.first(); !t.eof(); t.next()) {
        // Every row shown must be of the list's own type: D for DMI, C for carry-over.
        QCOMPARE(t[u"Record_Type"_s].asString(), kind == DeferralKind::DMI ? u"D"_s : u"C"_s);
        seen << t[u"Status"_s].asString();
    }
    seen.sort();
    QCOMPARE(seen, statuses);
    // The list reports the view that was set for that kind.
    QCOMPARE(m_rules->deferralView(kind), view);
}

// --- flight days, deferrals from squawks, resolving ---------------------------------------------

void TestSquawks::flightDaysCountedAfterPost_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("counts");
    QTest::addColumn<QVariant>("daysLeft");
    // An interval of 5 less the two non-shop log days after the report leaves 3. With calendar
    // days nothing is counted, and MEL_FDays_Rem stays null.
    QTest::newRow("flight days: counted after the post") << u"F"_s << 1 << QVariant(3);
    QTest::newRow("calendar days: no count") << u"D"_s << 0 << QVariant();
}

void TestSquawks::flightDaysCountedAfterPost()
{
    QFETCH(QString, unit);
    QFETCH(int, counts);
    QFETCH(QVariant, daysLeft);

    const QString acftNo = newAircraft(u"N100"_s);
    // Two flight days after the report and one shop day, which is no flight day.
    int n = 0;
    for (const auto &[date, shop] : {std::pair{m_today.addDays(1), false}, std::pair{m_today.addDays(2), false},
                                     std::pair{m_today.addDays(3), true}})
        m_fx->exec(
            u"INSERT INTO AcftLog (\"ALog_No\", \"Acft_No\", \"Date\", \"Shop\", \"Void\") VALUES (?, ?, ?, ?, 0)"_s,
            {u"L%1"_s.arg(++n), acftNo, day(date), shop ? 1 : 0});
    QVERIFY(m_rules->NewSquawk());
    db::Table &s = squawks();
    s[u"MEL_Category"_s].setValue(u"A"_s);
    s[u"MEL_Interval"_s].setValue(5);
    s[u"MEL_DH"_s].setValue(unit);
    // Clears earlier ids so only the scripts run by this post are counted.
    m_scripts.clear();
    s.post();
    // scriptUpdFDaysAcft must run once after the post for flight days, and not at all for calendar
    // days.
    QCOMPARE(int(m_scripts.count(ac::AircraftRules::scriptUpdFDaysAcft)), counts);
    // Read from storage rather than from the open record.
    const QVariant left = m_fx->scalar(u"SELECT \"MEL_FDays_Rem\" FROM Squawk"_s);
    QCOMPARE(left.isNull() ? QVariant() : QVariant(left.toInt()), daysLeft);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestSquawks::deferralFromSquawk_data()
{
    QTest::addColumn<DeferralKind>("kind");
    QTest::addColumn<QString>("type");
    QTest::newRow("DMI") << DeferralKind::DMI << u"D"_s;
    QTest::newRow("carry-over") << DeferralKind::Carryover << u"C"_s;
}

void TestSquawks::deferralFromSquawk()
{
    QFETCH(DeferralKind, kind);
    QFETCH(QString, type);

    newAircraft(u"N100"_s);
    QVERIFY(m_rules->NewSquawk());
    db::Table &s = squawks();
    s[u"Date_Noted"_s].setValue(QDate(2026, 3, 1));
    s[u"Description"_s].setValue(u"Left landing light inop"_s);
    s[u"MEL_Category"_s].setValue(u"B"_s);
    s[u"Flight_No"_s].setValue(u"1234"_s);
    s[u"Seq_No"_s].setValue(3);
    s.post();

    // Leaves the new deferral in insert, filled from the current squawk. Log_Sheet joins flight
    // 1234 and sequence 3 into 1234-3, and Date_Due is 1 Mar plus category B's 3 days, which is 4
    // Mar.
    QVERIFY(m_rules->CreateDeferralFromSquawk(kind));
    db::Table &d = m_rules->deferrals(kind);
    QCOMPARE(d.state(), db::DatasetState::Insert);
    QCOMPARE(d[u"Record_Type"_s].asString(), type);
    QCOMPARE(d[u"Log_Sheet"_s].asString(), u"1234-3"_s);
    QCOMPARE(d[u"Date_Reported"_s].asDate(), QDate(2026, 3, 1));
    QCOMPARE(d[u"Description"_s].asString(), u"Left landing light inop"_s);
    QCOMPARE(d[u"Date_Due"_s].asDate(), QDate(2026, 3, 4));
    d.post();
    // Exactly one deferral is stored for this kind.
    QCOMPARE(d.recordCount(), 1);
}

void TestSquawks::resolve()
{
    newAircraft(u"N100"_s);
    addSquawk(u"Oil leak"_s, {}, u"WC9"_s);
    db::Table &s = squawks();
    // Only a record in edit is resolved.
    QVERIFY(!m_rules->ResolveSquawk(u"W/O # 12 - seal replaced"_s, m_today));
    // The refused call changes nothing on the record.
    QVERIFY(s[u"Date_Corrected"_s].isNull());

    s.edit();
    s[u"Action"_s].setValue(u"earlier line"_s);
    // The new line goes above the existing Action text, opening with a bracketed stamp that names
    // the user and then giving the resolution text.
    QVERIFY(m_rules->ResolveSquawk(u"W/O # 12 - seal replaced"_s, m_today));
    s.post();
    QCOMPARE(s[u"Date_Corrected"_s].asDate(), m_today);
    // Resolving drops the work card, so the status goes from Scheduled to Resolved rather than
    // staying Scheduled.
    QVERIFY(s[u"WCRec_No"_s].isNull() || s[u"WCRec_No"_s].asString().isEmpty());
    const QStringList lines = s[u"Action"_s].asString().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(u"["_s)
                 && lines.first().endsWith(u"by MECH] -- Squawk Resolved - W/O # 12 - seal replaced"_s),
             qPrintable(lines.first()));
    QCOMPARE(lines.last(), u"earlier line"_s);
    QCOMPARE(s[u"Status"_s].asString(), u"Resolved"_s);

    QVERIFY(m_rules->NewCarryover());
    db::Table &c = *m_dm->table(u"tblCarryOver"_s);
    // ResolveDMICO works the same way on the record passed in, stamping Corrective_Action and
    // setting Date_Closed.
    QVERIFY(m_rules->ResolveDMICO(c, u"done"_s, m_today));
    c.post();
    QVERIFY(c[u"Corrective_Action"_s].asString().endsWith(u"] -- Carryover Resolved - done"_s));
    QCOMPARE(c[u"Date_Closed"_s].asDate(), m_today);
}

// Closing a flight turns its squawks into the aircraft's, with the flight's hours, and marks
// them posted.
void TestSquawks::flightSquawkPostedToAircraft()
{
    const QString acftNo = newAircraft(u"N100"_s);
    addSquawk(u"older"_s);
    db::Table &f = *m_dm->table(u"tblFltLog"_s);
    f.append();
    f[u"Flight_No"_s].setValue(u"501"_s);
    f[u"Acft_No"_s].setValue(acftNo);
    f.post();
    QVERIFY(m_flightRules->InsertSquawk());
    db::Table &fs = flightSquawks();
    fs[u"Date_Noted"_s].setValue(QDate(2026, 5, 1));
    fs[u"Description"_s].setValue(u"Cabin door seal"_s);
    fs[u"Leg"_s].setValue(2);
    fs[u"MEL_Category"_s].setValue(u"C"_s);
    fs[u"Pilot_No"_s].setValue(u"P1"_s);
    fs.post();

    {
        // Posting runs as an on-behalf operation inside one unit of work; commit keeps the new
        // aircraft squawk and the Posted flag together, and the scope ends with the block.
        const twq::core::OperationScope closing(*m_dm, twq::core::Intent::PostOnBehalf);
        db::UnitOfWork work(m_dm->adcOps);
        m_rules->PostFlightSquawk(fs, acftNo, u"501"_s, 1300.2);
        work.commit();
    }
    QVERIFY(fs[u"Posted"_s].asBoolean());
    db::Table &s = squawks();
    QVERIFY(s.locate({u"Description"_s}, {u"Cabin door seal"_s}));
    // The number joins flight 501 and sequence 1; the leg of 2 plays no part in it.
    QCOMPARE(s[u"Squawk_No"_s].asString(), u"501-1"_s);
    QCOMPARE(s[u"Flight_No"_s].asString(), u"501"_s);
    // Hours_Noted takes the hours passed to PostFlightSquawk, not the aircraft's AF_Hrs.
    QCOMPARE(s[u"Hours_Noted"_s].asFloat(), 1300.2);
    // Noted 1 May with category C gives 1 May + 10 = 11 May.
    QCOMPARE(s[u"MEL_Due_Date"_s].asDate(), QDate(2026, 5, 11));
    QCOMPARE(s[u"Leg"_s].asInteger(), 2);
    QCOMPARE(s[u"Pilot_No"_s].asString(), u"P1"_s);
    // It follows the aircraft's existing squawk, which is number 1.
    QCOMPARE(s[u"RecordNo"_s].asInteger(), 2);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestSquawks::overdueRowsOfTheList()
{
    // The airframe stands at 500.0 hours, which the third squawk's hours deadline is measured
    // against.
    newAircraft(u"N100"_s, 500.0);
    QVERIFY(m_rules->NewSquawk());
    squawks()[u"Date_Noted"_s].setValue(m_today.addDays(-5));
    squawks()[u"MEL_Category"_s].setValue(u"B"_s);  // grounded two days ago
    squawks().post();
    QVERIFY(m_rules->NewSquawk());
    squawks()[u"MEL_Category"_s].setValue(u"C"_s);  // ten days to go
    squawks().post();
    QVERIFY(m_rules->NewSquawk());
    // 495.0 + an interval of 5 = 500.0, which equals the airframe hours.
    squawks()[u"Hours_Noted"_s].setValue(495.0);
    squawks()[u"MEL_Category"_s].setValue(u"A"_s);
    squawks()[u"MEL_Interval"_s].setValue(5);
    squawks()[u"MEL_DH"_s].setValue(u"H"_s);  // due at 500.0: reached
    squawks().post();
    // Results are keyed by RecordNo because the row order follows the list's index, not creation
    // order.
    QMap<int, bool> byNumber;
    for (int row = 0; row < squawks().recordCount(); ++row)
        byNumber[squawks().valueAt(row, squawks().fieldByName(u"RecordNo"_s)).toInt()]
            = m_rules->SquawkOverdueAt(squawks(), row);
    QCOMPARE(byNumber, (QMap<int, bool>{{1, true}, {2, false}, {3, true}}));
    // A row past the end reports not overdue.
    QVERIFY(!m_rules->SquawkOverdueAt(squawks(), 99));
}

QTEST_GUILESS_MAIN(TestSquawks)
#include "test_squawks.moc"
