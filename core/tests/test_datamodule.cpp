/*
 * Exercises the operations data module TdmOps against a fresh data folder that ModuleFixture
 * builds for each test: init creates the fixture and module, and cleanup destroys them, so no test
 * sees another's rows. UiLog records what the module asks of the user interface (errors, info,
 * beeps, busy on/off) through callbacks into the test object. The count and valueOf helpers read
 * rows back through SQL on the module's connection, apart from its cursors. A second Connection
 * and Table on the same folder, left in edit, stands for another workstation holding a record
 * lock. The fixture's localClock and utcClock replace the real clocks.
 */
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/MemTable.h"
#include "testsupport/DataFolders.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
namespace db = twq::dbmanage;

namespace {

// What the module asked of the user interface.
struct UiLog
{
    // Info messages land here too, so a test comparing errors sees both kinds.
    QStringList errors;
    int beeps = 0;
    int busyOn = 0;
    int busyOff = 0;

    DataModuleUi ui()
    {
        DataModuleUi u;
        // The callbacks capture this. Reassigning m_log in init keeps its address, so callbacks
        // made by ui() keep writing into the member.
        u.error = [this](const QString &m) { errors.append(m); };
        u.info = [this](const QString &m) { errors.append(m); };
        u.beep = [this] { ++beeps; };
        // On and off are counted apart, so a test can check that every busy-on was matched by a
        // busy-off.
        u.busy = [this](bool on) { on ? ++busyOn : ++busyOff; };
        return u;
    }
};

qint64 count(db::Connection &c, const QString &table, const QString &keyField, const QString &key)
{
    db::Query q(&c);
    // Table and field names are pasted into the text and only the key is bound, so callers pass
    // literal names only.
    q.setSql(u"SELECT COUNT(*) AS N FROM %1 WHERE %2=:K"_s.arg(table, keyField));
    q.setParam(u"K"_s, key, db::ParamType::String);
    q.open();
    // COUNT(*) returns one row even when nothing matches, so N is 0 rather than missing.
    return q.fieldByName(u"N"_s)->asInteger();
}

QVariant valueOf(db::Connection &c, const QString &table, const QString &field, const QString &keyField,
                 const QString &key)
{
    db::Query q(&c);
    q.setSql(u"SELECT %1 AS V FROM %2 WHERE %3=:K"_s.arg(field, table, keyField));
    q.setParam(u"K"_s, key, db::ParamType::String);
    q.open();
    return q.fieldByName(u"V"_s)->value();
}

}  // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyText_data();
    void keyText();
    void keysInOneClockTickDiffer();
    void modifiedStamp();
    void tryEditAttempts_data();
    void tryEditAttempts();
    void tryEditRefusesNonTables();
    void ownInsertOperation();
    void stickyEditFollowsScroll_data();
    void stickyEditFollowsScroll();
    void idleRecordIsPostedAndDataChangeResets();
    void failedIdlePostIsRetriedNextTick_data();
    void failedIdlePostIsRetriedNextTick();
    void optionalFieldVisibilityIsShared();
    void stepField_data();
    void stepField();
    void stepKeyOnOtherTypeBeeps();
    void calculatorResult_data();
    void calculatorResult();
    void moveFirstRowUpOnlyBeeps();
    void moveRowSwapsSequence();
    void moveRowRolledBackWhenSecondLockFails_data();
    void moveRowRolledBackWhenSecondLockFails();
    void openFailsWholeWhenTableMissing();
    void cascadeDelete_data();
    void cascadeDelete();
    void statementRunnerReportsFailure();
    void presenceMarkerLifetime();
    void viewSettingsKeptPerWorkstation();
    void remoteServerSettingChoosesTheJournal_data();
    void remoteServerSettingChoosesTheJournal();
    void scriptLoader();

private:
    void addAirport(const QString &key, const QString &id);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    UiLog m_log;
};

void TestDataModule::initTestCase()
{}

void TestDataModule::init()
{
    // Counts start at zero for each test.
    m_log = UiLog();
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui = m_log.ui();
    setup.optionsRecord = false;  // the module alone
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    // m_dm points into the fixture; cleanup clears it before the fixture is destroyed.
    m_dm = &m_fx->dm();
}

void TestDataModule::cleanup()
{
    m_dm = nullptr;
    m_fx.reset();
}

void TestDataModule::addAirport(const QString &key, const QString &id)
{
    // Inserted straight into the data before OpenOpsTables, so the cursors see it once opened. The
    // name is "Field " plus the id, e.g. "Field KAAA".
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (Arpt_No, ID, Name) VALUES (?, ?, ?)"_s, {key, id, u"Field "_s + id});
}

void TestDataModule::keyText_data()
{
    // The digits of the day value, without the point, are padded with zeros or cut to fifteen. For
    // example, 46000.5 gives "460005" plus nine zeros, and 46369.12345678912345 keeps only
    // "463691234567891".
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("key");
    QTest::newRow("six digits gain nine zeros") << 46000.5 << u"460005000000000"_s;
    QTest::newRow("whole day") << 46369.0 << u"463690000000000"_s;
    QTest::newRow("fifteen digits kept") << 46369.1234567891 << u"463691234567891"_s;
    QTest::newRow("more digits cut to fifteen significant") << 46369.12345678912345 << u"463691234567891"_s;
}

void TestDataModule::keyText()
{
    QFETCH(double, days);
    QFETCH(QString, key);
    QCOMPARE(TdmOps::RecordKeyText(days), key);
}

void TestDataModule::keysInOneClockTickDiffer()
{
    const QDateTime t0(QDate(2026, 12, 13), QTime(14, 30, 0, 0));
    int reads = 0;
    // The clock stands still for three reads, then moves by a millisecond.
    m_fx->localClock = [&] { return ++reads <= 3 ? t0 : t0.addMSecs(1); };
    const QString a = m_dm->NewRecordKey();
    const QString b = m_dm->NewRecordKey();
    const QString c = m_dm->NewRecordKey();
    const QString d = m_dm->NewRecordKey();
    for (const QString &k : {a, b, c, d})
        QCOMPARE(k.size(), 15);
    // Within the tick each key is the next after the one before, at once; once the clock has
    // moved on, the clock's key again.
    QVERIFY(a < b);
    QVERIFY(b < c);
    QVERIFY(c < d);
    // Keys from the same tick follow on as integers: b is a + 1 and c is a + 2. A reads count of
    // four shows that each key reads the clock exactly once.
    QCOMPARE(b.toLongLong(), a.toLongLong() + 1);
    QCOMPARE(c.toLongLong(), a.toLongLong() + 2);
    QCOMPARE(reads, 4);
    // The fraction is 14.5 hours plus 1 ms over the 86,400,000 ms of a day. Once the clock has
    // moved, d is the clock's own key again rather than c + 1.
    QCOMPARE(d, TdmOps::RecordKeyText(46369.0 + (14.5 * 3600000 + 1) / 86400000.0));
}

void TestDataModule::modifiedStamp()
{
    QVERIFY(m_dm->OpenOpsTables());
    const QDateTime stamp(QDate(2026, 7, 4), QTime(18, 0), Qt::UTC);
    // A fixed UTC stamp lets Modified be compared exactly after each post.
    m_fx->utcClock = [&] { return stamp; };
    db::Table *rt = m_dm->table(u"tblPilots"_s);
    m_dm->adcOps.execute(u"INSERT INTO PILOTS (Pilot_No, Last_Name, Archived) VALUES (?, ?, 0)"_s,
                         {u"P1"_s, u"ABLE"_s});
    rt->refresh();
    rt->first();
    // The first pass has no user name, and the record then holds the text "(null)" in ModifiedBy.
    // Each post also stamps Modified from utcClock.
    for (const QString &user : {QString(), u"JONES"_s}) {
        m_dm->userName = user;
        QVERIFY(m_dm->TryEdit(rt, 1, twq::core::Tell::User));
        rt->fieldByName(u"Pilot_ID"_s)->setValue(u"X"_s + user);
        rt->post();
        QCOMPARE(valueOf(m_dm->adcOps, u"PILOTS"_s, u"ModifiedBy"_s, u"Pilot_No"_s, u"P1"_s).toString(),
                 user.isEmpty() ? u"(null)"_s : user);
        QCOMPARE(rt->fieldByName(u"Modified"_s)->asDateTime(), stamp);
    }
}

void TestDataModule::tryEditAttempts_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("tried");
    // Asking for zero attempts still makes one, and a request for n makes n.
    QTest::newRow("0 counts as 1") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("3") << 3 << 3;
}

void TestDataModule::tryEditAttempts()
{
    QFETCH(int, attempts);
    QFETCH(int, tried);
    addAirport(u"A1"_s, u"KAAA"_s);
    QVERIFY(m_dm->OpenOpsTables());
    db::Table *airports = m_dm->table(u"tblAirports"_s);
    airports->first();
    int tries = 0;
    // beforeEdit runs once per attempt, so tries counts the attempts TryEdit made.
    const db::Subscription counting = airports->beforeEdit.add([&](db::Dataset &) { ++tries; });

    // Free record: one attempt is enough whatever was asked.
    QVERIFY(m_dm->TryEdit(airports, attempts, twq::core::Tell::User));
    QCOMPARE(tries, 1);
    airports->cancel();

    // Another workstation holds it.
    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table held(&other, u"AIRPORTS"_s);
    held.open();
    held.first();
    // Leaving this cursor in edit holds the record's lock on the other connection.
    held.edit();
    tries = 0;
    QVERIFY(!m_dm->TryEdit(airports, attempts, twq::core::Tell::User));
    QCOMPARE(tries, tried);
    // Tell::User shows the lock message once after all attempts; the Tell::Quiet call below adds
    // none.
    QCOMPARE(m_log.errors, QStringList{u"Record is locked by another user. Try again later."_s});
    // After the failed attempts the cursor is left in browse, not half-edited.
    QCOMPARE(airports->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->TryEdit(airports, attempts, twq::core::Tell::Quiet));
    QCOMPARE(m_log.errors.size(), 1);
    // Across both failed calls every busy-on was matched by a busy-off.
    QCOMPARE(m_log.busyOn, m_log.busyOff);
    held.cancel();
    // Once the lock is released, TryDelete gets its lock and the row leaves the data.
    QVERIFY(m_dm->TryDelete(airports, attempts, twq::core::Tell::User));
    QCOMPARE(count(m_dm->adcOps, u"AIRPORTS"_s, u"Arpt_No"_s, u"A1"_s), 0);
}

void TestDataModule::tryEditRefusesNonTables()
{
    db::Query *q = m_dm->query(u"qryOps"_s);
    QVERIFY(q);
    try {
        // A query is refused by throwing DataModuleError with this text, not by returning false.
        m_dm->TryEdit(q, 1, twq::core::Tell::User);
        QFAIL("a query was accepted");
    } catch (const twq::core::DataModuleError &e) {
        QCOMPARE(e.message(), u"DataSet is not an ADS Table!"_s);
    }
}

void TestDataModule::stickyEditFollowsScroll_data()
{
    QTest::addColumn<int>("sticky");
    QTest::addColumn<bool>("multiRecord");
    QTest::addColumn<bool>("editsNext");
    // Scrolling carries the edit on to the next record only when the edit is sticky and
    // multi-record editing is on.
    QTest::newRow("sticky, multi-record on") << 1 << true << true;
    QTest::newRow("sticky, multi-record off") << 1 << false << false;
    QTest::newRow("not sticky") << 0 << true << false;
}

void TestDataModule::stickyEditFollowsScroll()
{
    QFETCH(int, sticky);
    QFETCH(bool, multiRecord);
    QFETCH(bool, editsNext);
    addAirport(u"A1"_s, u"KAAA"_s);
    addAirport(u"A2"_s, u"KBBB"_s);
    QVERIFY(m_dm->OpenOpsTables());
    twq::core::EditingToggles toggles;
    toggles.multiRecordEditing = multiRecord;
    m_dm->SetEditingToggles(toggles);
    db::Table *airports = m_dm->table(u"tblAirports"_s);
    airports->first();
    QVERIFY(m_dm->TryEdit(airports, 2, twq::core::Tell::User));
    if (sticky)
        m_dm->MarkStickyEdit(*airports);
    airports->fieldByName(u"Name"_s)->setValue(u"First"_s);
    // In every row, scrolling posts the first record, as the check on A1's name below shows.
    airports->next();
    QCOMPARE(airports->fieldByName(u"Arpt_No"_s)->asString(), u"A2"_s);
    QCOMPARE(airports->state(), editsNext ? db::DatasetState::Edit : db::DatasetState::Browse);
    QCOMPARE(valueOf(m_dm->adcOps, u"AIRPORTS"_s, u"Name"_s, u"Arpt_No"_s, u"A1"_s).toString(), u"First"_s);
}

void TestDataModule::ownInsertOperation()
{
    QVERIFY(m_dm->OpenOpsTables());
    const QString component = u"tblAirports"_s;
    db::Table *airports = m_dm->table(component);
    // A rule of the kind the owning subsystems install: only the program's insert passes.
    const db::Subscription rule = airports->beforeInsert.add([&](db::Dataset &) {
        if (!m_dm->insertAllowed(component))
            throw twq::AbortError();
    });
    QSignalSpy inserted(m_dm, &TdmOps::recordInserted);
    try {
        airports->append();
        QFAIL("an insert outside the program's operation went through");
    } catch (const twq::AbortError &) {
    }
    QCOMPARE(inserted.count(), 0);
    // InsertRecord opens the gate only for its own append. Afterwards insertAllowed is false
    // again, and the one signal carries the component name.
    QVERIFY(m_dm->InsertRecord(component));
    QCOMPARE(airports->state(), db::DatasetState::Insert);
    QVERIFY(!m_dm->insertAllowed(component));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().first().toString(), component);
}

void TestDataModule::idleRecordIsPostedAndDataChangeResets()
{
    addAirport(u"A1"_s, u"KAAA"_s);
    QVERIFY(m_dm->OpenOpsTables());
    m_dm->inactivity().setIdleMinutes(2);  // below the floor of 5 minutes
    const int limit = m_dm->inactivity().idleTickLimit();
    // A setting below the floor yields the limit of the floor, 60 ticks.
    QCOMPARE(limit, 60);
    db::Table *airports = m_dm->table(u"tblAirports"_s);
    airports->first();
    QVERIFY(m_dm->TryEdit(airports, 1, twq::core::Tell::User));
    m_dm->MarkStickyEdit(*airports);
    airports->fieldByName(u"Name"_s)->setValue(u"Typed once"_s);

    // limit − 1 ticks leave the record in edit; one more tick would post it.
    for (int i = 1; i < limit; ++i)
        m_dm->inactivity().Tick();
    QVERIFY(airports->isEditing());
    // Typing resets the count: a whole limit again before the post.
    airports->fieldByName(u"Name"_s)->setValue(u"Typed again"_s);
    QCOMPARE(m_dm->inactivity().inactivityCount(u"tblAirports"_s), 0);
    {
        const twq::core::OperationScope batch(*m_dm, twq::core::Intent::Batch);
        // The scope ends at the closing brace, and ticks count again after it.
        m_dm->inactivity().Tick();  // a batch: the timer stands still
    }
    for (int i = 1; i < limit; ++i)
        m_dm->inactivity().Tick();
    QVERIFY(airports->isEditing());
    QCOMPARE(m_log.beeps, 0);
    // The limit-th tick posts the record, ends its sticky state, beeps once and leaves
    // postingByTimer false again.
    m_dm->inactivity().Tick();
    QCOMPARE(airports->state(), db::DatasetState::Browse);
    QVERIFY(!m_dm->IsStickyEdit(*airports));
    QVERIFY(!m_dm->postingByTimer);
    QCOMPARE(m_log.beeps, 1);
    QCOMPARE(valueOf(m_dm->adcOps, u"AIRPORTS"_s, u"Name"_s, u"Arpt_No"_s, u"A1"_s).toString(), u"Typed again"_s);
    // With nothing in edit, a further tick neither posts nor beeps.
    m_dm->inactivity().Tick();
    QCOMPARE(m_log.beeps, 1);
}

// Whatever kind of error refuses the timer's post (the engine's, a rule's), it is shown, the
// records stay in edit and the next tick tries again.
void TestDataModule::failedIdlePostIsRetriedNextTick_data()
{
    QTest::addColumn<bool>("byRule");
    QTest::newRow("engine error") << false;
    QTest::newRow("rule refusal") << true;
}

void TestDataModule::failedIdlePostIsRetriedNextTick()
{
    QFETCH(bool, byRule);
    addAirport(u"A1"_s, u"KAAA"_s);
    QVERIFY(m_dm->OpenOpsTables());
    db::Table *airports = m_dm->table(u"tblAirports"_s);
    db::Table *aircraft = m_dm->table(u"tblAircraft"_s);
    airports->first();
    QVERIFY(m_dm->TryEdit(airports, 1, twq::core::Tell::User));
    airports->fieldByName(u"Name"_s)->setValue(u"Changed"_s);
    // A record of an earlier source that cannot be posted ends the pass before the airport.
    aircraft->append();
    bool refuse = true;
    // The post runs from the timer, so postingByTimer is true inside the rule. The engine error
    // and the rule's error take the same path.
    const db::Subscription rule = aircraft->beforePost.add([&](db::Dataset &) {
        QVERIFY(m_dm->postingByTimer);
        if (refuse && byRule)
            throw twq::core::DataModuleError(u"refused"_s);
        if (refuse)
            throw db::EngineError(db::ErrorCode::SqlError, u"refused"_s);
    });
    // The failed pass shows the error once, does not beep and leaves both records in edit. It
    // keeps the count at the limit, so the very next tick retries.
    for (int i = 0; i < m_dm->inactivity().idleTickLimit(); ++i)
        m_dm->inactivity().Tick();
    QCOMPARE(m_log.errors, QStringList{u"refused"_s});
    QCOMPARE(m_log.beeps, 0);
    QVERIFY(!m_dm->postingByTimer);
    QVERIFY(aircraft->isEditing());
    QVERIFY(airports->isEditing());
    QCOMPARE(m_dm->inactivity().inactivityCount(u"tblAircraft"_s), m_dm->inactivity().idleTickLimit());

    refuse = false;
    // With the refusal lifted, one tick posts both records and beeps once.
    m_dm->inactivity().Tick();
    QVERIFY(!aircraft->isEditing());
    QVERIFY(!airports->isEditing());
    QCOMPARE(m_log.beeps, 1);
}

void TestDataModule::optionalFieldVisibilityIsShared()
{
    QVERIFY(m_dm->OpenOpsTables());
    db::Field *field = m_dm->table(u"tblFltLeg"_s)->fieldByName(u"Leg"_s);
    field->tag = 1;
    // The toggle hides the field here and stores its state in the shared data folder.
    m_dm->ToggleOptionalField(*field);
    QVERIFY(!field->visible);

    // Another workstation reads it when its leg table opens.
    twq::core::TdmOptions hooks;
    hooks.freshnessIntervalMs = 0;
    TdmOps second(m_log.ui(), hooks);
    second.ConnectOps(m_fx->dataFolder());
    db::Table *legs = second.table(u"tblFltLeg"_s);
    // Both fields carry tag 1 in the second module, but only Leg comes up hidden: the stored state
    // is kept per field.
    legs->fieldByName(u"Leg"_s)->tag = 1;
    legs->fieldByName(u"Log_No"_s)->tag = 1;
    QVERIFY(second.OpenOpsTables());
    QVERIFY(!legs->fieldByName(u"Leg"_s)->visible);
    QVERIFY(legs->fieldByName(u"Log_No"_s)->visible);
}

void TestDataModule::stepField_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<int>("step");
    QTest::addColumn<QVariant>("after");
    const auto t = [](db::FieldType ft) { return int(ft); };
    // Time wraps at midnight and keeps its seconds, so 23:59:07 + 1 min gives 00:00:07.
    QTest::newRow("23:59 + 1 min") << t(db::FieldType::Time) << QVariant(QTime(23, 59, 7)) << 1
                                   << QVariant(QTime(0, 0, 7));
    QTest::newRow("00:00 - 1 min") << t(db::FieldType::Time) << QVariant(QTime(0, 0)) << -1 << QVariant(QTime(23, 59));
    QTest::newRow("10:15 + 1 min") << t(db::FieldType::Time) << QVariant(QTime(10, 15)) << 1 << QVariant(QTime(10, 16));
    // Doubles step by a tenth, dates by a day across the year end, and integers by one, also below
    // zero.
    QTest::newRow("float + tenth") << t(db::FieldType::Double) << QVariant(1.5) << 1 << QVariant(1.6);
    QTest::newRow("float - tenth") << t(db::FieldType::Double) << QVariant(1.5) << -1 << QVariant(1.4);
    QTest::newRow("date + day") << t(db::FieldType::Date) << QVariant(QDate(2026, 12, 31)) << 1
                                << QVariant(QDate(2027, 1, 1));
    QTest::newRow("integer - 1") << t(db::FieldType::Integer) << QVariant(0) << -1 << QVariant(-1);
    QTest::newRow("short + 1") << t(db::FieldType::ShortInt) << QVariant(4) << 1 << QVariant(5);
}

void TestDataModule::calculatorResult_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<double>("after");
    // The value is written only when the field is writable and the record is in edit; Clear writes
    // 0.
    QTest::newRow("value taken") << true << false << true << 2.5;
    QTest::newRow("clear") << true << true << true << 0.0;
    QTest::newRow("edit not writable") << false << false << true << 1.0;
    QTest::newRow("record browsing") << true << false << false << 1.0;
}

void TestDataModule::calculatorResult()
{
    QFETCH(bool, writable);
    QFETCH(bool, clear);
    QFETCH(bool, editing);
    QFETCH(double, after);
    db::MemTable mem({db::FieldDef{u"F"_s, db::FieldType::Double, 8, 1}});
    mem.open();
    mem.append();
    mem.fieldByName(u"F"_s)->setValue(1.0);
    mem.post();
    if (editing)
        mem.edit();
    m_dm->CalcClick(*mem.fieldByName(u"F"_s), writable, clear ? TdmOps::CalcButton::Clear : TdmOps::CalcButton::Value,
                    2.5);
    QCOMPARE(mem.fieldByName(u"F"_s)->asFloat(), after);
}

void TestDataModule::stepField()
{
    QFETCH(int, type);
    QFETCH(QVariant, before);
    QFETCH(int, step);
    QFETCH(QVariant, after);
    const db::FieldType ft = db::FieldType(type);
    // Double fields get one decimal place, and other types none.
    db::FieldDef def{u"F"_s, ft, ft == db::FieldType::Double ? 8 : 4, ft == db::FieldType::Double ? 1 : 0};
    db::MemTable mem({def});
    mem.open();
    mem.append();
    mem.fieldByName(u"F"_s)->setValue(before);
    mem.post();
    // Browsing without automatic edit: the key does nothing.
    QVERIFY(
        m_dm->StepFieldByKey(*mem.fieldByName(u"F"_s), step > 0 ? u'+' : u'-', Qt::NoModifier, TdmOps::AutoEdit::Off));
    QCOMPARE(mem.fieldByName(u"F"_s)->value(), before);
    mem.edit();
    QVERIFY(
        m_dm->StepFieldByKey(*mem.fieldByName(u"F"_s), step > 0 ? u'+' : u'-', Qt::NoModifier, TdmOps::AutoEdit::Off));
    if (ft == db::FieldType::Double)
        QCOMPARE(mem.fieldByName(u"F"_s)->asFloat(), after.toDouble());
    else
        QCOMPARE(mem.fieldByName(u"F"_s)->value(), after);
    QCOMPARE(m_log.beeps, 0);
}

void TestDataModule::stepKeyOnOtherTypeBeeps()
{
    db::MemTable mem({db::FieldDef{u"F"_s, db::FieldType::Character, 10, 0}});
    mem.open();
    mem.append();
    mem.fieldByName(u"F"_s)->setValue(u"ABC"_s);
    // 'x' is not a step key: the call returns false and does not beep. '+' on a character field is
    // taken, leaves the text alone and beeps once.
    QVERIFY(!m_dm->StepFieldByKey(*mem.fieldByName(u"F"_s), u'x', Qt::NoModifier, TdmOps::AutoEdit::On));
    QVERIFY(m_dm->StepFieldByKey(*mem.fieldByName(u"F"_s), u'+', Qt::NoModifier, TdmOps::AutoEdit::On));
    QCOMPARE(mem.fieldByName(u"F"_s)->asString(), u"ABC"_s);
    QCOMPARE(m_log.beeps, 1);
}

// A pilot with three check rides in sequence 1, 2, 3.
static void addCheckRides(db::Connection &c)
{
    c.execute(u"INSERT INTO PILOTS (Pilot_No, Last_Name, Archived) VALUES (?, ?, 0)"_s, {u"P1"_s, u"ABLE"_s});
    for (int i = 1; i <= 3; ++i)
        c.execute(u"INSERT INTO CHKRIDES (ChkRide_No, Pilot_No, SeqNo, Description) VALUES (?, ?, ?, ?)"_s,
                  {u"C%1"_s.arg(i), u"P1"_s, i, u"Check %1"_s.arg(i)});
}

void TestDataModule::moveFirstRowUpOnlyBeeps()
{
    addCheckRides(m_dm->adcOps);
    QVERIFY(m_dm->OpenOpsTables());
    m_dm->table(u"tblPilots"_s)->first();
    db::Table *rides = m_dm->table(u"tblChkRides"_s);
    rides->first();
    QCOMPARE(rides->fieldByName(u"ChkRide_No"_s)->asString(), u"C1"_s);
    // The first row cannot move up: the call returns false, beeps once, shows no error and leaves
    // the sequence numbers as they were.
    QVERIFY(!m_dm->MoveRecord(*rides, u"SeqNo"_s, -1));
    QCOMPARE(m_log.beeps, 1);
    QVERIFY(m_log.errors.isEmpty());
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(valueOf(m_dm->adcOps, u"CHKRIDES"_s, u"SeqNo"_s, u"ChkRide_No"_s, u"C%1"_s.arg(i)).toInt(), i);
}

void TestDataModule::moveRowSwapsSequence()
{
    addCheckRides(m_dm->adcOps);
    QVERIFY(m_dm->OpenOpsTables());
    m_dm->table(u"tblPilots"_s)->first();
    db::Table *rides = m_dm->table(u"tblChkRides"_s);
    QVERIFY(rides->locate({u"ChkRide_No"_s}, {u"C3"_s}));
    // Moving C3 up swaps its SeqNo with C2's; the cursor stays on C3 and is back in browse.
    QVERIFY(m_dm->MoveRecord(*rides, u"SeqNo"_s, -1));
    QCOMPARE(valueOf(m_dm->adcOps, u"CHKRIDES"_s, u"SeqNo"_s, u"ChkRide_No"_s, u"C3"_s).toInt(), 2);
    QCOMPARE(valueOf(m_dm->adcOps, u"CHKRIDES"_s, u"SeqNo"_s, u"ChkRide_No"_s, u"C2"_s).toInt(), 3);
    QCOMPARE(rides->fieldByName(u"ChkRide_No"_s)->asString(), u"C3"_s);
    QCOMPARE(rides->state(), db::DatasetState::Browse);
    QCOMPARE(m_log.beeps, 0);
}

void TestDataModule::moveRowRolledBackWhenSecondLockFails_data()
{
    QTest::addColumn<QString>("heldElsewhere");
    QTest::addColumn<int>("direction");
    QTest::newRow("moving up, the moved row held") << u"C3"_s << -1;
    QTest::newRow("moving down, the moved row held") << u"C1"_s << 1;
}

// The neighbour is locked and posted first; when the moved row itself cannot be locked (another
// workstation has it) the neighbour's change is rolled back with the rest: no two rows end up
// with one sequence number.
void TestDataModule::moveRowRolledBackWhenSecondLockFails()
{
    QFETCH(QString, heldElsewhere);
    QFETCH(int, direction);
    addCheckRides(m_dm->adcOps);
    QVERIFY(m_dm->OpenOpsTables());
    m_dm->table(u"tblPilots"_s)->first();
    db::Table *rides = m_dm->table(u"tblChkRides"_s);
    QVERIFY(rides->locate({u"ChkRide_No"_s}, {heldElsewhere}));

    db::Connection other;
    other.open(m_fx->dataFolder());
    db::Table holder(&other, u"CHKRIDES"_s);
    holder.open();
    QVERIFY(holder.locate({u"ChkRide_No"_s}, {heldElsewhere}));
    holder.edit();

    // The move fails, every SeqNo is back at 1, 2, 3, and the cursor is on the held row in browse.
    QVERIFY(!m_dm->MoveRecord(*rides, u"SeqNo"_s, direction));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(valueOf(m_dm->adcOps, u"CHKRIDES"_s, u"SeqNo"_s, u"ChkRide_No"_s, u"C%1"_s.arg(i)).toInt(), i);
    QCOMPARE(rides->state(), db::DatasetState::Browse);
    QCOMPARE(rides->fieldByName(u"ChkRide_No"_s)->asString(), heldElsewhere);
    holder.cancel();
    // Once free, the same move goes through.
    QVERIFY(m_dm->MoveRecord(*rides, u"SeqNo"_s, direction));
}

void TestDataModule::openFailsWholeWhenTableMissing()
{
    QVERIFY(m_dm->OpenOpsTables());
    // Names that are not tables give no Table and are skipped.
    for (const QString &name : TdmOps::opsOpenOrder()) {
        if (db::Table *t = m_dm->table(name))
            QVERIFY2(t->isActive(), qPrintable(name));
    }
    m_dm->CloseOpsTables();
    for (const QString &name : TdmOps::opsCloseOrder()) {
        if (db::Dataset *d = m_dm->dataset(name))
            QVERIFY2(!d->isActive(), qPrintable(name));
    }

    // The last table of the set is gone: nothing stays open.
    m_dm->adcOps.dropTable(u"VENDAUTH"_s);
    QVERIFY(!m_dm->OpenOpsTables());
    // One error is shown, and every dataset is closed again: the set opens whole or not at all.
    QCOMPARE(m_log.errors.size(), 1);
    QVERIFY(!m_log.errors.first().isEmpty());
    for (const QString &name : TdmOps::opsOpenOrder()) {
        if (db::Dataset *d = m_dm->dataset(name))
            QVERIFY2(!d->isActive(), qPrintable(name));
    }
}

void TestDataModule::cascadeDelete_data()
{
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<bool>("lockMaster");
    QTest::addColumn<bool>("deleted");
    const QStringList details{u"FltLeg.ADT"_s, u"Passenger.adt"_s};
    QTest::newRow("all statements succeed") << details << false << true;
    // A detail naming a missing table fails the whole delete, so the master and the earlier
    // details stay.
    QTest::newRow("a detail statement fails") << (details + QStringList{u"NoSuchTable.ADT"_s}) << false << false;
    QTest::newRow("master locked elsewhere") << details << true << false;
}

void TestDataModule::cascadeDelete()
{
    QFETCH(QStringList, details);
    QFETCH(bool, lockMaster);
    QFETCH(bool, deleted);
    db::Connection &c = m_dm->adcOps;
    // A second flight's legs must survive in every case: the key is bound, not matched loosely.
    for (const QString &log : {u"L1"_s, u"L2"_s}) {
        c.execute(u"INSERT INTO FLIGHT (Log_No, Flight_No, Archived) VALUES (?, ?, 0)"_s, {log, log});
        c.execute(u"INSERT INTO FLTLEG (Leg_No, Log_No, Leg) VALUES (?, ?, 1)"_s, {log + u"A"_s, log});
        c.execute(u"INSERT INTO FLTLEG (Leg_No, Log_No, Leg) VALUES (?, ?, 2)"_s, {log + u"B"_s, log});
        c.execute(u"INSERT INTO PASSENGER (Passenger_No, Log_No, Name) VALUES (?, ?, ?)"_s,
                  {log + u"P"_s, log, u"DOE"_s});
    }
    QVERIFY(m_dm->OpenOpsTables());
    db::Table *flights = m_dm->table(u"tblFltLog"_s);
    QVERIFY(flights->locate({u"Log_No"_s}, {u"L1"_s}));

    db::Connection other;
    // Opened only when the master is to be locked; otherwise held stays unused.
    db::Table held(&other, u"FLIGHT"_s);
    if (lockMaster) {
        other.open(m_fx->dataFolder());
        held.open();
        QVERIFY(held.locate({u"Log_No"_s}, {u"L1"_s}));
        held.edit();
    }
    QCOMPARE(m_dm->CascadeDelete(*flights, u"Log_No"_s, details), deleted);
    // When nothing is deleted, L1 keeps its flight, its two legs and its passenger.
    const qint64 left = deleted ? 0 : 1;
    QCOMPARE(count(c, u"FLIGHT"_s, u"Log_No"_s, u"L1"_s), left);
    QCOMPARE(count(c, u"FLTLEG"_s, u"Log_No"_s, u"L1"_s), left * 2);
    QCOMPARE(count(c, u"PASSENGER"_s, u"Log_No"_s, u"L1"_s), left);
    // L2's legs survive in every row, so the delete matched only L1's key.
    QCOMPARE(count(c, u"FLTLEG"_s, u"Log_No"_s, u"L2"_s), 2);
    QCOMPARE(m_log.errors, deleted ? QStringList() : QStringList{u"Record deletion failed. Try again later."_s});
    QCOMPARE(m_log.busyOn, m_log.busyOff);
}

void TestDataModule::statementRunnerReportsFailure()
{
    db::Query &q = m_dm->qryOps();
    // A statement that changes no rows still succeeds.
    QVERIFY(m_dm->ExecSql(q, u"UPDATE AIRPORTS SET Name = 'X' WHERE 1=0"_s));
    QVERIFY(m_log.errors.isEmpty());
    QVERIFY(!m_dm->ExecSql(q, u"UPDATE NoSuchTable SET Name = 'X'"_s));
    QCOMPARE(m_log.errors.size(), 1);
    QVERIFY2(m_log.errors.first().startsWith(u"qryOps failed! ADS/SQL ERROR: "_s), qPrintable(m_log.errors.first()));
    addAirport(u"A1"_s, u"KAAA"_s);
    addAirport(u"A2"_s, u"KBBB"_s);
    // ScalarQuery reads the column named EXPR; a column under any other alias throws EngineError,
    // as shown below.
    QCOMPARE(m_dm->ScalarQuery(u"SELECT COUNT(*) AS EXPR FROM AIRPORTS"_s), 2);
    // The scalar takes bound values and leaves the statement query alone.
    QCOMPARE(m_dm->ScalarQuery(u"SELECT COUNT(*) AS EXPR FROM AIRPORTS WHERE ID = ?"_s, {u"KBBB"_s}), 1);
    // A bound value is matched literally, so quote characters in it find nothing.
    QCOMPARE(m_dm->ScalarQuery(u"SELECT COUNT(*) AS EXPR FROM AIRPORTS WHERE ID = ?"_s, {u"' OR 1=1 --"_s}), 0);
    QVERIFY_THROWS_EXCEPTION(db::EngineError, m_dm->ScalarQuery(u"SELECT COUNT(*) AS N FROM AIRPORTS"_s));
    // The scalar queries left qryOps holding the last statement ExecSql ran.
    QCOMPARE(q.sql(), u"UPDATE NoSuchTable SET Name = 'X'"_s);
}

void TestDataModule::viewSettingsKeptPerWorkstation()
{
    const QString iniPath = m_fx->folder().filePath(u"TarnwickQ.ini"_s);
    twq::ini::IniFile ini(iniPath);
    ini.writeInteger(u"dmOps"_s, u"FltLogView"_s, 2);
    ini.writeBool(u"ADS"_s, u"ForceADSRemote"_s, true);
    {
        TdmOps dm;
        dm.workstation().Bind(iniPath);
        QVERIFY(dm.workstation().forceAdsRemote());
        QCOMPARE(dm.workstation().viewSetting(u"FltLogView"_s), 2);
        QCOMPARE(dm.workstation().viewSetting(u"SquawkView"_s), 0);
        dm.workstation().setViewSetting(u"SquawkView"_s, 3);
        // Kept in memory while the module lives: another program's write is not picked up.
        ini.writeInteger(u"dmOps"_s, u"FltLogView"_s, 1);
    }
    // The module writes its view settings when it ends: its own change, its in-memory 2 over the
    // other program's 1, and 0 for a setting never set.
    QCOMPARE(ini.readInteger(u"dmOps"_s, u"SquawkView"_s, -1), 3);
    QCOMPARE(ini.readInteger(u"dmOps"_s, u"FltLogView"_s, -1), 2);
    QCOMPARE(ini.readInteger(u"dmOps"_s, u"AcftMaintView"_s, -1), 0);
}

// "Always Use ADS Remote Server": a local data folder that other machines reach over the
// network keeps the rollback journal (WAL would need shared memory they do not get).
void TestDataModule::remoteServerSettingChoosesTheJournal_data()
{
    QTest::addColumn<bool>("forceRemote");
    QTest::addColumn<QString>("journal");
    QTest::newRow("local use") << false << u"wal"_s;
    QTest::newRow("shared over the network") << true << u"delete"_s;
}

void TestDataModule::remoteServerSettingChoosesTheJournal()
{
    QFETCH(bool, forceRemote);
    QFETCH(QString, journal);
    const QString iniPath = m_fx->folder().filePath(u"TarnwickQ.ini"_s);
    twq::ini::IniFile(iniPath).writeBool(u"ADS"_s, u"ForceADSRemote"_s, forceRemote);
    const QString folder = m_dm->dataFolder();
    m_dm->DisconnectOps();  // the switch out of WAL needs the file alone
    TdmOps dm;
    dm.workstation().Bind(iniPath);
    dm.ConnectOps(folder);
    // The journal mode is read back through the new module's connection, in lower case.
    db::Statement st = dm.adcOps.prepare(u"PRAGMA journal_mode"_s);
    QVERIFY(st.step());
    QCOMPARE(st.column(0).toString().toLower(), journal);
    dm.DisconnectOps();
}

void TestDataModule::presenceMarkerLifetime()
{
    const QString marker = m_dm->PresenceMarkerPath();
    // The marker is the data folder plus the workstation number plus ".~~~". WorkstationNumber
    // gives the same number on every call.
    QCOMPARE(marker, m_fx->dataFolder() + QString::number(TdmOps::WorkstationNumber()) + u".~~~"_s);
    QVERIFY(QFile::exists(marker));
    QCOMPARE(TdmOps::WorkstationNumber(), TdmOps::WorkstationNumber());
    m_dm->DisconnectOps();
    // DisconnectOps removes the marker and closes the connection.
    QVERIFY(!QFile::exists(marker));
    QVERIFY(!m_dm->adcOps.isConnected());
}

void TestDataModule::scriptLoader()
{
    // The script store is read from the test binaries' folder.
    m_dm->ConnectHome(twq::testsupport::binDir());
    db::Query &q = m_dm->qryOps();
    QVERIFY(m_dm->LoadScript(q, u"dbUpdate13"_s));
    QVERIFY(!q.sql().isEmpty());
    const QString loaded = q.sql();
    // A missing optional script returns false and leaves the query's SQL as it was.
    QVERIFY(!m_dm->LoadScript(q, u"NoSuchScript"_s, TdmOps::Script::Optional));
    QCOMPARE(q.sql(), loaded);
    try {
        // Without Optional, a missing script throws EngineError naming the script.
        m_dm->LoadScript(q, u"NoSuchScript"_s);
        QFAIL("a missing script loaded");
    } catch (const db::EngineError &e) {
        QCOMPARE(e.message(), u"SQL script [NoSuchScript] not found."_s);
    }
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "test_datamodule.moc"
