/*
 * Database-free tests of the pilot due-date rules: medical expiry by class and age, rating and
 * check-ride due dates with base-month alignment, the colours of a date around its grace period,
 * and the warning levels shown for a pilot. Each case is a data-driven row fed through one pure
 * function. The options come from defaults(), which fills in the medical validity months before
 * each use. The worked rows pin the rules' edges: the 40th birthday, month ends, leap years, empty
 * or null input and zero counts.
 */
#include "core/options/ProgramOptions.h"
#include "pilots/DueDates.h"
#include "pilots/PilotWarnings.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using twq::calc::ColourRole;
using twq::calc::ColourRoles;
using twq::core::options::ProgramOptions;
namespace pilots = twq::pilots;

// These declarations let std::optional, the colour-role set and DueLevel be used as QTest column
// types and fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(twq::calc::ColourRoles)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(twq::calc::DueLevel)

class TestDueDates : public QObject
{
    Q_OBJECT

private slots:
    void medical_data();
    void medical();
    void ratingBaseMonth_data();
    void ratingBaseMonth();
    void ratingCheckDueIsEarliest_data();
    void ratingCheckDueIsEarliest();
    void checkRide_data();
    void checkRide();
    void colours_data();
    void colours();
    void warnings_data();
    void warnings();

private:
    // Each call makes a fresh ProgramOptions with the medical validity months filled. Every due
    // date below assumes these defaults.
    static ProgramOptions defaults()
    {
        ProgramOptions o;
        o.fillMedicalValidity();
        return o;
    }
};

// The options' defaults: under 40 ATP 12, commercial 12, private 60 months; 40 or older 6, 12, 24.
void TestDueDates::medical_data()
{
    QTest::addColumn<QString>("medClass");
    QTest::addColumn<QDate>("birthDate");
    QTest::addColumn<QDate>("medDate");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("atp");
    QTest::addColumn<QDate>("commercial");
    QTest::addColumn<QDate>("privatePilot");

    // A medical of 15 Mar 2024 judged on 1 Apr 2024. Each due date falls on the last day of a
    // month.
    const QDate med(2024, 3, 15);
    const QDate today(2024, 4, 1);
    const QDate sep24(2024, 9, 30), mar25(2025, 3, 31), mar26(2026, 3, 31), mar29(2029, 3, 31);
    // At 45 the ATP medical lasts 6 months (to 30 Sep 2024), the commercial one 12 (to 31 Mar
    // 2025) and the private one 24 (to 31 Mar 2026).
    QTest::newRow("45 years, class 1") << u"1"_s << QDate(1979, 1, 20) << med << today << sep24 << mar25 << mar26;
    // Born 2 Apr 1984, the pilot is still 39 on 1 Apr 2024, so the under-40 months apply: 12 for
    // ATP and 60 for private (to 31 Mar 2029).
    QTest::newRow("39, the day before turning 40")
        << u"1"_s << QDate(1984, 4, 2) << med << today << mar25 << mar25 << mar29;
    // Born 1 Apr 1984, the pilot turns 40 on the day judged. The 40-and-over months then apply,
    // although the pilot was 39 on the medical date, so age is taken on "today".
    QTest::newRow("40 on the day") << u"1"_s << QDate(1984, 4, 1) << med << today << sep24 << mar25 << mar26;
    // Class 2 gives no ATP date, and class 3 gives only the private one. Each class still follows
    // the age split.
    QTest::newRow("class 2: no ATP") << u"2"_s << QDate(1979, 1, 20) << med << today << QDate() << mar25 << mar26;
    QTest::newRow("class 2 under 40") << u"2"_s << QDate(1990, 1, 1) << med << today << QDate() << mar25 << mar29;
    QTest::newRow("class 3: private only")
        << u"3"_s << QDate(1979, 1, 20) << med << today << QDate() << QDate() << mar26;
    QTest::newRow("class 3 under 40") << u"3"_s << QDate(1990, 1, 1) << med << today << QDate() << QDate() << mar29;
    // An empty or non-numeric class, no birth date, or no medical date gives no dates at all.
    QTest::newRow("no class") << QString() << QDate(1979, 1, 20) << med << today << QDate() << QDate() << QDate();
    QTest::newRow("class not a number") << u"X"_s << QDate(1979, 1, 20) << med << today << QDate() << QDate()
                                        << QDate();
    QTest::newRow("no birth date") << u"1"_s << QDate() << med << today << QDate() << QDate() << QDate();
    QTest::newRow("no medical date") << u"1"_s << QDate(1979, 1, 20) << QDate() << today << QDate() << QDate()
                                     << QDate();
    // From 31 Aug 2024, 6 months end on 28 Feb 2025 (not a leap year), 12 on 31 Aug 2025 and 24 on
    // 31 Aug 2026.
    QTest::newRow("end of month from the 31st") << u"1"_s << QDate(1979, 1, 20) << QDate(2024, 8, 31) << today
                                                << QDate(2025, 2, 28) << QDate(2025, 8, 31) << QDate(2026, 8, 31);
}

void TestDueDates::medical()
{
    QFETCH(QString, medClass);
    QFETCH(QDate, birthDate);
    QFETCH(QDate, medDate);
    QFETCH(QDate, today);
    QFETCH(QDate, atp);
    QFETCH(QDate, commercial);
    QFETCH(QDate, privatePilot);

    const pilots::MedicalDueDates d = pilots::medicalDueDates(defaults(), medClass, birthDate, medDate, today);
    QCOMPARE(d.airlineTransport, atp);
    QCOMPARE(d.commercial, commercial);
    QCOMPARE(d.privatePilot, privatePilot);
}

// Count 12, base month March: a check in the base month, the month before or after is due at the
// end of March a year on; an early or late one is pulled to the base month.
void TestDueDates::ratingBaseMonth_data()
{
    QTest::addColumn<std::optional<int>>("baseMonth");
    QTest::addColumn<int>("validMonths");
    QTest::addColumn<QDate>("checkDate");
    QTest::addColumn<QDate>("due");

    const QDate mar25(2025, 3, 31);
    // 10 Feb is the month before the base month March, so a year on it is due 31 Mar 2025.
    QTest::newRow("10 Feb 2024") << std::optional<int>(3) << 12 << QDate(2024, 2, 10) << mar25;
    QTest::newRow("15 Mar 2024") << std::optional<int>(3) << 12 << QDate(2024, 3, 15) << mar25;
    QTest::newRow("10 Apr 2024") << std::optional<int>(3) << 12 << QDate(2024, 4, 10) << mar25;
    // 20 Jan 2025 is early and is pulled to the base month: still due 31 Mar 2025, not a year
    // later.
    QTest::newRow("20 Jan 2025") << std::optional<int>(3) << 12 << QDate(2025, 1, 20) << mar25;
    // 15 May 2024 is two months late and is also pulled back to 31 Mar 2025.
    QTest::newRow("15 May 2024") << std::optional<int>(3) << 12 << QDate(2024, 5, 15) << mar25;
    // Alignment applies to 12 months only in these rows: 24 months from 10 Feb 2024 give the plain
    // 28 Feb 2026.
    QTest::newRow("24 months: no base-month alignment")
        << std::optional<int>(3) << 24 << QDate(2024, 2, 10) << QDate(2026, 2, 28);
    // Base month 0 gives the plain period, 15 May 2024 to 31 May 2025. A missing base month or a
    // count of 0 gives no date.
    QTest::newRow("base month 0: the plain period")
        << std::optional<int>(0) << 12 << QDate(2024, 5, 15) << QDate(2025, 5, 31);
    QTest::newRow("no base month: no date") << std::optional<int>() << 12 << QDate(2024, 5, 15) << QDate();
    QTest::newRow("count 0: no date") << std::optional<int>(3) << 0 << QDate(2024, 5, 15) << QDate();
}

void TestDueDates::ratingBaseMonth()
{
    QFETCH(std::optional<int>, baseMonth);
    QFETCH(int, validMonths);
    QFETCH(QDate, checkDate);
    QFETCH(QDate, due);

    // The first of the four checks gets the base month and date; the other three are empty. The
    // single due date must also be the check due, and the empty slots must stay null.
    const pilots::RatingDueDates r = pilots::ratingDueDates(validMonths, {{{baseMonth, checkDate}, {}, {}, {}}});
    QCOMPARE(r.due[0], due);
    QCOMPARE(r.checkDue, due);
    for (std::size_t i = 1; i < 4; ++i)
        QVERIFY(r.due[i].isNull());
}

void TestDueDates::ratingCheckDueIsEarliest_data()
{
    QTest::addColumn<QDate>("b");
    QTest::addColumn<QDate>("a23");
    QTest::addColumn<QDate>("checkDue");
    // Only B dated: 1 Jun 2024 plus 12 months gives 30 Jun 2025.
    QTest::newRow("only B") << QDate(2024, 6, 1) << QDate() << QDate(2025, 6, 30);
    // A23 on 1 Feb 2024 is due 28 Feb 2025, earlier than B's 30 Jun 2025, so it wins. Null dates
    // take no part, and with none at all the check due is null.
    QTest::newRow("A23 earlier") << QDate(2024, 6, 1) << QDate(2024, 2, 1) << QDate(2025, 2, 28);
    QTest::newRow("B earlier") << QDate(2023, 12, 1) << QDate(2024, 2, 1) << QDate(2024, 12, 31);
    QTest::newRow("none") << QDate() << QDate() << QDate();
}

void TestDueDates::ratingCheckDueIsEarliest()
{
    QFETCH(QDate, b);
    QFETCH(QDate, a23);
    QFETCH(QDate, checkDue);
    // Base month 0: each due date is the plain 12 months, so the earliest is easy to see.
    const pilots::RatingDueDates r = pilots::ratingDueDates(12, {{{0, b}, {0, {}}, {0, a23}, {0, {}}}});
    QCOMPARE(r.checkDue, checkDue);
}

void TestDueDates::checkRide_data()
{
    QTest::addColumn<std::optional<int>>("baseMonth");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("checkDate");
    QTest::addColumn<QDate>("due");

    // Unit "D" counts days. The expected date for 90 days from 1 Jan 2025 is 31 Mar 2025, the 90th
    // day when 1 Jan itself is counted.
    QTest::newRow("90 days") << std::optional<int>(1) << u"D"_s << 90 << QDate(2025, 1, 1) << QDate(2025, 3, 31);
    // Months with base month March: 10 Apr 2024 is the month after the base and is due 31 Mar
    // 2025. An empty unit gives the same result as "M".
    QTest::newRow("12 months, base month March")
        << std::optional<int>(3) << u"M"_s << 12 << QDate(2024, 4, 10) << QDate(2025, 3, 31);
    QTest::newRow("empty unit counts as months")
        << std::optional<int>(3) << QString() << 12 << QDate(2024, 4, 10) << QDate(2025, 3, 31);
    // 6 months from 15 Jan 2025 with base month January end on 31 Jul 2025.
    QTest::newRow("6 months, base month January")
        << std::optional<int>(1) << u"M"_s << 6 << QDate(2025, 1, 15) << QDate(2025, 7, 31);
    // No check date or a count of 0 gives no due date.
    QTest::newRow("no check date") << std::optional<int>(1) << u"M"_s << 12 << QDate() << QDate();
    QTest::newRow("count 0") << std::optional<int>(1) << u"D"_s << 0 << QDate(2025, 1, 1) << QDate();
}

void TestDueDates::checkRide()
{
    QFETCH(std::optional<int>, baseMonth);
    QFETCH(QString, unit);
    QFETCH(int, count);
    QFETCH(QDate, checkDate);
    QFETCH(QDate, due);
    QCOMPARE(pilots::checkRideDue(baseMonth, checkDate, unit, count), due);
}

void TestDueDates::colours_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<ColourRoles>("colours");

    // Each colour pair is background then text.
    const ColourRoles normal{ColourRole::ButtonFace, ColourRole::Black};
    const ColourRoles grace{ColourRole::Yellow, ColourRole::Black};
    const ColourRoles expired{ColourRole::Red, ColourRole::White};
    // The due date 31 Mar 2025 itself is still normal. From 1 Apr to 29 Apr it shows the grace
    // colours, and from 30 Apr, 30 days after the due date, it shows as expired.
    QTest::newRow("on the due date") << QDate(2025, 3, 31) << normal;
    QTest::newRow("the day after") << QDate(2025, 4, 1) << grace;
    QTest::newRow("last day of grace") << QDate(2025, 4, 29) << grace;
    QTest::newRow("end of grace") << QDate(2025, 4, 30) << expired;
}

void TestDueDates::colours()
{
    QFETCH(QDate, today);
    QFETCH(ColourRoles, colours);
    QCOMPARE(pilots::dueDateColours(QDate(2025, 3, 31), today, defaults()), colours);
}

// A pilot's warnings: the day off by whole hours left against the warning (default 2 h), a
// missing medical date is due whether or not dates are judged, a date by its expiry colours.
void TestDueDates::warnings_data()
{
    using twq::calc::DueLevel;
    QTest::addColumn<std::optional<qint64>>("hoursLeft");
    QTest::addColumn<QDate>("medicalAtp");
    QTest::addColumn<bool>("judged");
    QTest::addColumn<DueLevel>("dayOff");
    QTest::addColumn<DueLevel>("medical");
    const QDate today(2025, 1, 12);
    // The first value is the hours left to the day off, with none meaning no day off is ahead.
    QTest::newRow("no day off ahead") << std::optional<qint64>() << today.addMonths(6) << true << DueLevel::Normal
                                      << DueLevel::Normal;
    // 3 hours is above the 2-hour warning and stays Normal. Exactly 2 hours is Due, and so is an
    // overdue day off (-36).
    QTest::newRow("above the warning") << std::optional<qint64>(3) << today.addMonths(6) << true << DueLevel::Normal
                                       << DueLevel::Normal;
    QTest::newRow("at the warning") << std::optional<qint64>(2) << today.addMonths(6) << true << DueLevel::Due
                                    << DueLevel::Normal;
    QTest::newRow("overdue day off") << std::optional<qint64>(-36) << today.addMonths(6) << true << DueLevel::Due
                                     << DueLevel::Normal;
    // With no medical date the medical is Due even when dates are not judged.
    QTest::newRow("no medical date") << std::optional<qint64>() << QDate() << false << DueLevel::Normal
                                     << DueLevel::Due;
    // A date that expired on 30 Jun 2024 is Due when dates are judged and Normal when they are
    // not.
    QTest::newRow("expired, judged") << std::optional<qint64>() << QDate(2024, 6, 30) << true << DueLevel::Normal
                                     << DueLevel::Due;
    QTest::newRow("expired, not judged") << std::optional<qint64>() << QDate(2024, 6, 30) << false << DueLevel::Normal
                                         << DueLevel::Normal;
    // 31 Dec 2024 is 12 days past on 12 Jan 2025, inside the grace period, so it gives Warning.
    QTest::newRow("in the grace month") << std::optional<qint64>() << QDate(2024, 12, 31) << true << DueLevel::Normal
                                        << DueLevel::Warning;
}

void TestDueDates::warnings()
{
    QFETCH(std::optional<qint64>, hoursLeft);
    QFETCH(QDate, medicalAtp);
    QFETCH(bool, judged);
    QFETCH(twq::calc::DueLevel, dayOff);
    QFETCH(twq::calc::DueLevel, medical);
    pilots::PilotWarningFacts facts;
    // The ATP and commercial medicals get the same date, so both must get the same level.
    facts.medicalAtp = medicalAtp;
    facts.medicalCommercial = medicalAtp;
    facts.dayOffHoursRemaining = hoursLeft;
    const pilots::PilotWarnings w = pilots::pilotWarnings(
        facts, QDate(2025, 1, 12), defaults(), judged ? pilots::JudgeDueDates::Yes : pilots::JudgeDueDates::No);
    QCOMPARE(w.dayOff, dayOff);
    QCOMPARE(w.medicalAtp, medical);
    QCOMPARE(w.medicalCommercial, medical);
    // The 293 check is given no date here.
    QCOMPARE(w.check293, twq::calc::DueLevel::Normal);  // no date: nothing to warn of
}

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestDueDates)
#include "test_duedates.moc"
