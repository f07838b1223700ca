/*
 * Exercises the dbmanage engine on real data folders in temporary directories. It covers
 * Connection schema work (tables, field lists, index tags, copying, packing, emptying) and
 * statements with positional and named parameters. It also covers UnitOfWork transactions with
 * savepoints, the Table and Query datasets with append/post/cancel, Rows and scalar for reading by
 * column name, and the codes carried by EngineError. Most cases start from a SampleFolder, which
 * opens a Connection on its own folder and creates "Sample" from sampleFields. Each case writes
 * through one class and reads back through another, so every check covers both paths.
 */
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Rows.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

using namespace twq::dbmanage;

namespace {

// Eight fields, one of each kind used below: fixed text, numeric with 2 decimals, integer,
// logical, date, timestamp and memo. Every entry of the text has the form
// "name,TYPE,length,decimals;".
QList<FieldDef> sampleFields()
{
    return parseFieldList(
        QStringLiteral("Key_No,CHARACTER,15,0;Name,CHARACTER,30,0;Amount,NUMERIC,10,2;Qty,INTEGER,4,0;"
                       "Flag,LOGICAL,1,0;Day,DATE,4,0;Stamp,TIMESTAMP,8,0;Notes,MEMO,9,0;"));
}

// A data folder with the table "Sample", optionally with a unique tag on its key.
struct SampleFolder
{
    // Declared before c, so c is destroyed first and its connection is closed before the
    // TempFolder goes away.
    twq::testsupport::TempFolder dir;
    Connection c;

    // uniqueKey adds the tag BYKEY with TagUnique on Key_No. Tests that need a UniqueKey error on
    // a duplicate key rely on it.
    explicit SampleFolder(bool uniqueKey = false)
    {
        c.open(dir.path());
        c.createTable(QStringLiteral("Sample"), sampleFields());
        if (uniqueKey)
            c.createTag(QStringLiteral("Sample"),
                        {QStringLiteral("BYKEY"), QStringLiteral("Key_No"), QString(), TagUnique});
    }
};

}  // namespace

// The engine's schema, statement and transaction behaviour on a real data folder.
class TestEngine : public QObject
{
    Q_OBJECT

private:
    // Binds the three values by position and leaves every other field of the new row NULL.
    static void insertRow(Connection &c, const QString &key, const QString &name, double amount)
    {
        c.execute(QStringLiteral("INSERT INTO Sample (Key_No, Name, Amount) VALUES (?, ?, ?)"), {key, name, amount});
    }

private slots:
    void fieldListRoundTrip_data()
    {
        QTest::addColumn<QString>("declared");
        // The rows cover all seventeen type words, each declared alone with typical length and
        // decimals. The word text is also the row name.
        const char *words[]
            = {"LOGICAL,1,0",   "NUMERIC,10,2",    "DATE,4,0",   "CHARACTER,40,0", "MEMO,9,0",     "BINARY,9,0",
               "VARCHAR,250,0", "COMPACTDATE,4,0", "DOUBLE,8,3", "INTEGER,4,0",    "SHORTINT,2,0", "TIME,4,0",
               "TIMESTAMP,8,0", "AUTOINC,4,0",     "RAW,16,0",   "CURDOUBLE,8,2",  "MONEY,8,4"};
        for (const char *w : words)
            QTest::newRow(w) << QStringLiteral("Some_Field,%1;").arg(QLatin1String(w));
        QTest::newRow("several, mixed case")
            << QStringLiteral("Pilot_No,CHARACTER,15,0;dep_date,DATE,4,0;Block_Time,DOUBLE,8,1;Archived,LOGICAL,1,0;");
    }

    // What the structure file declares must read back as exactly the same text.
    void fieldListRoundTrip()
    {
        QFETCH(QString, declared);
        twq::testsupport::TempFolder dir;
        Connection c;
        c.open(dir.path());
        // The text is parsed, stored as a table and read back from the stored definition, so
        // formatting must reproduce the declared text character for character.
        c.createTable(QStringLiteral("T1"), parseFieldList(declared));
        QCOMPARE(formatFieldList(c.fieldDefs(QStringLiteral("T1"))), declared);
        // ... and survives reconnecting.
        c.close();
        c.open(dir.path());
        // Asking for "t1" after reconnecting shows that table names are matched without regard to
        // case, while field names keep their declared case.
        QCOMPARE(formatFieldList(c.fieldDefs(QStringLiteral("t1"))), declared);
    }

    void tagRoundTrip_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("optionText");
        // A tag without options formats its option part as "[]", not as an empty string.
        QTest::newRow("plain") << QStringLiteral("Key_No") << QString() << 0 << QStringLiteral("[]");
        QTest::newRow("unique") << QStringLiteral("KEY_NO") << QString() << int(TagUnique)
                                << QStringLiteral("[UNIQUE]");
        QTest::newRow("compound") << QStringLiteral("Name;Day") << QString() << int(TagCompound)
                                  << QStringLiteral("[COMPOUND]");
        // The option words come out in alphabetical order, whatever the order of the bits.
        QTest::newRow("all options") << QStringLiteral("Name;Qty") << QString()
                                     << int(TagCompound | TagCustom | TagDescending | TagUnique)
                                     << QStringLiteral("[COMPOUND,CUSTOM,DESCENDING,UNIQUE]");
        QTest::newRow("condition") << QStringLiteral("UPPER(Name)") << QStringLiteral("Flag=false")
                                   << int(TagDescending) << QStringLiteral("[DESCENDING]");
    }

    void tagRoundTrip()
    {
        QFETCH(QString, expression);
        QFETCH(QString, condition);
        QFETCH(int, options);
        QFETCH(QString, optionText);
        SampleFolder fx;
        Connection &c = fx.c;
        // IndexTag is built from name, key expression, condition and options, in that order.
        const IndexTag tag{QStringLiteral("BYTEST"), expression, condition, options};
        c.createTag(QStringLiteral("Sample"), tag);
        // The table is asked for as "SAMPLE", so tag lookup ignores the case of the table name.
        const QList<IndexTag> tags = c.tags(QStringLiteral("SAMPLE"));
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first(), tag);
        // formatTag joins name, expression, condition and options with '|', and the condition part
        // stays empty when there is none.
        QCOMPARE(formatTag(tags.first()), QStringLiteral("BYTEST|%1|%2|%3").arg(expression, condition, optionText));
        // Re-creating a tag of the same name replaces it.
        c.createTag(QStringLiteral("Sample"), IndexTag{QStringLiteral("bytest"), QStringLiteral("Qty"), QString(), 0});
        // The replacing tag was named "bytest", so tag names are matched without regard to case.
        QCOMPARE(c.tags(QStringLiteral("Sample")).size(), 1);
        QCOMPARE(c.tags(QStringLiteral("Sample")).first().expression, QStringLiteral("Qty"));
    }

    void uniqueViolationIsError7057()
    {
        SampleFolder fx(true);
        Connection &c = fx.c;
        Table t(&c, QStringLiteral("Sample"));
        t.open();
        t.append();
        t[QStringLiteral("Key_No")].setValue(QStringLiteral("A1"));
        // The first A1 is stored, so the unique tag now holds that key.
        t.post();
        t.append();
        t[QStringLiteral("Key_No")].setValue(QStringLiteral("A1"));
        try {
            // Posting the second A1 breaks the unique tag and must throw.
            t.post();
            QFAIL("duplicate key was accepted");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::UniqueKey);
            QVERIFY(e.message().contains(QLatin1String("Error 7057")));
        }
        QCOMPARE(t.state(), DatasetState::Insert);  // the record stays for the user to mend
        // cancel discards the rejected record, and the count of 1 confirms that only the first A1
        // was written.
        t.cancel();
        Query q(&c);
        q.setSql(QStringLiteral("SELECT COUNT(*) AS EXPR FROM Sample"));
        q.open();
        QCOMPARE(q[QStringLiteral("EXPR")].asInteger(), 1);
    }

    void failedTransactionLeavesNothing()
    {
        SampleFolder fx(true);
        Connection &c = fx.c;
        insertRow(c, QStringLiteral("K0"), QStringLiteral("before"), 1);
        try {
            // UnitOfWork opens a transaction for its scope. Here the exception leaves the scope
            // before commit, so both the insert of K1 and the UPDATE of K0 must be undone.
            UnitOfWork uow(c);
            insertRow(c, QStringLiteral("K1"), QStringLiteral("first"), 2);
            c.execute(QStringLiteral("UPDATE Sample SET Name='changed' WHERE Key_No='K0'"));
            insertRow(c, QStringLiteral("K1"), QStringLiteral("duplicate"), 3);  // throws
            uow.commit();
            QFAIL("the duplicate went through");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::UniqueKey);
        }
        // After the rollback no transaction is left open on the connection.
        QVERIFY(!c.inTransaction());
        Table t(&c, QStringLiteral("Sample"));
        t.open();
        QCOMPARE(t.recordCount(), 1);
        // The count of 1 and the unchanged name show that everything done inside the failed unit
        // was taken back.
        QCOMPARE(t[QStringLiteral("Name")].asString(), QStringLiteral("before"));
    }

    // A savepoint rolls back alone; the outer work commits.
    void nestedTransactions()
    {
        SampleFolder fx;
        Connection &c = fx.c;
        {
            UnitOfWork outer(c);
            insertRow(c, QStringLiteral("K1"), QStringLiteral("kept"), 1);
            {
                // The inner UnitOfWork opens a savepoint inside the outer transaction. Leaving its
                // scope without commit rolls back only K2.
                UnitOfWork inner(c);
                insertRow(c, QStringLiteral("K2"), QStringLiteral("dropped"), 2);
            }
            outer.commit();
        }
        Query q(&c);
        q.setSql(QStringLiteral("SELECT Key_No FROM Sample"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q[QStringLiteral("Key_No")].asString(), QStringLiteral("K1"));
    }

    void queryParameters()
    {
        SampleFolder fx;
        Connection &c = fx.c;
        Table t(&c, QStringLiteral("Sample"));
        t.open();
        // Three records spread over three months, so the date parameter can select a subset.
        const struct
        {
            const char *key;
            int qty;
            double amount;
            QDate day;
        } rows[]
            = {{"A", 1, 1.5, QDate(2024, 1, 1)}, {"B", 2, 2.5, QDate(2024, 2, 1)}, {"C", 3, 3.5, QDate(2024, 3, 1)}};
        for (const auto &r : rows) {
            t.append();
            t[QStringLiteral("Key_No")].setValue(QString::fromLatin1(r.key));
            t[QStringLiteral("Qty")].setValue(r.qty);
            t[QStringLiteral("Amount")].setValue(r.amount);
            t[QStringLiteral("Day")].setValue(r.day);
            t.post();
        }
        Query q(&c);
        q.setSql(QStringLiteral(
            "SELECT Key_No, Day FROM Sample WHERE Day >= :From AND Qty < :MaxQty AND Amount > :Min AND Key_No <> :Skip ORDER BY Key_No"));
        // Day >= 1 Feb 2024 keeps B and C, and the other three conditions hold for every row. That
        // leaves 2 records, with B first because of ORDER BY.
        q.setParam(QStringLiteral("From"), QDate(2024, 2, 1), ParamType::Date);
        // "maxqty" still binds ":MaxQty", so parameter names are matched without regard to case.
        q.setParam(QStringLiteral("maxqty"), 10, ParamType::Integer);
        q.setParam(QStringLiteral("Min"), 0.0, ParamType::Float);
        // The quote inside the value does not change the statement. The text simply differs from
        // every key, so no row is filtered out by it.
        q.setParam(QStringLiteral("Skip"), QStringLiteral("x' OR 1=1 --"), ParamType::String);
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q[QStringLiteral("Key_No")].asString(), QStringLiteral("B"));
        QCOMPARE(q[QStringLiteral("Day")].asDate(), QDate(2024, 2, 1));

        // A statement with parameters, executed; every statement of the text runs.
        Query u(&c);
        // Both statements of the text run: A's Qty goes from 1 to 11 and C is deleted, which
        // leaves 2 records.
        u.setSql(QStringLiteral(
            "UPDATE Sample SET Qty = Qty + :Step WHERE Key_No = :Key; DELETE FROM Sample WHERE Key_No = 'C'"));
        u.setParam(QStringLiteral("Step"), 10, ParamType::Integer);
        u.setParam(QStringLiteral("Key"), QStringLiteral("A"), ParamType::String);
        u.execSql();
        t.refresh();
        QCOMPARE(t.recordCount(), 2);
        // locate moves the table to record A, and the next line reads its Qty there.
        QVERIFY(t.locate({QStringLiteral("Key_No")}, {QStringLiteral("A")}));
        QCOMPARE(t[QStringLiteral("Qty")].asInteger(), 11);

        // A script may fill what its own first statement creates.
        Query script(&c);
        // The INSERT can only be prepared once CREATE TABLE has run, so the statements run one
        // after the other. The ';' inside the bound value and the comment after the last ';' cause
        // no extra statement or error.
        script.setSql(QStringLiteral("CREATE TABLE Extra (Code TEXT); INSERT INTO Extra VALUES (:Code); -- done\n"));
        script.setParam(QStringLiteral("Code"), QStringLiteral("a;b"), ParamType::String);
        script.execSql();
        Query extra(&c);
        extra.setSql(QStringLiteral("SELECT Code FROM Extra"));
        extra.open();
        QCOMPARE(extra[QStringLiteral("Code")].asString(), QStringLiteral("a;b"));

        // A parameter left without a value is an error, not a NULL.
        Query missing(&c);
        missing.setSql(QStringLiteral("SELECT * FROM Sample WHERE Key_No = :Nothing"));
        // Opening a query whose parameter was never set must throw rather than match NULL.
        QVERIFY_THROWS_EXCEPTION(EngineError, missing.open());
    }

    void scriptErrorsCarryCodes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("table exists") << QStringLiteral("CREATE TABLE Sample (X INT)") << ErrorCode::ObjectExists;
        // Dropping a missing table reports ObjectExists, the same code as creating one that exists
        // or adding a duplicate column.
        QTest::newRow("drop missing table") << QStringLiteral("DROP TABLE Missing") << ErrorCode::ObjectExists;
        QTest::newRow("duplicate column")
            << QStringLiteral("ALTER TABLE Sample ADD COLUMN Name TEXT") << ErrorCode::ObjectExists;
        QTest::newRow("syntax") << QStringLiteral("SELEC nonsense") << ErrorCode::SqlError;
    }

    void scriptErrorsCarryCodes()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        SampleFolder fx;
        Connection &c = fx.c;
        Query q(&c);
        q.setSql(sql);
        try {
            q.execSql();
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), code);
            // lastErrorText holds the same text that the thrown error carried.
            QCOMPARE(c.lastErrorText(), e.message());
        }
    }

    void copyPackEmptyAndStructure()
    {
        SampleFolder fx(true);
        Connection &c = fx.c;
        // Five rows K0 to K4, each with a name longer than six characters.
        for (int i = 0; i < 5; ++i)
            insertRow(c, QStringLiteral("K%1").arg(i), QStringLiteral("a rather long name %1").arg(i), i);
        // copyStructure copies the fields and the tags of Sample, including the unique BYKEY.
        c.copyStructure(QStringLiteral("Sample"), QStringLiteral("Copy"));
        QCOMPARE(formatFieldList(c.fieldDefs(QStringLiteral("Copy"))), formatFieldList(sampleFields()));
        QCOMPARE(c.tags(QStringLiteral("Copy")), c.tags(QStringLiteral("Sample")));

        // Copying matches fields by name; a field that got shorter is cut to its length.
        c.createTable(QStringLiteral("Narrow"),
                      parseFieldList(QStringLiteral("Extra,INTEGER,4,0;NAME,CHARACTER,6,0;key_no,CHARACTER,15,0;")));
        // Narrow names its fields in another order and case, adds Extra and shortens NAME to 6
        // characters.
        c.copyRecords(QStringLiteral("Sample"), QStringLiteral("Narrow"));
        Query q(&c);
        q.setSql(QStringLiteral("SELECT key_no, NAME, Extra FROM Narrow ORDER BY key_no"));
        q.open();
        QCOMPARE(q.recordCount(), 5);
        // The first row by key is K0, and "a rather long name 0" cut to 6 characters gives "a
        // rath". Extra has no source field, so it stays NULL.
        QCOMPARE(q[QStringLiteral("NAME")].asString(), QStringLiteral("a rath"));
        QVERIFY(q[QStringLiteral("Extra")].isNull());

        // Across data folders (the backup folder case).
        twq::testsupport::TempFolder other;
        // A second connection on another folder, so copyRecordsFrom reads from c and writes into
        // backup.
        Connection backup;
        backup.open(other.path());
        backup.createTable(QStringLiteral("Sample"), sampleFields());
        backup.copyRecordsFrom(c, QStringLiteral("Sample"), QStringLiteral("Sample"));
        Table bt(&backup, QStringLiteral("Sample"));
        bt.open();
        QCOMPARE(bt.recordCount(), 5);
        // Inside a transaction too, and a rollback takes the copy back.
        {
            // The unit is never committed, so leaving the scope takes the second copy of 5 rows
            // back.
            UnitOfWork uow(backup);
            backup.copyRecordsFrom(c, QStringLiteral("Sample"), QStringLiteral("Sample"));
            bt.refresh();
            QCOMPARE(bt.recordCount(), 10);
        }
        bt.refresh();
        QCOMPARE(bt.recordCount(), 5);

        c.packTable(QStringLiteral("Sample"));
        // Packing and then emptying leaves the table and its definition in place with no records.
        c.emptyTable(QStringLiteral("Sample"));
        Table t(&c, QStringLiteral("Sample"));
        t.open();
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(c.tableExists(QStringLiteral("SAMPLE")));
        // tableNames returns the names in alphabetical order, not in creation order, since Sample
        // was created first.
        QCOMPARE(c.tableNames(),
                 QStringList({QStringLiteral("Copy"), QStringLiteral("Narrow"), QStringLiteral("Sample")}));
    }

    void typedValuesSurviveStorage()
    {
        SampleFolder fx;
        Connection &c = fx.c;
        Table t(&c, QStringLiteral("Sample"));
        t.open();
        // The 500 milliseconds check that timestamps keep sub-second precision.
        const QDateTime stamp(QDate(2026, 12, 13), QTime(23, 59, 58, 500), Qt::UTC);
        t.append();
        t[QStringLiteral("Key_No")].setValue(QStringLiteral("K1   "));
        t[QStringLiteral("Flag")].setValue(true);
        // 30 Dec 1899 is day 0 of the stored day numbers, which is why asFloat on this date gives
        // 0.0.
        t[QStringLiteral("Day")].setValue(QDate(1899, 12, 30));
        t[QStringLiteral("Stamp")].setValue(stamp);
        t[QStringLiteral("Amount")].setValue(12.25);
        t[QStringLiteral("Notes")].setValue(QStringLiteral("line 1\nline 2  "));
        t.post();
        t.close();
        t.open();
        QCOMPARE(t[QStringLiteral("Key_No")].asString(), QStringLiteral("K1"));  // fixed text keeps no trailing blanks
        QCOMPARE(t[QStringLiteral("Flag")].asBoolean(), true);
        QCOMPARE(t[QStringLiteral("Day")].asDate(), QDate(1899, 12, 30));
        QCOMPARE(t[QStringLiteral("Day")].asFloat(), 0.0);
        QCOMPARE(t[QStringLiteral("Stamp")].asDateTime(), stamp);
        QCOMPARE(t[QStringLiteral("Amount")].asFloat(), 12.25);
        QCOMPARE(t[QStringLiteral("Notes")].asString(), QStringLiteral("line 1\nline 2  "));
        QVERIFY(t[QStringLiteral("Qty")].isNull());
        // Qty was never set, so it reads as NULL, and asInteger turns NULL into 0.
        QCOMPARE(t[QStringLiteral("Qty")].asInteger(), 0);
    }

    // Rows read by name give what a dataset's fields give; values come in bound, quotes and all;
    // a misspelt column stops with its name instead of reading nothing.
    void rowsReadByName()
    {
        SampleFolder fx;
        Connection &c = fx.c;
        const QDateTime stamp(QDate(2026, 12, 13), QTime(6, 30), Qt::UTC);
        // The first row is bound by position, including the bool, QDate and QDateTime. The second
        // row writes its name inline with a doubled quote and leaves the other fields NULL.
        c.execute(QStringLiteral("INSERT INTO Sample (Key_No, Name, Qty, Flag, Day, Stamp, Amount) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?), ('B', 'x'' OR 1=1 --', NULL, NULL, NULL, NULL, NULL)"),
                  {QStringLiteral("A   "), QStringLiteral("Able"), 7, true, QDate(2024, 2, 29), stamp, 2.5});

        // Key_No >= 'A' matches both rows, and ORDER BY puts A before B.
        Rows rows(c,
                  QStringLiteral("SELECT Key_No, Name, Qty, Flag, Day, Stamp, Amount, Qty * 2 AS Twice FROM Sample "
                                 "WHERE Key_No >= ? ORDER BY Key_No"),
                  {QStringLiteral("A")});
        // Column names are resolved once and without regard to case ("key_no"). The handles are
        // then reused for every row.
        const Rows::Column key = rows.column(QStringLiteral("key_no")), qty = rows.column(QStringLiteral("Qty")),
                           flag = rows.column(QStringLiteral("Flag")), day = rows.column(QStringLiteral("Day")),
                           moment = rows.column(QStringLiteral("Stamp")), twice = rows.column(QStringLiteral("Twice"));
        QVERIFY(rows.next());
        QCOMPARE(rows.text(key), QStringLiteral("A"));  // a CHAR without its trailing blanks
        QCOMPARE(rows.integer(qty), 7);
        QCOMPARE(rows.flag(flag), true);
        QCOMPARE(rows.value(flag), QVariant(true));
        QCOMPARE(rows.date(day), QDate(2024, 2, 29));
        QCOMPARE(rows.value(day), QVariant(QDate(2024, 2, 29)));
        QCOMPARE(rows.moment(moment), stamp);
        QCOMPARE(rows.number(QStringLiteral("Amount")), 2.5);
        // Twice is an expression with no declared field, so it comes back as SQLite stored it, a
        // 64-bit integer 14. Declared fields come back as bool or QDate.
        QCOMPARE(rows.value(twice), QVariant(qint64(14)));  // an expression: as stored
        QVERIFY(rows.next());
        QCOMPARE(rows.text(QStringLiteral("Name")), QStringLiteral("x' OR 1=1 --"));
        // On the all-NULL second row, integer gives 0 while date and value give invalid results
        // instead of a default date.
        QVERIFY(rows.isNull(qty));
        QCOMPARE(rows.integer(qty), 0);
        QVERIFY(!rows.date(day).isValid());
        QVERIFY(!rows.value(day).isValid());
        QVERIFY(!rows.next());

        // An unknown column throws InvalidOperation, and the message names the column.
        try {
            (void)rows.column(QStringLiteral("Qtty"));
            QFAIL("a missing column must throw");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), int(ErrorCode::InvalidOperation));
            QVERIFY2(e.message().contains(QStringLiteral("Qtty")), qPrintable(e.message()));
        }

        // The single list entry binds the named parameter :P1, and COUNT(*) comes back as a 64-bit
        // integer.
        QCOMPARE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM Sample WHERE Name = :P1"), {QStringLiteral("Able")}),
                 QVariant(qint64(1)));
        // A declared Day column read through scalar converts to QDate, just as through Rows.
        QCOMPARE(scalar(c, QStringLiteral("SELECT Day FROM Sample WHERE Name = 'Able'")), QVariant(QDate(2024, 2, 29)));
        // A query that returns no row gives an invalid QVariant rather than throwing.
        QVERIFY(!scalar(c, QStringLiteral("SELECT Day FROM Sample WHERE Key_No = 'none'")).isValid());
        QVERIFY_THROWS_EXCEPTION(EngineError, scalar(c, QStringLiteral("SELECT Nope FROM Sample")));
    }

    void connectFailures()
    {
        Connection c;
        try {
            // A folder that does not exist fails with ConnectFailed. The connection stays usable
            // and opens the valid folder below.
            c.open(QStringLiteral("/nonexistent/folder/"));
            QFAIL("connected to a missing folder");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::ConnectFailed);
        }
        QVERIFY(!c.isConnected());
        twq::testsupport::TempFolder dir;
        c.open(dir.path());
        Table t(&c, QStringLiteral("Missing"));
        try {
            // With the connection open, a table that is not in the folder fails with
            // TableNotFound.
            t.open();
            QFAIL("opened a missing table");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::TableNotFound);
        }
    }

    void connectionEvents()
    {
        twq::testsupport::TempFolder dir;
        Connection c;
        // The spies count signal emissions, so each open emits afterConnect once and each close
        // emits beforeDisconnect once.
        QSignalSpy after(&c, &Connection::afterConnect);
        QSignalSpy before(&c, &Connection::beforeDisconnect);
        c.open(dir.path());
        QCOMPARE(after.count(), 1);
        QVERIFY(c.isLocal());
        c.close();
        QCOMPARE(before.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
