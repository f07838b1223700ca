/*
 * Tests how a data module creates, loads, validates and applies its single Options record,
 * building a fresh ModuleFixture for each test. A test opens the options table through TdmOps and
 * then checks three things: the stored row, read back by plain queries; the OptionsRecord's
 * in-memory copy and derived formats; and the engine settings those formats drive. Many tests pair
 * a _data method with QFETCH rows. Some tests write the row by SQL behind the table's back, then
 * close and reopen the table so the opening logic sees the change. Error messages from the
 * fixture's UI hook are collected so a test can require that none was shown.
 */
#include "calc/ElapsedTime.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "core/options/ProgramFormats.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/module/ModuleFixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::options::MedicalAgeGroup;
using twq::core::options::MedicalPrivilege;
using twq::core::options::OptionsRecord;
namespace db = twq::dbmanage;
namespace calc = twq::calc;
using twq::core::options::ProgramFormats;

// These registrations let the enum types serve as QTest data columns and as QFETCH types.
Q_DECLARE_METATYPE(calc::DistanceUnit)
Q_DECLARE_METATYPE(MedicalPrivilege)
Q_DECLARE_METATYPE(MedicalAgeGroup)

namespace {

// Counts the Options rows with its own query on the given connection, so the answer does not
// depend on any open table; tests use it to show that opening made exactly one row (0 before, 1
// after).
qint64 optionsCount(db::Connection &c)
{
    db::Query q(&c);
    q.setSql(u"SELECT COUNT(*) AS N FROM Options"_s);
    q.open();
    return q.fieldByName(u"N"_s)->asInteger();
}

// Reads one column of the Options row, aliased to V; the field name goes into the SQL text as is,
// so only plain column names are passed.
QVariant optionsValue(db::Connection &c, const QString &field)
{
    db::Query q(&c);
    q.setSql(u"SELECT %1 AS V FROM Options"_s.arg(field));
    q.open();
    return q.fieldByName(u"V"_s)->value();
}

}  // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newFolderGetsDefaults_data();
    void newFolderGetsDefaults();
    void newRecordIsStampedAndMadeOnce();
    void insertOutsideOwnOperationRefused();
    void dateFormatReachesEngine_data();
    void dateFormatReachesEngine();
    void formatNotation_data();
    void formatNotation();
    void unusableFormatRefusedAtTheField_data();
    void unusableFormatRefusedAtTheField();
    void timeFormatReachesTimeFields_data();
    void timeFormatReachesTimeFields();
    void emptyGraceRepaired_data();
    void emptyGraceRepaired();
    void distanceUnitRule_data();
    void distanceUnitRule();
    void medicalValidity_data();
    void medicalValidity();
    void postReloadsAndAppliesRounding();
    void rulesStayWhenAnotherOwnerGoesFirst();

private:
    void openOptions();
    void setOption(const QString &field, const QVariant &value);

    // Owns the module under test; m_dm and m_options point into it and must not outlive it.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    OptionsRecord *m_options = nullptr;
    // Messages the module sent to its error hook during the current test.
    QStringList m_errors;
};

void TestOptions::initTestCase()
{}

// A new fixture for every test, so each starts with no Options row, as newFolderGetsDefaults
// asserts before opening.
void TestOptions::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // The error hook records the message instead of showing it, so tests can assert that no lock
    // or format message was raised.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
}

void TestOptions::cleanup()
{
    // The borrowed pointers are cleared before the fixture is destroyed, so nothing is left
    // pointing into freed objects.
    m_options = nullptr;
    m_dm = nullptr;
    m_fx.reset();
}

// Opening tblOptions is what finds or creates the record. A failed QVERIFY here returns only from
// this helper, not from the calling test, although the test is still marked failed.
void TestOptions::openOptions()
{
    db::Table *t = m_dm->table(u"tblOptions"_s);
    QVERIFY(t);
    t->open();
}

// Written as another program would, under the rules' feet.
void TestOptions::setOption(const QString &field, const QVariant &value)
{
    // The identifier is quoted and the value bound. There is no WHERE clause, so every row is
    // updated; the table holds only one.
    m_dm->adcOps.execute(u"UPDATE Options SET %1=?"_s.arg(db::quoteIdentifier(field)), {value});
}

// Each row names a column and what a freshly created record must store in it; an invalid QVariant
// means the column must come back null or empty.
void TestOptions::newFolderGetsDefaults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("company") << u"CompanyName"_s << QVariant(u"Generic Charter Inc"_s);
    QTest::newRow("statute miles") << u"DistUnits"_s << QVariant(u"S"_s);
    QTest::newRow("date format") << u"DateFmt"_s << QVariant(u"mm/dd/yyyy"_s);
    QTest::newRow("time format") << u"TimeFmt"_s << QVariant(u"hh:mm"_s);
    QTest::newRow("private medical over 40") << u"Med40_P_1"_s << QVariant(24);
    QTest::newRow("airline medical over 40") << u"Med40_A_1"_s << QVariant(6);
    QTest::newRow("takeoffs and landings unit") << u"TL_DM"_s << QVariant(u"D"_s);
    QTest::newRow("alternate block unit") << u"ALT_MinBlock_DM"_s << QVariant(u"D"_s);
    QTest::newRow("seven-day limit") << u"Max7D"_s << QVariant(34.0);
    QTest::newRow("two-quarter limit") << u"Max2Q"_s << QVariant(800.0);
    QTest::newRow("hours warning") << u"isHrsMin"_s << QVariant(50.0);
    QTest::newRow("domestic hourly rate") << u"PD_HRate_Dom"_s << QVariant(1.41);
    QTest::newRow("log form") << u"LogFormTemplate"_s << QVariant(u"BASIC LOG SHEET"_s);
    QTest::newRow("rounding") << u"RoundingFactor"_s << QVariant(4);
    QTest::newRow("close in sequence") << u"EnforceCloseSequencing"_s << QVariant(true);
    QTest::newRow("expired in colour") << u"ColorExpired"_s << QVariant(true);
    QTest::newRow("fuel purchased preset off") << u"PresetFuelPurchasedToZero"_s << QVariant(false);
    QTest::newRow("grace count") << u"FARGrace_Cnt"_s << QVariant(1);
    QTest::newRow("grace unit") << u"FARGrace_DM"_s << QVariant(u"M"_s);
    QTest::newRow("empty address") << u"Address1"_s << QVariant();
}

void TestOptions::newFolderGetsDefaults()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QCOMPARE(optionsCount(m_dm->adcOps), 0);
    openOptions();
    const QVariant actual = optionsValue(m_dm->adcOps, field);
    // Doubles are compared as numbers so that forms like 34 and 34.0 match; bools and ints are
    // compared as strings, whatever type the engine returns.
    if (!stored.isValid())
        QVERIFY(actual.isNull() || actual.toString().isEmpty());
    else if (stored.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), stored.toDouble());
    else
        QCOMPARE(actual.toString(), stored.toString());

    // These hold for every data row. yyyy becomes ccyy in engine notation, and RoundingFactor 4
    // selects UsArmy. The idle tick limit is idle minutes times 12, so 60 means 5 minutes.
    const auto &o = m_options->current();
    QCOMPARE(o.companyName, u"Generic Charter Inc"_s);
    QCOMPARE(o.distanceUnit, calc::DistanceUnit::StatuteMiles);
    QCOMPARE(o.dateFmt, u"mm/dd/yyyy"_s);
    QCOMPARE(m_dm->adcOps.settings().dateFormat(), u"mm/dd/ccyy"_s);
    QCOMPARE(m_options->formats().roundingScheme(), calc::RoundingScheme::UsArmy);
    QCOMPARE(m_dm->inactivity().idleTickLimit(), 5 * 12);
}

void TestOptions::newRecordIsStampedAndMadeOnce()
{
    const QDateTime stamp(QDate(2026, 12, 13), QTime(20, 30), Qt::UTC);
    // A fixed clock and user name make the Modified and ModifiedBy stamps predictable.
    m_fx->utcClock = [&] { return stamp; };
    m_dm->userName = u"ADMIN"_s;
    // recordInserted must fire once, naming tblOptions, when opening creates the row.
    QSignalSpy inserted(m_dm, &TdmOps::recordInserted);
    openOptions();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(0).toString(), u"tblOptions"_s);
    QCOMPARE(optionsValue(m_dm->adcOps, u"ModifiedBy"_s).toString(), u"ADMIN"_s);
    QCOMPARE(m_dm->table(u"tblOptions"_s)->fieldByName(u"Modified"_s)->asDateTime(), stamp);

    // Opening again finds the record and leaves it alone.
    setOption(u"CompanyName"_s, u"Tarn Air"_s);
    // Closing makes the next open read the row again. It must keep the outside write rather than
    // insert or reset to defaults, so the count stays 1.
    m_dm->table(u"tblOptions"_s)->close();
    openOptions();
    QCOMPARE(optionsCount(m_dm->adcOps), 1);
    QCOMPARE(m_options->current().companyName, u"Tarn Air"_s);
}

// Appending to the options table by hand, outside the module's own insert, aborts; the table stays
// in Browse and no second row appears.
void TestOptions::insertOutsideOwnOperationRefused()
{
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    QVERIFY_THROWS_EXCEPTION(twq::AbortError, t->append());
    QCOMPARE(t->state(), db::DatasetState::Browse);
    QCOMPARE(optionsCount(m_dm->adcOps), 1);
}

// Each row gives a user date format, its engine form with the first yyyy as ccyy, and how 4 July
// 2026 then appears in a date field.
void TestOptions::dateFormatReachesEngine_data()
{
    QTest::addColumn<QString>("dateFmt");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("shown");
    QTest::newRow("month first") << u"mm/dd/yyyy"_s << u"mm/dd/ccyy"_s << u"07/04/2026"_s;
    QTest::newRow("day first") << u"dd/mm/yyyy"_s << u"dd/mm/ccyy"_s << u"04/07/2026"_s;
    QTest::newRow("year first") << u"yyyy/mm/dd"_s << u"ccyy/mm/dd"_s << u"2026/07/04"_s;
}

void TestOptions::dateFormatReachesEngine()
{
    QFETCH(QString, dateFmt);
    QFETCH(QString, engine);
    QFETCH(QString, shown);
    // The airport row is written before the tables open, so its FAA_IED date is shown through
    // whichever format is posted.
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (Arpt_No, ID, FAA_IED) VALUES (?, ?, ?)"_s,
                         {u"A1"_s, u"KAAA"_s, QDate(2026, 7, 4)});
    // OpenOpsTables must open everything without sending any message to the error hook.
    QVERIFY(m_dm->OpenOpsTables());
    QVERIFY(m_errors.isEmpty());
    db::Table *options = m_dm->table(u"tblOptions"_s);
    // The edit goes through TryEdit on record 1 with Tell::User; the table is edited only if it
    // returns true.
    QVERIFY(m_dm->TryEdit(options, 1, twq::core::Tell::User));
    options->fieldByName(u"DateFmt"_s)->setValue(dateFmt);
    options->post();

    QCOMPARE(m_dm->adcOps.settings().dateFormat(), engine);
    QCOMPARE(m_options->formats().shortDateFormat(), dateFmt);
    db::Table *airports = m_dm->table(u"tblAirports"_s);
    // Refresh re-reads the airport so its text is formatted with the new engine setting.
    airports->refresh();
    airports->first();
    QCOMPARE(airports->fieldByName(u"FAA_IED"_s)->text(), shown);
}

// Row "only the first yyyy" shows that only the first yyyy becomes ccyy, and that nn becomes Qt
// minutes (mm). In row "cut", the date keeps 15 characters ("dd/MM/yyyy-extr") and the time 5
// ("hh:mm"), while engineDateFormat works on the uncut text.
void TestOptions::formatNotation_data()
{
    QTest::addColumn<QString>("dateFmt");
    QTest::addColumn<QString>("timeFmt");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("qtDateTime");
    QTest::newRow("plain") << u"mm/dd/yyyy"_s << u"hh:mm"_s << u"mm/dd/ccyy"_s << u"MM/dd/yyyy hh:mm"_s;
    QTest::newRow("only the first yyyy") << u"yyyy yyyy"_s << u"hh:nn"_s << u"ccyy yyyy"_s << u"yyyy yyyy hh:mm"_s;
    QTest::newRow("two-digit year") << u"d.m.yy"_s << u"h:mm"_s << u"d.m.yy"_s << u"d.M.yy h:mm"_s;
    QTest::newRow("cut to the stored lengths")
        << u"dd/mm/yyyy-extra-long"_s << u"hh:mm:ss"_s << u"dd/mm/ccyy-extra-long"_s << u"dd/MM/yyyy-extr hh:mm"_s;
}

// No database is involved: engineDateFormat is called statically and ProgramFormats is built
// standalone.
void TestOptions::formatNotation()
{
    QFETCH(QString, dateFmt);
    QFETCH(QString, timeFmt);
    QFETCH(QString, engine);
    QFETCH(QString, qtDateTime);
    QCOMPARE(ProgramFormats::engineDateFormat(dateFmt), engine);
    ProgramFormats formats;
    formats.setFormats(dateFmt, timeFmt);
    QCOMPARE(formats.qtDateTimeFormat(), qtDateTime);
}

// Columns: the options field to set, the value offered, and whether the field takes it.
void TestOptions::unusableFormatRefusedAtTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("date: usual") << u"DateFmt"_s << u"dd.mm.yyyy"_s << true;
    // Read back in the wrong century ("26" is 1926): refused.
    QTest::newRow("date: two-digit year") << u"DateFmt"_s << u"m/d/yy"_s << false;
    QTest::newRow("date: empty") << u"DateFmt"_s << QString() << false;
    QTest::newRow("date: no year") << u"DateFmt"_s << u"mm/dd"_s << false;
    QTest::newRow("date: no day") << u"DateFmt"_s << u"mm/yyyy"_s << false;
    QTest::newRow("date: stray letter") << u"DateFmt"_s << u"mm/dd/yyyyq"_s << false;
    // A quote is refused even though the day, month and year letters are all there.
    QTest::newRow("date: quote") << u"DateFmt"_s << u"mm'dd'yyyy"_s << false;
    QTest::newRow("date: time letters") << u"DateFmt"_s << u"hh/dd/yyyy"_s << false;
    QTest::newRow("time: usual") << u"TimeFmt"_s << u"hh:mm"_s << true;
    // nn is taken as minutes, just like mm.
    QTest::newRow("time: nn minutes") << u"TimeFmt"_s << u"h:nn"_s << true;
    QTest::newRow("time: empty") << u"TimeFmt"_s << QString() << false;
    QTest::newRow("time: hours only") << u"TimeFmt"_s << u"hh"_s << false;
    QTest::newRow("time: date letters") << u"TimeFmt"_s << u"dd:mm"_s << false;
    QTest::newRow("time: digits") << u"TimeFmt"_s << u"12:mm"_s << false;
}

// A format the program cannot write and read back never reaches the record nor the formats
// in force.
void TestOptions::unusableFormatRefusedAtTheField()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    // The prior value is kept so a refused value can be shown to leave the field, the row and the
    // formats unchanged.
    const QString before = t->fieldByName(field)->asString();
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    bool refused = false;
    // Refusal surfaces from setValue as an EngineError with code InvalidValue, before the value
    // reaches the field.
    try {
        t->fieldByName(field)->setValue(value);
    } catch (const db::EngineError &e) {
        refused = true;
        QCOMPARE(e.code(), db::ErrorCode::InvalidValue);
    }
    QCOMPARE(refused, !accepted);
    QCOMPARE(t->fieldByName(field)->asString(), accepted ? value : before);
    // The post happens even after a refusal, to prove the stored row and the formats in force
    // still hold the earlier value.
    t->post();
    QCOMPARE(optionsValue(m_dm->adcOps, field).toString(), accepted ? value : before);
    // DateFmt is checked against the short date format, TimeFmt against the long time format.
    QCOMPARE(field == u"DateFmt"_s ? m_options->formats().shortDateFormat() : m_options->formats().longTimeFormat(),
             accepted ? value : before);
}

// The stored times carry 30 seconds, so these expected texts show the seconds dropped under both
// formats.
void TestOptions::timeFormatReachesTimeFields_data()
{
    QTest::addColumn<QString>("timeFmt");
    QTest::addColumn<QString>("dateFmt");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("moment");
    QTest::newRow("hh:mm") << u"hh:mm"_s << u"mm/dd/yyyy"_s << u"09:05"_s << u"07/04/2026 09:05"_s;
    QTest::newRow("h:nn") << u"h:nn"_s << u"dd.mm.yyyy"_s << u"9:05"_s << u"04.07.2026 9:05"_s;
}

// Time fields follow the long time format: no seconds unless the format shows them.
void TestOptions::timeFormatReachesTimeFields()
{
    QFETCH(QString, timeFmt);
    QFETCH(QString, dateFmt);
    QFETCH(QString, time);
    QFETCH(QString, moment);
    // The flight and leg are written before the options change; the leg shares Log_No L1 with the
    // flight.
    m_dm->adcOps.execute(u"INSERT INTO FLIGHT (Log_No, Flight_No) VALUES (?, ?)"_s, {u"L1"_s, u"1"_s});
    m_dm->adcOps.execute(u"INSERT INTO FLTLEG (Leg_No, Log_No, Time_Out, Out_TS) VALUES (?, ?, ?, ?)"_s,
                         {u"G1"_s, u"L1"_s, QTime(9, 5, 30), QDateTime(QDate(2026, 7, 4), QTime(9, 5, 30), Qt::UTC)});
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    t->fieldByName(u"TimeFmt"_s)->setValue(timeFmt);
    t->fieldByName(u"DateFmt"_s)->setValue(dateFmt);
    t->post();

    // A separate table on the same connection, opened after the post, shows the formats now
    // applied to time and timestamp fields.
    db::Table legs(&m_dm->adcOps, u"FLTLEG"_s);
    legs.open();
    legs.first();
    QCOMPARE(legs.fieldByName(u"Time_Out"_s)->text(), time);
    QCOMPARE(legs.fieldByName(u"Out_TS"_s)->text(), moment);
    // What is shown reads back (to the minute).
    legs.edit();
    // Parsing the shown text gives 9:05 with zero seconds; cancel then discards the edit so
    // nothing is stored.
    legs.fieldByName(u"Time_Out"_s)->setText(time);
    QCOMPARE(legs.fieldByName(u"Time_Out"_s)->asTime(), QTime(9, 5));
    legs.cancel();
}

// A missing count, or a missing or blank unit, is repaired to 1 and M, the new-record defaults,
// but only when no other connection holds the row; a complete pair is left alone.
void TestOptions::emptyGraceRepaired_data()
{
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QVariant>("unit");
    QTest::addColumn<bool>("lockedElsewhere");
    QTest::addColumn<bool>("repaired");
    QTest::newRow("no count") << QVariant() << QVariant(u"M"_s) << false << true;
    QTest::newRow("no unit") << QVariant(1) << QVariant() << false << true;
    QTest::newRow("blank unit") << QVariant(1) << QVariant(u" "_s) << false << true;
    QTest::newRow("neither") << QVariant() << QVariant() << false << true;
    QTest::newRow("neither, locked elsewhere") << QVariant() << QVariant() << true << false;
    QTest::newRow("set: left as it is") << QVariant(3) << QVariant(u"D"_s) << false << false;
}

void TestOptions::emptyGraceRepaired()
{
    QFETCH(QVariant, count);
    QFETCH(QVariant, unit);
    QFETCH(bool, lockedElsewhere);
    QFETCH(bool, repaired);
    openOptions();
    // The table is closed so the next open runs the repair logic against the altered row.
    m_dm->table(u"tblOptions"_s)->close();
    setOption(u"FARGrace_Cnt"_s, count);
    setOption(u"FARGrace_DM"_s, unit);

    // A second connection to the same data folder stands in for another program; its edit holds
    // the row locked.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table held(&other, u"Options"_s);
    held.open();
    held.first();
    if (lockedElsewhere)
        held.edit();

    openOptions();
    QVERIFY(m_errors.isEmpty());  // no lock message at opening
    const QVariant countNow = optionsValue(m_dm->adcOps, u"FARGrace_Cnt"_s);
    const QVariant unitNow = optionsValue(m_dm->adcOps, u"FARGrace_DM"_s);
    if (repaired) {
        QCOMPARE(countNow.toInt(), 1);
        QCOMPARE(unitNow.toString(), u"M"_s);
        QCOMPARE(m_options->current().farGraceCnt, 1);
        QCOMPARE(m_options->current().farGraceDM, u"M"_s);
    } else {
        // The row is left as written; units are trimmed because a blank " " may read back padded
        // or empty.
        QCOMPARE(countNow.isNull(), count.isNull());
        QCOMPARE(countNow.toInt(), count.toInt());
        QCOMPARE(unitNow.toString().trimmed(), unit.toString().trimmed());
    }
    // Whether or not it repaired, opening must not leave the table stuck in edit.
    QCOMPARE(m_dm->table(u"tblOptions"_s)->state(), db::DatasetState::Browse);
    // Cancelling releases the other connection's lock before that connection is destroyed.
    if (lockedElsewhere)
        held.cancel();
}

// "before" is posted first, so the rows with other letters or an empty value show that the earlier
// unit is kept, not reset.
void TestOptions::distanceUnitRule_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<calc::DistanceUnit>("unit");
    QTest::newRow("N") << u"K"_s << u"N"_s << calc::DistanceUnit::NauticalMiles;
    QTest::newRow("S") << u"K"_s << u"S"_s << calc::DistanceUnit::StatuteMiles;
    QTest::newRow("K") << u"N"_s << u"K"_s << calc::DistanceUnit::Kilometres;
    QTest::newRow("other letter keeps kilometres") << u"K"_s << u"X"_s << calc::DistanceUnit::Kilometres;
    QTest::newRow("other letter keeps nautical") << u"N"_s << u"M"_s << calc::DistanceUnit::NauticalMiles;
    QTest::newRow("empty keeps statute") << u"S"_s << QString() << calc::DistanceUnit::StatuteMiles;
}

void TestOptions::distanceUnitRule()
{
    QFETCH(QString, before);
    QFETCH(QString, letter);
    QFETCH(calc::DistanceUnit, unit);
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    // Two posts in order; an empty letter is written as null rather than an empty string.
    for (const QString &l : {before, letter}) {
        QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
        t->fieldByName(u"DistUnits"_s)->setValue(l.isEmpty() ? QVariant() : QVariant(l));
        t->post();
    }
    QCOMPARE(m_options->current().distanceUnit, unit);
}

// Months come from the six Med fields set below. Example: commercial, 2nd class, 40+ reads
// Med40_C_1, giving 9. Combinations with no field, such as airline 2nd class or commercial 3rd
// class, and classes outside 1 to 3, give 0.
void TestOptions::medicalValidity_data()
{
    QTest::addColumn<MedicalPrivilege>("privilege");
    QTest::addColumn<int>("medicalClass");
    QTest::addColumn<MedicalAgeGroup>("age");
    QTest::addColumn<int>("months");
    const auto atp = MedicalPrivilege::AirlineTransport;
    const auto com = MedicalPrivilege::Commercial;
    const auto pvt = MedicalPrivilege::Private;
    const auto young = MedicalAgeGroup::Under40;
    const auto old = MedicalAgeGroup::FortyOrOlder;
    // Distinct values in every Med field, so a swapped field or age group shows.
    QTest::newRow("airline, 1st, under 40") << atp << 1 << young << 11;
    QTest::newRow("airline, 1st, 40+") << atp << 1 << old << 5;
    QTest::newRow("airline, 2nd") << atp << 2 << young << 0;
    QTest::newRow("airline, 3rd, 40+") << atp << 3 << old << 0;
    QTest::newRow("commercial, 1st, under 40") << com << 1 << young << 13;
    QTest::newRow("commercial, 2nd, under 40") << com << 2 << young << 13;
    QTest::newRow("commercial, 2nd, 40+") << com << 2 << old << 9;
    QTest::newRow("commercial, 3rd") << com << 3 << young << 0;
    QTest::newRow("private, 1st, 40+") << pvt << 1 << old << 23;
    QTest::newRow("private, 2nd, under 40") << pvt << 2 << young << 61;
    QTest::newRow("private, 3rd, under 40") << pvt << 3 << young << 61;
    QTest::newRow("private, 3rd, 40+") << pvt << 3 << old << 23;
    QTest::newRow("class 0") << pvt << 0 << young << 0;
    QTest::newRow("class 4 is outside") << pvt << 4 << young << 0;
    QTest::newRow("class -1 is outside") << atp << -1 << old << 0;
}

void TestOptions::medicalValidity()
{
    QFETCH(MedicalPrivilege, privilege);
    QFETCH(int, medicalClass);
    QFETCH(MedicalAgeGroup, age);
    QFETCH(int, months);
    openOptions();
    m_dm->table(u"tblOptions"_s)->close();
    // Each field gets a different value, so reading the wrong field or age group gives a wrong
    // number.
    const QList<QPair<QString, int>> values{{u"Med_P_1"_s, 61},   {u"Med_C_1"_s, 13},  {u"Med_A_1"_s, 11},
                                            {u"Med40_P_1"_s, 23}, {u"Med40_C_1"_s, 9}, {u"Med40_A_1"_s, 5}};
    // Written by SQL while the table is closed; reopening loads them into current().
    for (const auto &[field, value] : values)
        setOption(field, value);
    openOptions();
    QCOMPARE(m_options->current().medicalMonths(privilege, medicalClass, age), months);
}

// A post reloads the record: loaded fires once, and only after the post. nextDayOffReloadWanted
// carries the new F121Sup_DayOffIn. Factor 2 selects UsAirForce, and 9 idle minutes give 108
// ticks.
void TestOptions::postReloadsAndAppliesRounding()
{
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    QSignalSpy loaded(m_options, &OptionsRecord::loaded);
    QSignalSpy dayOff(m_options, &OptionsRecord::nextDayOffReloadWanted);
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    t->fieldByName(u"RoundingFactor"_s)->setValue(2);
    t->fieldByName(u"F121Sup_DayOffIn"_s)->setValue(10);
    t->fieldByName(u"DBIdleMins"_s)->setValue(9);
    t->fieldByName(u"CompanyName"_s)->setValue(u"Tarn Air"_s);
    QCOMPARE(loaded.size(), 0);  // nothing changes in memory before the post
    t->post();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(dayOff.size(), 1);
    QCOMPARE(dayOff.at(0).at(0).toInt(), 10);
    QCOMPARE(m_options->current().companyName, u"Tarn Air"_s);
    QCOMPARE(m_options->formats().roundingScheme(), calc::RoundingScheme::UsAirForce);
    QCOMPARE(m_dm->inactivity().idleTickLimit(), 9 * 12);

    // A scheme number the tables do not have keeps the one in force.
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    // 17 matches no scheme, so the UsAirForce scheme set above stays.
    t->fieldByName(u"RoundingFactor"_s)->setValue(17);
    t->post();
    QCOMPARE(m_options->formats().roundingScheme(), calc::RoundingScheme::UsAirForce);
}

// Two owners of handlers on one table, the first made going first: the second keeps all of its
// handlers, dataset and field alike.
void TestOptions::rulesStayWhenAnotherOwnerGoesFirst()
{
    // The second record attaches to the same module; dropping the fixture's own record then
    // removes the handlers of the one that attached first.
    auto second = std::make_unique<OptionsRecord>(*m_dm);
    m_fx->dropOptions();
    // m_options pointed at the dropped record and is cleared so no test step uses it.
    m_options = nullptr;
    openOptions();
    db::Table *t = m_dm->table(u"tblOptions"_s);
    QSignalSpy loaded(second.get(), &OptionsRecord::loaded);
    QVERIFY(m_dm->TryEdit(t, 1, twq::core::Tell::User));
    // Zone validation still refuses 30, so the second record's field handler survived the drop.
    QVERIFY_THROWS_EXCEPTION(db::EngineError, t->fieldByName(u"Zone"_s)->setValue(30));
    t->fieldByName(u"CompanyName"_s)->setValue(u"Tarn Air"_s);
    t->post();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(second->current().companyName, u"Tarn Air"_s);
    // Going last, the table is left with none of them.
    second.reset();
    // Destroying the last owner leaves afterPost, afterOpen and the Zone validator all empty.
    QVERIFY(!t->afterPost && !t->afterOpen && !t->fieldByName(u"Zone"_s)->onValidate);
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestOptions)
#include "test_options.moc"
