/*
 * Qt tests for AircraftOps and its NewAircraftRecord wizard record: page validation and defaults,
 * creating an aircraft from its baseline with one shop log entry, voiding, restoring and deleting
 * shop entries and how the aircraft's totals follow, and deleting an aircraft with its detail
 * rows. Each test gets a fresh module fixture whose local clock ticks from 08:00 and whose UTC
 * clock is fixed at 14:30 on m_today, with AircraftRules and AircraftOps sharing the fixture's
 * data module. Failure paths install SQL triggers that RAISE(ABORT) on one step, then check that
 * no rows are left half written, that the datasets are back in Browse and that no transaction or
 * PostOnBehalf intent remains open.
 */
#include "aircraft/AircraftOps.h"
#include "aircraft/AircraftRules.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TickingClock.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::AircraftOps;
using twq::aircraft::AircraftRules;
using twq::aircraft::NewAircraftRecord;
using Page = twq::aircraft::NewAircraftRecord::Page;
namespace db = twq::dbmanage;

class TestAircraftOps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wizardPageRules_data();
    void wizardPageRules();
    void manufacturingDateStartsEverySystem();
    void newAircraftStartsFromItsBaseline_data();
    void newAircraftStartsFromItsBaseline();
    void newAircraftFailingStepKeepsNothing();
    void voidAndRestoreMoveTheTotals();
    void onlyShopEntriesAreVoidedOrDeleted_data();
    void onlyShopEntriesAreVoidedOrDeleted();
    void deleteShopEntryRebuildsTotals();
    void deleteAircraftTakesEverything();
    void referencedAircraftIsKept_data();
    void referencedAircraftIsKept();
    void failingCascadeKeepsEverything();
    void typeSetsEngineCount();

private:
    // A complete wizard record: a twin with Hobbs, APU and A/C, baseline 1200.0 h / 900 landings.
    void fillWizard(NewAircraftRecord &w, const QString &serial = u" bb-1187 "_s);
    // Runs the filled wizard through NewAircraft and returns the new Acft_No, which is empty when
    // creation failed.
    QString createAircraft();
    // Appends a non-shop log entry dated m_today through tblAcftLog and posts it, which makes the
    // aircraft totals grow by hrs and ldgs.
    void addFlightEntry(double hrs, qint64 ldgs);
    // Runs a single-value SQL query; binds are named p0, p1, … in order and all are bound as
    // strings.
    qint64 count(const QString &sql, const QVariantList &binds = {});

    db::Table &aircraft() { return *m_dm->table(u"tblAircraft"_s); }
    db::Table &log() { return *m_dm->table(u"tblAcftLog"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<AircraftRules> m_rules;
    std::unique_ptr<AircraftOps> m_ops;
    QStringList m_errors;
    // The one date used by both fixture clocks and by every flight entry.
    const QDate m_today{2026, 5, 10};
};

void TestAircraftOps::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    m_fx->utcClock = [this] { return QDateTime(m_today, QTime(14, 30), Qt::UTC); };
    m_dm = &m_fx->dm();
    m_dm->userName = u"TESTER"_s;
    m_rules = std::make_unique<AircraftRules>(*m_dm, m_fx->options());
    // AircraftOps works through the same AircraftRules instance, which the tests also call
    // directly.
    m_ops = std::make_unique<AircraftOps>(*m_dm, m_fx->options(), *m_rules);
    QVERIFY(m_dm->OpenOpsTables());
    m_errors.clear();
}

void TestAircraftOps::cleanup()
{
    m_ops.reset();
    m_rules.reset();
    m_dm = nullptr;
    m_fx.reset();
}

void TestAircraftOps::fillWizard(NewAircraftRecord &w, const QString &serial)
{
    db::MemTable &r = w.record();
    r[u"Acft_SN"_s].setValue(serial);
    r[u"Acft_ID"_s].setValue(u"N241TW"_s);
    r[u"Acft_Type"_s].setValue(u"BE20"_s);
    r[u"Category"_s].setValue(u"AIR"_s);
    r[u"Class"_s].setValue(u"MEL"_s);
    r[u"MATOGW"_s].setValue(12500.0);
    r[u"Mfg_Date"_s].setValue(QDate(1998, 4, 1));
    r[u"No_Engines"_s].setValue(2);
    r[u"E1_Inst_AcftHrs"_s].setValue(1000.0);
    r[u"E1_Inst_AcftCyc"_s].setValue(700);
    r[u"E1_Inst_Hrs"_s].setValue(150.0);
    r[u"E1_Inst_Cyc"_s].setValue(90);
    r[u"APU_Inst_Hrs"_s].setValue(20.0);
    r[u"Baseline_Date"_s].setValue(QDate(2026, 1, 1));
    r[u"Baseline_Time"_s].setValue(QTime(12, 0));
    r[u"Baseline_Hrs"_s].setValue(1200.0);
    r[u"Baseline_Ldgs"_s].setValue(900);
    r[u"Baseline_Hobbs"_s].setValue(455.5);
    r[u"Baseline_APU_Hrs"_s].setValue(300.0);
    r[u"Baseline_APU_Cyc"_s].setValue(410);
    r[u"Baseline_AC_Hrs"_s].setValue(80.0);
}

QString TestAircraftOps::createAircraft()
{
    NewAircraftRecord w;
    fillWizard(w);
    return m_ops->NewAircraft(w);
}

void TestAircraftOps::addFlightEntry(double hrs, qint64 ldgs)
{
    // A new entry must be opened before its fields can be set; post then writes it.
    QVERIFY(m_rules->NewAircraftLogEntry(AircraftRules::Shop::No));
    log()[u"Date"_s].setValue(m_today);
    log()[u"AF_Hrs"_s].setValue(hrs);
    log()[u"AF_Ldgs"_s].setValue(ldgs);
    log()[u"Flight_No"_s].setValue(u"1001"_s);
    log().post();
}

qint64 TestAircraftOps::count(const QString &sql, const QVariantList &binds)
{
    db::Query q(&m_dm->adcOps);
    q.setSql(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.setParam(u"p%1"_s.arg(i), binds.at(i), db::ParamType::String);
    q.open();
    // Only the first field of the first row is read.
    return q.fields().first()->asInteger();
}

// --- the wizard's pages -------------------------------------------------------------------------

void TestAircraftOps::wizardPageRules_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("missing");

    const int description = int(Page::Description);
    const int baseline = int(Page::Baseline);
    QTest::newRow("complete description") << description << QString() << QVariant() << QStringList();
    // A serial of spaces alone counts as missing.
    QTest::newRow("blank serial") << description << u"Acft_SN"_s << QVariant(u"   "_s) << QStringList{u"Acft_SN"_s};
    QTest::newRow("no type") << description << u"Acft_Type"_s << QVariant() << QStringList{u"Acft_Type"_s};
    QTest::newRow("no weight") << description << u"MATOGW"_s << QVariant() << QStringList{u"MATOGW"_s};
    QTest::newRow("no manufacturing date") << description << u"Mfg_Date"_s << QVariant() << QStringList{u"Mfg_Date"_s};
    // Both 0 and 5 engines are reported missing, while fillWizard's 2 passes.
    QTest::newRow("no engines") << description << u"No_Engines"_s << QVariant(0) << QStringList{u"No_Engines"_s};
    QTest::newRow("five engines") << description << u"No_Engines"_s << QVariant(5) << QStringList{u"No_Engines"_s};
    // fillWizard never sets Req_Crew and the complete description passes, so only an explicit 0
    // crew is rejected here.
    QTest::newRow("no crew") << description << u"Req_Crew"_s << QVariant(0) << QStringList{u"Req_Crew"_s};
    QTest::newRow("installation has no required field")
        << int(Page::Installation) << u"APU_Inst_Hrs"_s << QVariant() << QStringList();
    QTest::newRow("complete baseline") << baseline << QString() << QVariant() << QStringList();
    QTest::newRow("no baseline date") << baseline << u"Baseline_Date"_s << QVariant()
                                      << QStringList{u"Baseline_Date"_s};
    QTest::newRow("no baseline landings")
        << baseline << u"Baseline_Ldgs"_s << QVariant() << QStringList{u"Baseline_Ldgs"_s};
    QTest::newRow("hobbs reading needed with a meter")
        << baseline << u"Baseline_Hobbs"_s << QVariant() << QStringList{u"Baseline_Hobbs"_s};
    // Turning the meter off alone would leave the reading set, so the test also clears
    // Baseline_Hobbs to show a missing reading is accepted without a meter.
    QTest::newRow("hobbs reading not needed without a meter")
        << baseline << u"Has_Hobbs"_s << QVariant(false) << QStringList();
}

void TestAircraftOps::wizardPageRules()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QStringList, missing);
    NewAircraftRecord w;
    fillWizard(w);
    if (!field.isEmpty())
        w.record()[field].setValue(value);
    if (field == u"Has_Hobbs"_s)
        w.record()[u"Baseline_Hobbs"_s].clear();
    // missingFields returns the names of the fields the page still needs, in the expected order;
    // an empty list means the page is complete.
    QCOMPARE(w.missingFields(Page(page)), missing);
}

void TestAircraftOps::manufacturingDateStartsEverySystem()
{
    NewAircraftRecord w;
    // A fresh record starts with one engine, all three systems switched on and a midnight APU
    // install time.
    QCOMPARE(w.record()[u"No_Engines"_s].asInteger(), 1);
    QVERIFY(w.hasHobbs() && w.hasAPU() && w.hasAC());
    QCOMPARE(w.record()[u"APU_Inst_Time"_s].asTime(), QTime(0, 0));
    // Setting the manufacturing date fills the install dates of the Hobbs meter, APU, air
    // conditioner and engines 1 and 4.
    w.record()[u"Mfg_Date"_s].setValue(QDate(2001, 6, 15));
    for (const QString &name :
         {u"Hobbs_Inst_Date"_s, u"APU_Inst_Date"_s, u"AC_Inst_Date"_s, u"E1_Inst_Date"_s, u"E4_Inst_Date"_s})
        QCOMPARE(w.record()[name].asDate(), QDate(2001, 6, 15));
}

// --- creating an aircraft -----------------------------------------------------------------------

void TestAircraftOps::newAircraftStartsFromItsBaseline_data()
{
    QTest::addColumn<bool>("hasHobbs");
    QTest::addColumn<bool>("hasAPU");
    QTest::addColumn<bool>("hasAC");
    // Each row switches systems off to check what the new aircraft and its baseline entry carry
    // for each one.
    QTest::newRow("every system") << true << true << true;
    QTest::newRow("no APU") << true << false << true;
    QTest::newRow("no meter, no air conditioner") << false << true << false;
}

void TestAircraftOps::newAircraftStartsFromItsBaseline()
{
    QFETCH(bool, hasHobbs);
    QFETCH(bool, hasAPU);
    QFETCH(bool, hasAC);
    NewAircraftRecord w;
    fillWizard(w);
    w.record()[u"Has_Hobbs"_s].setValue(hasHobbs);
    w.record()[u"Has_APU"_s].setValue(hasAPU);
    w.record()[u"Has_AC"_s].setValue(hasAC);
    const QString acftNo = m_ops->NewAircraft(w);
    QVERIFY2(!acftNo.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(m_errors.isEmpty());

    db::Table &a = aircraft();
    QCOMPARE(a[u"Acft_No"_s].asString(), acftNo);
    QCOMPARE(a[u"Acft_SN"_s].asString(), u"BB-1187"_s);
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1200.0);
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 900);
    // Engine 1 went in at 1000.0 h / 700 with 150.0 h / 90 of its own.
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), 350.0);
    QCOMPARE(a[u"E1_Cycles"_s].asInteger(), 290);
    QCOMPARE(a[u"APU_Inst_Hrs"_s].asFloat(), 20.0);  // stored whether or not the aircraft has one
    // With an APU, 20.0 install hours plus the 300.0 baseline gives 320.0; without one only the
    // install hours remain. The air conditioner takes its 80.0 baseline or 0.
    QCOMPARE(a[u"APU_Hrs"_s].asFloat(), hasAPU ? 320.0 : 20.0);
    QCOMPARE(a[u"AC_Hrs"_s].asFloat(), hasAC ? 80.0 : 0.0);
    // Engine 2 had no install date in the wizard, so it takes the manufacturing date.
    QCOMPARE(a[u"E2_Inst_Date"_s].asDate(), QDate(1998, 4, 1));

    // Creation leaves exactly one log entry, the baseline, marked as a shop entry and not voided.
    QCOMPARE(log().recordCount(), 1);
    QVERIFY(log()[u"Shop"_s].asBoolean());
    QVERIFY(!log()[u"Void"_s].asBoolean());
    // The entry time is the wizard's baseline date and time, taken as UTC.
    QCOMPARE(log()[u"EntryDateTime"_s].asDateTime(), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    // Each system's reading on the baseline entry is null when the aircraft lacks that system.
    QCOMPARE(log()[u"Hobbs_In"_s].isNull(), !hasHobbs);
    QCOMPARE(log()[u"APU_Hrs"_s].isNull(), !hasAPU);
    QCOMPARE(log()[u"AC_Hrs"_s].isNull(), !hasAC);
    const QString remarks = log()[u"Remarks"_s].asString();
    QVERIFY2(remarks.startsWith(u'[')
                 && remarks.contains(u" by TESTER] -- Baseline established via New Aircraft Wizard"_s),
             qPrintable(remarks));
    // A date before the baseline has nothing of it.
    const auto before = m_rules->AircraftTimeToDate(acftNo, QDate(2025, 12, 31));
    QVERIFY(before);
    QCOMPARE(before->afHrs, 0.0);
    // The intent used to post the baseline entry must not outlive NewAircraft.
    QVERIFY(!m_dm->runningAs(twq::core::Intent::PostOnBehalf));
}

// The baseline entry cannot be written: the aircraft must not stay behind without it.
void TestAircraftOps::newAircraftFailingStepKeepsNothing()
{
    // Every insert into AcftLog aborts, so the aircraft row written before the baseline entry must
    // be taken back.
    m_fx->exec(u"CREATE TRIGGER no_log BEFORE INSERT ON AcftLog BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s);
    NewAircraftRecord w;
    fillWizard(w);
    QVERIFY(m_ops->NewAircraft(w).isEmpty());
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(u"nothing was written"_s), qPrintable(m_errors.first()));
    // Both tables stay empty, both datasets are back in Browse and no transaction is left open.
    QCOMPARE(count(u"SELECT COUNT(*) FROM Aircraft"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM AcftLog"_s), 0);
    QVERIFY(aircraft().isEmpty());
    QCOMPARE(aircraft().state(), db::DatasetState::Browse);
    QCOMPARE(log().state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->runningAs(twq::core::Intent::PostOnBehalf));
    QVERIFY(!m_dm->adcOps.inTransaction());

    // The same wizard goes through once the fault is gone.
    m_fx->exec(u"DROP TRIGGER no_log"_s);
    m_errors.clear();
    QVERIFY(!m_ops->NewAircraft(w).isEmpty());
    QCOMPARE(count(u"SELECT COUNT(*) FROM Aircraft"_s), 1);
}

// --- the log's shop entries ---------------------------------------------------------------------

void TestAircraftOps::voidAndRestoreMoveTheTotals()
{
    createAircraft();
    // 1200.0 baseline hours plus 10.5 flown gives 1210.5.
    addFlightEntry(10.5, 8);
    db::Table &a = aircraft();
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1210.5);
    // Moves the log dataset onto the baseline shop entry, the one the void acts on.
    QVERIFY(log().locate({u"Shop"_s}, {true}));

    // An entry not yet voided offers "Void"; once voided it offers "Restore".
    QCOMPARE(m_ops->VoidActionOfLogEntry(), u"Void"_s);
    QVERIFY(m_ops->VoidRestoreLogEntry(u"entered twice"_s));
    QVERIFY(log()[u"Void"_s].asBoolean());
    // The newest remarks line is the stamp in brackets, then the action and the reason.
    QCOMPARE(log()[u"Remarks"_s].asString().section(u'\n', 0, 0).section(u"] "_s, 1),
             u"-- Entry Voided - entered twice"_s);
    // Voiding the baseline drops its 1200.0 h and 900 landings, leaving only the flight's 10.5 h
    // and 8 landings; the APU falls back to its 20.0 install hours.
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 10.5);
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 8);
    QCOMPARE(a[u"APU_Hrs"_s].asFloat(), 20.0);

    QCOMPARE(m_ops->VoidActionOfLogEntry(), u"Restore"_s);
    QVERIFY(m_ops->VoidRestoreLogEntry(u"was right after all"_s));
    QVERIFY(!log()[u"Void"_s].asBoolean());
    const QStringList lines = log()[u"Remarks"_s].asString().split(u'\n');
    // New remark lines go on top, so the order is restored, voided, then the original baseline
    // line.
    QCOMPARE(lines.size(), 3);  // restored, voided, the baseline line
    QVERIFY(lines.at(0).endsWith(u"-- Entry Restored - was right after all"_s));
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1210.5);
    // Restoring brings the baseline back: 900 + 8 = 908 landings and 20.0 + 300.0 = 320.0 APU
    // hours.
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 908);
    QCOMPARE(a[u"APU_Hrs"_s].asFloat(), 320.0);
    QVERIFY(m_errors.isEmpty());
}

void TestAircraftOps::onlyShopEntriesAreVoidedOrDeleted_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("message");
    // The expected texts are AircraftOps' own constants.
    QTest::newRow("void") << false << AircraftOps::shopOnlyVoidMessage;
    QTest::newRow("delete") << true << AircraftOps::shopOnlyDeleteMessage;
}

void TestAircraftOps::onlyShopEntriesAreVoidedOrDeleted()
{
    QFETCH(bool, remove);
    QFETCH(QString, message);
    createAircraft();
    addFlightEntry(2.0, 1);
    // Selects the flight entry, which is not a shop entry and so must be refused.
    QVERIFY(log().locate({u"Shop"_s}, {false}));
    QVERIFY(remove ? !m_ops->DeleteLogEntry() : !m_ops->VoidRestoreLogEntry(u"no"_s));
    QCOMPARE(m_errors, QStringList{message});
    QCOMPARE(log().state(), db::DatasetState::Browse);
    // Both the baseline and the flight entry remain and neither was voided; the total is still
    // 1200.0 + 2.0 = 1202.0.
    QCOMPARE(count(u"SELECT COUNT(*) FROM AcftLog WHERE IFNULL(\"Void\", 0) = 0"_s), 2);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 1202.0);
}

void TestAircraftOps::deleteShopEntryRebuildsTotals()
{
    createAircraft();
    addFlightEntry(2.0, 1);
    // NewShopEntry opens a shop entry; posting 0.7 h raises the total to 1202.7.
    QVERIFY(m_ops->NewShopEntry());
    log()[u"AF_Hrs"_s].setValue(0.7);
    log()[u"AF_Ldgs"_s].setValue(0);
    log().post();
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 1202.7);
    QVERIFY(log().locate({u"AF_Hrs"_s}, {0.7}));
    QVERIFY(m_ops->DeleteLogEntry());
    // Only the baseline and the flight remain, and the total is rebuilt to 1202.0.
    QCOMPARE(log().recordCount(), 2);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 1202.0);
}

// --- deleting an aircraft -----------------------------------------------------------------------

void TestAircraftOps::deleteAircraftTakesEverything()
{
    // The first aircraft is the control whose rows must survive the delete.
    const QString other = createAircraft();
    const QString acftNo = createAircraft();
    QVERIFY(!acftNo.isEmpty() && acftNo != other);
    const QStringList details{u"ACFTMAINT"_s, u"Squawk"_s,   u"DMICO"_s,        u"ACFTCOMP"_s,
                              u"ACFTCRPT"_s,  u"WorkCard"_s, u"WCPartChange"_s, u"ENGINE"_s};
    // Each of the eight detail tables gets one row for each aircraft, keyed by NewRecordKey.
    for (const QString &acft : {acftNo, other})
        for (const QString &table : details)  // a bare row with its key is all the delete needs
            m_fx->exec(u"INSERT INTO %1 (\"Rec_No\", \"Acft_No\") VALUES (?, ?)"_s.arg(table),
                       {m_dm->NewRecordKey(), acft});
    QVERIFY(aircraft().locate({u"Acft_No"_s}, {acftNo}));
    QVERIFY(m_ops->DeleteAircraft());
    QVERIFY(m_errors.isEmpty());
    // The deleted aircraft has no rows left anywhere, while the control keeps its one row in each
    // table, its baseline entry in AcftLog included.
    for (const QString &table : details + QStringList{u"AcftLog"_s, u"Aircraft"_s}) {
        QCOMPARE(count(u"SELECT COUNT(*) FROM %1 WHERE \"Acft_No\" = :p0"_s.arg(table), {acftNo}), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM %1 WHERE \"Acft_No\" = :p0"_s.arg(table), {other}), 1);
    }
}

void TestAircraftOps::referencedAircraftIsKept_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    // A row in any of these tables, archived pilot logbook included, keeps the aircraft from being
    // deleted.
    QTest::newRow("pilot logbook") << u"PilotLog"_s << u"Entry_No"_s;
    QTest::newRow("archived pilot logbook") << u"ArcPilotLog"_s << u"Entry_No"_s;
    QTest::newRow("flight log") << u"Flight"_s << u"Log_No"_s;
}

void TestAircraftOps::referencedAircraftIsKept()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    const QString acftNo = createAircraft();
    m_fx->exec(u"INSERT INTO %1 (\"%2\", \"Acft_No\") VALUES (?, ?)"_s.arg(table, key), {m_dm->NewRecordKey(), acftNo});
    QVERIFY(!m_ops->DeleteAircraft());
    QCOMPARE(m_errors, QStringList{AircraftOps::referencedMessage});
    // The aircraft and its baseline log entry both remain.
    QCOMPARE(count(u"SELECT COUNT(*) FROM Aircraft"_s), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM AcftLog"_s), 1);
}

// A detail table refuses its delete half-way: the log and the items already deleted come back.
void TestAircraftOps::failingCascadeKeepsEverything()
{
    const QString acftNo = createAircraft();
    m_fx->exec(u"INSERT INTO WorkCard (\"Rec_No\", \"Acft_No\") VALUES (?, ?)"_s, {m_dm->NewRecordKey(), acftNo});
    // The trigger aborts the work card delete after the aircraft's log entry may already have
    // gone.
    m_fx->exec(u"CREATE TRIGGER keep_cards BEFORE DELETE ON WorkCard BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    QVERIFY(!m_ops->DeleteAircraft());
    // The user sees a generic message, not the database's text.
    QCOMPARE(m_errors, QStringList{u"Record deletion failed. Try again later."_s});
    QCOMPARE(count(u"SELECT COUNT(*) FROM Aircraft"_s), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM AcftLog"_s), 1);
    QCOMPARE(count(u"SELECT COUNT(*) FROM WorkCard"_s), 1);
    // The aircraft dataset is still positioned on the aircraft that was kept.
    QCOMPARE(aircraft()[u"Acft_No"_s].asString(), acftNo);
}

void TestAircraftOps::typeSetsEngineCount()
{
    createAircraft();
    db::Table &a = aircraft();
    a.edit();
    // Choosing C208 sets the engine count from 2 to 1 while the record is being edited.
    a[u"Acft_Type"_s].setValue(u"C208"_s);
    QCOMPARE(a[u"No_Engines"_s].asInteger(), 1);
    a[u"Acft_Type"_s].setValue(u"NOSUCH"_s);  // not in the list: the count stays
    QCOMPARE(a[u"No_Engines"_s].asInteger(), 1);
    a[u"Acft_SN"_s].setValue(u"  x-9 "_s);
    // The serial is trimmed and upper-cased when the record is posted.
    a.post();
    QCOMPARE(a[u"Acft_SN"_s].asString(), u"X-9"_s);
}

QTEST_GUILESS_MAIN(TestAircraftOps)
#include "test_aircraftops.moc"
