/*
 * Tests the named SQL scripts from source text to use. Header lines (ScriptID, Name, Param) are
 * parsed into a ScriptSource, and buildScriptStore writes a list of them into a store database. A
 * ScriptStore then loads one into a Query with typed parameters. The shipped archive scripts are
 * also checked against the structure file. Source files are written with writeText and read back
 * with readScriptFile, and storedRows reads the built SQL table read-only so each test can compare
 * what was stored.
 */
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/TempFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::dbmanage::scripts;

namespace {

// Truncates any earlier content and writes UTF-8. If the open fails, QVERIFY records the failure
// and returns from this helper only, so the calling test goes on.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// One row of the SQL table as text, in the order the query selects it: ScriptID, Name, SQL,
// ParamList.
struct StoredRow
{
    QString id, name, sql, params;
};

// Opens read-only, as a shipped store is read. Ordering by ScriptID fixes the row indices, so
// dbUpdate7 comes before rptLegs.
QList<StoredRow> storedRows(const QString &folder)
{
    Connection c;
    ConnectOptions readOnly;
    readOnly.readOnly = true;
    c.open(folder, readOnly);
    QList<StoredRow> rows;
    Statement st = c.prepare(u"SELECT ScriptID, Name, SQL, ParamList FROM SQL ORDER BY ScriptID"_s);
    while (st.step())
        rows << StoredRow{st.column(0).toString(), st.column(1).toString(), st.column(2).toString(),
                          st.column(3).toString()};
    return rows;
}

// A full source: ScriptID and Name headers, a free comment line, two Param lines, a blank line,
// then the SQL. Parsing keeps the id, name, SQL and params and drops the free comment and the
// trailing newline.
const QString kReport = u"-- ScriptID: rptLegs\n"
                        "-- Name: Legs between two dates\n"
                        "-- Legs of one aircraft, oldest first.\n"
                        "-- Param: FromDate=D\n"
                        "-- Param: Acft=S\n"
                        "\n"
                        "SELECT * FROM Legs\n"
                        "WHERE Dep_Date >= :FromDate AND Acft_No = :Acft;\n"_s;

}  // namespace

// The named SQL scripts: source files, the store built from them, and loading into a query.
class TestScriptStore : public QObject
{
    Q_OBJECT

private slots:
    // An empty id marks a source that must be refused, and error is a piece of the refusal text.
    // The accepted rows show that keys match in any case, "--" needs no space after it, spaces
    // around "=" go ("N = I" becomes "N=I"), and CR and trailing newlines are trimmed.
    void parseSource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");  // empty: the file is refused
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("error");  // part of the refusal
        QTest::newRow("header, comments, params")
            << kReport << u"rptLegs"_s << u"Legs between two dates"_s
            << u"SELECT * FROM Legs\nWHERE Dep_Date >= :FromDate AND Acft_No = :Acft;"_s
            << QStringList{u"FromDate=D"_s, u"Acft=S"_s} << QString();
        QTest::newRow("CRLF, no name, keys in any case")
            << u"--scriptid:x1\r\n-- PARAM: N = I\r\nDELETE FROM T\r\n"_s << u"x1"_s << QString() << u"DELETE FROM T"_s
            << QStringList{u"N=I"_s} << QString();
        QTest::newRow("comment lines inside the SQL stay")
            << u"-- ScriptID: a\nSELECT 1;\n-- then\nSELECT 2;"_s << u"a"_s << QString()
            << u"SELECT 1;\n-- then\nSELECT 2;"_s << QStringList() << QString();
        QTest::newRow("no id") << u"-- Name: x\nSELECT 1"_s << QString() << QString() << QString() << QStringList()
                               << u"ScriptID"_s;
        // 41 characters, one more than the limit the expected message names; the name row below
        // uses the same length.
        QTest::newRow("id longer than 40") << u"-- ScriptID: %1\nSELECT 1"_s.arg(QString(41, u'i')) << QString()
                                           << QString() << QString() << QStringList() << u"longer than 40"_s;
        QTest::newRow("name longer than 40")
            << u"-- ScriptID: a\n-- Name: %1\nSELECT 1"_s.arg(QString(41, u'n')) << QString() << QString() << QString()
            << QStringList() << u"longer than 40"_s;
        QTest::newRow("param without type") << u"-- ScriptID: a\n-- Param: FromDate\nSELECT 1"_s << QString()
                                            << QString() << QString() << QStringList() << u"Name=Type"_s;
        // A header and a blank line but no statement.
        QTest::newRow("no SQL") << u"-- ScriptID: a\n\n"_s << QString() << QString() << QString() << QStringList()
                                << u"no SQL"_s;
    }

    // A refusal must begin with the file name passed as the second argument, followed by ": ", so
    // messages say which file was bad.
    void parseSource()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QFETCH(QString, error);
        if (id.isEmpty()) {
            try {
                parseScriptSource(text, u"bad.sql"_s);
                QFAIL("accepted");
            } catch (const ScriptSourceError &e) {
                QVERIFY2(e.message().startsWith(u"bad.sql: "_s), qPrintable(e.message()));
                QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            }
            return;
        }
        // The name, sql and params columns are compared directly with QTEST.
        const ScriptSource s = parseScriptSource(text, u"ok.sql"_s);
        QCOMPARE(s.scriptId, id);
        QTEST(s.name, "name");
        QTEST(s.sql, "sql");
        QTEST(s.paramList, "params");
    }

    // Two files go into a program/ subfolder, and the store is built there twice so a second build
    // can be seen to replace the rows.
    void buildWritesOneRowPerScript()
    {
        twq::testsupport::TempFolder tmp;
        writeText(tmp.filePath(u"rptLegs.sql"_s), kReport);
        writeText(tmp.filePath(u"dbUpdate7.sql"_s), u"-- ScriptID: dbUpdate7\nUPDATE T SET A = 1;"_s);
        const QList<ScriptSource> scripts{readScriptFile(tmp.filePath(u"rptLegs.sql"_s)),
                                          readScriptFile(tmp.filePath(u"dbUpdate7.sql"_s))};
        const QString store = tmp.filePath(u"program/"_s);
        QVERIFY(QDir().mkpath(store));
        buildScriptStore(store, scripts);
        // Built twice, as after a script changed: the table is replaced, not added to.
        buildScriptStore(store, scripts);

        const QList<StoredRow> rows = storedRows(store);
        QCOMPARE(rows.size(), 2);
        // dbUpdate7 has no Param line, so its ParamList is empty. rptLegs' two Param lines are
        // stored joined by CRLF.
        QCOMPARE(rows.at(0).id, u"dbUpdate7"_s);
        QCOMPARE(rows.at(0).params, QString());
        QCOMPARE(rows.at(1).id, u"rptLegs"_s);
        QCOMPARE(rows.at(1).name, u"Legs between two dates"_s);
        QCOMPARE(rows.at(1).sql, scripts.at(0).sql);
        QCOMPARE(rows.at(1).params, u"FromDate=D\r\nAcft=S"_s);

        // Shipped as one file: no write-ahead log beside it, and readable read-only as it is.
        QVERIFY(!QFile::exists(store + Connection::databaseFileName() + u"-wal"_s));
        Connection c;
        ConnectOptions readOnly;
        readOnly.readOnly = true;
        c.open(store, readOnly);
        // The store keeps a unique BYID tag on SQL and exactly the field list scriptTableFields
        // gives.
        const auto tag = c.tag(u"SQL"_s, u"BYID"_s);
        QVERIFY(tag);
        QVERIFY(tag->options & TagUnique);
        QCOMPARE(c.fieldDefs(u"SQL"_s), scriptTableFields());
        // Journal mode "delete" agrees with the missing -wal file: the store is a single file with
        // no write-ahead log.
        Statement mode = c.prepare(u"PRAGMA journal_mode"_s);
        QVERIFY(mode.step());
        QCOMPARE(mode.column(0).toString().toLower(), u"delete"_s);
    }

    // The first build stores one row. The second build hits UniqueKey on the repeated id "a", and
    // the old row "first" must survive, so a failed build leaves the earlier store as it was.
    void duplicateIdsKeepTheOldStore()
    {
        twq::testsupport::TempFolder tmp;
        const ScriptSource a{u"a"_s, u"first"_s, u"SELECT 1"_s, {}};
        buildScriptStore(tmp.path(), {a});
        try {
            buildScriptStore(tmp.path(), {a, ScriptSource{u"a"_s, u"again"_s, u"SELECT 2"_s, {}}});
            QFAIL("two scripts with one id were stored");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::UniqueKey);
        }
        const QList<StoredRow> rows = storedRows(tmp.path());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).name, u"first"_s);
    }

    // Each parameter line declares a parameter typed by the first letter of its value; the
    // type shows in how a value given as text is bound.
    void loadDeclaresTypedParameters_data()
    {
        // An invalid value means the line must declare no parameter. storedType is what SQLite's
        // typeof reports for the bound value.
        QTest::addColumn<QString>("paramLine");
        QTest::addColumn<QVariant>("value");  // invalid: no parameter expected
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QVariant>("stored");
        // The date 1899-12-31 is expected to be bound as the integer 1.
        QTest::newRow("D date") << u"V=D"_s << QVariant(QDate(1899, 12, 31)) << u"integer"_s << QVariant(1);
        QTest::newRow("S string") << u"V=S"_s << QVariant(u"42"_s) << u"text"_s << QVariant(u"42"_s);
        QTest::newRow("I integer") << u"V=I"_s << QVariant(u"42"_s) << u"integer"_s << QVariant(42);
        QTest::newRow("N float") << u"V=N"_s << QVariant(u"2.5"_s) << u"real"_s << QVariant(2.5);
        // Only the first letter is read, so "Integer" types the parameter like "I".
        QTest::newRow("first letter counts") << u"V=Integer"_s << QVariant(u"7"_s) << u"integer"_s << QVariant(7);
        // An unknown letter, a lower-case letter and an empty type each declare nothing, but the
        // load itself still succeeds.
        QTest::newRow("unknown letter") << u"V=X"_s << QVariant() << QString() << QVariant();
        QTest::newRow("lower-case letter") << u"V=d"_s << QVariant() << QString() << QVariant();
        QTest::newRow("no type") << u"V="_s << QVariant() << QString() << QVariant();
    }

    // The query starts with other SQL and an "Old" parameter, so the test can see that load
    // replaces both the SQL and the parameter list.
    void loadDeclaresTypedParameters()
    {
        QFETCH(QString, paramLine);
        QFETCH(QVariant, value);
        twq::testsupport::TempFolder tmp;
        buildScriptStore(tmp.path(), {ScriptSource{u"probe"_s, {}, u"SELECT typeof(:V) AS T, :V AS V"_s, {paramLine}}});

        Connection c;
        c.openInMemory();
        Query q(&c);
        q.setSql(u"SELECT 0"_s);
        q.addParam(u"Old"_s, ParamType::String);
        const ScriptStore store(tmp.path());
        QVERIFY(store.load(q, u"probe"_s));
        QCOMPARE(q.sql(), u"SELECT typeof(:V) AS T, :V AS V"_s);
        QVERIFY(!q.hasParam(u"Old"_s));
        if (!value.isValid()) {
            QVERIFY(q.paramNames().isEmpty());
            return;
        }
        QCOMPARE(q.paramNames(), QStringList{u"V"_s});
        q.setParam(u"V"_s, value);
        q.open();
        QTEST(q[u"T"_s].asString(), "storedType");
        QFETCH(QVariant, stored);
        // A float is compared as a number; the other values are compared as text.
        if (stored.typeId() == QMetaType::Double)
            QCOMPARE(q[u"V"_s].asFloat(), stored.toDouble());
        else
            QCOMPARE(q[u"V"_s].asString(), stored.toString());
    }

    // The same checks run on a store without the script and on a folder with no store at all.
    void missingScript()
    {
        twq::testsupport::TempFolder tmp;
        buildScriptStore(tmp.path(), {ScriptSource{u"present"_s, {}, u"SELECT 1"_s, {u"A=S"_s}}});
        Connection c;
        c.openInMemory();
        Query q(&c);
        q.setSql(u"SELECT 2"_s);
        q.addParam(u"Keep"_s, ParamType::Integer);

        // The store of a folder without one behaves like a store without the script.
        twq::testsupport::TempFolder empty;
        // Without the third argument a missing script throws. With it set to true, load returns
        // false instead. Either way the query keeps its SQL and its "Keep" parameter, and lookup
        // yields an empty optional.
        for (const QString &folder : {tmp.path(), empty.path()}) {
            const ScriptStore store(folder);
            try {
                store.load(q, u"absent"_s);
                QFAIL("a missing script loaded");
            } catch (const EngineError &e) {
                QCOMPARE(e.message(), u"SQL script [absent] not found."_s);
            }
            QVERIFY(!store.load(q, u"absent"_s, true));
            QCOMPARE(q.sql(), u"SELECT 2"_s);
            QCOMPARE(q.paramNames(), QStringList{u"Keep"_s});
            QVERIFY(!store.lookup()(u"absent"_s));
        }
        // Asking about an empty folder must not create a database file there.
        QVERIFY(!ScriptStore(empty.path()).isAvailable());
        QVERIFY(!QFile::exists(empty.filePath(Connection::databaseFileName())));
        QCOMPARE(ScriptStore(tmp.path()).lookup()(u"present"_s), std::optional<QString>(u"SELECT 1"_s));
    }

    // The build put the repository's scripts into the program folder.
    void shippedStore()
    {
        // The build's output folder must hold a store that has dbUpdate13. Its SQL must be
        // non-empty and start past the header comments.
        const ScriptStore store(twq::testsupport::binDir());
        QVERIFY(store.isAvailable());
        const auto script = store.find(u"dbUpdate13"_s);
        QVERIFY(script);
        QVERIFY(!script->sql.isEmpty());
        QVERIFY(!script->sql.startsWith(u"--"_s));
    }

    // The archive scripts copy rows between a working table and its declared archive twin. Each
    // copy must name every declared field of the table it fills, in the same order on both
    // sides: a field added to the tables but not to the script would be lost on archiving, and
    // a table made by the script itself would not follow the structure file at all.
    void archiveScriptsCopyEveryDeclaredField_data()
    {
        QTest::addColumn<QString>("scriptId");
        QTest::addColumn<int>("copies");
        QTest::newRow("archive flight") << u"aaArchiveFlight1"_s << 3;
        QTest::newRow("restore flight") << u"aaRestoreFlight1"_s << 3;
        QTest::newRow("archive pilot") << u"aaArchivePilot1"_s << 7;
        QTest::newRow("restore pilot") << u"aaRestorePilot1"_s << 7;
        QTest::newRow("archive aircraft") << u"aaArchiveAcft1"_s << 8;
        QTest::newRow("restore aircraft") << u"aaRestoreAcft1"_s << 8;
    }

    // copies is the number of INSERT … SELECT statements the script must contain. Checking this
    // count stops a pattern that matches nothing from passing.
    void archiveScriptsCopyEveryDeclaredField()
    {
        QFETCH(QString, scriptId);
        QFETCH(int, copies);
        const ScriptStore store(twq::testsupport::binDir());
        const auto script = store.find(scriptId);
        QVERIFY(script);
        // Every copy must list its columns: no CREATE and no SELECT *.
        QVERIFY2(!script->sql.contains(u"CREATE"_s, Qt::CaseInsensitive), qPrintable(scriptId));
        QVERIFY2(!script->sql.contains(u"SELECT *"_s), qPrintable(scriptId));

        // Field names come from the structure file: the first comma-separated part of each field
        // entry in blocks whose table name matches case-insensitively.
        const auto structure = structure::StructureFile::read(twq::testsupport::binDir() + u"/tarnwickq.ads"_s);
        const auto declaredFields = [&](const QString &table) {
            QStringList names;
            for (const auto &block : structure.tables) {
                if (block.tableName().compare(table, Qt::CaseInsensitive) != 0)
                    continue;
                for (const QString &entry : block.fieldEntries)
                    names << entry.section(u',', 0, 0);
            }
            return names;
        };
        // Splits a column list on commas, trims each part and strips double quotes, so ` "Name",
        // Acft_No` gives Name and Acft_No.
        const auto columns = [](const QString &list) {
            QStringList names;
            for (const QString &part : list.split(u',')) {
                QString name = part.trimmed();
                name.remove(u'"');
                names << name;
            }
            return names;
        };

        // The captures are the target table, its column list, the select list (lazily up to the
        // first whitespace-preceded FROM, across lines) and the source table.
        static const QRegularExpression copy(
            uR"(INSERT\s+INTO\s+(\w+)\s*\(([^)]*)\)\s*SELECT\s+(.*?)\s+FROM\s+(\w+))"_s,
            QRegularExpression::DotMatchesEverythingOption);
        int seen = 0;
        for (const QRegularExpressionMatch &m : copy.globalMatch(script->sql)) {
            ++seen;
            const QString target = m.captured(1);
            const QString source = m.captured(4);
            // A copy must go between two different tables, the working one and its twin. Both must
            // declare the same fields in the same order, and both column lists must name exactly
            // those fields.
            QVERIFY2(target.compare(source, Qt::CaseInsensitive) != 0, qPrintable(target));
            const QStringList fields = declaredFields(target);
            QVERIFY2(!fields.isEmpty(), qPrintable(target));
            QCOMPARE(declaredFields(source), fields);
            QCOMPARE(columns(m.captured(2)), fields);
            QCOMPARE(columns(m.captured(3)), fields);
        }
        QCOMPARE(seen, copies);
    }
};

// Builds a main with a QCoreApplication and no GUI, which runs every private slot above.
QTEST_GUILESS_MAIN(TestScriptStore)
#include "test_scriptstore.moc"
