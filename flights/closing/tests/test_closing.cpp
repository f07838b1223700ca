/*
 * Tests closing and re-opening flights end to end against a fixture database. init builds a rule
 * set with three pilots and one single-engine aircraft whose totals are rebuilt from a baseline
 * aircraft log entry, and sends every error, warning, info and question of the closing UI into
 * lists that the cases inspect. A case makes a flight with newFlight, adds legs and squawks
 * through the leg rules, locates the flight, then calls PostFlight, CloseCommand, the batch
 * commands or the sequencing checks. It reads back what was written with raw SQL through rows,
 * postings and flightRow. Questions take their answers from m_answers in order, so a case fills it
 * just before the call those answers are for.
 */
#include "core/datamodule/TdmOps.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/login/UsersFile.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/engine/Table.h"
#include "flights/closing/FlightClosing.h"
#include "testsupport/module/RecordBuilders.h"
#include "testsupport/rules/RuleSetFixture.h"
#include "testsupport/TickingClock.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::TdmOps;
using twq::flights::closing::ClosingUi;
using twq::flights::closing::FlightClosing;
using twq::flights::closing::Interaction;
using twq::flights::closing::Limits;
using twq::flights::closing::PostResult;
namespace db = twq::dbmanage;

namespace {

using Values = QHash<QString, QVariant>;
using Rows = QList<QVariantList>;

// Trip date of every flight. The fixture's clock is set five days later at 08:00, after every leg
// date the cases use.
const QDate kDay{2026, 3, 10};
// The aircraft made in init and the default of newFlight. Several SQL checks spell it as 'AC1'
// literally, so the two must change together.
const QString kAcft = u"AC1"_s;

// The counts of what closing writes for a flight: shifts, logbook entries, aircraft log
// entries, aircraft squawks, Closed.
struct Postings
{
    // Row counts keyed by the flight's log number: ShiftLog and PilotLog and AcftLog by FltLog_No,
    // Squawk by Log_No.
    int shifts = 0, logbook = 0, acftLog = 0, squawks = 0;
    // Flight.Closed of the flight. A missing row reads as NULL, which toBool turns into false.
    bool closed = false;
    // Memberwise equality, so QCOMPARE can compare whole records such as Postings{0, 2, 1, 0,
    // true}.
    bool operator==(const Postings &) const = default;
};

}  // namespace

namespace QTest {
// QCOMPARE prints both sides through this when two Postings differ. QTest frees the returned
// string with delete[], which is why qstrdup allocates a copy.
template <>
char *toString(const Postings &p)
{
    return qstrdup(QStringLiteral("shifts %1 logbook %2 acftlog %3 squawks %4 closed %5")
                       .arg(p.shifts)
                       .arg(p.logbook)
                       .arg(p.acftLog)
                       .arg(p.squawks)
                       .arg(p.closed)
                       .toUtf8()
                       .constData());
}
}  // namespace QTest

// Each test function gets a fresh fixture from init, so the cases share no rows. Data-driven cases
// run once per row of their _data function.
class TestClosing : public QObject
{
    Q_OBJECT

private slots:
    // Builds the fixture, the UI hooks, the pilots and the aircraft before every test function.
    void init();
    // Drops the fixture after every test function.
    void cleanup();

    void startAndEndTotals_data();
    void startAndEndTotals();
    void refusedChecksWriteNothing_data();
    void refusedChecksWriteNothing();
    void dutyPeriodAcrossZones();
    void logbookEntriesOfOccupiedSeats();
    void takeoffsAndLandings_data();
    void takeoffsAndLandings();
    void limits_data();
    void limits();
    void sequencing_data();
    void sequencing();
    void vorCheck_data();
    void vorCheck();
    void squawkNotPostedTwice();
    void failureRollsBackWhole_data();
    void failureRollsBackWhole();
    void closeReopenCloseGivesSameRows();
    void batchCloseCarriesTotalsForward();
    void batchOpenNewestFirst();
    void permissionRefused_data();
    void permissionRefused();

private:
    // Creates a flight on kDay with remarks "Charter" and returns its log number. The remarks show
    // up later as the logbook Notes.
    QString newFlight(const QString &flightNo, const QString &acftNo = kAcft);
    // A leg out at `out`, in at `in` (local, zone `zone`) on `date`, with the fields in `extra`.
    void addLeg(const QDate &date, QTime out, QTime in, int zone, const Values &extra = {});
    // Adds a squawk, noted on kDay, to the current flight.
    void addSquawk(const QString &description);
    // Inserts an aircraft with `engines` engines, applies each column in `extra`, and adds a
    // baseline log entry.
    void addAircraft(const QString &acftNo, int engines, const Values &extra = {});
    void addPilot(const QString &pilotNo, const QString &lastName);
    // Runs SQL on the ops connection with binds named P1, P2 and so on, and returns every row with
    // NULL fields as invalid QVariants.
    Rows rows(const QString &sql, const QVariantList &binds = {});
    // Counts what closing wrote for `logNo` in one query.
    Postings postings(const QString &logNo);
    // Every column of the flight row by field name. A NULL field, or a column the row lacks, reads
    // as an invalid QVariant.
    Values flightRow(const QString &logNo);
    // Makes `logNo` the current flight, the one that PostFlight and the commands act on.
    void locateFlight(const QString &logNo);
    // Writes EnforceCloseSequencing through the options table and checks that the options record
    // follows it.
    void setOption(bool enforceSequencing);

    // Work tables of the data module by component name. They are dereferenced directly, so they
    // are only usable after init has run OpenOpsTables.
    db::Table &flightsTable() { return *m_dm->table(u"tblFltLog"_s); }
    db::Table &legs() { return *m_dm->table(u"tblFltLeg"_s); }
    db::Table &squawks() { return *m_dm->table(u"tblFltSqk"_s); }

    // Owns the database, data module and rule set. m_dm and m_rules point into it and are cleared
    // before it is reset.
    std::unique_ptr<twq::testsupport::RuleSetFixture> m_fx;
    TdmOps *m_dm = nullptr;
    twq::apps::ruleset::RuleSet *m_rules = nullptr;
    // Every error or warning (both into m_errors), every info, and the text of every question
    // asked, in the order they came.
    QStringList m_errors, m_infos, m_asked;
    QList<bool> m_answers;  // answers to the questions, in order; Yes/OK once they run out
};

void TestClosing::init()
{
    // The message lists are members, so they must be emptied at the start of each test function.
    m_errors.clear();
    m_infos.clear();
    m_asked.clear();
    m_answers.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // Warnings join errors, so every check that m_errors is empty also fails on a warning.
    setup.ui.error = [this](const QString &m) { m_errors << m; };
    setup.ui.info = [this](const QString &m) { m_infos << m; };
    setup.ui.warning = [this](const QString &m) { m_errors << m; };
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::RuleSetFixture>(setup);
    QVERIFY(m_fx->isValid());
    // A ticking clock starting 08:00 on kDay + 5, so "now" is after every flight date the cases
    // make.
    m_fx->module().localClock = twq::testsupport::TickingClock(QDateTime(kDay.addDays(5), QTime(8, 0)));
    m_dm = &m_fx->dm();
    twq::core::EditingToggles toggles = m_dm->editing();
    // Required-field verification is switched off for the data module's edits, so the legs and
    // squawks posted by the helpers need only the fields each case sets.
    toggles.verifyRequiredFields = false;
    m_dm->SetEditingToggles(toggles);
    m_rules = &m_fx->rules();
    m_rules->legTimes().SetChaining({false, false, false});
    ClosingUi ui;
    // Shared by both kinds of question. It records the text, then pops the next queued answer, or
    // answers true once the queue is empty. A case that queues nothing gets Yes/OK to everything.
    const auto answer = [this](const QString &text) {
        m_asked << text;
        return m_answers.isEmpty() ? true : m_answers.takeFirst();
    };
    // The box kind is ignored; only the text is recorded.
    ui.askYesNo = [answer](ClosingUi::Box, const QString &text) { return answer(text); };
    ui.askOkCancel = answer;
    m_rules->closing().setUi(ui);

    // Three pilots so that a leg can fill the captain, first officer and ACM seats with different
    // people.
    addPilot(u"P1"_s, u"Able"_s);
    addPilot(u"P2"_s, u"Baker"_s);
    addPilot(u"P3"_s, u"Carter"_s);
    addAircraft(kAcft, 1);
    // Opened only after the SQL inserts above, so the opened work tables contain those rows.
    QVERIFY(m_dm->OpenOpsTables());
    // Rebuilds the aircraft's totals from its baseline entry: 1000.0 hours, 500 landings and Hobbs
    // 2000.0. Every case's start totals begin from these figures.
    QVERIFY(m_rules->aircraft().UpdateAircraftTimes(kAcft));
    // Messages raised during setup do not count against the cases.
    m_errors.clear();
}

void TestClosing::cleanup()
{
    // Cleared before the reset because both point into the fixture being destroyed.
    m_rules = nullptr;
    m_dm = nullptr;
    m_fx.reset();
}

// --- helpers ------------------------------------------------------------------------------------

Rows TestClosing::rows(const QString &sql, const QVariantList &binds)
{
    // Reads on the ops connection directly, seeing what was committed rather than what the work
    // tables hold.
    db::Query q(&m_dm->adcOps);
    q.setSql(sql);
    // Every bind is passed with the String parameter type, numbers and dates included.
    for (int i = 0; i < binds.size(); ++i)
        q.setParam(u"P%1"_s.arg(i + 1), binds.at(i), db::ParamType::String);
    q.open();
    Rows result;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList row;
        for (const db::Field *f : q.fields())
            row << (f->isNull() ? QVariant() : f->value());
        result << row;
    }
    return result;
}

void TestClosing::addPilot(const QString &pilotNo, const QString &lastName)
{
    // Pilot_ID repeats Pilot_No. Each pilot is active and not archived, so any seat can take them.
    m_fx->exec(
        u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Archived, Inactive) VALUES (?,?,?,'Pat',0,0)"_s,
        {pilotNo, pilotNo, lastName});
}

// The aircraft with a baseline log entry its totals are rebuilt from: 1000.0 hours, 500
// landings, Hobbs 2000.0.
void TestClosing::addAircraft(const QString &acftNo, int engines, const Values &extra)
{
    // Acft_ID is "N" followed by the aircraft number.
    m_fx->exec(u"INSERT INTO Aircraft (Acft_No, Acft_ID, No_Engines, Archived) VALUES (?,?,?,0)"_s,
               {acftNo, u"N%1"_s.arg(acftNo), engines});
    // The column name is quoted into the SQL, so keys in `extra` must be real Aircraft columns.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m_fx->exec(u"UPDATE Aircraft SET \"%1\" = ? WHERE Acft_No = ?"_s.arg(it.key()), {it.value(), acftNo});
    // The baseline entry has no FltLog_No, so postings() and the per-flight queries never count
    // it. It is dated a year before kDay, ahead of every flight.
    m_fx->exec(u"INSERT INTO AcftLog (ALog_No, Acft_No, \"Date\", AF_Hrs, AF_Ldgs, Hobbs_In, Shop, Void) "
               u"VALUES (?,?,?,1000.0,500,2000.0,1,0)"_s,
               {u"BASE"_s + acftNo, acftNo, db::toStorage(db::FieldType::Date, kDay.addYears(-1))});
}

QString TestClosing::newFlight(const QString &flightNo, const QString &acftNo)
{
    // Only Acft_No, Trip_Date and Remarks are given; the rest comes from the test-support flight
    // builder.
    return twq::testsupport::newFlight(*m_dm, flightNo,
                                       {{u"Acft_No"_s, acftNo}, {u"Trip_Date"_s, kDay}, {u"Remarks"_s, u"Charter"_s}});
}

void TestClosing::addLeg(const QDate &date, QTime out, QTime in, int zone, const Values &extra)
{
    // Adds the leg through the leg rules on the current flight, so the zulu times and figures are
    // derived from what is set below.
    QVERIFY(m_rules->flightLogs().InsertLeg(0, date));
    db::Table &l = legs();
    // Off is ten minutes after out and on is ten minutes before in. A 1:30 block therefore gives
    // 1:10 of flight time, which the cases expect as 1.2 hours (70 minutes, 1.1667, to tenths). A
    // 2:00 block gives 1.7.
    l[u"Zone"_s].setValue(zone);
    // One airframe landing a leg. Two legs take the aircraft from 500 to 502 landings.
    l[u"AF_Ldgs"_s].setValue(1);
    l[u"Time_Out"_s].setValue(out);
    l[u"Time_Off"_s].setValue(out.addSecs(600));
    l[u"Time_On"_s].setValue(in.addSecs(-600));
    l[u"Time_In"_s].setValue(in);
    // Applied after the times, so an `extra` entry can override them or the landing count.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        l[it.key()].setValue(it.value());
    l.post();
    // Posting a leg must raise no message, or the case's later error checks would be measuring
    // setup.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestClosing::addSquawk(const QString &description)
{
    // Inserts a squawk under the current flight through the flight rules.
    QVERIFY(m_rules->flightLogs().InsertSquawk());
    squawks()[u"Description"_s].setValue(description);
    squawks()[u"Date_Noted"_s].setValue(kDay);
    squawks().post();
}

Postings TestClosing::postings(const QString &logNo)
{
    // Four subqueries and Closed in one row without FROM, so `.first()` always has a row to take.
    const QVariantList r
        = rows(
              u"SELECT (SELECT COUNT(*) FROM ShiftLog WHERE FltLog_No=:P1), (SELECT COUNT(*) FROM PilotLog WHERE FltLog_No=:P1), "
              u"(SELECT COUNT(*) FROM AcftLog WHERE FltLog_No=:P1), (SELECT COUNT(*) FROM Squawk WHERE Log_No=:P1), "
              u"(SELECT Closed FROM Flight WHERE Log_No=:P1)"_s,
              {logNo})
              .first();
    return {r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt(), r.at(4).toBool()};
}

Values TestClosing::flightRow(const QString &logNo)
{
    // Reads the committed flight row, independent of the flights work table's buffer.
    db::Query q(&m_dm->adcOps);
    q.setSql(u"SELECT * FROM Flight WHERE Log_No = :P1"_s);
    q.setParam(u"P1"_s, logNo, db::ParamType::String);
    q.open();
    Values v;
    for (const db::Field *f : q.fields())
        v.insert(f->name(), f->isNull() ? QVariant() : f->value());
    return v;
}

void TestClosing::locateFlight(const QString &logNo)
{
    // Refreshed before locating because closing and the cases' SQL change rows behind the table's
    // back.
    flightsTable().refresh();
    QVERIFY(flightsTable().locate({u"Log_No"_s}, {logNo}));
}

void TestClosing::setOption(bool enforceSequencing)
{
    // The options component must already be open; only its flag is edited and posted.
    db::Dataset &o = m_dm->component(u"tblOptions"_s);
    QVERIFY(o.isActive());
    QVERIFY(m_dm->TryEdit(&o, 1, twq::core::Tell::User));
    o[u"EnforceCloseSequencing"_s].setValue(enforceSequencing);
    o.post();
    // Proves the posted flag reached the options record that closing reads.
    QCOMPARE(m_fx->options().current().enforceCloseSequencing, enforceSequencing);
}

// --- cases --------------------------------------------------------------------------------------

void TestClosing::startAndEndTotals_data()
{
    // The engine count is written to the aircraft before the flight is made.
    QTest::addColumn<int>("engines");
    // Hobbs readings go on different legs, forming one out/in pair across the flight.
    QTest::addColumn<QVariant>("hobbsOut");  // first leg
    QTest::addColumn<QVariant>("hobbsIn");   // last leg
    QTest::addColumn<double>("afHrs");       // the aircraft log entry's hours
    QTest::addColumn<double>("sHobbs");
    QTest::addColumn<double>("eHobbs");
    // Two legs of 1:30 block, 1:10 flight time each: 2.4 hours of flight time.
    QTest::newRow("no Hobbs readings: flight time, Hobbs from the aircraft")
        << 1 << QVariant() << QVariant() << 2.4 << 2000.0 << 2002.4;
    // 2003.1 - 2000.0 = 3.1 airframe hours, while flight time in the aircraft log stays 2.4.
    QTest::newRow("Hobbs readings: their difference")
        << 1 << QVariant(2000.0) << QVariant(2003.1) << 3.1 << 2000.0 << 2003.1;
    // Engines 3 and 4 must stay NULL in the flight row.
    QTest::newRow("two engines: totals for engines 1 and 2 only")
        << 2 << QVariant() << QVariant() << 2.4 << 2000.0 << 2002.4;
    // A 2.0-hour Hobbs difference over 2.4 hours of flight time: the Hobbs readings win.
    QTest::newRow("four engines") << 4 << QVariant(2000.0) << QVariant(2002.0) << 2.0 << 2000.0 << 2002.0;
}

void TestClosing::startAndEndTotals()
{
    QFETCH(int, engines);
    QFETCH(QVariant, hobbsOut);
    QFETCH(QVariant, hobbsIn);
    QFETCH(double, afHrs);
    QFETCH(double, sHobbs);
    QFETCH(double, eHobbs);
    // Set by SQL after init's UpdateAircraftTimes; the start totals still read 1000.0 for each
    // engine.
    m_fx->exec(u"UPDATE Aircraft SET No_Engines = ? WHERE Acft_No = ?"_s, {engines, kAcft});
    const QString logNo = newFlight(u"100"_s);
    addLeg(kDay, QTime(8, 0), QTime(9, 30), 5, {{u"Captain"_s, u"P1"_s}, {u"Hobbs_Out"_s, hobbsOut}});
    addLeg(kDay, QTime(11, 0), QTime(12, 30), 5, {{u"Captain"_s, u"P1"_s}, {u"Hobbs_In"_s, hobbsIn}});

    locateFlight(logNo);
    // Interactive with limits checked. The two 1:30 legs stay under the limits, so nothing is
    // asked.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

    const Values f = flightRow(logNo);
    QCOMPARE(f.value(u"S_Hobbs"_s).toDouble(), sHobbs);
    QCOMPARE(f.value(u"E_Hobbs"_s).toDouble(), eHobbs);
    // Start totals are the aircraft's totals from the baseline; end totals add this flight's
    // hours.
    QCOMPARE(f.value(u"S_AF_Hrs"_s).toDouble(), 1000.0);
    QCOMPARE(f.value(u"E_AF_Hrs"_s).toDouble(), 1000.0 + afHrs);
    QCOMPARE(f.value(u"S_AF_Ldgs"_s).toInt(), 500);
    QCOMPARE(f.value(u"E_AF_Ldgs"_s).toInt(), 502);
    // Engines beyond the count get no start, end or cycle figures at all.
    for (int e = 1; e <= 4; ++e) {
        const QVariant start = f.value(u"S_E%1_Hrs"_s.arg(e));
        const QVariant end = f.value(u"E_E%1_Hrs"_s.arg(e));
        const QVariant cycles = f.value(u"E_E%1_Cycles"_s.arg(e));
        if (e > engines) {
            QVERIFY2(!start.isValid() && !end.isValid() && !cycles.isValid(), qPrintable(u"engine %1"_s.arg(e)));
            continue;
        }
        // Each engine present starts at the airframe's 1000.0 hours and gains the same hours as
        // the airframe.
        QCOMPARE(start.toDouble(), 1000.0);
        QCOMPARE(end.toDouble(), 1000.0 + afHrs);
        // One engine cycle per landing.
        QCOMPARE(cycles.toInt(), 502);
    }
    const Rows log
        = rows(u"SELECT AF_Hrs, Flight_Hrs, AF_Ldgs, Hobbs_Out, Hobbs_In, \"Date\" FROM AcftLog WHERE FltLog_No=:P1"_s,
               {logNo});
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0][0].toDouble(), afHrs);
    QCOMPARE(log[0][1].toDouble(), 2.4);
    QCOMPARE(log[0][2].toInt(), 2);
    // The aircraft log keeps the Hobbs readings as given, or NULL when there are none.
    QCOMPARE(log[0][3], hobbsOut.isValid() ? QVariant(hobbsOut.toDouble()) : QVariant());
    QCOMPARE(log[0][4], hobbsIn.isValid() ? QVariant(hobbsIn.toDouble()) : QVariant());
    // No duty times, so no shifts. There are two logbook entries (the captain on each leg), one
    // aircraft log entry, and no squawks.
    QCOMPARE(postings(logNo), (Postings{0, 2, 1, 0, true}));
}

void TestClosing::refusedChecksWriteNothing_data()
{
    // Number of legs made from leg1..leg3, every one with captain P1.
    QTest::addColumn<int>("legCount");
    // Runs after the legs are posted, changing stored fields without the leg rules recomputing the
    // others.
    QTest::addColumn<QString>("legSql");  // run on the flight's leg number 2 (or 1) after the legs are made
    QTest::addColumn<Values>("leg1");
    QTest::addColumn<Values>("leg2");
    QTest::addColumn<Values>("leg3");
    QTest::addColumn<QString>("message");
    const Values none;
    QTest::newRow("no leg") << 0 << QString() << none << none << none << u"Flight must have at least one leg."_s;
    // Outs on legs 1 and 2 against a single in on leg 2 do not pair up, even though leg 2 on its
    // own is complete.
    QTest::newRow("Hobbs out without Hobbs in, though a middle leg has both")
        << 3 << QString() << Values{{u"Hobbs_Out"_s, 10.0}} << Values{{u"Hobbs_Out"_s, 11.0}, {u"Hobbs_In"_s, 12.0}}
        << none << u"Hobbs readings must be entered in pairs."_s;
    QTest::newRow("Hobbs in without Hobbs out") << 2 << QString() << none << Values{{u"Hobbs_In"_s, 12.0}} << none
                                                << u"Hobbs readings must be entered in pairs."_s;
    QTest::newRow("APU out without APU in") << 2 << QString() << Values{{u"APU_Out"_s, 5.0}} << none << none
                                            << u"APU meter readings must be entered in pairs."_s;
    QTest::newRow("A/C in without A/C out") << 2 << QString() << none << Values{{u"AC_In"_s, 5.0}} << none
                                            << u"AC meter readings must be entered in pairs."_s;
    // A second on-duty before any off-duty breaks the pairing just as a missing off-duty does.
    QTest::newRow("on duty twice without off duty between")
        << 2 << QString() << Values{{u"C_On_Date"_s, kDay}, {u"C_On_Time"_s, QTime(7, 0)}}
        << Values{{u"C_On_Date"_s, kDay}, {u"C_On_Time"_s, QTime(10, 0)}} << none
        << u"On/Off Duty times must be entered in pairs."_s;
    QTest::newRow("on duty never ended") << 2 << QString()
                                         << Values{{u"C_On_Date"_s, kDay}, {u"C_On_Time"_s, QTime(7, 0)}} << none
                                         << none << u"On/Off Duty times must be entered in pairs."_s;
    QTest::newRow("off duty without on duty")
        << 1 << QString() << Values{{u"C_Off_Date"_s, kDay}, {u"C_Off_Time"_s, QTime(17, 0)}} << none << none
        << u"On/Off Duty times must be entered in pairs."_s;
    // Nulling only the stored zulu out time leaves the local times intact; the blank zulu time is
    // still refused.
    QTest::newRow("zulu times blank") << 2 << u"UPDATE FltLeg SET Out_TS = NULL WHERE Leg = 2"_s << none << none << none
                                      << u"Out/In times cannot be blank."_s;
    // Times cleared or changed behind the leg rules' back leave figures of times that are gone.
    QTest::newRow("in time cleared, old figures left") << 2 << u"UPDATE FltLeg SET Time_In = NULL WHERE Leg = 2"_s
                                                       << none << none << none << u"Out/In times cannot be blank."_s;
    // Time_Out is changed by SQL while the derived zulu and block figures stay. The expected
    // message is staleTimesMessage with leg 2 filled in.
    QTest::newRow("out time changed, old zulu and block left")
        << 2 << u"UPDATE FltLeg SET Time_Out = 3600000 WHERE Leg = 2"_s << none << none << none
        << FlightClosing::staleTimesMessage.arg(2);
}

void TestClosing::refusedChecksWriteNothing()
{
    QFETCH(int, legCount);
    QFETCH(QString, legSql);
    QFETCH(Values, leg1);
    QFETCH(Values, leg2);
    QFETCH(Values, leg3);
    QFETCH(QString, message);
    const QString logNo = newFlight(u"100"_s);
    // Legs are three hours apart: 8–9, 11–12 and 14–15 local in zone 5.
    const QList<Values> extras{leg1, leg2, leg3};
    for (int i = 0; i < legCount; ++i) {
        Values v = extras.at(i);
        v.insert(u"Captain"_s, u"P1"_s);
        addLeg(kDay, QTime(8 + 3 * i, 0), QTime(9 + 3 * i, 0), 5, v);
    }
    if (!legSql.isEmpty())
        m_fx->exec(legSql);
    locateFlight(logNo);
    // The legs table is refreshed so the work table shows the SQL change before closing reads it.
    legs().refresh();

    // The first failed check stops the post. Its message is the only one, and nothing is written.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::CheckFailed);
    QCOMPARE(m_errors, QStringList{message});
    QCOMPARE(postings(logNo), Postings{});
    // Without a user to tell, the same check stops a batch closing silently.
    m_errors.clear();
    locateFlight(logNo);
    // Limits::Ignore does not skip these checks; they still refuse in batch mode.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Ignore, Interaction::Batch), PostResult::CheckFailed);
    QVERIFY(m_errors.isEmpty());
    // A refused post must not leave the data module running with the post-on-behalf intent.
    QVERIFY(!m_dm->runningAs(twq::core::Intent::PostOnBehalf));
    // The close command shows the check's message alone: no result message, no aircraft update.
    QSignalSpy scripts(&m_rules->aircraft(), &twq::aircraft::AircraftRules::scriptRun);
    locateFlight(logNo);
    // CloseCommand returns false and shows the check's message once, with no closed or not-closed
    // info.
    QVERIFY(!m_rules->closing().CloseCommand());
    QCOMPARE(m_errors, QStringList{message});
    QVERIFY(m_infos.isEmpty());
    QCOMPARE(scripts.count(), 0);
    QCOMPARE(postings(logNo), Postings{});
}

void TestClosing::dutyPeriodAcrossZones()
{
    const QString logNo = newFlight(u"100"_s);
    // The captain's period opens on leg 1 (zone 5) and ends on leg 3 (zone 6); the first
    // officer has two periods: one within leg 1, one from leg 2 (zone 5) to late on leg 3.
    addLeg(kDay, QTime(7, 0), QTime(8, 0), 5,
           {{u"Captain"_s, u"P1"_s},
            {u"C_On_Date"_s, kDay},
            {u"C_On_Time"_s, QTime(6, 0)},
            {u"FirstOfficer"_s, u"P2"_s},
            {u"F_On_Date"_s, kDay},
            {u"F_On_Time"_s, QTime(6, 30)},
            {u"F_Off_Date"_s, kDay},
            {u"F_Off_Time"_s, QTime(8, 30)}});
    // Leg 2 has no captain duty times, so P1's period stays open. P3 goes on duty here at 11:00
    // local in zone 5.
    addLeg(kDay, QTime(10, 0), QTime(11, 0), 5,
           {{u"Captain"_s, u"P1"_s},
            {u"FirstOfficer"_s, u"P2"_s},
            {u"F_On_Date"_s, kDay},
            {u"F_On_Time"_s, QTime(9, 30)},
            {u"ACM1"_s, u"P3"_s},
            {u"A1_On_Date"_s, kDay},
            {u"A1_On_Time"_s, QTime(11, 0)}});
    // Zone 6, one hour ahead of zone 5. P1's 15:00 off-duty here becomes 16:00 in the zone-5 shift
    // row.
    addLeg(kDay, QTime(12, 0), QTime(14, 30), 6,
           {{u"Captain"_s, u"P1"_s},
            {u"C_Off_Date"_s, kDay},
            {u"C_Off_Time"_s, QTime(15, 0)},
            {u"FirstOfficer"_s, u"P2"_s},
            {u"F_Off_Date"_s, kDay},
            {u"F_Off_Time"_s, QTime(22, 0)},
            {u"ACM1"_s, u"P3"_s},
            {u"A1_Off_Date"_s, kDay},
            {u"A1_Off_Time"_s, QTime(23, 30)}});
    locateFlight(logNo);
    // The longest period is 13.5 hours: within the limit, nothing asked.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(m_asked.isEmpty());
    // Sorted by pilot and on-time so the two P2 periods come in a fixed order.
    const Rows shifts = rows(u"SELECT Pilot_No, Zone, On_Date, On_Time, Off_Date, Off_Time, Type_Of_Duty, Flight_No "
                             u"FROM ShiftLog WHERE FltLog_No=:P1 ORDER BY Pilot_No, On_Time"_s,
                             {logNo});
    // P1 runs 6:00–16:00 (10 h). P2's second period runs 9:30–23:00 and P3 runs 11:00–00:30; both
    // are 13.5 h.
    const Rows expected{
        {u"P1"_s, 5, kDay, QTime(6, 0), kDay, QTime(16, 0), u"FL"_s, u"100"_s},
        {u"P2"_s, 5, kDay, QTime(6, 30), kDay, QTime(8, 30), u"FL"_s, u"100"_s},
        // 22:00 in zone 6 is 23:00 in zone 5, where the period began.
        {u"P2"_s, 5, kDay, QTime(9, 30), kDay, QTime(23, 0), u"FL"_s, u"100"_s},
        // 23:30 in zone 6 is half past midnight of the next day in zone 5.
        {u"P3"_s, 5, kDay, QTime(11, 0), kDay.addDays(1), QTime(0, 30), u"FL"_s, u"100"_s},
    };
    // Exactly one shift per period: P1 once, P2 twice, P3 once.
    QCOMPARE(shifts.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        for (int c = 0; c < expected[i].size(); ++c)
            QCOMPARE(shifts[i][c], expected[i][c]);
}

void TestClosing::logbookEntriesOfOccupiedSeats()
{
    const QString logNo = newFlight(u"100"_s);
    // The same pilot in two seats of one leg is logged twice; empty seats are not logged.
    addLeg(kDay, QTime(8, 0), QTime(9, 30), 5,
           {{u"Captain"_s, u"P1"_s},
            {u"FirstOfficer"_s, u"P2"_s},
            {u"ACM2"_s, u"P1"_s},
            {u"Night_Time"_s, 0.5},
            {u"IMC_Time"_s, 0.7},
            {u"Approach"_s, u"ILS"_s},
            {u"C_Approach"_s, true},
            {u"F_Approach"_s, false}});
    locateFlight(logNo);
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    // Sorted by seat then pilot, so the rows come as OTH, PIC, SIC.
    const Rows log = rows(u"SELECT Pilot_No, Seat, Block_Time, Day_Hrs, Nit_Hrs, IFR_Hrs, Apch, Apch_Type, Notes, "
                          u"Acft_No, Flight_No FROM PilotLog WHERE FltLog_No=:P1 ORDER BY Seat, Pilot_No"_s,
                          {logNo});
    QCOMPARE(log.size(), 3);
    // The ACM2 seat is logged as OTH. Day hours are block minus night: 1.5 - 0.5 = 1.0. IMC goes
    // to IFR_Hrs.
    QCOMPARE(log[0].mid(0, 8), (QVariantList{u"P1"_s, u"OTH"_s, 1.5, 1.0, 0.5, 0.7, QVariant(), QVariant()}));
    // Only the captain's approach flag is set, so only the PIC entry gets an approach, counted 1,
    // with type ILS.
    QCOMPARE(log[1].mid(0, 8), (QVariantList{u"P1"_s, u"PIC"_s, 1.5, 1.0, 0.5, 0.7, 1, u"ILS"_s}));
    QCOMPARE(log[2].mid(0, 8), (QVariantList{u"P2"_s, u"SIC"_s, 1.5, 1.0, 0.5, 0.7, QVariant(), QVariant()}));
    // Notes carry the flight's remarks, next to the aircraft and flight numbers.
    QCOMPARE(log[1].mid(8), (QVariantList{u"Charter"_s, kAcft, u"100"_s}));
    // One per-diem row a pilot, with the flight time of every seat held (1.2 h each).
    const Rows perDiem
        = rows(u"SELECT Pilot_No, PD_Flt_Hrs, Acft_No FROM PDLog WHERE Log_No=:P1 ORDER BY Pilot_No"_s, {logNo});
    // P1 holds two seats on the one leg: 2 × 1.2 = 2.4.
    QCOMPARE(perDiem, (Rows{{u"P1"_s, 2.4, kAcft}, {u"P2"_s, 1.2, kAcft}}));
}

void TestClosing::takeoffsAndLandings_data()
{
    QTest::addColumn<Values>("leg");
    // An empty cell means NULL, not zero, in the captain's entry.
    QTest::addColumn<QVariantList>("counts");  // Day_TO, Nit_TO, Day_Ldg, Nit_Ldg of the captain
    // With the captain's flag set, an empty count is taken as one.
    QTest::newRow("night take-off, empty count: one night take-off")
        << Values{{u"Takeoff"_s, u"N"_s}, {u"Takeoff_Cnt"_s, QVariant()}, {u"C_Takeoff"_s, true}}
        << QVariantList{QVariant(), 1, QVariant(), QVariant()};
    QTest::newRow("day take-off and landing counted")
        << Values{{u"Takeoff"_s, u"D"_s}, {u"Takeoff_Cnt"_s, 2},  {u"C_Takeoff"_s, true},
                  {u"C_Landing"_s, true}, {u"Landing"_s, u"D"_s}, {u"Landing_Cnt"_s, 3}}
        << QVariantList{2, QVariant(), 3, QVariant()};
    QTest::newRow("night landing, empty count")
        << Values{{u"Landing"_s, u"N"_s}, {u"Landing_Cnt"_s, QVariant()}, {u"C_Landing"_s, true}}
        << QVariantList{QVariant(), QVariant(), QVariant(), 1};
    // A type without the captain's flag logs nothing, not zero.
    QTest::newRow("flags off: nothing logged") << Values{{u"Takeoff"_s, u"N"_s}, {u"Landing"_s, u"N"_s}}
                                               << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
    // A count of 0 with the flag set leaves the fields NULL rather than 0.
    QTest::newRow("count zero: nothing logged") << Values{{u"Takeoff_Cnt"_s, 0}, {u"C_Takeoff"_s, true}}
                                                << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
}

void TestClosing::takeoffsAndLandings()
{
    QFETCH(Values, leg);
    QFETCH(QVariantList, counts);
    const QString logNo = newFlight(u"100"_s);
    leg.insert(u"Captain"_s, u"P1"_s);
    addLeg(kDay, QTime(8, 0), QTime(9, 0), 5, leg);
    // The leg rules may have set flags of their own; the case's flags decide.
    for (const QString &flag : {u"C_Takeoff"_s, u"C_Landing"_s})
        m_fx->exec(u"UPDATE FltLeg SET %1 = ? WHERE Log_No = ?"_s.arg(flag), {leg.value(flag).toBool() ? 1 : 0, logNo});
    locateFlight(logNo);
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    const Rows log = rows(u"SELECT Day_TO, Nit_TO, Day_Ldg, Nit_Ldg FROM PilotLog WHERE FltLog_No=:P1"_s, {logNo});
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0], counts);
}

void TestClosing::limits_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<double>("dutyHours");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("closed");
    // The exact question texts, compared in the order they were asked.
    const QString duty = u"Duty shift exceeds maximum length. Close anyway?"_s;
    const QString block = u"Total block time exceeds maximum. Close anyway?"_s;
    // Each of the four legs has 3 hours of block: 12 > 10.
    QTest::newRow("within limits but block: asked once, OK")
        << true << 13.0 << QList<bool>{true} << QStringList{block} << true;
    // Duty runs 6:00 to 21:00. The duty question comes first, and Cancel stops the post before the
    // block question.
    QTest::newRow("duty over: Cancel stops") << true << 15.0 << QList<bool>{false} << QStringList{duty} << false;
    QTest::newRow("duty over, OK; block over, Cancel stops")
        << true << 15.0 << QList<bool>{true, false} << QStringList{duty, block} << false;
    // Batch mode takes neither question; the queued false answers are never used.
    QTest::newRow("batch: never asked, never stopped")
        << false << 15.0 << QList<bool>{false, false} << QStringList{} << true;
}

void TestClosing::limits()
{
    QFETCH(bool, interactive);
    QFETCH(double, dutyHours);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, closed);
    const QString logNo = newFlight(u"100"_s);
    // On duty at 6:00 on leg 1, off on leg 4 after `dutyHours`. For example, 13.0 puts off duty at
    // 19:00 and 15.0 at 21:00.
    const QTime on(6, 0);
    for (int i = 0; i < 4; ++i) {
        Values v{{u"Captain"_s, u"P1"_s}};
        if (i == 0)
            v.insert({{u"C_On_Date"_s, kDay}, {u"C_On_Time"_s, on}});
        if (i == 3)
            v.insert({{u"C_Off_Date"_s, kDay}, {u"C_Off_Time"_s, on.addSecs(int(dutyHours * 3600))}});
        // Legs 6–9, 9–12, 12–15 and 15–18: 3 hours of block each.
        addLeg(kDay, QTime(6 + 3 * i, 0), QTime(9 + 3 * i, 0), 5, v);
    }
    locateFlight(logNo);
    m_answers = answers;
    const PostResult result
        = m_rules->closing().PostFlight(Limits::Check, interactive ? Interaction::Interactive : Interaction::Batch);
    // A Cancel counts as a failed check, with nothing written.
    QCOMPARE(result, closed ? PostResult::Closed : PostResult::CheckFailed);
    QCOMPARE(m_asked, asked);
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(postings(logNo).closed, closed);
    // One logbook entry a leg for the captain when closed, none when stopped.
    QCOMPARE(postings(logNo).logbook, closed ? 4 : 0);
}

void TestClosing::sequencing_data()
{
    QTest::addColumn<bool>("enforce");
    QTest::addColumn<bool>("acceptBatch");
    QTest::addColumn<bool>("earlierClosed");
    QTest::addColumn<bool>("laterClosed");
    QTest::newRow("on: earlier open flight refuses, batch declined") << true << false << false << true;
    QTest::newRow("on: batch accepted closes both in order") << true << true << true << true;
    QTest::newRow("off: the later flight closes directly") << false << false << false << true;
}

void TestClosing::sequencing()
{
    QFETCH(bool, enforce);
    QFETCH(bool, acceptBatch);
    QFETCH(bool, earlierClosed);
    QFETCH(bool, laterClosed);
    // Set before the flights are made. Sequencing compares open flights of the same aircraft by
    // date.
    setOption(enforce);
    const QString earlier = newFlight(u"100"_s);
    addLeg(kDay, QTime(8, 0), QTime(9, 0), 5, {{u"Captain"_s, u"P1"_s}});
    // Same aircraft, a day later than `earlier`.
    const QString later = newFlight(u"101"_s);
    addLeg(kDay.addDays(1), QTime(8, 0), QTime(9, 0), 5, {{u"Captain"_s, u"P1"_s}});
    // The later flight is refused only while the earlier one is open and sequencing is enforced;
    // the earliest open flight is never refused.
    QCOMPARE(m_rules->closing().CloseSequenceRefused(kAcft, later), enforce);
    QVERIFY(!m_rules->closing().CloseSequenceRefused(kAcft, earlier));

    locateFlight(later);
    // Close? Sure? then, when refused, the batch question.
    m_answers = {true, true, acceptBatch};
    // The third queued answer is used only when the close is refused and the batch question
    // follows.
    m_rules->closing().CloseCommand();
    QCOMPARE(postings(earlier).closed, earlierClosed);
    // laterClosed alone is not enough: with enforcement on, the later flight closes only through
    // an accepted batch.
    QCOMPARE(postings(later).closed, laterClosed && (!enforce || acceptBatch));
    if (enforce) {
        QCOMPARE(m_asked.size(), 3);
        QVERIFY(m_asked.last().startsWith(u"Earlier \"open\" flights exist for this aircraft."_s));
    }
    if (!enforce)
        QCOMPARE(m_infos, QStringList{FlightClosing::closedMessage});
    // Open sequencing mirrors close sequencing: the newer closed flight must be opened first.
    if (postings(later).closed) {
        // Re-opening the earlier one first is refused while the later one is closed.
        QCOMPARE(m_rules->closing().OpenSequenceRefused(kAcft, earlier), enforce);
        QVERIFY(!m_rules->closing().OpenSequenceRefused(kAcft, later));
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestClosing::vorCheck_data()
{
    QTest::addColumn<QDate>("aircraftDate");
    QTest::addColumn<QDate>("flightDate");
    QTest::addColumn<bool>("replaced");
    // Each row pairs the aircraft's VOR-check date with the flight's; the later or equal flight
    // date replaces the aircraft's check.
    QTest::newRow("flight check older: aircraft's kept") << kDay << kDay.addDays(-1) << false;
    QTest::newRow("same date: replaced") << kDay << kDay << true;
    QTest::newRow("newer: replaced") << kDay << kDay.addDays(3) << true;
    QTest::newRow("aircraft has none: taken") << QDate() << kDay << true;
    QTest::newRow("flight has none: aircraft's kept") << kDay << QDate() << false;
}

void TestClosing::vorCheck()
{
    QFETCH(QDate, aircraftDate);
    QFETCH(QDate, flightDate);
    QFETCH(bool, replaced);
    // The aircraft's check is OLD with error 1, set by SQL; a NULL date means it has none.
    m_fx->exec(u"UPDATE Aircraft SET VC_Date = ?, VC_Facility = 'OLD', VC_Nav1_ER = 1 WHERE Acft_No = ?"_s,
               {aircraftDate.isValid() ? db::toStorage(db::FieldType::Date, aircraftDate) : QVariant(), kAcft});
    const QString logNo = newFlight(u"100"_s);
    // The flight's check is NEW with error 4, edited through the flights table before any leg
    // exists.
    flightsTable().edit();
    flightsTable()[u"VC_Date"_s].setValue(flightDate.isValid() ? QVariant(flightDate) : QVariant());
    flightsTable()[u"VC_Facility"_s].setValue(u"NEW"_s);
    flightsTable()[u"VC_Nav1_ER"_s].setValue(4);
    flightsTable().post();
    addLeg(kDay, QTime(8, 0), QTime(9, 0), 5, {{u"Captain"_s, u"P1"_s}});
    locateFlight(logNo);
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    const Rows r = rows(u"SELECT VC_Facility, VC_Nav1_ER FROM Aircraft WHERE Acft_No=:P1"_s, {kAcft});
    // Facility and error move together, so comparing both shows the whole check was kept or
    // replaced.
    QCOMPARE(r[0], (replaced ? QVariantList{u"NEW"_s, 4} : QVariantList{u"OLD"_s, 1}));
}

void TestClosing::squawkNotPostedTwice()
{
    const QString logNo = newFlight(u"100"_s);
    addLeg(kDay, QTime(8, 0), QTime(9, 0), 5, {{u"Captain"_s, u"P1"_s}});
    addSquawk(u"Left landing light out"_s);
    addSquawk(u"Cabin door seal"_s);
    locateFlight(logNo);
    // Makes the light squawk the selected one, so PostSelectedSquawk posts that one alone.
    QVERIFY(squawks().locate({u"Description"_s}, {u"Left landing light out"_s}));
    QVERIFY(m_rules->closing().PostSelectedSquawk());
    QCOMPARE(postings(logNo).squawks, 1);
    // Already posted, so the second call refuses and writes no second aircraft squawk.
    QVERIFY(!m_rules->closing().PostSelectedSquawk());  // already posted
    QCOMPARE(postings(logNo).squawks, 1);

    locateFlight(logNo);
    // Closing posts only the door-seal squawk, which is not yet posted, giving two in all.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Check, Interaction::Interactive), PostResult::Closed);
    const Rows r = rows(u"SELECT Description, Acft_No, Flight_No, Squawk_No, Hours_Noted FROM Squawk WHERE Log_No=:P1 "
                        u"ORDER BY Description"_s,
                        {logNo});
    QCOMPARE(r.size(), 2);
    // Squawk numbers are the flight number plus the squawk's own order within the flight, 100-1
    // and 100-2, whichever was posted first.
    QCOMPARE(r[0].mid(0, 4), (QVariantList{u"Cabin door seal"_s, kAcft, u"100"_s, u"100-2"_s}));
    QCOMPARE(r[1].mid(0, 4), (QVariantList{u"Left landing light out"_s, kAcft, u"100"_s, u"100-1"_s}));
    // The squawk posted at closing is noted at 1000.0 hours, the start total of this flight.
    QCOMPARE(r[0][4].toDouble(), 1000.0);
    // Both flight squawks end up marked posted, one by each route.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Fltsqk WHERE Log_No=:P1 AND Posted=1"_s, {logNo}).toInt(), 2);
}

void TestClosing::failureRollsBackWhole_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // Each row plants a different failure; all of them must undo everything done before it.
    QTest::newRow("flight record locked by another workstation")
        << u"flight locked"_s << u"Record is locked by another user. Try again later."_s;
    QTest::newRow("a flight squawk locked by another workstation")
        << u"squawk locked"_s << u"Record is locked by another user. Try again later."_s;
    QTest::newRow("the third logbook entry refused") << u"logbook refused"_s << u"Logbook full"_s;
    QTest::newRow("aircraft missing from the work table") << u"no aircraft"_s << FlightClosing::seekErrorMessage;
}

void TestClosing::failureRollsBackWhole()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    // A known facility, so a VOR-check update that was not rolled back would show.
    m_fx->exec(u"UPDATE Aircraft SET VC_Facility = 'OLD' WHERE Acft_No = ?"_s, {kAcft});
    const QString logNo = newFlight(u"100"_s);
    // Three legs, each with its own captain duty pair and a first officer. A clean close gives 3
    // shifts and 6 logbook entries.
    for (int i = 0; i < 3; ++i)
        addLeg(kDay, QTime(6 + 3 * i, 0), QTime(8 + 3 * i, 0), 5,
               {{u"Captain"_s, u"P1"_s},
                {u"FirstOfficer"_s, u"P2"_s},
                {u"C_On_Date"_s, kDay},
                {u"C_On_Time"_s, QTime(5 + 3 * i, 0)},
                {u"C_Off_Date"_s, kDay},
                {u"C_Off_Time"_s, QTime(8 + 3 * i, 30)}});
    // One flight squawk, so a clean close gives one aircraft squawk.
    addSquawk(u"Pitot heat inoperative"_s);
    flightsTable().edit();
    flightsTable()[u"VC_Date"_s].setValue(kDay);
    flightsTable()[u"VC_Facility"_s].setValue(u"NEW"_s);
    flightsTable().post();

    // A second connection to the same data folder. Editing a row through it holds that row's lock
    // against the fixture's connection.
    db::Connection other;
    other.open(m_fx->module().dataFolder());
    db::Table otherFlights(&other, u"FLIGHT"_s);
    db::Table otherSquawks(&other, u"FLTSQK"_s);
    // Holds the beforePost handler on the logbook table until it is reset below.
    db::Subscription planted;
    int logbookPosts = 0;
    if (failure == u"flight locked"_s) {
        otherFlights.open();
        QVERIFY(otherFlights.locate({u"Log_No"_s}, {logNo}));
        otherFlights.edit();
    } else if (failure == u"squawk locked"_s) {
        otherSquawks.open();
        QVERIFY(otherSquawks.locate({u"Log_No"_s}, {logNo}));
        otherSquawks.edit();
    } else if (failure == u"logbook refused"_s) {
        // Throws on the third logbook post, after two entries have already been written inside the
        // unit of work.
        planted = m_dm->table(u"tblPilotLog"_s)->beforePost.add([&logbookPosts](db::Dataset &) {
            if (++logbookPosts == 3)
                throw twq::core::DataModuleError(u"Logbook full"_s);
        });
    } else if (failure == u"no aircraft"_s) {
        // An aircraft number missing from Aircraft, so looking the aircraft up in the work table
        // fails with seekErrorMessage.
        m_fx->exec(u"UPDATE Flight SET Acft_No = 'NOSUCH' WHERE Log_No = ?"_s, {logNo});
    }
    locateFlight(logNo);
    // Through CloseCommand, which reports the failure and then the not-closed info.
    m_rules->closing().CloseCommand();
    QCOMPARE(m_errors, QStringList{message});
    QCOMPARE(m_infos, QStringList{FlightClosing::notClosedMessage});
    // Nothing kept: no shifts, entries, aircraft log, squawk or Closed flag.
    QCOMPARE(postings(logNo), Postings{});
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Fltsqk WHERE Log_No=:P1 AND Posted=1"_s, {logNo}).toInt(), 0);
    // The VOR check written before the failure is undone too.
    QCOMPARE(m_fx->scalar(u"SELECT VC_Facility FROM Aircraft WHERE Acft_No=:P1"_s, {kAcft}).toString(), u"OLD"_s);
    const Values f = flightRow(logNo);
    // The start and end totals are not left on the flight row.
    QVERIFY(!f.value(u"S_AF_Hrs"_s).isValid());
    QVERIFY(!f.value(u"E_AF_Hrs"_s).isValid());
    QVERIFY(!m_dm->runningAs(twq::core::Intent::PostOnBehalf));
    // The flight stays current and open, and closes once the obstacle is gone.
    otherFlights.close();
    otherSquawks.close();
    planted.reset();
    m_fx->exec(u"UPDATE Flight SET Acft_No = ? WHERE Log_No = ?"_s, {kAcft, logNo});
    m_errors.clear();
    locateFlight(logNo);
    // The same flight now closes with everything posted once.
    QCOMPARE(m_rules->closing().PostFlight(Limits::Ignore, Interaction::Batch), PostResult::Closed);
    QCOMPARE(postings(logNo), (Postings{3, 6, 1, 1, true}));
}

void TestClosing::closeReopenCloseGivesSameRows()
{
    const QString logNo = newFlight(u"100"_s);
    addLeg(kDay, QTime(6, 0), QTime(8, 0), 5,
           {{u"Captain"_s, u"P1"_s},
            {u"FirstOfficer"_s, u"P2"_s},
            {u"C_On_Date"_s, kDay},
            {u"C_On_Time"_s, QTime(5, 0)},
            {u"Hobbs_Out"_s, 2000.0},
            {u"Hobbs_In"_s, 2002.1}});
    addLeg(kDay, QTime(10, 0), QTime(11, 0), 6,
           {{u"Captain"_s, u"P1"_s},
            {u"ACM1"_s, u"P3"_s},
            {u"C_Off_Date"_s, kDay},
            {u"C_Off_Time"_s, QTime(12, 0)},
            {u"Hobbs_Out"_s, 2002.1},
            {u"Hobbs_In"_s, 2003.2}});
    addSquawk(u"Oil leak"_s);
    // Everything closing writes, without keys and stamps.
    const auto written = [&] {
        QStringList out;
        // Rows are sorted as text so that their order in the table does not matter.
        const auto dump = [&](const QString &sql, const QStringList &skip) {
            db::Query q(&m_dm->adcOps);
            q.setSql(sql);
            q.setParam(u"P1"_s, logNo, db::ParamType::String);
            q.open();
            QStringList lines;
            for (q.first(); !q.eof(); q.next()) {
                QStringList cols;
                for (const db::Field *f : q.fields())
                    if (!skip.contains(f->name(), Qt::CaseInsensitive))
                        cols << f->name() + u'=' + f->asString();
                lines << cols.join(u'|');
            }
            lines.sort();
            out << lines;
        };
        // Keys and modification stamps differ between two closings, so they are left out of the
        // comparison.
        const QStringList keys{u"Entry_No"_s, u"ALog_No"_s,    u"Rec_No"_s,
                               u"Modified"_s, u"ModifiedBy"_s, u"EntryDateTime"_s};
        dump(u"SELECT * FROM ShiftLog WHERE FltLog_No = :P1"_s, keys);
        dump(u"SELECT * FROM PilotLog WHERE FltLog_No = :P1"_s, keys);
        dump(u"SELECT * FROM PDLog WHERE Log_No = :P1"_s, keys);
        dump(u"SELECT * FROM AcftLog WHERE FltLog_No = :P1"_s, keys);
        dump(u"SELECT * FROM Squawk WHERE Log_No = :P1"_s, keys);
        dump(u"SELECT * FROM Flight WHERE Log_No = :P1"_s, keys);
        dump(u"SELECT * FROM Aircraft WHERE Acft_No = 'AC1'"_s, keys + QStringList{u"History"_s});
        return out;
    };
    // Counts currency invalidations, to show both closing and re-opening report changed logbook
    // entries.
    int invalidated = 0;
    m_rules->pilots().SetCurrencyInvalidator([&invalidated] { ++invalidated; });
    locateFlight(logNo);
    QVERIFY(m_rules->closing().CloseCommand());
    const QStringList once = written();
    QVERIFY(invalidated > 0);
    invalidated = 0;
    QCOMPARE(m_infos, QStringList{FlightClosing::closedMessage});
    // With Hobbs readings, airframe hours are 2003.2 - 2000.0 = 3.2 added to 1000.0.
    QCOMPARE(m_fx->scalar(u"SELECT AF_Hrs FROM Aircraft WHERE Acft_No='AC1'"_s).toDouble(), 1003.2);

    locateFlight(logNo);
    QVERIFY(m_rules->closing().OpenCommand());
    // Re-opening removes the shifts, logbook and aircraft log, and clears Closed. The aircraft
    // squawk stays.
    QCOMPARE(postings(logNo), (Postings{0, 0, 0, 1, false}));
    // The re-open removes logbook entries and shifts without a post: the currency hears of it.
    QVERIFY(invalidated > 0);
    QCOMPARE(m_infos.last(), FlightClosing::openedMessage);
    // Re-opening takes the aircraft back to its baseline totals.
    QCOMPARE(m_fx->scalar(u"SELECT AF_Hrs FROM Aircraft WHERE Acft_No='AC1'"_s).toDouble(), 1000.0);

    locateFlight(logNo);
    QVERIFY(m_rules->closing().CloseCommand());
    // A second close writes exactly the same rows as the first, keys and stamps aside.
    QCOMPARE(written(), once);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestClosing::batchCloseCarriesTotalsForward()
{
    QStringList flights;
    for (int i = 0; i < 3; ++i) {
        flights << newFlight(u"10%1"_s.arg(i));
        // Ten hours of block each, over the limit: a batch neither asks nor stops.
        addLeg(kDay.addDays(i), QTime(6, 0), QTime(16, 0), 5, {{u"Captain"_s, u"P1"_s}});
    }
    // Up to and including the second flight.
    m_rules->closing().BatchClose(kAcft, flights.at(1));
    // In batch mode, no limit question is asked despite ten hours of block a flight.
    QVERIFY(m_asked.isEmpty());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
    QVERIFY(postings(flights.at(0)).closed);
    QVERIFY(postings(flights.at(1)).closed);
    QVERIFY(!postings(flights.at(2)).closed);
    // Each flight starts where the one before ended.
    QCOMPARE(flightRow(flights.at(0)).value(u"S_AF_Hrs"_s).toDouble(), 1000.0);
    QCOMPARE(flightRow(flights.at(1)).value(u"S_AF_Hrs"_s).toDouble(),
             flightRow(flights.at(0)).value(u"E_AF_Hrs"_s).toDouble());
    // The aircraft's totals end where the last closed flight ended.
    QCOMPARE(m_fx->scalar(u"SELECT AF_Hrs FROM Aircraft WHERE Acft_No='AC1'"_s).toDouble(),
             flightRow(flights.at(1)).value(u"E_AF_Hrs"_s).toDouble());

    // A flight that fails its checks stops the batch with its number.
    m_fx->exec(u"UPDATE FltLeg SET Time_In = NULL WHERE Log_No = ?"_s, {flights.at(2)});
    // Without an end flight, the batch runs over every open flight of the aircraft; only the third
    // is left.
    m_rules->closing().BatchClose(kAcft);
    QCOMPARE(m_errors.size(), 1);
    // The batch message names flight number 102, the refused one.
    QVERIFY(m_errors.first().startsWith(u"Error closing flight log # 102! Batch close aborted."_s));
    QVERIFY(!postings(flights.at(2)).closed);
}

void TestClosing::batchOpenNewestFirst()
{
    QStringList flights;
    for (int i = 0; i < 3; ++i) {
        flights << newFlight(u"10%1"_s.arg(i));
        addLeg(kDay.addDays(i), QTime(6, 0), QTime(8, 0), 5, {{u"Captain"_s, u"P1"_s}});
    }
    // Closes all three in date order, each starting from the totals of the one before.
    m_rules->closing().BatchClose(kAcft);
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Flight WHERE Closed = 1"_s).toInt(), 3);
    // 1.7 hours of flight time each (no Hobbs readings).
    QCOMPARE(m_fx->scalar(u"SELECT AF_Hrs FROM Aircraft WHERE Acft_No='AC1'"_s).toDouble(), 1005.1);
    // Down to and including the middle one: the newest and the middle are opened.
    m_rules->closing().BatchOpen(kAcft, flights.at(1));
    QVERIFY(postings(flights.at(0)).closed);
    QVERIFY(!postings(flights.at(1)).closed);
    QVERIFY(!postings(flights.at(2)).closed);
    // Only the oldest flight's 1.7 hours remain: 1000.0 + 1.7.
    QCOMPARE(m_fx->scalar(u"SELECT AF_Hrs FROM Aircraft WHERE Acft_No='AC1'"_s).toDouble(), 1001.7);
    QCOMPARE(postings(flights.at(1)), Postings{});

    // Asks once for confirmation; the empty answer queue says Yes.
    m_rules->closing().OpenAllFlights();
    QCOMPARE(m_asked, QStringList{u"Are you sure you want to open ALL closed flights?"_s});
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM Flight WHERE Closed = 1"_s).toInt(), 0);
    // No logbook entry of any flight is left.
    QCOMPARE(m_fx->scalar(u"SELECT COUNT(*) FROM PilotLog WHERE FltLog_No IS NOT NULL"_s).toInt(), 0);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));
}

void TestClosing::permissionRefused_data()
{
    QTest::addColumn<int>("granted");
    QTest::addColumn<bool>("closeFirst");
    // Only the open permission is granted, so the close is refused.
    QTest::newRow("close without FLFCL") << int(twq::core::login::Permission::FLFOP) << false;
    // Only the close permission is granted. The flight is closed first, before the clerk logs in.
    QTest::newRow("open without FLFOP") << int(twq::core::login::Permission::FLFCL) << true;
}

void TestClosing::permissionRefused()
{
    QFETCH(int, granted);
    QFETCH(bool, closeFirst);
    const QString logNo = newFlight(u"100"_s);
    addLeg(kDay, QTime(8, 0), QTime(9, 0), 5, {{u"Captain"_s, u"P1"_s}});
    locateFlight(logNo);
    if (closeFirst)
        QCOMPARE(m_rules->closing().PostFlight(Limits::Ignore, Interaction::Batch), PostResult::Closed);
    const Postings before = postings(logNo);
    // A user holding just the one permission bit from the data row.
    twq::core::login::UserRecord user;
    user.userName = u"CLERK"_s;
    user.permissions.set(granted);
    m_fx->user().setUser(user);
    locateFlight(logNo);
    QVERIFY(!m_rules->closing().CloseFlight());
    // Refused with the session's refusal message, before any question is asked.
    QCOMPARE(m_errors, QStringList{twq::core::login::UserSession::refusalMessage()});
    QVERIFY(m_asked.isEmpty());
    // The refusal changes nothing that closing writes.
    QCOMPARE(postings(logNo), before);
}

// Runs the test class with a core application only, without widgets.
QTEST_GUILESS_MAIN(TestClosing)
#include "test_closing.moc"
