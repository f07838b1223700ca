/*
 * Qt Test cases for RefreshTimeZoneTable and SystemTimeZoneRows, each run against a fresh module
 * fixture whose ui callbacks are recorded by a UiLog. Every test refreshes the TimeZone table and
 * reads it back through tableRows, ordered by name, then compares rows, messages and beeps. The
 * cases cover per-zone offsets, replacement of stale rows, a table held by another connection,
 * rollback when an insert fails part-way, and the table's open state after a refresh.
 */
#include "core/timezones/TimeZoneTable.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::TimeZoneRow;
namespace db = twq::dbmanage;

namespace {

// Offsets are read for this year, so the expectations below hold whatever today is.
constexpr int kYear = 2025;

// Records what the refresh reports through DataModuleUi, so tests can assert on messages and
// beeps.
struct UiLog
{
    QStringList errors;
    int beeps = 0;

    // The lambdas capture this, so the UiLog must outlive the returned callbacks; m_log is a
    // member that init reassigns in place, so its address stays fixed.
    DataModuleUi ui()
    {
        DataModuleUi u;
        u.error = [this](const QString &m) { errors.append(m); };
        // Info messages also land in errors, so any info message fails the checks that expect no
        // errors.
        u.info = [this](const QString &m) { errors.append(m); };
        u.beep = [this] { ++beeps; };
        return u;
    }
};

// Every row of the table, ordered by name.
QList<TimeZoneRow> tableRows(db::Connection &c)
{
    db::Query q(&c);
    q.setSql(u"SELECT ShortName, LongName, Adjustment FROM TimeZone ORDER BY ShortName"_s);
    q.open();
    QList<TimeZoneRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.fieldByName(u"ShortName"_s)->asString(), q.fieldByName(u"LongName"_s)->asString(),
                     int(q.fieldByName(u"Adjustment"_s)->asInteger())});
    return rows;
}

// The returned pointer points into rows and is valid only while that list lives unchanged; nullptr
// means no row has that exact short name.
const TimeZoneRow *findRow(const QList<TimeZoneRow> &rows, const QString &name)
{
    for (const TimeZoneRow &r : rows)
        if (r.shortName == name)
            return &r;
    return nullptr;
}

}  // namespace

class TestTimeZones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedZones_data();
    void fixedZones();
    void refreshTwiceGivesSameRows();
    void tableInUseElsewhereChangesNothing();
    void failureRollsBackWhole();
    void tableOpenBeforeIsOpenAgainAfter();

private:
    UiLog m_log;
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
};

void TestTimeZones::initTestCase()
{}

// A new fixture per test function keeps rows, triggers and locks from one test out of the next.
void TestTimeZones::init()
{
    m_log = UiLog();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui = m_log.ui();
    setup.optionsRecord = false;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    // If this check fails, Qt Test does not run the following test function.
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
}

void TestTimeZones::cleanup()
{
    m_dm = nullptr;
    m_fx.reset();
}

void TestTimeZones::fixedZones_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("standard");
    QTest::addColumn<bool>("hasDaylight");
    QTest::addColumn<int>("daylightAdjustment");
    // Minutes to add to local time for GMT: positive west of Greenwich.
    QTest::newRow("New York, -5 h with daylight -4 h") << u"America/New_York"_s << 300 << true << 240;
    QTest::newRow("Phoenix, -7 h, no daylight time") << u"America/Phoenix"_s << 420 << false << 0;
    // Kolkata is +19800 seconds in both samples, which gives -330 minutes and no daylight row.
    QTest::newRow("Kolkata, +5:30, only wartime daylight long ago") << u"Asia/Kolkata"_s << -330 << false << 0;
    QTest::newRow("UTC") << u"UTC"_s << 0 << false << 0;
    QTest::newRow("Berlin, +1 h with daylight +2 h") << u"Europe/Berlin"_s << -60 << true << -120;
    // January is summer in Sydney: +39600 s in January and +36000 s in July, so standard is -600
    // and daylight -660.
    QTest::newRow("Sydney, daylight in January") << u"Australia/Sydney"_s << -600 << true << -660;
    // Dublin: 0 s in January and +3600 s in July; the smaller offset is standard, so standard is 0
    // and daylight -60.
    QTest::newRow("Dublin, winter marked as daylight by the database") << u"Europe/Dublin"_s << 0 << true << -60;
}

void TestTimeZones::fixedZones()
{
    QFETCH(QString, zone);
    QFETCH(int, standard);
    QFETCH(bool, hasDaylight);
    QFETCH(int, daylightAdjustment);
    // Skips rather than fails, because the set of zones depends on the system's time-zone
    // database.
    if (!QTimeZone(zone.toUtf8()).isValid())
        QSKIP("zone not in this system's database");

    QVERIFY(twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    QVERIFY2(m_log.errors.isEmpty(), qPrintable(m_log.errors.join(u'\n')));
    const QList<TimeZoneRow> rows = tableRows(m_dm->adcOps);

    const TimeZoneRow *row = findRow(rows, zone);
    QVERIFY(row);
    QCOMPARE(row->adjustment, standard);
    QVERIFY(!row->longName.isEmpty());

    // A daylight row is the zone id plus " Daylight"; its absence must match hasDaylight.
    const TimeZoneRow *dst = findRow(rows, zone + u" Daylight"_s);
    QCOMPARE(dst != nullptr, hasDaylight);
    if (dst) {
        QCOMPARE(dst->adjustment, daylightAdjustment);
        QCOMPARE(dst->longName, row->longName);
    }
}

void TestTimeZones::refreshTwiceGivesSameRows()
{
    // A stale row from an earlier refresh must go.
    m_dm->adcOps.execute(u"INSERT INTO TimeZone (ShortName, LongName, Adjustment) VALUES (?, ?, ?)"_s,
                         {u"Old/Zone"_s, u"Gone"_s, 60});

    QVERIFY(twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    const QList<TimeZoneRow> first = tableRows(m_dm->adcOps);
    QVERIFY(twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    const QList<TimeZoneRow> second = tableRows(m_dm->adcOps);
    QVERIFY2(m_log.errors.isEmpty(), qPrintable(m_log.errors.join(u'\n')));

    QVERIFY(!findRow(first, u"Old/Zone"_s));
    // Equal lists, read in name order, show that a second refresh reproduces the first exactly.
    QCOMPARE(second, first);
    // Same count as the system list, and no adjacent duplicate names in the sorted list, so each
    // short name appears once.
    QCOMPARE(first.size(), twq::core::SystemTimeZoneRows(kYear).size());
    QVERIFY(first.size() > 1);
    for (qsizetype i = 1; i < first.size(); ++i)
        QVERIFY2(first.at(i - 1).shortName != first.at(i).shortName, qPrintable(first.at(i).shortName));
}

void TestTimeZones::tableInUseElsewhereChangesNothing()
{
    m_dm->adcOps.execute(u"INSERT INTO TimeZone (ShortName, LongName, Adjustment) VALUES (?, ?, ?)"_s,
                         {u"Kept/Zone"_s, u"Kept"_s, 120});
    const QList<TimeZoneRow> before = tableRows(m_dm->adcOps);

    // A second connection holding the table open makes the exclusive open inside the refresh fail
    // as in use.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table held(&other, m_dm->table(u"tblTimeZone"_s)->tableName());
    held.open();

    QVERIFY(!twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    QCOMPARE(m_log.errors, QStringList{u"Time zone table is in use. Try again later!"_s});
    QCOMPARE(m_log.beeps, 1);
    // Nothing was written: the inserted Kept/Zone row is still there.
    QCOMPARE(tableRows(m_dm->adcOps), before);
    // The refresh must leave the table closed and its exclusive flag as it found it.
    QVERIFY(!m_dm->table(u"tblTimeZone"_s)->isActive());
    QVERIFY(!m_dm->table(u"tblTimeZone"_s)->exclusive);

    // Once the other user lets go, the refresh goes through.
    held.close();
    QVERIFY(twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    QVERIFY(!findRow(tableRows(m_dm->adcOps), u"Kept/Zone"_s));
}

void TestTimeZones::failureRollsBackWhole()
{
    // The trigger only fires on the UTC insert; without UTC the refresh would succeed.
    if (!QTimeZone("UTC").isValid())
        QSKIP("zone not in this system's database");
    m_dm->adcOps.execute(u"INSERT INTO TimeZone (ShortName, LongName, Adjustment) VALUES (?, ?, ?)"_s,
                         {u"Kept/Zone"_s, u"Kept"_s, 120});
    const QList<TimeZoneRow> before = tableRows(m_dm->adcOps);
    // A write that fails part-way, after the table was emptied and other rows were written.
    m_dm->adcOps.execute(u"CREATE TRIGGER fail_utc BEFORE INSERT ON TimeZone WHEN NEW.ShortName = 'UTC' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);

    QVERIFY(!twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    // Exactly one message: the engine's error text passed on through ui.error.
    QCOMPARE(m_log.errors.size(), 1);
    QCOMPARE(tableRows(m_dm->adcOps), before);
    QVERIFY(!m_dm->table(u"tblTimeZone"_s)->isActive());

    // The exclusive use was released: another connection can open the table.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table later(&other, m_dm->table(u"tblTimeZone"_s)->tableName());
    // An exclusive open from another connection succeeds only if the refresh released its own
    // exclusive use.
    later.exclusive = true;
    later.open();
    QVERIFY(later.isActive());
}

// A table that was open shared before the refresh must be open again, shared, and show the
// refreshed rows.
void TestTimeZones::tableOpenBeforeIsOpenAgainAfter()
{
    db::Table *table = m_dm->table(u"tblTimeZone"_s);
    table->open();
    QVERIFY(twq::core::RefreshTimeZoneTable(*m_dm, m_log.ui(), kYear));
    QVERIFY(table->isActive());
    QVERIFY(!table->exclusive);
    QCOMPARE(qsizetype(table->rowCount()), twq::core::SystemTimeZoneRows(kYear).size());
}

QTEST_GUILESS_MAIN(TestTimeZones)
#include "test_timezones.moc"
