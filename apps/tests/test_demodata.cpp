/*
 * Tests the demo data folder by building it once in initTestCase and reading it back with SQL.
 * Most tests are data-driven: each row holds a query whose single column N is a count, checked
 * against zero or a range. Test slots run in declared order on the one shared folder. So
 * passesCheckFilesUnchanged's CheckFiles run happens before the refusal test snapshots the folder.
 * The last test uses its own scratch folders to check that a failing call removes or keeps the
 * folder just as it found it.
 */
#include "apps/demodata/DemoData.h"
#include "calc/ElapsedTime.h"
#include "calc/Moment.h"
#include "dbmanage/datafolder/CheckFiles.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Query.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace db = twq::dbmanage;
using twq::apps::demodata::CreateDemoDataFolder;
using twq::dbmanage::datafolder::DataFolderError;

namespace {

// Each call opens its own connection with createIfMissing off, so a missing database fails rather
// than being made empty. Queries must name their count N.
qint64 scalar(const QString &folder, const QString &sql)
{
    db::Connection c;
    db::ConnectOptions options;
    options.createIfMissing = false;
    c.open(folder, options);
    db::Query q(&c);
    q.setSql(sql);
    q.open();
    return q.fieldByName(u"N"_s)->asInteger();
}

// Every entry of a folder with its size and time, to see that nothing was touched.
QStringList folderState(const QString &folder)
{
    // Top-level entries only, hidden ones included, sorted by name, each as "name size msecs".
    // Comparing two snapshots shows added, removed, resized or rewritten files, but not changes
    // inside subfolders.
    QStringList state;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &e : entries)
        state << u"%1 %2 %3"_s.arg(e.fileName()).arg(e.size()).arg(e.lastModified().toMSecsSinceEpoch());
    return state;
}

}  // namespace

// QtTest runs the private slots in declared order after initTestCase.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recordsHaveKeys_data();
    void recordsHaveKeys();
    void referencesResolve_data();
    void referencesResolve();
    void blockAndFlightTimesFollowTheClock();
    void flightRulesRan_data();
    void flightRulesRan();
    void dueDatesSpreadFromToday();
    void passesCheckFilesUnchanged();
    void secondCallRefusesAndChangesNothing();
    void failureLeavesFolderAsFound_data();
    void failureLeavesFolderAsFound();

private:
    // Holds the temporary folder for the whole run; every test reads the demo folder inside it.
    std::unique_ptr<twq::testsupport::TempFolder> m_folder;
    // The demo folder's path, with a trailing slash.
    QString m_data;
    // Status lines reported while the folder was made.
    QStringList m_status;
};

void TestDemoData::initTestCase()
{
    m_folder = std::make_unique<twq::testsupport::TempFolder>();
    QVERIFY(m_folder->isValid());
    // The program folder holding CoreData and the structure file is taken from TWQ_BIN_DIR.
    QVERIFY2(!twq::testsupport::binDir().isEmpty(), "TWQ_BIN_DIR is not set");
    // A subfolder that does not yet exist, so the creation starts from nothing.
    m_data = m_folder->path() + u"demo/"_s;
    try {
        CreateDemoDataFolder(m_data, twq::testsupport::binDir() + u'/', [this](const QString &l) { m_status << l; });
    } catch (const DataFolderError &e) {
        // A failing initTestCase stops every test that follows.
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(!m_status.isEmpty());
    // A finished folder must report no presence markers.
    QVERIFY(!twq::dbmanage::datafolder::HasPresenceMarkers(m_data));
}

void TestDemoData::recordsHaveKeys_data()
{
    // Each row names a table and its key field.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("pilots") << u"Pilots"_s << u"Pilot_No"_s;
    QTest::newRow("ratings") << u"Ratings"_s << u"Rating_No"_s;
    QTest::newRow("check rides") << u"ChkRides"_s << u"ChkRide_No"_s;
    QTest::newRow("aircraft") << u"Aircraft"_s << u"Acft_No"_s;
    QTest::newRow("aircraft log") << u"AcftLog"_s << u"ALog_No"_s;
    QTest::newRow("airports") << u"AIRPORTS"_s << u"Arpt_No"_s;
    QTest::newRow("customers") << u"Customers"_s << u"Customer_No"_s;
    QTest::newRow("flights") << u"Flight"_s << u"Log_No"_s;
    QTest::newRow("legs") << u"FltLeg"_s << u"Leg_No"_s;
    QTest::newRow("passengers") << u"Passenger"_s << u"Passenger_No"_s;
    QTest::newRow("flight squawks") << u"Fltsqk"_s << u"SqkNo"_s;
    QTest::newRow("maintenance items") << u"ACFTMAINT"_s << u"Rec_No"_s;
}

void TestDemoData::recordsHaveKeys()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    // The table must hold rows, and none of them may have a NULL key or one of spaces only.
    QVERIFY(scalar(m_data, u"SELECT COUNT(*) AS N FROM %1"_s.arg(table)) > 0);
    QCOMPARE(scalar(m_data, u"SELECT COUNT(*) AS N FROM %1 WHERE IFNULL(TRIM(%2),'')=''"_s.arg(table, key)), 0);
}

// Each row counts the records whose reference names nothing.
void TestDemoData::referencesResolve_data()
{
    // Each row's count must be 0; referencesResolve checks that.
    QTest::addColumn<QString>("orphans");
    QTest::newRow("leg to flight")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE Log_No NOT IN (SELECT Log_No FROM Flight)"_s;
    QTest::newRow("passenger to flight")
        << u"SELECT COUNT(*) AS N FROM Passenger WHERE Log_No NOT IN (SELECT Log_No FROM Flight)"_s;
    QTest::newRow("squawk to flight")
        << u"SELECT COUNT(*) AS N FROM Fltsqk WHERE Log_No NOT IN (SELECT Log_No FROM Flight)"_s;
    QTest::newRow("flight without legs")
        << u"SELECT COUNT(*) AS N FROM Flight WHERE Log_No NOT IN (SELECT Log_No FROM FltLeg)"_s;
    QTest::newRow("captain")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE IFNULL(Captain,'') NOT IN (SELECT Pilot_No FROM Pilots)"_s;
    QTest::newRow("first officer")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE IFNULL(FirstOfficer,'')<>'' AND FirstOfficer NOT IN (SELECT Pilot_No FROM Pilots)"_s;
    QTest::newRow("flight aircraft")
        << u"SELECT COUNT(*) AS N FROM Flight WHERE IFNULL(Acft_No,'') NOT IN (SELECT Acft_No FROM Aircraft)"_s;
    QTest::newRow("flight customer")
        << u"SELECT COUNT(*) AS N FROM Flight WHERE IFNULL(Customer_No,'') NOT IN (SELECT Customer_No FROM Customers)"_s;
    QTest::newRow("leg airports")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE \"From\" NOT IN (SELECT ID FROM AIRPORTS) OR \"To\" NOT IN (SELECT ID FROM AIRPORTS)"_s;
    QTest::newRow("rating owner")
        << u"SELECT COUNT(*) AS N FROM Ratings WHERE IFNULL(Pilot_No,'') NOT IN (SELECT Pilot_No FROM Pilots)"_s;
    QTest::newRow("check ride owner")
        << u"SELECT COUNT(*) AS N FROM ChkRides WHERE IFNULL(Pilot_No,'') NOT IN (SELECT Pilot_No FROM Pilots)"_s;
    QTest::newRow("log entry aircraft")
        << u"SELECT COUNT(*) AS N FROM AcftLog WHERE IFNULL(Acft_No,'') NOT IN (SELECT Acft_No FROM Aircraft)"_s;
    // The stored totals are rebuilt from the log (voided entries count for nothing).
    QTest::newRow("totals agree with the log")
        << u"SELECT COUNT(*) AS N FROM Aircraft a WHERE a.AF_Ldgs <> (SELECT SUM(l.AF_Ldgs) FROM AcftLog l WHERE l.Acft_No=a.Acft_No AND IFNULL(l.Void,0)=0)"_s;
    QTest::newRow("hours agree with the log")
        << u"SELECT COUNT(*) AS N FROM Aircraft a WHERE ABS(a.AF_Hrs - (SELECT SUM(l.AF_Hrs) FROM AcftLog l WHERE l.Acft_No=a.Acft_No AND IFNULL(l.Void,0)=0)) > 0.05"_s;
    // Each aircraft starts from one baseline entry of the New Aircraft operation, years back.
    QTest::newRow("one baseline entry, the oldest")
        << u"SELECT COUNT(*) AS N FROM Aircraft a WHERE (SELECT COUNT(*) FROM AcftLog l WHERE l.Acft_No=a.Acft_No AND l.Remarks LIKE '%Baseline established via New Aircraft Wizard') <> 1"
           u" OR (SELECT l.Remarks FROM AcftLog l WHERE l.Acft_No=a.Acft_No ORDER BY l.EntryDateTime LIMIT 1) NOT LIKE '%Baseline established%'"
           u" OR (SELECT MAX(l.\"Date\") - MIN(l.\"Date\") FROM AcftLog l WHERE l.Acft_No=a.Acft_No) < 730"_s;
    QTest::newRow("maintenance item aircraft")
        << u"SELECT COUNT(*) AS N FROM ACFTMAINT WHERE IFNULL(Acft_No,'') NOT IN (SELECT Acft_No FROM Aircraft)"_s;
    QTest::newRow("items carry the airframe's time")
        << u"SELECT COUNT(*) AS N FROM ACFTMAINT m JOIN Aircraft a ON a.Acft_No=m.Acft_No WHERE m.System=0 AND "
           "m.System_Hrs <> a.AF_Hrs"_s;
    // Every aircraft shows something to do: an item past due and one coming due within 10 hours.
    QTest::newRow("aircraft without an overdue item")
        << u"SELECT COUNT(*) AS N FROM Aircraft a WHERE NOT EXISTS (SELECT 1 FROM ACFTMAINT m WHERE m.Acft_No=a.Acft_No "
           "AND (m.Due_Hours <= m.System_Hrs OR m.Due_Date < julianday('now','localtime') - julianday('1899-12-30')))"_s;
    QTest::newRow("aircraft without an item coming due")
        << u"SELECT COUNT(*) AS N FROM Aircraft a WHERE NOT EXISTS (SELECT 1 FROM ACFTMAINT m WHERE m.Acft_No=a.Acft_No "
           "AND m.Due_Hours > m.System_Hrs AND m.Due_Hours <= m.System_Hrs + 10)"_s;
    QTest::newRow("block before flight time")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE Block_Time < Flit_Time OR Flit_Time <= 0"_s;
}

void TestDemoData::referencesResolve()
{
    QFETCH(QString, orphans);
    QCOMPARE(scalar(m_data, orphans), 0);
}

// The legs hold the rules' figures, not typed ones: block and flight time are the rounded minutes
// between the clock times as the rules dated them across midnight, and the zulu times are those
// clock times moved by the zone.
void TestDemoData::blockAndFlightTimesFollowTheClock()
{
    db::Connection c;
    c.open(m_data);
    db::Query options(&c);
    options.setSql(u"SELECT RoundingFactor FROM Options"_s);
    options.open();
    // The Options row's rounding index picks the scheme; an index with no scheme fails here.
    const auto scheme = twq::calc::roundingSchemeFromIndex(int(options.fieldByName(u"RoundingFactor"_s)->asInteger()));
    QVERIFY(scheme);

    db::Query q(&c);
    q.setSql(u"SELECT Leg_No, Date_Out, Time_Out, Date_Off, Time_Off, Date_On, Time_On, Date_In, Time_In, Zone,"
             u" Block_Time, Flit_Time, Out_TS, In_TS FROM FltLeg"_s);
    q.open();
    int legs = 0;
    for (q.first(); !q.eof(); q.next(), ++legs) {
        // Reads the Date_ and Time_ pair of one event, e.g. Date_Out and Time_Out for "Out",
        // taking both as UTC.
        const auto at = [&q](const QString &event) {
            return twq::calc::Moment::fromDateTime(QDateTime(q.fieldByName(u"Date_"_s + event)->asDate(),
                                                             q.fieldByName(u"Time_"_s + event)->asTime(), Qt::UTC));
        };
        const QString leg = q.fieldByName(u"Leg_No"_s)->asString();
        // Block time runs from Out to In, flight time from Off to On, each rounded by the scheme.
        const double block
            = twq::calc::decimalHoursOfMinutes(twq::calc::minutesBetween(at(u"In"_s), at(u"Out"_s)), *scheme);
        const double flight
            = twq::calc::decimalHoursOfMinutes(twq::calc::minutesBetween(at(u"On"_s), at(u"Off"_s)), *scheme);
        // qFuzzyCompare is unreliable at zero, and the positive check keeps zero out as well as
        // proving time passed.
        QVERIFY2(block > 0 && qFuzzyCompare(q.fieldByName(u"Block_Time"_s)->asFloat(), block), qPrintable(leg));
        QVERIFY2(flight > 0 && qFuzzyCompare(q.fieldByName(u"Flit_Time"_s)->asFloat(), flight), qPrintable(leg));
        // Zone is whole hours, e.g. 5 gives 18000 seconds added to the clock time.
        const qint64 zoneSecs = q.fieldByName(u"Zone"_s)->asInteger() * 3600;
        QCOMPARE(q.fieldByName(u"Out_TS"_s)->asDateTime(), at(u"Out"_s).toDateTime().addSecs(zoneSecs));
        QCOMPARE(q.fieldByName(u"In_TS"_s)->asDateTime(), at(u"In"_s).toDateTime().addSecs(zoneSecs));
    }
    // Without this the loop could pass on an empty leg table.
    QVERIFY(legs > 0);
}

// Each row counts records that show (or break) one flight rule, and the range the count must
// fall in.
void TestDemoData::flightRulesRan_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<qint64>("atLeast");
    QTest::addColumn<qint64>("atMost");
    // Stands for no upper limit.
    const qint64 any = 1000;
    // Pairs each leg with the leg numbered one less in the same flight.
    const QString previousLeg = u"FROM FltLeg l JOIN FltLeg p ON p.Log_No=l.Log_No AND p.Leg=l.Leg-1"_s;

    QTest::newRow("night leg with night time")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE Takeoff='N' AND Landing='N' AND Night_Time > 0"_s << qint64(1)
        << any;
    QTest::newRow("leg over midnight") << u"SELECT COUNT(*) AS N FROM FltLeg WHERE Date_In > Dep_Date"_s << qint64(1)
                                       << any;
    QTest::newRow("leg from where the one before landed")
        << u"SELECT COUNT(*) AS N %1 WHERE l.\"From\" <> p.\"To\""_s.arg(previousLeg) << qint64(0) << qint64(0);
    // At least two legs must start their meter where the leg before ended.
    QTest::newRow("meter carried on") << u"SELECT COUNT(*) AS N %1 WHERE l.Hobbs_Out = p.Hobbs_In"_s.arg(previousLeg)
                                      << qint64(2) << any;
    QTest::newRow("meter not carried on")
        << u"SELECT COUNT(*) AS N %1 WHERE p.Hobbs_In IS NOT NULL AND IFNULL(l.Hobbs_Out, -1) <> p.Hobbs_In"_s.arg(
               previousLeg)
        << qint64(0) << qint64(0);
    QTest::newRow("meter difference")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE Hobbs_In IS NOT NULL AND ABS(IFNULL(Hobbs_Hrs, 0) - (Hobbs_In - Hobbs_Out)) > 0.001"_s
        << qint64(0) << qint64(0);
    QTest::newRow("legs numbered 1, 2, ...")
        << u"SELECT COUNT(*) AS N FROM FltLeg l WHERE l.Leg <> (SELECT COUNT(*) FROM FltLeg x WHERE x.Log_No=l.Log_No AND x.Leg <= l.Leg)"_s
        << qint64(0) << qint64(0);
    QTest::newRow("distance")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE NOT (Distance > 0) OR IFNULL(Dist_Units,'') <> 'nm'"_s << qint64(0)
        << qint64(0);
    QTest::newRow("airframe and engine figures")
        << u"SELECT COUNT(*) AS N FROM FltLeg l JOIN Flight f ON f.Log_No=l.Log_No JOIN Aircraft a ON a.Acft_No=f.Acft_No"
           u" WHERE l.AF_Hrs <> l.Flit_Time OR l.AF_Ldgs <> l.Landing_Cnt OR l.E1_Hrs <> l.Flit_Time"
           u" OR (a.No_Engines > 1 AND IFNULL(l.E2_Hrs, -1) <> l.Flit_Time) OR (a.No_Engines = 1 AND l.E2_Hrs IS NOT NULL)"_s
        << qint64(0) << qint64(0);
    QTest::newRow("duty copied to the crew")
        << u"SELECT COUNT(*) AS N FROM FltLeg WHERE IFNULL(C_On_Time, -1) <> IFNULL(On_Time, -1) OR IFNULL(C_Off_Date, -1) <> IFNULL(Off_Date, -1)"_s
        << qint64(0) << qint64(0);
    QTest::newRow("customer copied to flight and legs")
        << u"SELECT COUNT(*) AS N FROM FltLeg l JOIN Flight f ON f.Log_No=l.Log_No JOIN Customers c ON c.Customer_No=f.Customer_No"
           u" WHERE l.Customer_No <> f.Customer_No OR IFNULL(f.Customer_Name,'') <> c.Customer_Name"_s
        << qint64(0) << qint64(0);
    QTest::newRow("one lead passenger a flight")
        << u"SELECT COUNT(*) AS N FROM (SELECT Log_No FROM Passenger GROUP BY Log_No HAVING SUM(Lead_Passenger) <> 1)"_s
        << qint64(0) << qint64(0);
    QTest::newRow("flight with two squawks")
        << u"SELECT COUNT(*) AS N FROM (SELECT Log_No FROM Fltsqk GROUP BY Log_No HAVING COUNT(*) >= 2)"_s << qint64(1)
        << any;
    // The log sheet number, or the flight number while there is none, then the running number.
    QTest::newRow("squawk numbers")
        << u"SELECT COUNT(*) AS N FROM Fltsqk s JOIN Flight f ON f.Log_No=s.Log_No WHERE s.Squawk_No <>"
           u" COALESCE(NULLIF(TRIM(f.Log_Sheet),''), TRIM(f.Flight_No)) || '-' || s.RecordNo"
           u" OR s.RecordNo <> (SELECT COUNT(*) FROM Fltsqk x WHERE x.Log_No=s.Log_No AND x.RecordNo <= s.RecordNo)"_s
        << qint64(0) << qint64(0);
    QTest::newRow("squawk of a flight without log sheet")
        << u"SELECT COUNT(*) AS N FROM Fltsqk s JOIN Flight f ON f.Log_No=s.Log_No WHERE IFNULL(TRIM(f.Log_Sheet),'')=''"_s
        << qint64(1) << any;
    QTest::newRow("the trips of four days ago and before closed")
        << u"SELECT COUNT(*) AS N FROM Flight WHERE Closed"_s << qint64(3) << qint64(3);
    // Closed by the closing itself: every crew seat of every leg in the logbooks, one aircraft
    // log entry a flight, and nothing posted for the open ones.
    QTest::newRow("closed flights in the logbooks")
        << u"SELECT COUNT(*) AS N FROM FltLeg l JOIN Flight f ON f.Log_No=l.Log_No WHERE f.Closed AND"
           u" (SELECT COUNT(*) FROM PilotLog p WHERE p.FltLog_No=l.Log_No AND p.Dep_Date=l.Dep_Date AND p.Time_Out=l.Time_Out)"
           u" <> (IFNULL(l.Captain,'')<>'') + (IFNULL(l.FirstOfficer,'')<>'')"_s
        << qint64(0) << qint64(0);
    QTest::newRow("closed flights in the aircraft log")
        << u"SELECT COUNT(*) AS N FROM Flight f WHERE (SELECT COUNT(*) FROM AcftLog a WHERE a.FltLog_No=f.Log_No) <> f.Closed"_s
        << qint64(0) << qint64(0);
    QTest::newRow("a duty shift for each crew member of a closed flight")
        << u"SELECT COUNT(*) AS N FROM ShiftLog WHERE Type_Of_Duty='FL' AND FltLog_No IN (SELECT Log_No FROM Flight WHERE Closed)"_s
        << qint64(5) << qint64(5);
    QTest::newRow("a per-diem row for each crew member of a closed flight")
        << u"SELECT COUNT(*) AS N FROM PDLog WHERE Log_No IN (SELECT Log_No FROM Flight WHERE Closed)"_s << qint64(5)
        << qint64(5);
    QTest::newRow("end totals: the start totals and the flight")
        << u"SELECT COUNT(*) AS N FROM Flight f WHERE f.Closed AND ABS(f.E_AF_Hrs - f.S_AF_Hrs -"
           u" (SELECT a.AF_Hrs FROM AcftLog a WHERE a.FltLog_No=f.Log_No)) > 0.05"_s
        << qint64(0) << qint64(0);
}

void TestDemoData::flightRulesRan()
{
    QFETCH(QString, count);
    QFETCH(qint64, atLeast);
    QFETCH(qint64, atMost);
    const qint64 n = scalar(m_data, count);
    // The count found is shown when it falls outside the range.
    QVERIFY2(n >= atLeast && n <= atMost, qPrintable(QString::number(n)));
}

// The pilot window must show every state of a due date: expired, coming due and current.
void TestDemoData::dueDatesSpreadFromToday()
{
    db::Connection c;
    c.open(m_data);
    db::Query q(&c);
    q.setSql(u"SELECT Check_Due FROM ChkRides"_s);
    q.open();
    const QDate today = QDate::currentDate();
    int expired = 0, comingDue = 0, current = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QDate due = q.fieldByName(u"Check_Due"_s)->asDate();
        QVERIFY(due.isValid());
        // Past dates are expired, those within 31 days are coming due, and the rest are current.
        // Current ones must outnumber the other two together.
        if (due < today)
            ++expired;
        else if (due <= today.addDays(31))
            ++comingDue;
        else
            ++current;
    }
    QVERIFY(expired >= 1);
    QVERIFY(comingDue >= 1);
    QVERIFY(current > expired + comingDue);
}

void TestDemoData::passesCheckFilesUnchanged()
{
    // Packs four counts into one number, e.g. 6 pilots, 3 aircraft, 12 flights and 30 legs give
    // 6031230. This holds only while each lower count stays below 100.
    const QString counts = u"SELECT (SELECT COUNT(*) FROM Pilots)*1000000 + (SELECT COUNT(*) FROM Aircraft)*10000"
                           u" + (SELECT COUNT(*) FROM Flight)*100 + (SELECT COUNT(*) FROM FltLeg) AS N"_s;
    const qint64 before = scalar(m_data, counts);
    const auto result = twq::dbmanage::datafolder::CheckFiles(m_data, twq::testsupport::binDir() + u'/', u"test"_s, {});
    // CheckFiles must pass on the demo folder, with its error text shown if not.
    QVERIFY2(result.outcome == twq::dbmanage::datafolder::CheckFilesOutcome::Passed, qPrintable(result.error));
    QCOMPARE(scalar(m_data, counts), before);
    // The demo operator's company name must appear in exactly one Options row.
    QCOMPARE(scalar(m_data, u"SELECT COUNT(*) AS N FROM Options WHERE CompanyName='Tarnwick Air Charter'"_s), 1);
}

void TestDemoData::secondCallRefusesAndChangesNothing()
{
    // Snapshot taken before the second call, to show that the refusal wrote nothing.
    const QStringList before = folderState(m_data);
    QStringList status;
    try {
        CreateDemoDataFolder(m_data, twq::testsupport::binDir() + u'/', [&status](const QString &l) { status << l; });
        // Reached only if the call did not throw.
        QFAIL("a folder holding a database was filled again");
    } catch (const DataFolderError &e) {
        QVERIFY2(e.message().contains(u"already holds a database"_s), qPrintable(e.message()));
    }
    QCOMPARE(folderState(m_data), before);
    // The refusal comes before any status line is reported.
    QVERIFY(status.isEmpty());
}

// A program folder without CoreData or structure file fails the call; what it made goes again.
void TestDemoData::failureLeavesFolderAsFound_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new folder") << false;
    QTest::newRow("existing folder") << true;
}

void TestDemoData::failureLeavesFolderAsFound()
{
    QFETCH(bool, existing);
    // Its own scratch space, so the shared demo folder stays out of this test.
    twq::testsupport::TempFolder scratch;
    const QString data = scratch.path() + u"data/"_s;
    // An empty program folder, lacking the CoreData and the structure file the call needs.
    const QString emptyProgram = scratch.path() + u"program/"_s;
    QVERIFY(QDir().mkpath(emptyProgram));
    // In the existing case the folder already holds one file that must survive.
    if (existing) {
        QVERIFY(QDir().mkpath(data));
        QFile note(data + u"note.txt"_s);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("kept");
    }
    const QStringList before = folderState(data);
    QVERIFY_THROWS_EXCEPTION(DataFolderError, CreateDemoDataFolder(data, emptyProgram));
    // A folder the call made is gone again, and one that existed is kept.
    QCOMPARE(QFileInfo::exists(data), existing);
    // For the new-folder case both snapshots are empty lists, since a missing folder lists no
    // entries.
    QCOMPARE(folderState(data), before);
}

// Runs the test under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDemoData)
#include "test_demodata.moc"
