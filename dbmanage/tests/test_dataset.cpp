/*
 * Checks the Dataset cursor layer over a Connection. Table reads a database table through an index
 * tag and a filter, and MemTable offers the same interface over rows kept in memory. Both report
 * through event lists, where add returns a Subscription that reset detaches, and through Qt
 * signals. Fixture makes two related tables, FltLog and FltLeg, with tags and rows in a fresh
 * folder, and each test builds its own. The cases cover ordering, key search, master/detail, the
 * edit and insert states, UnitOfWork rollback putting datasets back, when commits from other
 * connections become visible, and text conversion.
 */
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

using namespace twq::dbmanage;
using namespace Qt::Literals::StringLiterals;

namespace {

// Flights and their legs: the shape every master/detail pair of the system has.
struct Fixture
{
    // dir is declared before c, so the folder exists when c opens it, and c is destroyed before
    // the folder, since members are destroyed in reverse order.
    twq::testsupport::TempFolder dir;
    Connection c;

    Fixture()
    {
        c.open(dir.path());
        c.createTable(QStringLiteral("FltLog"),
                      parseFieldList(QStringLiteral(
                          "Log_No,CHARACTER,15,0;Flight_No,CHARACTER,10,0;Dep_Date,DATE,4,0;Archived,LOGICAL,1,0;")));
        // BYLOGNO is unique on Log_No, BYDATE is compound on Dep_Date then Flight_No, and
        // BYDATEDESC sorts on Dep_Date descending.
        c.createTag(QStringLiteral("FltLog"),
                    {QStringLiteral("BYLOGNO"), QStringLiteral("Log_No"), QString(), TagUnique});
        c.createTag(QStringLiteral("FltLog"),
                    {QStringLiteral("BYDATE"), QStringLiteral("Dep_Date;Flight_No"), QString(), TagCompound});
        c.createTag(QStringLiteral("FltLog"),
                    {QStringLiteral("BYDATEDESC"), QStringLiteral("Dep_Date"), QString(), TagDescending});
        c.createTable(
            QStringLiteral("FltLeg"),
            parseFieldList(QStringLiteral(
                "Entry_No,CHARACTER,15,0;Log_No,CHARACTER,15,0;Leg_No,INTEGER,4,0;Dep_Arpt,CHARACTER,5,0;Block_Time,DOUBLE,8,1;")));
        c.createTag(QStringLiteral("FltLeg"),
                    {QStringLiteral("BYLEG"), QStringLiteral("Log_No;Leg_No"), QString(), TagCompound});
        // L1/F100 and L4/F050 share 2 March, so under BYDATE the second field decides their order.
        // L3 is the only archived row.
        const struct
        {
            const char *log, *flt;
            QDate d;
            bool archived;
        } flights[] = {{"L1", "F100", QDate(2026, 3, 2), false},
                       {"L2", "F200", QDate(2026, 3, 1), false},
                       {"L3", "F300", QDate(2026, 3, 3), true},
                       {"L4", "F050", QDate(2026, 3, 2), false}};
        for (const auto &f : flights)
            c.execute(QStringLiteral("INSERT INTO FltLog VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(f.log), QString::fromLatin1(f.flt), dateToDays(f.d), qint64(f.archived)});
        const struct
        {
            const char *entry, *log;
            int leg;
            const char *arpt;
        } legs[] = {{"E1", "L1", 2, "KBOS"}, {"E2", "L1", 1, "KJFK"}, {"E3", "L2", 1, "KLAX"}, {"E4", "L1", 3, "KORD"}};
        for (const auto &l : legs)
            c.execute(QStringLiteral("INSERT INTO FltLeg (Entry_No, Log_No, Leg_No, Dep_Arpt) VALUES (?, ?, ?, ?)"),
                      {QString::fromLatin1(l.entry), QString::fromLatin1(l.log), l.leg, QString::fromLatin1(l.arpt)});
    }
};

// The walk moves the cursor and leaves it at eof; callers that need a current record move again
// afterwards.
QStringList column(Dataset &d, const QString &field)
{
    QStringList values;
    for (d.first(); !d.eof(); d.next())
        values << d[field].asString();
    return values;
}

// Every row as the dataset holds it now, read without moving (a move would re-read stale rows
// by itself).
QList<QVariantList> rowsHeld(const Dataset &d)
{
    QList<QVariantList> rows;
    for (int row = 0; row < d.rowCount(); ++row) {
        QVariantList values;
        // valueAt reads by row index and Field pointer, so the current record and the held rows
        // stay as they are.
        for (const Field *f : d.fields())
            values << d.valueAt(row, f);
        rows << values;
    }
    return rows;
}

}  // namespace

class TestDataset : public QObject
{
    Q_OBJECT

private slots:
    void init() {}

    void indexOrderAndFilter_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("flights");
        // With no index the rows come in insertion order.
        QTest::newRow("natural") << QString() << QString()
                                 << QStringList{QStringLiteral("F100"), QStringLiteral("F200"), QStringLiteral("F300"),
                                                QStringLiteral("F050")};
        // F200 on 1 March comes first, then the two 2 March rows by flight number (F050 before
        // F100), then F300 on 3 March.
        QTest::newRow("compound") << QStringLiteral("BYDATE") << QString()
                                  << QStringList{QStringLiteral("F200"), QStringLiteral("F050"), QStringLiteral("F100"),
                                                 QStringLiteral("F300")};
        // Only the date descends: F300, then the 2 March pair as F050 and F100, then F200.
        QTest::newRow("descending") << QStringLiteral("BYDATEDESC") << QString()
                                    << QStringList{QStringLiteral("F300"), QStringLiteral("F050"),
                                                   QStringLiteral("F100"), QStringLiteral("F200")};
        // The filter drops F300, the archived row, and BYDATE still orders the rest.
        QTest::newRow("filtered") << QStringLiteral("BYDATE") << QStringLiteral("Archived=false")
                                  << QStringList{QStringLiteral("F200"), QStringLiteral("F050"),
                                                 QStringLiteral("F100")};
        // xBase-style filter: STOD reads a yyyymmdd date, .and. joins the conditions and !
        // negates. F300 is on or after 2 March but archived, so only F100 and F050 stay, in
        // natural order.
        QTest::newRow("filter on date") << QString() << QStringLiteral("Dep_Date>=STOD(\"20260302\") .and. !Archived")
                                        << QStringList{QStringLiteral("F100"), QStringLiteral("F050")};
    }

    void indexOrderAndFilter()
    {
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(QStringList, flights);
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.setIndexName(index);
        t.setFilter(filter);
        // Filtering is switched on only when a filter text is given.
        t.setFiltered(!filter.isEmpty());
        t.open();
        QCOMPARE(column(t, QStringLiteral("Flight_No")), flights);
    }

    void changingOrderKeepsCurrentRecord()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.open();
        // In natural order F200 is the second row.
        QVERIFY(t.locate({QStringLiteral("Flight_No")}, {QStringLiteral("F200")}));
        t.setIndexName(QStringLiteral("BYDATEDESC"));
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("F200"));
        // recNo counts from 0: under BYDATEDESC F200 is the last of four, so 3, and the current
        // record stays on F200 across the change of order.
        QCOMPARE(t.recNo(), 3);
    }

    void findKeyAndLocate()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.setIndexName(QStringLiteral("BYDATE"));
        t.open();
        QVERIFY(t.findKey({QDate(2026, 3, 2)}));  // partial key: first of that date
        // F050 sorts first among the 2 March rows under BYDATE.
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("F050"));
        // A full key of date and flight number finds the single row L1.
        QVERIFY(t.findKey({QDate(2026, 3, 2), QStringLiteral("F100")}));
        QCOMPARE(t[QStringLiteral("Log_No")].asString(), QStringLiteral("L1"));
        const int before = t.recNo();
        QVERIFY(!t.findKey({QDate(2026, 3, 4)}));
        QCOMPARE(t.recNo(), before);  // a miss does not move
        // F060 is not there, so findNearest lands on the next key in order: after F050 comes F100.
        t.findNearest({QDate(2026, 3, 2), QStringLiteral("F060")});
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("F100"));

        // With both options set, "f3" finds F300, and the same search without them fails.
        QVERIFY(t.locate({QStringLiteral("Flight_No")}, {QStringLiteral("f3")}, {true, true}));
        QCOMPARE(t[QStringLiteral("Log_No")].asString(), QStringLiteral("L3"));
        QVERIFY(!t.locate({QStringLiteral("Flight_No")}, {QStringLiteral("f3")}));
        // locate can match several fields at once, here a date and a logical.
        QVERIFY(t.locate({QStringLiteral("Dep_Date"), QStringLiteral("Archived")}, {QDate(2026, 3, 3), true}));
        // A Table with no index set and never opened refuses findKey with an EngineError.
        QVERIFY_THROWS_EXCEPTION(EngineError, Table(&fx.c, QStringLiteral("FltLog")).findKey({1}));
    }

    // The detail follows its master, and a new detail gets the master's key.
    void masterDetail()
    {
        Fixture fx;
        Table flights(&fx.c, QStringLiteral("FltLog"));
        // The master walks in BYLOGNO order: L1, L2, L3, L4.
        flights.setIndexName(QStringLiteral("BYLOGNO"));
        Table legs(&fx.c, QStringLiteral("FltLeg"));
        legs.setIndexName(QStringLiteral("BYLEG"));
        // The detail shows only legs whose Log_No equals the current master's Log_No; the field
        // lists pair detail fields with master fields by position.
        legs.setMaster(&flights, {QStringLiteral("Log_No")}, {QStringLiteral("Log_No")});
        flights.open();
        legs.open();
        QCOMPARE(column(legs, QStringLiteral("Dep_Arpt")),
                 QStringList({QStringLiteral("KJFK"), QStringLiteral("KBOS"), QStringLiteral("KORD")}));
        QSignalSpy scrolled(&legs, &Dataset::scrolled);
        flights.next();
        // Moving the master re-reads the detail, which emits scrolled on the detail.
        QVERIFY(scrolled.count() > 0);
        QCOMPARE(column(legs, QStringLiteral("Dep_Arpt")), QStringList({QStringLiteral("KLAX")}));
        flights.next();
        // The master is now on L3, which has no legs.
        QVERIFY(legs.isEmpty());
        legs.append();
        // append copies the master's key into the new detail record.
        QCOMPARE(legs[QStringLiteral("Log_No")].asString(), QStringLiteral("L3"));
        legs[QStringLiteral("Leg_No")].setValue(1);
        legs.post();
        QCOMPARE(legs.recordCount(), 1);
        flights.first();
        // Back on L1, its three legs are unchanged.
        QCOMPARE(legs.recordCount(), 3);
        // A master with no current record shows no details.
        flights.setFilter(QStringLiteral("Log_No=\"none\""));
        flights.setFiltered(true);
        QVERIFY(legs.isEmpty());
    }

    void eventsAndState()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        QStringList log;
        // The handlers stay attached while this list of subscriptions lives.
        Subscriptions handlers;
        handlers << t.afterOpen.add([&](Dataset &) { log << QStringLiteral("afterOpen"); });
        handlers << t.beforeInsert.add([&](Dataset &) { log << QStringLiteral("beforeInsert"); });
        handlers << t.afterInsert.add([&](Dataset &d) {
            log << QStringLiteral("afterInsert");
            // afterInsert runs once the new record exists, so a handler can fill defaults that
            // then get posted.
            d[QStringLiteral("Log_No")].setValue(QStringLiteral("NEW"));
        });
        handlers << t.beforePost.add([&](Dataset &d) {
            log << QStringLiteral("beforePost");
            // Throwing from beforePost refuses the post.
            if (d[QStringLiteral("Flight_No")].isNull())
                throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Flight No is required."));
        });
        handlers << t.afterPost.add([&](Dataset &) { log << QStringLiteral("afterPost"); });
        handlers << t.beforeScroll.add([&](Dataset &) { log << QStringLiteral("beforeScroll"); });
        handlers << t.afterScroll.add([&](Dataset &) { log << QStringLiteral("afterScroll"); });
        t.open();
        // The spy starts after open, so it counts Browse to Insert and Insert to Browse, which is
        // 2; the refused post changes no state.
        QSignalSpy states(&t, &Dataset::stateChanged);
        t.append();
        QCOMPARE(t.state(), DatasetState::Insert);
        QVERIFY_THROWS_EXCEPTION(EngineError, t.post());
        QCOMPARE(t.state(), DatasetState::Insert);  // a refused post keeps the record
        t[QStringLiteral("Flight_No")].setValue(QStringLiteral("F999"));
        t.post();
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(t[QStringLiteral("Log_No")].asString(), QStringLiteral("NEW"));
        // beforePost appears twice, for the refused post and the accepted one, while afterPost
        // runs only once. No scroll handler runs in this sequence.
        QCOMPARE(log, QStringList({QStringLiteral("afterOpen"), QStringLiteral("beforeInsert"),
                                   QStringLiteral("afterInsert"), QStringLiteral("beforePost"),
                                   QStringLiteral("beforePost"), QStringLiteral("afterPost")}));
        QCOMPARE(states.count(), 2);

        // An insert the rules refuse quietly leaves no trace.
        handlers << t.beforeInsert.add([](Dataset &) { throw twq::AbortError(); });
        // AbortError passes out of append unchanged, and the dataset stays in Browse.
        QVERIFY_THROWS_EXCEPTION(twq::AbortError, t.append());
        QCOMPARE(t.state(), DatasetState::Browse);

        // Writing while browsing is refused; moving away posts.
        QVERIFY_THROWS_EXCEPTION(EngineError, t[QStringLiteral("Flight_No")].setValue(QStringLiteral("X")));
        // The first record is put in Edit and changed, then the cursor moves away with the change
        // still pending.
        t.first();
        t.edit();
        t[QStringLiteral("Flight_No")].setValue(QStringLiteral("F101"));
        log.clear();
        // A move with pending edits posts them before anything else, so beforePost is the first
        // entry logged.
        t.next();
        QCOMPARE(log.first(), QStringLiteral("beforePost"));
        t.first();
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("F101"));
    }

    void postErrorHandlerCancels()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        QString shown;
        // A post error handler gets the dataset and the error and returns an ErrorAction. Fail
        // leaves the error to the next handler or the caller; returning Abort after cancel makes
        // post throw AbortError.
        const Subscription onDuplicate = t.onPostError.add([&](Dataset &d, const EngineError &e) {
            // Only the duplicate-key message is handled here; anything else is passed on with
            // Fail.
            if (!e.message().contains(QLatin1String("Error 7057")))
                return ErrorAction::Fail;
            shown = QStringLiteral("Flight No already in use.");
            d.cancel();
            return ErrorAction::Abort;
        });
        t.open();
        t.append();
        // L1 is already taken under the unique BYLOGNO tag, so the post fails with the duplicate.
        t[QStringLiteral("Log_No")].setValue(QStringLiteral("L1"));
        QVERIFY_THROWS_EXCEPTION(twq::AbortError, t.post());
        QCOMPARE(shown, QStringLiteral("Flight No already in use."));
        QCOMPARE(t.state(), DatasetState::Browse);
        // Still four rows: the cancelled insert left nothing behind.
        QCOMPARE(t.recordCount(), 4);
    }

    // Rules attach and detach their handlers independently: whatever goes first, the rest keep
    // running in the order they were added, and nothing runs for a rule that is gone.
    void handlersDetachInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("dropped");  // subscriptions reset before the post, in order
        QTest::addColumn<QString>("ran");
        QTest::addColumn<bool>("tableFirst");  // the table dies before the remaining subscriptions
        // With nothing dropped, all three run in the order they were added.
        QTest::newRow("none") << QList<int>{} << u"abc"_s << true;
        QTest::newRow("first") << QList<int>{0} << u"bc"_s << false;
        QTest::newRow("middle") << QList<int>{1} << u"ac"_s << true;
        // Dropping c then a leaves only b.
        QTest::newRow("last then first") << QList<int>{2, 0} << u"b"_s << false;
        QTest::newRow("all") << QList<int>{1, 2, 0} << QString() << true;
    }

    void handlersDetachInAnyOrder()
    {
        QFETCH(QList<int>, dropped);
        QFETCH(QString, ran);
        QFETCH(bool, tableFirst);
        Fixture fx;
        // The table is held in a unique_ptr so the case can pick whether it is destroyed before or
        // after the subscriptions.
        auto t = std::make_unique<Table>(&fx.c, u"FltLog"_s);
        QString log;
        std::vector<Subscription> subs;
        // Each handler takes its letter by value and the log by reference, so the log spells the
        // order in which the handlers ran.
        for (const QChar name : u"abc"_s)
            subs.push_back(t->beforePost.add([&log, name](Dataset &) { log += name; }));
        for (int i : dropped)
            subs[i].reset();
        t->open();
        t->edit();
        t->post();
        QCOMPARE(log, ran);
        // When tableFirst is set, the table is destroyed while subscriptions to it still exist,
        // and the later subs.clear() has to get through that.
        if (tableFirst)
            t.reset();
        subs.clear();
        // This reset does nothing when the table is already gone.
        t.reset();
    }

    void handlerDetachedWhileRunningIsNotCalled()
    {
        Fixture fx;
        Table t(&fx.c, u"FltLog"_s);
        QString log;
        Subscription second;
        // The first handler resets the second while a dispatch is running; the second must not run
        // even in that same dispatch.
        const Subscription first = t.afterScroll.add([&](Dataset &) {
            log += u'a';
            second.reset();
        });
        second = t.afterScroll.add([&](Dataset &) { log += u'b'; });
        t.open();
        t.next();
        t.next();
        // Two moves give two "a"s: open runs no afterScroll handler here, and "b" never runs.
        QCOMPARE(log, u"aa"_s);
    }

    // The first handler with an answer other than Fail decides; the ones after it do not run.
    void errorHandlersFirstAnswerWins_data()
    {
        QTest::addColumn<QList<ErrorAction>>("answers");
        QTest::addColumn<ErrorAction>("result");
        QTest::addColumn<int>("called");
        QTest::newRow("no handler") << QList<ErrorAction>{} << ErrorAction::Fail << 0;
        QTest::newRow("all fail") << QList<ErrorAction>{ErrorAction::Fail, ErrorAction::Fail} << ErrorAction::Fail << 2;
        QTest::newRow("second aborts") << QList<ErrorAction>{ErrorAction::Fail, ErrorAction::Abort, ErrorAction::Retry}
                                       << ErrorAction::Abort << 2;
        QTest::newRow("first retries") << QList<ErrorAction>{ErrorAction::Retry, ErrorAction::Abort}
                                       << ErrorAction::Retry << 1;
    }

    void errorHandlersFirstAnswerWins()
    {
        QFETCH(QList<ErrorAction>, answers);
        QFETCH(ErrorAction, result);
        QFETCH(int, called);
        // An ErrorHandlers list can be built on its own and called with a dataset and an error; it
        // returns the answer that decides.
        Dataset::ErrorHandlers handlers;
        Subscriptions subs;
        int calls = 0;
        for (ErrorAction a : answers)
            subs << handlers.add([a, &calls](Dataset &, const EngineError &) {
                ++calls;
                return a;
            });
        Fixture fx;
        Table t(&fx.c, u"FltLog"_s);
        // With no handler the answer is Fail, and the handlers after the deciding one are not
        // called.
        QCOMPARE(handlers(t, EngineError(ErrorCode::SqlError, u"x"_s)), result);
        QCOMPARE(calls, called);
    }

    // A rule put on a field the table lacks would never run: the install itself fails, naming
    // the table and the field.
    void handlerOnMissingFieldFailsAtInstall()
    {
        Fixture fx;
        Table t(&fx.c, u"FltLog"_s);
        try {
            // The table is not open here; the base twq::Error is caught, and the message must name
            // both the table and the field.
            const Subscription s = t[u"No_Such_Field"_s].onChange.add([](Field &) {});
            QFAIL("installed on a missing field");
        } catch (const twq::Error &e) {
            QVERIFY2(e.message().contains(u"FltLog"_s) && e.message().contains(u"No_Such_Field"_s),
                     qPrintable(e.message()));
        }
    }

    void calculatedAndLookupFields()
    {
        Fixture fx;
        Table flights(&fx.c, QStringLiteral("FltLog"));
        Table legs(&fx.c, QStringLiteral("FltLeg"));
        legs.setIndexName(QStringLiteral("BYLEG"));
        // FlightNo matches legs' Log_No against flights' Log_No and shows the matching flight's
        // Flight_No.
        legs.addLookupField({QStringLiteral("FlightNo"), FieldType::Character, 10, 0}, {QStringLiteral("Log_No")},
                            &flights, {QStringLiteral("Log_No")}, QStringLiteral("Flight_No"));
        // A calculated field gets its value only from onCalcFields handlers.
        Field *label = legs.addCalculatedField({QStringLiteral("Label"), FieldType::Character, 30, 0});
        int calcRuns = 0;
        const Subscription calc = legs.onCalcFields.add([&](Dataset &d) {
            ++calcRuns;
            d[QStringLiteral("Label")].setValue(d[QStringLiteral("Log_No")].asString() + QLatin1Char('/')
                                                + d[QStringLiteral("Leg_No")].asString());
        });
        flights.open();
        legs.open();
        // Under BYLEG the first leg is E2 (L1, leg 1), whose flight is F100.
        QCOMPARE(legs[QStringLiteral("FlightNo")].asString(), QStringLiteral("F100"));
        QCOMPARE(label->asString(), QStringLiteral("L1/1"));
        // Under BYLEG the rows are L1/1, L1/2, L1/3, L2/1, so row 3 is E3. valueAt works out its
        // calculated and lookup values without moving the current record.
        QCOMPARE(legs.valueAt(3, label).toString(), QStringLiteral("L2/1"));  // another row, cursor stays
        QCOMPARE(legs.valueAt(3, legs.fieldByName(QStringLiteral("FlightNo"))).toString(), QStringLiteral("F200"));
        QCOMPARE(label->asString(), QStringLiteral("L1/1"));
        legs.edit();
        legs[QStringLiteral("Leg_No")].setValue(7);
        // Changing Leg_No in Edit runs the calculation again at once.
        QCOMPARE(label->asString(), QStringLiteral("L1/7"));  // follows the edit
        legs.cancel();
        QVERIFY(calcRuns > 0);
        // A calculated field refuses direct writes.
        QVERIFY_THROWS_EXCEPTION(EngineError, label->setValue(QStringLiteral("x")));
    }

    void disableControlsHoldsSignals()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.open();
        QSignalSpy scrolls(&t, &Dataset::scrolled);
        QSignalSpy changes(&t, &Dataset::recordsChanged);
        // Calls nest: two disables need two enables. Until the last enable no signal goes out;
        // after it, one scrolled and one recordsChanged stand for all the moves.
        t.disableControls();
        t.disableControls();
        for (t.first(); !t.eof(); t.next()) {
        }
        t.enableControls();
        QCOMPARE(scrolls.count(), 0);
        t.enableControls();
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(changes.count(), 1);
    }

    // Another connection's committed change is seen at the next move once the program has
    // waited for input, without a refresh. A routine that runs without waiting sees one
    // consistent snapshot.
    void seesOtherConnectionsCommits()
    {
        Fixture fx;
        // A second connection on the same folder behaves as another workstation.
        Connection other;
        other.open(fx.dir.path());
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.setIndexName(QStringLiteral("BYLOGNO"));
        t.open();
        // processEvents counts as waiting for input, after which the next move looks for commits.
        QCoreApplication::processEvents();
        other.execute(QStringLiteral("UPDATE FltLog SET Flight_No='CHANGED' WHERE Log_No='L2'"));
        other.execute(QStringLiteral("INSERT INTO FltLog (Log_No, Flight_No) VALUES ('L0', 'NEWEST')"));
        // findKey sees the update without a refresh, and first() then lands on the new L0, which
        // sorts before L1.
        QVERIFY(t.findKey({QStringLiteral("L2")}));
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("CHANGED"));
        t.first();
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("NEWEST"));
    }

    // A second dataset on the same table of the same connection sees a post at once, however
    // far apart the checks for other connections' commits are; a rollback takes it back.
    void seesSameConnectionWritesAtOnce()
    {
        Fixture fx;
        // Checks for other connections' commits are 60 seconds apart, so anything b sees here
        // comes from same-connection visibility.
        fx.c.settings().setFreshnessIntervalMs(60000);
        Table a(&fx.c, QStringLiteral("FltLog")), b(&fx.c, QStringLiteral("FltLog"));
        a.setIndexName(QStringLiteral("BYLOGNO"));
        b.setIndexName(QStringLiteral("BYLOGNO"));
        a.open();
        b.open();
        QCoreApplication::processEvents();
        {
            // The block ends without commit, so the unit of work rolls back; the checks after it
            // show L0 gone from both datasets.
            UnitOfWork uow(fx.c);
            a.append();
            a[QStringLiteral("Log_No")].setValue(QStringLiteral("L0"));
            a.post();
            b.first();
            QCOMPARE(b[QStringLiteral("Log_No")].asString(), QStringLiteral("L0"));
        }
        b.first();
        QCOMPARE(b[QStringLiteral("Log_No")].asString(), QStringLiteral("L1"));
        // Back to the four fixture rows.
        QCOMPARE(b.recordCount(), 4);
        a.first();
        QCOMPARE(a[QStringLiteral("Log_No")].asString(), QStringLiteral("L1"));
    }

    // A multi-record change that fails part way puts back every dataset it touched, whatever
    // state each was left in: all in browse, showing the rows as the database holds them, before
    // anything moves them.
    void failedUnitOfWorkPutsDatasetsBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("second record refused in edit") << u"edit"_s;
        QTest::newRow("insert left open after posts") << u"insert"_s;
        QTest::newRow("delete, then a detail in edit") << u"delete"_s;
        QTest::newRow("inner unit committed, outer fails") << u"nested"_s;
        QTest::newRow("in-memory lines enlisted") << u"memory"_s;
    }

    void failedUnitOfWorkPutsDatasetsBack()
    {
        QFETCH(QString, operation);
        Fixture fx;
        // The long interval keeps other-connection checks from re-reading rows during the case.
        fx.c.settings().setFreshnessIntervalMs(60000);
        Table flights(&fx.c, u"FltLog"_s), legs(&fx.c, u"FltLeg"_s);
        // The MemTable has no database rows. Only enlist puts it in the unit of work, which the
        // "memory" branch does.
        MemTable lines(parseFieldList(u"Pilot_No,CHARACTER,10,0;Hours,DOUBLE,8,1;"_s));
        flights.setIndexName(u"BYLOGNO"_s);
        flights.open();
        legs.open();
        lines.open();
        lines.append();
        lines[u"Pilot_No"_s].setValue(u"P1"_s);
        lines.post();
        // Snapshots are taken after the memory row is posted; the failure must bring each dataset
        // back to exactly these rows.
        const QList<QVariantList> flightsBefore = rowsHeld(flights), legsBefore = rowsHeld(legs),
                                  linesBefore = rowsHeld(lines);
        // Each branch ends by throwing this failure after making its changes and before commit.
        const auto plant = [] { throw EngineError(ErrorCode::InvalidOperation, u"planted failure"_s); };
        const auto editFlight = [&](const QString &logNo, const QString &flightNo) {
            QVERIFY(flights.locate({u"Log_No"_s}, {logNo}));
            flights.edit();
            flights[u"Flight_No"_s].setValue(flightNo);
        };
        try {
            UnitOfWork work(fx.c);
            // The first edit is posted and the second is left open in Edit.
            if (operation == u"edit"_s) {
                editFlight(u"L1"_s, u"X1"_s);
                flights.post();
                editFlight(u"L2"_s, u"X2"_s);
            } else if (operation == u"insert"_s) {
                for (legs.first(); !legs.eof(); legs.next()) {
                    legs.edit();
                    legs[u"Block_Time"_s].setValue(1.5);
                    legs.post();
                }
                legs.append();
                legs[u"Entry_No"_s].setValue(u"E9"_s);
            } else if (operation == u"delete"_s) {
                QVERIFY(flights.locate({u"Log_No"_s}, {u"L4"_s}));
                flights.deleteRecord();
                legs.first();
                legs.edit();
                legs[u"Dep_Arpt"_s].setValue(u"KSFO"_s);
            } else if (operation == u"nested"_s) {
                {
                    UnitOfWork inner(fx.c);
                    editFlight(u"L3"_s, u"X3"_s);
                    flights.post();
                    legs.append();
                    legs[u"Entry_No"_s].setValue(u"E8"_s);
                    legs.post();
                    inner.commit();
                }
                editFlight(u"L1"_s, u"X1"_s);
                flights.post();
            } else if (operation == u"memory"_s) {
                work.enlist(lines);
                editFlight(u"L1"_s, u"X1"_s);
                flights.post();
                lines.first();
                lines.edit();
                lines[u"Hours"_s].setValue(2.0);
            }
            plant();
            work.commit();
        } catch (const EngineError &e) {
            QCOMPARE(e.message(), u"planted failure"_s);
        }
        // No transaction may be left open after the failure.
        QVERIFY(!fx.c.inTransaction());
        for (const Dataset *d : {static_cast<const Dataset *>(&flights), static_cast<const Dataset *>(&legs),
                                 static_cast<const Dataset *>(&lines)})
            QCOMPARE(d->state(), DatasetState::Browse);
        QCOMPARE(rowsHeld(flights), flightsBefore);
        QCOMPARE(rowsHeld(legs), legsBefore);
        QCOMPARE(rowsHeld(lines), linesBefore);
        // Nothing was left for another workstation to see either.
        Connection other;
        other.open(fx.dir.path());
        Table otherFlights(&other, u"FltLog"_s);
        otherFlights.setIndexName(u"BYLOGNO"_s);
        otherFlights.open();
        QCOMPARE(rowsHeld(otherFlights), flightsBefore);
    }

    // Editing takes the record as committed now, not as it was read.
    void editRereadsTheRecord()
    {
        Fixture fx;
        // With checks 60 seconds apart, the other connection's value seen at edit can only come
        // from edit re-reading the record.
        fx.c.settings().setFreshnessIntervalMs(60000);
        Connection other;
        other.open(fx.dir.path());
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.setIndexName(QStringLiteral("BYLOGNO"));
        t.open();
        t.first();
        other.execute(QStringLiteral("UPDATE FltLog SET Flight_No='THEIRS' WHERE Log_No='L1'"));
        t.edit();
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("THEIRS"));
        // Changing a different field and posting keeps the other connection's Flight_No.
        t[QStringLiteral("Dep_Date")].setValue(QDate(2027, 1, 1));
        t.post();
        Table u(&fx.c, QStringLiteral("FltLog"));
        u.setIndexName(QStringLiteral("BYLOGNO"));
        u.open();
        u.first();
        // The other connection deletes L2 after u has read its rows.
        other.execute(QStringLiteral("DELETE FROM FltLog WHERE Log_No='L2'"));
        u.next();
        QCOMPARE(u[QStringLiteral("Log_No")].asString(), QStringLiteral("L2"));  // the reading snapshot still has it
        try {
            u.edit();
            QFAIL("edited a deleted record");
        } catch (const EngineError &e) {
            // Editing a record deleted elsewhere fails with RecordDeleted.
            QCOMPARE(e.code(), ErrorCode::RecordDeleted);
        }
        // After the failed edit u counts 3 rows, so the deletion has been picked up.
        QCOMPARE(u.recordCount(), 3);
    }

    void postMovesRecordToItsPlace()
    {
        Fixture fx;
        Table t(&fx.c, QStringLiteral("FltLog"));
        t.setIndexName(QStringLiteral("BYDATE"));
        t.setFilter(QStringLiteral("Archived=false"));
        t.setFiltered(true);
        t.open();
        t.first();  // F200, 1 March
        t.edit();
        // Moving F200 to 1 April sends it to the end of the unarchived rows, F050, F100, F200, and
        // the cursor follows it to recNo 2.
        t[QStringLiteral("Dep_Date")].setValue(QDate(2026, 4, 1));
        t.post();
        QCOMPARE(t[QStringLiteral("Flight_No")].asString(), QStringLiteral("F200"));
        QCOMPARE(t.recNo(), 2);
        QCOMPARE(column(t, QStringLiteral("Flight_No")),
                 QStringList({QStringLiteral("F050"), QStringLiteral("F100"), QStringLiteral("F200")}));
        t.last();
        t.edit();
        // The last row is F200; archiving it takes it out of the filtered view, leaving 2 rows.
        t[QStringLiteral("Archived")].setValue(true);  // leaves the filtered view
        t.post();
        QCOMPARE(t.recordCount(), 2);
        t.append();
        t[QStringLiteral("Log_No")].setValue(QStringLiteral("L9"));
        t[QStringLiteral("Flight_No")].setValue(QStringLiteral("F001"));
        t[QStringLiteral("Dep_Date")].setValue(QDate(2026, 1, 1));
        t.post();
        // 1 January sorts before every other date, so the new row lands at recNo 0, and
        // deleteRecord removes it.
        QCOMPARE(t.recNo(), 0);
        t.deleteRecord();
        QCOMPARE(column(t, QStringLiteral("Flight_No")), QStringList({QStringLiteral("F050"), QStringLiteral("F100")}));
    }

    // A walk is read in steps: it is let go when the program waits for input and when the
    // table is written through the same connection, and goes on from the row reached. Every
    // row comes exactly once whichever way it goes on (by key, or by count where keys are
    // empty or the order descends).
    void walkGoesOnAfterPauses_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("emptyKeys");
        QTest::newRow("natural order") << QString() << false;
        QTest::newRow("by key") << QStringLiteral("BYCODE") << false;
        QTest::newRow("empty keys") << QStringLiteral("BYCODE") << true;
        QTest::newRow("descending") << QStringLiteral("BYCODEDESC") << false;
    }

    void walkGoesOnAfterPauses()
    {
        QFETCH(QString, index);
        QFETCH(bool, emptyKeys);
        twq::testsupport::TempFolder dir;
        Connection c;
        c.open(dir.path());
        c.createTable(QStringLiteral("Items"), parseFieldList(QStringLiteral("Code,CHARACTER,10,0;Qty,INTEGER,4,0;")));
        // Flag 0 gives a plain ascending tag on Code; the descending tag is the other way a walk
        // can go on by count.
        c.createTag(QStringLiteral("Items"), {QStringLiteral("BYCODE"), QStringLiteral("Code"), QString(), 0});
        c.createTag(QStringLiteral("Items"),
                    {QStringLiteral("BYCODEDESC"), QStringLiteral("Code"), QString(), TagDescending});
        // Codes run C000 to C049 ten times over, so every key holds several rows. With emptyKeys
        // every third Code is null. Qty equals the row number, so each row can be told apart.
        constexpr int kRows = 500;
        {
            UnitOfWork uow(c);
            for (int i = 0; i < kRows; ++i)
                c.execute(QStringLiteral("INSERT INTO Items VALUES (?, ?)"),
                          {emptyKeys && i % 3 == 0
                               ? QVariant()
                               : QVariant(QStringLiteral("C%1").arg(i % 50, 3, 10, QLatin1Char('0'))),
                           qint64(i)});
            uow.commit();
        }
        Table walker(&c, QStringLiteral("Items"));
        walker.setIndexName(index);
        walker.open();
        Table writer(&c, QStringLiteral("Items"));
        writer.open();
        QSet<qint64> seen;
        int steps = 0;
        for (walker.first(); !walker.eof(); walker.next()) {
            seen.insert(walker[QStringLiteral("Qty")].asInteger());
            ++steps;
            // Every 97 steps processEvents lets the walk go, and the next move has to go on from
            // the row reached.
            if (steps % 97 == 0)
                QCoreApplication::processEvents();
            // Every 131 steps a write goes through the same connection; the value is written back
            // unchanged, so the order holds.
            if (steps % 131 == 0) {  // a write to the same table, not changing the order
                // setRecNo places the writer by position. The largest position used is 393, below
                // the 500 rows.
                writer.setRecNo(steps);
                writer.edit();
                writer[QStringLiteral("Qty")].setValue(writer[QStringLiteral("Qty")].asInteger());
                writer.post();
            }
        }
        // 500 steps and 500 distinct Qty values: no row was skipped or read twice.
        QCOMPARE(steps, kRows);
        QCOMPARE(seen.size(), kRows);
        QCOMPARE(walker.recordCount(), kRows);
        // Going back reads rows by their ids.
        walker.prior();
        QVERIFY(!walker[QStringLiteral("Qty")].isNull());
        QCOMPARE(walker.valueAt(0, walker.fieldByName(QStringLiteral("Qty"))).isValid(), true);
    }

    void setTextReadsOrRefuses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");  // invalid: refused
        // Spaces around an integer are trimmed.
        QTest::newRow("integer") << QStringLiteral("Qty") << QStringLiteral(" 42 ") << QVariant(qint64(42));
        QTest::newRow("integer typo") << QStringLiteral("Qty") << QStringLiteral("12x") << QVariant();
        QTest::newRow("double") << QStringLiteral("Hours") << QStringLiteral("1.5") << QVariant(1.5);
        QTest::newRow("double typo") << QStringLiteral("Hours") << QStringLiteral("1,5,") << QVariant();
        // Dates read month first: "12/13/2026" is 13 December, and "13/13/2026" is refused for
        // month 13.
        QTest::newRow("date") << QStringLiteral("Day") << QStringLiteral("12/13/2026") << QVariant(QDate(2026, 12, 13));
        QTest::newRow("date typo") << QStringLiteral("Day") << QStringLiteral("13/13/2026") << QVariant();
        QTest::newRow("time") << QStringLiteral("At") << QStringLiteral("23:59") << QVariant(QTime(23, 59));
        QTest::newRow("time typo") << QStringLiteral("At") << QStringLiteral("24:61") << QVariant();
        // Without a colon the last two digits are minutes and the rest hours: "1000" is 10:00 and
        // "930" is 9:30. "2460" is out of range, and "93" has too few digits.
        QTest::newRow("time without colon") << QStringLiteral("At") << QStringLiteral("1000") << QVariant(QTime(10, 0));
        QTest::newRow("short time without colon")
            << QStringLiteral("At") << QStringLiteral("930") << QVariant(QTime(9, 30));
        QTest::newRow("time without colon out of range")
            << QStringLiteral("At") << QStringLiteral("2460") << QVariant();
        QTest::newRow("too few digits for a time") << QStringLiteral("At") << QStringLiteral("93") << QVariant();
        // "T" reads as true.
        QTest::newRow("logical") << QStringLiteral("Flag") << QStringLiteral("T") << QVariant(true);
        QTest::newRow("logical typo") << QStringLiteral("Flag") << QStringLiteral("maybe") << QVariant();
    }

    // A typo never becomes data: the field keeps its value and the user gets a message.
    void setTextReadsOrRefuses()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        MemTable m(parseFieldList(
            QStringLiteral("Qty,INTEGER,4,0;Hours,DOUBLE,8,1;Day,DATE,4,0;At,TIME,4,0;Flag,LOGICAL,1,0;")));
        m.open();
        m.append();
        Field &f = m[field];
        // Refused text raises InvalidValue with the text quoted, and the field of the new record
        // stays null.
        if (!expected.isValid()) {
            try {
                f.setText(text);
                QFAIL("bad text was taken");
            } catch (const EngineError &e) {
                QCOMPARE(e.code(), ErrorCode::InvalidValue);
                QVERIFY(e.message().contains(text));
            }
            QVERIFY(f.isNull());
        } else {
            f.setText(text);
            QCOMPARE(f.value(), expected);
        }
    }

    void memTableHasTheSameApi()
    {
        MemTable m(parseFieldList(QStringLiteral("Pilot_No,CHARACTER,15,0;Name,CHARACTER,30,0;Hours,DOUBLE,8,1;")));
        // The index key is UPPER(Name), so the order ignores case: Alpha, Bravo, charlie, delta;
        // findKey with "CHARLIE" matches that key.
        m.addIndex({QStringLiteral("BYNAME"), QStringLiteral("UPPER(Name)"), QString(), 0});
        m.setIndexName(QStringLiteral("BYNAME"));
        m.open();
        const char *names[] = {"delta", "Alpha", "charlie", "Bravo"};
        for (const char *n : names) {
            m.append();
            m[QStringLiteral("Name")].setValue(QString::fromLatin1(n));
            m.post();
        }
        QCOMPARE(column(m, QStringLiteral("Name")), QStringList({QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                                                                 QStringLiteral("charlie"), QStringLiteral("delta")}));
        QVERIFY(m.findKey({QStringLiteral("CHARLIE")}));
        // Only names holding a lowercase "r" pass: Bravo and charlie.
        m.setFilter(QStringLiteral("AT(\"r\",Name)>0"));
        m.setFiltered(true);
        QCOMPARE(column(m, QStringLiteral("Name")), QStringList({QStringLiteral("Bravo"), QStringLiteral("charlie")}));
        m.clearRecords();
        QVERIFY(m.isEmpty());
    }

    void exclusiveOpens()
    {
        Fixture fx;
        Connection other;
        other.open(fx.dir.path());
        Table shared(&fx.c, QStringLiteral("FltLog"));
        shared.open();
        Table mine(&other, QStringLiteral("FltLog"));
        // exclusive is set before open. The clash shows as TableInUse whichever side opens second.
        mine.exclusive = true;
        try {
            mine.open();
            QFAIL("exclusive open while shared elsewhere");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::TableInUse);
        }
        shared.close();
        mine.open();
        try {
            shared.open();
            QFAIL("shared open while held exclusively");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::TableInUse);
        }
        mine.close();
        shared.open();
        QVERIFY(shared.isActive());
        Table readOnly(&fx.c, QStringLiteral("FltLog"));
        // A read-only table refuses edit.
        readOnly.readOnly = true;
        readOnly.open();
        QVERIFY_THROWS_EXCEPTION(EngineError, readOnly.edit());
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
