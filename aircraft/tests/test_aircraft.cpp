/*
 * Qt Test cases for AircraftRules: the aircraft totals derived from installation data and the log,
 * the three stored scripts run after time-relevant log changes, the installation history text, and
 * what those scripts keep current in the maintenance, component and squawk tables. Each case
 * builds a fresh module fixture with clocks fixed at 8:00 local and 14:30 UTC on m_today, user
 * TESTER, error messages gathered in m_errors, and script runs counted by id through scriptRun.
 * Log entries come only from NewAircraftLogEntry; in these cases a first shop entry sets the
 * baseline airframe totals, and later entries add to them.
 */
#include "aircraft/AircraftRules.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/TickingClock.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::AircraftRules;
using twq::core::TdmOps;
namespace db = twq::dbmanage;

namespace {

// Counts the stored scripts the rules ran, by id.
class ScriptCounter
{
public:
    // The connection is owned by m_context, so destroying the counter disconnects it; cleanup
    // resets the counter before the rules.
    explicit ScriptCounter(AircraftRules &rules)
    {
        QObject::connect(&rules, &AircraftRules::scriptRun, &m_context,
                         [this](const QString &id) { m_runs.append(id); });
    }
    // Runs of one script id; total() counts runs of all ids together.
    int count(const QString &id) const { return int(m_runs.count(id)); }
    int total() const { return int(m_runs.size()); }
    void clear() { m_runs.clear(); }

private:
    QObject m_context;
    QStringList m_runs;
};

}  // namespace

class TestAircraft : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void engineFollowsAirframe_data();
    void engineFollowsAirframe();
    void engineTimesRebuiltFromLog();
    void remainingLife_data();
    void remainingLife();
    void vorCheckDue_data();
    void vorCheckDue();
    void logChainRunsOncePerChange_data();
    void logChainRunsOncePerChange();
    void deleteRunsChainUnlessVoid_data();
    void deleteRunsChainUnlessVoid();
    void voidingBaselineDropsAndRestoresTotals();
    void flightClosingHoldsTheChain();
    void logInsertOnlyThroughTheProgram();
    void historyOfInstallationData();
    void installMomentChangeRebuildsSinceInstall();
    void maintenanceItemsPartsAndFlightDaysFollow();
    void timesToDate();
    void hobbsFollowsTheLatestReading();
    void duplicateAircraftNumber();
    void systemsAndTheirTimes();
    void failingScriptIsReportedAndChainGoesOn();

private:
    QString newAircraft(const QString &tail = u"N123AB"_s);
    void installEngine1(double acftHrs, qint64 acftCyc, double hrs, qint64 cyc);
    void addEntry(const QDate &date, double afHrs, qint64 ldgs, bool shop = false, double apuHrs = 0,
                  const QString &flightNo = QString());
    void setVorOption(int count, const QString &unit);
    static QVariant day(const QDate &d) { return db::toStorage(db::FieldType::Date, d); }

    db::Table &aircraft() { return *m_dm->table(u"tblAircraft"_s); }
    db::Table &log() { return *m_dm->table(u"tblAcftLog"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    std::unique_ptr<AircraftRules> m_rules;
    std::unique_ptr<ScriptCounter> m_runs;
    QStringList m_errors;
    const QDate m_today{2026, 5, 10};
};

void TestAircraft::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Errors are collected instead of shown, and cleared again after setup so that only a case's
    // own reports remain.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_fx->localClock = twq::testsupport::TickingClock(QDateTime(m_today, QTime(8, 0)));
    // NewAircraftLogEntry takes the entry's Time and EntryDateTime from this UTC clock, so they
    // come out as 14:30.
    m_fx->utcClock = [this] { return QDateTime(m_today, QTime(14, 30), Qt::UTC); };
    m_dm = &m_fx->dm();
    m_dm->userName = u"TESTER"_s;
    m_rules = std::make_unique<AircraftRules>(*m_dm, m_fx->options());
    m_runs = std::make_unique<ScriptCounter>(*m_rules);
    QVERIFY(m_dm->OpenOpsTables());
    m_errors.clear();
}

void TestAircraft::cleanup()
{
    // Teardown in dependency order: the counter watches the rules, and the rules use the fixture's
    // data module.
    m_runs.reset();
    m_rules.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

QString TestAircraft::newAircraft(const QString &tail)
{
    // Every test aircraft gets two engines; returns the new record's Acft_No.
    return twq::testsupport::newAircraft(*m_dm, tail, {{u"No_Engines"_s, 2}});
}

void TestAircraft::installEngine1(double acftHrs, qint64 acftCyc, double hrs, qint64 cyc)
{
    db::Table &a = aircraft();
    a.edit();
    a[u"E1_Inst_AcftHrs"_s].setValue(acftHrs);
    a[u"E1_Inst_AcftCyc"_s].setValue(acftCyc);
    a[u"E1_Inst_Hrs"_s].setValue(hrs);
    a[u"E1_Inst_Cyc"_s].setValue(cyc);
    a.post();
}

void TestAircraft::addEntry(const QDate &date, double afHrs, qint64 ldgs, bool shop, double apuHrs,
                            const QString &flightNo)
{
    // Opens the new log row as a shop or ordinary entry, fills it, and posts it; posting runs the
    // update chain.
    QVERIFY(m_rules->NewAircraftLogEntry(shop ? AircraftRules::Shop::Yes : AircraftRules::Shop::No));
    log()[u"Date"_s].setValue(date);
    log()[u"AF_Hrs"_s].setValue(afHrs);
    log()[u"AF_Ldgs"_s].setValue(ldgs);
    // APU hours and flight number are written only when given, so they stay empty otherwise.
    if (apuHrs > 0)
        log()[u"APU_Hrs"_s].setValue(apuHrs);
    if (!flightNo.isEmpty())
        log()[u"Flight_No"_s].setValue(flightNo);
    log().post();
}

void TestAircraft::setVorOption(int count, const QString &unit)
{
    // VOR check interval: VOT_Cnt is the count and VOT_DM the unit ("D" days or "M" months).
    db::Table &o = *m_dm->table(u"tblOptions"_s);
    o.edit();
    o[u"VOT_Cnt"_s].setValue(count);
    o[u"VOT_DM"_s].setValue(unit);
    o.post();
}

// --- derived totals -----------------------------------------------------------------------------

// An engine installed at airframe 1200.0 h / 900 landings with 350.0 h / 210 cycles of its own.
void TestAircraft::engineFollowsAirframe_data()
{
    QTest::addColumn<double>("afHrs");
    QTest::addColumn<int>("afLdgs");
    QTest::addColumn<double>("engineHrs");
    QTest::addColumn<int>("engineCycles");
    QTest::addColumn<double>("sinceHrs");
    QTest::addColumn<int>("sinceCycles");
    // Engine time is install time plus airframe time since install: 350.0 + (1210.5 − 1200.0) =
    // 360.5 h and 210 + (908 − 900) = 218 cycles, of which 10.5 h and 8 cycles come after the
    // install.
    QTest::newRow("at installation") << 1200.0 << 900 << 350.0 << 210 << 0.0 << 0;
    QTest::newRow("10.5 h and 8 landings on") << 1210.5 << 908 << 360.5 << 218 << 10.5 << 8;
}

void TestAircraft::engineFollowsAirframe()
{
    QFETCH(double, afHrs);
    QFETCH(int, afLdgs);
    QFETCH(double, engineHrs);
    QFETCH(int, engineCycles);
    QFETCH(double, sinceHrs);
    QFETCH(int, sinceCycles);
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    db::Table &a = aircraft();
    a.edit();
    a[u"AF_Hrs"_s].setValue(afHrs);
    a[u"AF_Ldgs"_s].setValue(afLdgs);
    // Shown before the post.
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), engineHrs);
    QCOMPARE(a[u"E1_Cycles"_s].asInteger(), engineCycles);
    a.post();
    // After the post, the since-install fields are filled as well.
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), engineHrs);
    QCOMPARE(a[u"E1Hrs_SI"_s].asFloat(), sinceHrs);
    QCOMPARE(a[u"E1Cyc_SI"_s].asInteger(), sinceCycles);
}

void TestAircraft::engineTimesRebuiltFromLog()
{
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    // The shop baseline sets 1200.0 h and 900 landings, and the two flights add 6.0 + 4.5 = 10.5 h
    // and 5 + 3 = 8 landings, giving the same totals as the second case above.
    addEntry(m_today.addDays(-30), 1200.0, 900, true);  // the baseline
    addEntry(m_today.addDays(-2), 6.0, 5);
    addEntry(m_today.addDays(-1), 4.5, 3);
    db::Table &a = aircraft();
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1210.5);
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 908);
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), 360.5);
    QCOMPARE(a[u"E1_Cycles"_s].asInteger(), 218);
    QCOMPARE(a[u"E1Hrs_SI"_s].asFloat(), 10.5);
    QCOMPARE(a[u"E1Cyc_SI"_s].asInteger(), 8);
}

void TestAircraft::remainingLife_data()
{
    QTest::addColumn<QVariant>("limit");
    QTest::addColumn<QVariant>("remaining");
    QTest::newRow("no limit: nothing shown") << QVariant() << QVariant();
    // Remaining life is limit minus total, so 3600 − 350 = 3250 and a zero limit gives −350;
    // engine 1 and the APU both total 350 h here.
    QTest::newRow("limit 0: the negative of the total") << QVariant(0.0) << QVariant(-350.0);
    QTest::newRow("limit 3600") << QVariant(3600.0) << QVariant(3250.0);
}

void TestAircraft::remainingLife()
{
    QFETCH(QVariant, limit);
    QFETCH(QVariant, remaining);
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    db::Table &a = aircraft();
    a.edit();
    a[u"AF_Hrs"_s].setValue(1200.0);
    a[u"AF_Ldgs"_s].setValue(900);
    a[u"E1LL_Hrs"_s].setValue(limit);
    a[u"APULL_Hrs"_s].setValue(limit);
    a[u"APU_Inst_Hrs"_s].setValue(350.0);
    a.post();
    for (const QString &name : {u"E1Hrs_Rem"_s, u"APUHrs_Rem"_s}) {
        QCOMPARE(a[name].isNull(), !remaining.isValid());
        if (remaining.isValid())
            QCOMPARE(a[name].asFloat(), remaining.toDouble());
    }
    // Cycle limits were never set: empty, not negative.
    QVERIFY(a[u"E1Cyc_Rem"_s].isNull());
    // No A/C hour limit either, so the remaining value stays null.
    QVERIFY(a[u"ACHrs_Rem"_s].isNull());
}

void TestAircraft::vorCheckDue_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QDate>("checked");
    QTest::addColumn<QDate>("due");
    // The check day counts as day one, so 30 days from 15 Mar ends on 13 Apr. A one-month interval
    // runs to the end of the following month, 30 Apr.
    QTest::newRow("30 days") << 30 << u"D"_s << QDate(2024, 3, 15) << QDate(2024, 4, 13);
    QTest::newRow("1 month: the month's end") << 1 << u"M"_s << QDate(2024, 3, 15) << QDate(2024, 4, 30);
    QTest::newRow("count 0: no due date") << 0 << u"D"_s << QDate(2024, 3, 15) << QDate();
    QTest::newRow("no check yet") << 30 << u"D"_s << QDate() << QDate();
}

void TestAircraft::vorCheckDue()
{
    QFETCH(int, count);
    QFETCH(QString, unit);
    QFETCH(QDate, checked);
    QFETCH(QDate, due);
    setVorOption(count, unit);
    newAircraft();
    db::Table &a = aircraft();
    a.edit();
    // An invalid date is stored as null, meaning never checked.
    a[u"VC_Date"_s].setValue(checked.isValid() ? QVariant(checked) : QVariant());
    a.post();
    QCOMPARE(a[u"VC_Due"_s].isNull(), !due.isValid());
    if (due.isValid())
        QCOMPARE(a[u"VC_Due"_s].asDateTime().date(), due);
}

// --- the update chain ---------------------------------------------------------------------------

void TestAircraft::logChainRunsOncePerChange_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("runs");  // of each of the three scripts
    // Remarks and readings such as Hobbs or fuel are not time fields, so no script runs.
    QTest::newRow("remarks only") << QStringList{u"Remarks"_s} << QVariantList{u"Oil checked"_s} << 0;
    QTest::newRow("a reading only") << QStringList{u"Hobbs_In"_s, u"Fuel_Burn"_s} << QVariantList{812.4, 120.0} << 0;
    QTest::newRow("hours") << QStringList{u"AF_Hrs"_s} << QVariantList{3.2} << 1;
    QTest::newRow("every time field at once")
        << QStringList{u"AF_Hrs"_s, u"AF_Ldgs"_s, u"APU_Hrs"_s, u"APU_Cycles"_s, u"AC_Hrs"_s, u"Time"_s}
        << QVariantList{3.2, 4, 1.1, 2, 0.7, QTime(9, 15)} << 1;
    QTest::newRow("date") << QStringList{u"Date"_s} << QVariantList{QDate(2026, 5, 1)} << 1;
    QTest::newRow("void") << QStringList{u"Void"_s} << QVariantList{true} << 1;
    // Changing a field and setting it back before the post counts as no change.
    QTest::newRow("set back to what it was") << QStringList{u"AF_Hrs"_s, u"AF_Hrs"_s} << QVariantList{9.9, 2.0} << 0;
}

void TestAircraft::logChainRunsOncePerChange()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, runs);
    newAircraft();
    // A baseline entry to edit; the counter is cleared afterwards so only the edit's runs are
    // counted.
    addEntry(m_today.addDays(-3), 2.0, 1, true);
    m_runs->clear();
    log().edit();
    for (int i = 0; i < fields.size(); ++i)
        log()[fields.at(i)].setValue(values.at(i));
    log().post();
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdAcftTime), runs);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdMaintAcft), runs);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdFDaysAcft), runs);
    // Total runs of exactly three times `runs` shows that no other script ran.
    QCOMPARE(m_runs->total(), 3 * runs);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestAircraft::deleteRunsChainUnlessVoid_data()
{
    QTest::addColumn<bool>("voided");
    QTest::addColumn<int>("runs");
    QTest::addColumn<double>("afterwards");
    // In both cases airframe hours return to the 1200.0 baseline: deleting a counted entry reruns
    // the chain, while a void entry was never counted, so the chain does not run.
    QTest::newRow("counted entry") << false << 1 << 1200.0;
    QTest::newRow("void entry") << true << 0 << 1200.0;
}

void TestAircraft::deleteRunsChainUnlessVoid()
{
    QFETCH(bool, voided);
    QFETCH(int, runs);
    QFETCH(double, afterwards);
    newAircraft();
    addEntry(m_today.addDays(-30), 1200.0, 900, true);
    addEntry(m_today.addDays(-1), 2.5, 2);
    if (voided) {
        log().edit();
        log()[u"Void"_s].setValue(true);
        log().post();
    }
    m_runs->clear();
    // Finds the 2.5 h entry by its hours.
    QVERIFY(log().locate({u"AF_Hrs"_s}, {2.5}));
    QCOMPARE(log()[u"Void"_s].asBoolean(), voided);
    log().deleteRecord();
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdAcftTime), runs);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdMaintAcft), runs);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdFDaysAcft), runs);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), afterwards);
}

void TestAircraft::voidingBaselineDropsAndRestoresTotals()
{
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    addEntry(m_today.addDays(-30), 1200.0, 900, true);
    addEntry(m_today.addDays(-1), 10.5, 8);
    db::Table &a = aircraft();
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1210.5);

    QVERIFY(log().locate({u"AF_Hrs"_s}, {1200.0}));
    log().edit();
    log()[u"Void"_s].setValue(true);
    log().post();
    QCOMPARE(log()[u"VoidStr"_s].asString(), u"VOID"_s);
    // With the baseline void, only the 10.5 h / 8 landing entry counts. Engine 1 is still measured
    // from its 1200 h install point: 10.5 − 1200 + 350 = −839.5.
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 10.5);
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 8);
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), 10.5 - 1200.0 + 350.0);

    QVERIFY(log().locate({u"AF_Hrs"_s}, {1200.0}));
    log().edit();
    log()[u"Void"_s].setValue(false);
    log().post();
    // Unvoiding counts the baseline again, and the earlier totals come back.
    QCOMPARE(a[u"AF_Hrs"_s].asFloat(), 1210.5);
    QCOMPARE(a[u"AF_Ldgs"_s].asInteger(), 908);
    QCOMPARE(a[u"E1_Hrs"_s].asFloat(), 360.5);
}

void TestAircraft::flightClosingHoldsTheChain()
{
    newAircraft();
    m_runs->clear();
    {
        // Posts made inside a PostOnBehalf scope do not run the chain, even for a log insert and
        // an aircraft post.
        const twq::core::OperationScope closing(*m_dm, twq::core::Intent::PostOnBehalf);
        QVERIFY(m_dm->InsertRecord(u"tblAcftLog"_s));
        log()[u"AF_Hrs"_s].setValue(1.5);
        log()[u"AF_Ldgs"_s].setValue(1);
        log().post();
        aircraft().edit();
        aircraft()[u"Tags"_s].setValue(u"closing"_s);
        aircraft().post();
    }
    QCOMPARE(m_runs->total(), 0);
    // The closing runs the chain itself, once, at its end.
    m_rules->UpdateAircraftTimes(u"~"_s);
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 1.5);
}

void TestAircraft::logInsertOnlyThroughTheProgram()
{
    // No aircraft: refused.
    QVERIFY(!m_rules->NewAircraftLogEntry(AircraftRules::Shop::Yes));
    newAircraft();
    bool aborted = false;
    try {
        // A direct append on the log aborts and leaves the table browsing; only
        // NewAircraftLogEntry may insert, and insertion is closed again after the post.
        log().append();
    } catch (const twq::AbortError &) {
        aborted = true;
    }
    QVERIFY(aborted);
    QCOMPARE(log().state(), db::DatasetState::Browse);
    QVERIFY(m_rules->NewAircraftLogEntry(AircraftRules::Shop::Yes));
    // Defaults of a new entry: today's local date, time from the UTC clock, the current aircraft's
    // number, the shop flag as asked, not void, and a non-empty ALog_No key.
    QCOMPARE(log()[u"Date"_s].asDate(), m_today);
    QCOMPARE(log()[u"Time"_s].asTime(), QTime(14, 30));
    QCOMPARE(log()[u"EntryDateTime"_s].asDateTime(), QDateTime(m_today, QTime(14, 30), Qt::UTC));
    QCOMPARE(log()[u"Acft_No"_s].asString(), aircraft()[u"Acft_No"_s].asString());
    QVERIFY(log()[u"Shop"_s].asBoolean());
    QVERIFY(!log()[u"Void"_s].asBoolean());
    QVERIFY(!log()[u"ALog_No"_s].asString().isEmpty());
    log().post();
    QCOMPARE(log()[u"LogStr"_s].asString(), u"Shop"_s);
    QVERIFY(!m_dm->insertAllowed(u"tblAcftLog"_s));
}

// --- installation history -----------------------------------------------------------------------

void TestAircraft::historyOfInstallationData()
{
    newAircraft();
    db::Table &a = aircraft();
    QVERIFY(a[u"History"_s].asString().isEmpty());  // the first post of a new record writes none
    installEngine1(1200.0, 900, 350.0, 210);
    QStringList lines = a[u"History"_s].asString().split(u'\n');
    // One heading line, then one line per changed install field. Hours print one decimal
    // right-aligned in six characters, cycles as plain integers, and an empty old value as 0.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(0).endsWith(u"--Engine 1 changed - Explanation: "_s), qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).startsWith(u"["_s) && lines.at(0).contains(u" by TESTER]"_s));
    QCOMPARE(lines.at(1), u"  - Acft Hours @ Install changed from [   0.0] to [1200.0]"_s);
    QCOMPARE(lines.at(2), u"  - Acft Cycles @ Install changed from [0] to [900]"_s);
    QCOMPARE(lines.at(3), u"  - Engine Hours @ Install changed from [   0.0] to [ 350.0]"_s);
    QCOMPARE(lines.at(4), u"  - Engine Cycles @ Install changed from [0] to [210]"_s);

    a.edit();
    m_rules->SetExplanation(u"E2_Inst_Date"_s, u"RE: W/O # 4711"_s);
    a[u"E2_Inst_Date"_s].setValue(QDate(2026, 4, 1));
    a[u"Tags"_s].setValue(u"not history"_s);
    a.post();
    lines = a[u"History"_s].asString().split(u'\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY2(lines.at(0).endsWith(u"--Engine 2 changed - Explanation: RE: W/O # 4711"_s), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), u"  - Install Date changed from [Null] to [%1]"_s.arg(
                              QDate(2026, 4, 1).toString(m_fx->options().formats().qtShortDateFormat())));
    QVERIFY(lines.at(2).endsWith(u"--Engine 1 changed - Explanation: "_s));

    // A change that touches no installation data adds nothing; the explanation was used up.
    a.edit();
    a[u"Tags"_s].setValue(u"again"_s);
    a.post();
    QCOMPARE(a[u"History"_s].asString().split(u'\n').size(), 7);
}

void TestAircraft::installMomentChangeRebuildsSinceInstall()
{
    newAircraft();
    // Before the APU install moment is set, APU hours since install add up both entries: 40 + 2 =
    // 42.
    addEntry(QDate(2026, 1, 10), 100.0, 50, true, 40.0);
    addEntry(QDate(2026, 3, 10), 5.0, 2, false, 2.0);
    db::Table &a = aircraft();
    QCOMPARE(a[u"APU_Hrs_SI"_s].asFloat(), 42.0);
    m_runs->clear();
    a.edit();
    // Installed at 12:00 UTC on 1 Feb, only the 10 Mar entry falls after it: since install is 2.0
    // h and APU hours 800 + 2 = 802. The time and maintenance scripts run once each, and the
    // changed flag is cleared by the post.
    a[u"APU_Inst_Date"_s].setValue(QDate(2026, 2, 1));
    a[u"APU_Inst_Time"_s].setValue(QTime(12, 0));
    a[u"APU_Inst_Hrs"_s].setValue(800.0);
    QCOMPARE(a[u"APU_Inst_TS"_s].asDateTime(), QDateTime(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC));
    a.post();
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdAcftTime), 1);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdMaintAcft), 1);
    QVERIFY(!m_rules->installTSChanged());
    QCOMPARE(a[u"APU_Hrs_SI"_s].asFloat(), 2.0);
    QCOMPARE(a[u"APU_Hrs"_s].asFloat(), 802.0);
    QVERIFY(a[u"History"_s].asString().startsWith(u"["_s));
    QVERIFY(a[u"History"_s].asString().contains(u"--APU changed"_s));

    // Any other aircraft post brings the maintenance items up to date, and no more.
    m_runs->clear();
    a.edit();
    a[u"Tags"_s].setValue(u"x"_s);
    a.post();
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdAcftTime), 0);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdMaintAcft), 1);
}

// --- what the chain keeps current elsewhere -----------------------------------------------------

void TestAircraft::maintenanceItemsPartsAndFlightDaysFollow()
{
    const QString acftNo = newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    const QString other = newAircraft(u"N999ZZ"_s);
    aircraft().locate({u"Acft_No"_s}, {acftNo});
    // M1 tracks engine 1 (system 1) and M2 the airframe (system 0) of this aircraft; M3 belongs to
    // the other aircraft and is left alone by this aircraft's chain.
    m_fx->exec(u"INSERT INTO ACFTMAINT (\"Rec_No\", \"Acft_No\", \"System\") VALUES ('M1', ?, 1), ('M2', ?, 0), "
               u"('M3', ?, 0)"_s,
               {acftNo, acftNo, other});
    // Airframe ends at 1200 + 2 + 3 + 1 + 4.5 = 1210.5 h and 900 + 1 + 2 + 1 + 3 = 907 landings,
    // so C1 has 1210.5 − 1195.0 = 15.5 h and 907 − 896 = 11 cycles since install. Engine 1 (M1)
    // has 350 + 10.5 = 360.5 h and 210 + 7 = 217 cycles.
    m_fx->exec(u"INSERT INTO ACFTCOMP (\"Rec_No\", \"Acft_No\", \"On_Acft\", \"System_No\", \"SystemHrs_At_Install\", "
               u"\"SystemCyc_At_Install\") VALUES ('C1', ?, 1, 0, 1195.0, 896)"_s,
               {acftNo});
    // Both squawks were noted on 1 May with an interval of 3. S1 ('F') counts flight days: only 3
    // May qualifies, so 1 has elapsed and 2 remain. S2 ('D') is not counted in flight days and
    // stays null.
    m_fx->exec(u"INSERT INTO Squawk (\"Rec_No\", \"Acft_No\", \"Date_Noted\", \"MEL_DH\", \"MEL_Interval\") VALUES "
               u"('S1', ?, ?, 'F', 3), ('S2', ?, ?, 'D', 3)"_s,
               {acftNo, day(QDate(2026, 5, 1)), acftNo, day(QDate(2026, 5, 1))});
    addEntry(QDate(2026, 4, 1), 1200.0, 900, true);
    addEntry(QDate(2026, 5, 1), 2.0, 1);  // the day of the report does not count
    addEntry(QDate(2026, 5, 3), 3.0, 2);
    addEntry(QDate(2026, 5, 3), 1.0, 1);        // one day, two flights
    addEntry(QDate(2026, 5, 4), 4.5, 3, true);  // shop work is no flight day

    QCOMPARE(m_fx->scalar(u"SELECT \"System_Hrs\" FROM ACFTMAINT WHERE \"Rec_No\" = 'M1'"_s).toDouble(), 360.5);
    QCOMPARE(m_fx->scalar(u"SELECT \"System_Cycles\" FROM ACFTMAINT WHERE \"Rec_No\" = 'M1'"_s).toLongLong(), 217);
    QCOMPARE(m_fx->scalar(u"SELECT \"System_Hrs\" FROM ACFTMAINT WHERE \"Rec_No\" = 'M2'"_s).toDouble(), 1210.5);
    QVERIFY(m_fx->scalar(u"SELECT \"System_Hrs\" FROM ACFTMAINT WHERE \"Rec_No\" = 'M3'"_s).isNull());
    QCOMPARE(m_fx->scalar(u"SELECT \"Hrs_Since_Install\" FROM ACFTCOMP WHERE \"Rec_No\" = 'C1'"_s).toDouble(), 15.5);
    QCOMPARE(m_fx->scalar(u"SELECT \"Cyc_Since_Install\" FROM ACFTCOMP WHERE \"Rec_No\" = 'C1'"_s).toLongLong(), 11);
    QCOMPARE(m_fx->scalar(u"SELECT \"Elapsed_FltDays\" FROM Squawk WHERE \"Rec_No\" = 'S1'"_s).toLongLong(), 1);
    QCOMPARE(m_fx->scalar(u"SELECT \"MEL_FDays_Rem\" FROM Squawk WHERE \"Rec_No\" = 'S1'"_s).toLongLong(), 2);
    QVERIFY(m_fx->scalar(u"SELECT \"Elapsed_FltDays\" FROM Squawk WHERE \"Rec_No\" = 'S2'"_s).isNull());

    // The all-aircraft forms reach the other aircraft too.
    QVERIFY(m_rules->UpdateMaintenance());
    QVERIFY(m_rules->UpdateMELFlightDays());
    QCOMPARE(m_fx->scalar(u"SELECT \"System_Hrs\" FROM ACFTMAINT WHERE \"Rec_No\" = 'M3'"_s).toDouble(), 0.0);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdMaintAll), 1);
    QCOMPARE(m_runs->count(AircraftRules::scriptUpdFDaysAll), 1);
}

void TestAircraft::timesToDate()
{
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    addEntry(QDate(2026, 4, 1), 1200.0, 900, true);
    addEntry(QDate(2026, 4, 20), 6.0, 5);
    addEntry(QDate(2026, 5, 2), 4.5, 3);
    // Entries on the given day count, so 1200 + 6 = 1206 h and 905 landings, engine 1 at 356 h and
    // 215 cycles; the 2 May entry is left out.
    const auto t = m_rules->AircraftTimeToDate(u"~"_s, QDate(2026, 4, 20));
    QVERIFY(t.has_value());
    QCOMPARE(t->afHrs, 1206.0);
    QCOMPARE(t->afLdgs, 905);
    QCOMPARE(t->engineHrs[0], 356.0);
    QCOMPARE(t->engineCycles[0], 215);
    QCOMPARE(t->acCycles, 0);
    // An unknown aircraft gives no result instead of zeros.
    QVERIFY(!m_rules->AircraftTimeToDate(u"NOSUCHAIRCRAFT"_s, QDate(2026, 4, 20)).has_value());
}

void TestAircraft::hobbsFollowsTheLatestReading()
{
    newAircraft();
    db::Table &a = aircraft();
    a.edit();
    a[u"Hobbs_Inst_Date"_s].setValue(QDate(2026, 3, 1));
    a[u"Hobbs_Inst_Reading"_s].setValue(800.0);
    a.post();
    // A reading of the meter that was there before does not count.
    addEntry(QDate(2026, 2, 1), 1000.0, 500, true);
    log().edit();
    log()[u"Hobbs_In"_s].setValue(4321.0);
    log()[u"AF_Hrs"_s].setValue(1000.5);
    log().post();
    // So the current reading stays at the 800.0 install reading, and meter hours stay at 0.
    QCOMPARE(a[u"Hobbs_Current"_s].asFloat(), 800.0);
    QCOMPARE(a[u"Hobbs_Hrs"_s].asFloat(), 0.0);
    addEntry(QDate(2026, 4, 2), 2.6, 1);
    log().edit();
    log()[u"Hobbs_Out"_s].setValue(812.4);
    log()[u"Hobbs_In"_s].setValue(815.0);
    log()[u"AF_Hrs"_s].setValue(2.6);
    log()[u"Time"_s].setValue(QTime(10, 0));
    log().post();
    // Despite being posted later, the 1 Apr reading of 812.4 loses to the 2 Apr reading of 815.0,
    // which is later by date; meter hours are 815 − 800 = 15.
    addEntry(QDate(2026, 4, 1), 1.0, 1);  // logged later, flown earlier
    log().edit();
    log()[u"Hobbs_In"_s].setValue(812.4);
    log()[u"AF_Hrs"_s].setValue(1.1);
    log().post();
    QCOMPARE(a[u"Hobbs_Current"_s].asFloat(), 815.0);
    QCOMPARE(a[u"Hobbs_Hrs"_s].asFloat(), 15.0);
}

void TestAircraft::duplicateAircraftNumber()
{
    const QString acftNo = newAircraft();
    db::Table &a = aircraft();
    // A second record reusing an existing Acft_No: the post aborts with one error message and the
    // table returns to Browse.
    a.append();
    a[u"Acft_No"_s].setValue(acftNo);
    bool aborted = false;
    try {
        a.post();
    } catch (const twq::AbortError &) {
        aborted = true;
    }
    QVERIFY(aborted);
    QCOMPARE(m_errors, QStringList{u"Aircraft # already in use."_s});
    QCOMPARE(a.state(), db::DatasetState::Browse);
}

void TestAircraft::systemsAndTheirTimes()
{
    QStringList list;
    // Each entry is "name<TAB>system number", numbered 0 to 6.
    AircraftRules::FillSystemList(list);
    QCOMPARE(list, (QStringList{u"Airframe\t0"_s, u"Engine 1\t1"_s, u"Engine 2\t2"_s, u"Engine 3\t3"_s,
                                u"Engine 4\t4"_s, u"APU\t5"_s, u"A/C\t6"_s}));
    double hours = -1;
    qint64 cycles = -1;
    // With no aircraft, there are no system times to report.
    QVERIFY(!m_rules->GetSystemTimes(0, hours, cycles));  // no aircraft
    QVERIFY(m_rules->GetAircraftIsEmpty());
    newAircraft();
    installEngine1(1200.0, 900, 350.0, 210);
    // A single shop entry puts the airframe at 1210.5 h / 908, so engine 1 has 350 + 10.5 = 360.5
    // h and 210 + 8 = 218 cycles.
    addEntry(QDate(2026, 4, 1), 1210.5, 908, true);
    db::Table &a = aircraft();
    a.edit();
    a[u"AC_Inst_Hrs"_s].setValue(77.0);
    a.post();
    QVERIFY(m_rules->GetSystemTimes(1, hours, cycles));
    QCOMPARE(hours, 360.5);
    QCOMPARE(cycles, 218);
    // System 6 (A/C) reports its installed 77 h with 0 cycles, while 7 lies outside the list,
    // returns false and zeroes the hours.
    QVERIFY(m_rules->GetSystemTimes(6, hours, cycles));
    QCOMPARE(hours, 77.0);
    QCOMPARE(cycles, 0);
    QVERIFY(!m_rules->GetSystemTimes(7, hours, cycles));
    QCOMPARE(hours, 0.0);
}

void TestAircraft::failingScriptIsReportedAndChainGoesOn()
{
    newAircraft();
    // A squawk table the flight-day script cannot update: its rebuild fails, the others hold.
    m_fx->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON Squawk BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    m_fx->exec(u"INSERT INTO Squawk (\"Rec_No\", \"Acft_No\", \"MEL_DH\") VALUES ('S1', ?, 'F')"_s,
               {aircraft()[u"Acft_No"_s].asString()});
    // Exactly one error, naming the flight-day script; the time script still brings airframe hours
    // to 3.0, and the log is left browsing.
    addEntry(m_today, 3.0, 2);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(u"amUpdFDays_Acft failed! ADS/SQL ERROR: "_s), qPrintable(m_errors.first()));
    QCOMPARE(aircraft()[u"AF_Hrs"_s].asFloat(), 3.0);
    QCOMPARE(log().state(), db::DatasetState::Browse);
}

QTEST_GUILESS_MAIN(TestAircraft)
#include "test_aircraft.moc"
