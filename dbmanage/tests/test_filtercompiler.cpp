/*
 * Tests how the engine compiles filter expressions and index key expressions, written with
 * operators such as .and., .T., $, # and functions such as EMPTY, STOD and IIF, into SQLite SQL.
 * It also tests the parsers and formatters for type words, field lists and tag options.
 * initTestCase creates one in-memory SQLite table "t" whose columns follow fixtureFields, with
 * storage types derived from each FieldType, and fills it with the twelve fixtureRows. Each filter
 * case compiles with fixtureContext, runs the result through select and compares the Ids it
 * returns. Compiled filters carry literals as bind values by default, or written into the SQL when
 * inlineLiterals is set, and both forms must select the same rows.
 */
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/FilterCompiler.h"
#include "dbmanage/engine/Schema.h"

#include <QDate>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;

namespace {

// Storage conventions of the engine: day numbers from 30 Dec 1899, timestamps as fractional
// days, times as milliseconds since midnight.
QVariant day(int y, int m, int d)
{
    // For example, day(1899, 12, 31) is 1, and dates before the origin give negative numbers.
    return qint64(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

QVariant stamp(int y, int m, int d, int h, int mi, int s = 0)
{
    // Adds the time as a fraction of 86400 seconds, so 12:00 adds exactly 0.5 to the day number.
    return day(y, m, d).toDouble() + ((h * 60 + mi) * 60 + s) / 86400.0;
}

QVariant clock(int h, int mi)
{
    // For example, clock(8, 30) is 510 minutes, which is 30,600,000 milliseconds.
    return qint64((h * 60 + mi) * 60000);
}

// A default QVariant, which bindAll binds as SQL NULL.
const QVariant null;

// The order here is both the column order of table t and the value order of every fixture row.
// Declared names keep their case, which reportsFieldsUsed compares against.
const QList<FieldDef> fixtureFields{
    {u"Id"_s, FieldType::Integer, 4, 0},        {u"Name"_s, FieldType::Character, 30, 0},
    {u"Code"_s, FieldType::Varchar, 10, 0},     {u"Notes"_s, FieldType::Memo, 9, 0},
    {u"Archived"_s, FieldType::Logical, 1, 0},  {u"Closed"_s, FieldType::Logical, 1, 0},
    {u"Dep_Date"_s, FieldType::Date, 4, 0},     {u"Due_Date"_s, FieldType::CompactDate, 4, 0},
    {u"On_Duty"_s, FieldType::Timestamp, 8, 0}, {u"Start_Time"_s, FieldType::Time, 4, 0},
    {u"Hrs"_s, FieldType::Double, 8, 2},        {u"Cycles"_s, FieldType::Integer, 4, 0},
    {u"Photo"_s, FieldType::Binary, 9, 0},
};

// One row per line, in the order of fixtureFields. Text is stored right-trimmed (memos are not).
QList<QVariantList> fixtureRows()
{
    // Row 1 carries this two-byte blob. Row 2 has an empty byte array and the other rows NULL, so
    // only row 1 has a non-empty Photo.
    const QByteArray twoBytes("\x01\x02", 2);
    // Values include %, _, *, quotes, an all-blank memo (row 3), empty strings (row 10) and an
    // all-NULL row 9. The expected Id lists below follow from these values.
    return {
        {1, u"Alpha"_s, u"A1"_s, u"first note"_s, 0, 1, day(2024, 3, 5), day(2024, 6, 30), stamp(2024, 3, 5, 8, 30),
         clock(8, 30), 10.5, 100, twoBytes},
        {2, u"alpha"_s, u"a1"_s, null, null, 0, day(2024, 3, 6), null, stamp(2024, 3, 6, 22, 15), clock(22, 15), 0.0, 0,
         QByteArray("")},
        {3, u"O'Brien"_s, u"B2"_s, u"   "_s, 1, null, day(2024, 2, 29), day(2024, 3, 31),
         stamp(2024, 2, 29, 23, 59, 30), clock(23, 59), 3.25, 7, null},
        {4, u"say \"hi\""_s, u"C3"_s, u""_s, 0, 1, day(2023, 12, 31), day(2025, 1, 1), stamp(2023, 12, 31, 12, 0),
         clock(12, 0), 12.0, 50, null},
        {5, u"50% off"_s, u"50%"_s, u"50% off"_s, 0, 0, null, null, null, null, null, null, null},
        {6, u"a_b"_s, u"a_b"_s, null, 0, 0, day(2024, 3, 5), null, stamp(2024, 3, 5, 0, 0), clock(0, 0), 1.0, 1, null},
        {7, u"c*d"_s, u"c*"_s, null, 0, null, day(2024, 1, 15), null, null, null, 7.5, 7, null},
        {8, u"charlie"_s, u"CH"_s, u"call charlie  "_s, 0, 0, day(2024, 3, 10), day(2024, 3, 10),
         stamp(2024, 3, 10, 13, 5), clock(13, 5), 100.0, 1000, null},
        {9, null, null, null, null, null, null, null, null, null, null, null, null},
        {10, u""_s, u""_s, null, 1, 1, day(2024, 3, 5), null, stamp(2024, 3, 5, 23, 0), null, -2.5, -3, null},
        {11, u"aXb"_s, u"aXb"_s, null, 0, 0, day(2024, 4, 1), null, stamp(2024, 4, 1, 6, 0), null, 0.5, 5, null},
        {12, u"50 and off"_s, u"5000"_s, null, 0, 0, day(2024, 3, 4), null, stamp(2024, 3, 4, 18, 0), null, 2.0, 2,
         null},
    };
}

// Ids in ascending order, matching the ORDER BY of select.
QList<int> allRows()
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

// Keeps the ascending order of allRows, so results compare directly with select.
QList<int> allBut(const QList<int> &excluded)
{
    QList<int> ids;
    for (int id : allRows()) {
        if (!excluded.contains(id))
            ids.append(id);
    }
    return ids;
}

ExpressionContext fixtureContext()
{
    ExpressionContext context;
    // Matches field names without regard to case but returns the declared FieldDef. That is how
    // "dep_date" in a filter is reported as "Dep_Date".
    context.lookup = [](const QString &name) -> std::optional<FieldDef> {
        for (const FieldDef &f : fixtureFields) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        return std::nullopt;
    };
    return context;
}

}  // namespace

// Needed so that QList<FieldDef> can serve as a QTest data column.
Q_DECLARE_METATYPE(twq::dbmanage::FieldDef)

class TestFilterCompiler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void selectsRows_data();
    void selectsRows();
    void dateFormatFollowsContext_data();
    void dateFormatFollowsContext();
    void rejects_data();
    void rejects();
    void longRunsOfTerms_data();
    void longRunsOfTerms();
    void nestingStopsBeforeSqlite_data();
    void nestingStopsBeforeSqlite();
    void literalsNeverBecomeSql_data();
    void literalsNeverBecomeSql();
    void reportsFieldsUsed_data();
    void reportsFieldsUsed();
    void inlineConditionMakesPartialIndex_data();
    void inlineConditionMakesPartialIndex();

    void keyExpressions_data();
    void keyExpressions();
    void keyExpressionRejects_data();
    void keyExpressionRejects();

    void typeWordsRoundTrip();
    void fieldListRoundTrip_data();
    void fieldListRoundTrip();
    void fieldListRejects_data();
    void fieldListRejects();
    void tagOptions_data();
    void tagOptions();
    void tagOptionsRejectUnknownWord();
    void tagLine();

private:
    // Returns whether SQLite accepted the text, and writes the SQLite message plus the SQL into
    // error only when a pointer is given.
    bool exec(const QString &sql, QString *error = nullptr);
    QList<int> select(const QString &where, const QVariantList &binds, QString *error);
    QVariantList row(const QStringList &terms, int id, QString *error);
    int rowCount();

    // One connection shared by every test. initTestCase opens and fills it, and cleanupTestCase
    // closes it.
    sqlite3 *m_db = nullptr;
};

bool TestFilterCompiler::exec(const QString &sql, QString *error)
{
    char *message = nullptr;
    // sqlite3_exec runs every statement of the text. Its message is allocated by SQLite, and
    // sqlite3_free also accepts the null left on success.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message) + u" in: "_s + sql;
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

namespace {

bool bindAll(sqlite3_stmt *stmt, const QVariantList &values)
{
    // SQLite numbers parameters from 1. Anything that is not null, text, bytes or double is bound
    // through toLongLong, so bools and ints become integers. Binding stops at the first failure.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is
            // destroyed at the end of this branch.
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        } else {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant column(sqlite3_stmt *stmt, int i)
{
    // Blob and NULL values both come back as an invalid QVariant. row() is only compared for key
    // terms that give integers, reals or text.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    default: return {};
    }
}

}  // namespace

QList<int> TestFilterCompiler::select(const QString &where, const QVariantList &binds, QString *error)
{
    // The where text is inserted verbatim. ORDER BY Id makes the result comparable with the sorted
    // expected lists. error is written without a check, so it must point to a string.
    const QString sql = u"SELECT \"Id\" FROM t WHERE "_s + where + u" ORDER BY \"Id\""_s;
    sqlite3_stmt *stmt = nullptr;
    QList<int> ids;
    // A prepare failure leaves stmt null, and sqlite3_finalize accepts null, so one finalize
    // covers both branches.
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK || !bindAll(stmt, binds)) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db)) + u" in: "_s + sql;
    } else {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ids.append(sqlite3_column_int(stmt, 0));
        // If stepping fails partway, the Ids read so far are still returned alongside the error.
        if (rc != SQLITE_DONE)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db)) + u" in: "_s + sql;
    }
    sqlite3_finalize(stmt);
    return ids;
}

QVariantList TestFilterCompiler::row(const QStringList &terms, int id, QString *error)
{
    // The terms become the select list for the single row with the given Id. If no row matches,
    // the list comes back empty.
    const QString sql = u"SELECT "_s + terms.join(u", "_s) + u" FROM t WHERE \"Id\" = ?"_s;
    sqlite3_stmt *stmt = nullptr;
    QVariantList values;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(m_db)) + u" in: "_s + sql;
    } else {
        sqlite3_bind_int(stmt, 1, id);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < terms.size(); ++i)
                values.append(column(stmt, i));
        }
    }
    sqlite3_finalize(stmt);
    return values;
}

int TestFilterCompiler::rowCount()
{
    QString error;
    // WHERE 1 matches every row, so this counts the whole table. It is used to confirm that the
    // fixture is still intact.
    return int(select(u"1"_s, {}, &error).size());
}

void TestFilterCompiler::initTestCase()
{
    QCOMPARE(sqlite3_open(":memory:", &m_db), SQLITE_OK);
    QStringList columns;
    for (const FieldDef &f : fixtureFields) {
        // Text types become TEXT and Binary becomes BLOB. Float types and Timestamp (fractional
        // days) become REAL. All other types become INTEGER: day numbers, milliseconds, and 0/1
        // for logical fields.
        const QString type = isTextType(f.type)                                      ? u"TEXT"_s
                             : f.type == FieldType::Binary                           ? u"BLOB"_s
                             : isFloatType(f.type) || f.type == FieldType::Timestamp ? u"REAL"_s
                                                                                     : u"INTEGER"_s;
        // Column names are double-quoted in their declared case, as the compiled SQL refers to
        // them.
        columns.append(u'"' + f.name + u"\" "_s + type);
    }
    QString error;
    QVERIFY2(exec(u"CREATE TABLE t ("_s + columns.join(u", "_s) + u')', &error), qPrintable(error));

    // One '?' per field, filled by bindAll from each fixture row.
    const QString insert = u"INSERT INTO t VALUES ("_s + QStringList(fixtureFields.size(), u"?"_s).join(u", "_s) + u')';
    for (const QVariantList &values : fixtureRows()) {
        // Guards against a fixture row whose value count no longer matches fixtureFields.
        QCOMPARE(values.size(), fixtureFields.size());
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(m_db, insert.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
        QVERIFY(bindAll(stmt, values));
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    QCOMPARE(rowCount(), 12);
}

void TestFilterCompiler::cleanupTestCase()
{
    sqlite3_close(m_db);
}

// ---------------------------------------------------------------------------------------------
// Filters against the fixture

void TestFilterCompiler::selectsRows_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");

    // Logical fields: NULL reads as false.
    QTest::newRow("false matches 0 and NULL") << u"Archived=false"_s << allBut({3, 10});
    QTest::newRow("true, dotted") << u"(Archived = .T.)"_s << QList<int>{3, 10};
    // The lower-case dotted constant .n. is accepted as false. Closed is 1 only in rows 1, 4 and
    // 10.
    QTest::newRow(".N. is false") << u"Closed = .n."_s << QList<int>{2, 3, 5, 6, 7, 8, 9, 11, 12};
    QTest::newRow("bare field") << u"Closed"_s << QList<int>{1, 4, 10};
    QTest::newRow("! bare field") << u"!Closed"_s << QList<int>{2, 3, 5, 6, 7, 8, 9, 11, 12};
    QTest::newRow(".not. twice") << u".not. Closed .and. .NOT. Archived"_s << QList<int>{2, 5, 6, 7, 8, 9, 11, 12};
    // No row matches, not even the NULL ones: NULL reads as false, its negation as true, and the
    // two differ.
    QTest::newRow("field against its negation") << u"Archived= (not Archived)"_s << QList<int>{};
    QTest::newRow("logical field against logical field")
        << u"Closed = Archived"_s << QList<int>{2, 5, 6, 7, 8, 9, 10, 11, 12};
    // Compared with Null, only the truly NULL rows match (2 and 9), unlike Archived=false, which
    // also takes the zeros.
    QTest::newRow("= Null") << u"Archived = Null"_s << QList<int>{2, 9};
    QTest::newRow("NOT (= Null)") << u"NOT (Archived = Null)"_s << allBut({2, 9});
    QTest::newRow("constant true") << u".T."_s << allRows();
    QTest::newRow("constant false") << u"FALSE"_s << QList<int>{};

    // Text: exact after right-trimming, case-sensitive, every character literal.
    QTest::newRow("case-sensitive") << u"Name = \"Alpha\""_s << QList<int>{1};
    // Trailing blanks in the literal are dropped, but case still counts, so only row 2's "alpha"
    // matches.
    QTest::newRow("literal right-trimmed") << u"Name = \"alpha   \""_s << QList<int>{2};
    QTest::newRow("==") << u"Name == 'alpha'"_s << QList<int>{2};
    QTest::newRow("apostrophe") << u"Name = \"O'Brien\""_s << QList<int>{3};
    QTest::newRow("double quotes in single") << u"Name = 'say \"hi\"'"_s << QList<int>{4};
    // A backslash before a quote keeps that quote inside the literal.
    QTest::newRow("backslash-quote") << u"Name = \"say \\\"hi\\\"\""_s << QList<int>{4};
    QTest::newRow("percent is literal") << u"Name = \"50% off\""_s << QList<int>{5};
    QTest::newRow("underscore is literal") << u"Name = \"a_b\""_s << QList<int>{6};
    QTest::newRow("inner star is literal") << u"Name = \"c*d\""_s << QList<int>{7};
    // Only a trailing star means "begins with", so "c*d" and "charlie" match, while the inner star
    // in the row above matched literally.
    QTest::newRow("trailing star: begins with") << u"Name = \"c*\""_s << QList<int>{7, 8};
    // The % before the star is literal, so "50 and off" (row 12) does not match.
    QTest::newRow("prefix with percent") << u"(Name=\"50%*\")"_s << QList<int>{5};
    // A prefix literal on the left works the same way. "Alpha" is left out because the match
    // respects case.
    QTest::newRow("prefix, literal left") << u"\"a*\" = Name"_s << QList<int>{2, 6, 11};
    // == compares exactly, so the star is literal and matches only the Code "c*".
    QTest::newRow("== keeps the star") << u"Code == \"c*\""_s << QList<int>{7};
    QTest::newRow("does not begin with") << u"(NOT (Name=\"c*\"))"_s << allBut({7, 8});
    // # means not equal, so with a trailing star it selects the names that do not begin with "c".
    QTest::newRow("# begins with") << u"Name # \"c*\""_s << allBut({7, 8});
    QTest::newRow("<> includes empty and NULL") << u"Name <> \"Alpha\""_s << allBut({1});
    QTest::newRow("!= ") << u"Code != \"a1\""_s << allBut({2});
    QTest::newRow("NULL text reads as empty") << u"Name = \"\""_s << QList<int>{9, 10};
    // Comparison is by binary code: NULL and "" come first, digits before "B", and "Alpha" before
    // "B". Lower-case names sort after "B". That gives rows 1, 5, 9, 10 and 12.
    QTest::newRow("binary order, empty first") << u"Name < \"B\""_s << QList<int>{1, 5, 9, 10, 12};
    // Row 8's memo ends in two blanks, which are dropped for the comparison.
    QTest::newRow("memo compared right-trimmed") << u"Notes = \"call charlie\""_s << QList<int>{8};
    // NULL reads as empty on both sides, so row 9 matches, together with rows 6, 10 and 11, whose
    // two fields are equal.
    QTest::newRow("field against field") << u"Name = Code"_s << QList<int>{6, 9, 10, 11};
    QTest::newRow("upper") << u"upper(Name) = \"ALPHA\""_s << QList<int>{1, 2};
    QTest::newRow("UPPER with prefix") << u"UPPER(Name)=\"C*\""_s << QList<int>{7, 8};
    QTest::newRow("lower") << u"LOWER(Code) = \"a1\""_s << QList<int>{1, 2};
    // AT gives the 1-based position of the needle, or 0 when it is absent. Only rows 5 and 12
    // contain a lower-case "o".
    QTest::newRow("AT") << u"AT(\"o\", Name) > 0"_s << QList<int>{5, 12};
    // In "50%" the percent sign is the third character.
    QTest::newRow("AT position") << u"(AT(\"%\",Code)=3)"_s << QList<int>{5};
    // An empty needle gives 0 even for the NULL and empty names.
    QTest::newRow("AT of empty needle is 0") << u"AT(\"\", Name) = 0"_s << allRows();
    // $ is true when the left text occurs in the right. The "_" is literal, not a wildcard.
    QTest::newRow("$ contains") << u"\"_\" $ Name"_s << QList<int>{6};
    QTest::newRow("LEN(RTRIM())") << u"(LEN(RTRIM(Name))=0)"_s << QList<int>{9, 10};
    QTest::newRow("LEN") << u"LEN(Name) = 5"_s << QList<int>{1, 2};
    QTest::newRow("SUBSTR") << u"SUBSTR(Name, 2, 3) = \"lph\""_s << QList<int>{1, 2};
    // Without a length, SUBSTR runs to the end: "charlie" from position 4 is "rlie".
    QTest::newRow("SUBSTR to the end") << u"SUBSTR(Name, 4) = \"rlie\""_s << QList<int>{8};
    QTest::newRow("LEFT") << u"LEFT(Code, 2) = \"50\""_s << QList<int>{5, 12};
    QTest::newRow("RIGHT") << u"RIGHT(Name, 3) = \"off\""_s << QList<int>{5, 12};
    QTest::newRow("RIGHT of 0 is empty") << u"RIGHT(Name, 0) = \"\""_s << allRows();
    // Trimming turns row 3's blanks into an empty text, so only rows 1, 5 and 8 have memo text
    // left.
    QTest::newRow("TRIM of memo") << u"TRIM(Notes) = \"\""_s << QList<int>{2, 3, 4, 6, 7, 9, 10, 11, 12};
    // The comparison holds for every row, and Id = 1 narrows it to a single row.
    QTest::newRow("LTRIM and ALLTRIM") << u"LTRIM(\"  x\") + ALLTRIM(\" y \") = \"xy\" .and. Id = 1"_s << QList<int>{1};
    QTest::newRow("concatenation") << u"Name + Code = \"AlphaA1\""_s << QList<int>{1};
    QTest::newRow("concatenation with literal") << u"Name+\"!\" = \"a_b!\""_s << QList<int>{6};
    // NULL concatenates as an empty text, so row 9 gives "-" just like the empty row 10.
    QTest::newRow("concatenation with NULL") << u"Name + \"-\" = \"-\""_s << QList<int>{9, 10};

    // empty() per type.
    QTest::newRow("empty text") << u"empty(Name)"_s << QList<int>{9, 10};
    QTest::newRow("! empty text") << u"! empty(Name)"_s << allBut({9, 10});
    QTest::newRow("empty memo of blanks") << u"EMPTY(Notes)"_s << QList<int>{2, 3, 4, 6, 7, 9, 10, 11, 12};
    // For numbers, empty means 0 or NULL: row 2 holds 0.0, and rows 5 and 9 are NULL.
    QTest::newRow("empty double") << u"empty(Hrs)"_s << QList<int>{2, 5, 9};
    QTest::newRow("empty integer") << u"empty(Cycles)"_s << QList<int>{2, 5, 9};
    QTest::newRow("empty date") << u"empty(Dep_Date)"_s << QList<int>{5, 9};
    // Due_Date is set only in rows 1, 3, 4 and 8.
    QTest::newRow("empty compact date") << u"empty(Due_Date)"_s << allBut({1, 3, 4, 8});
    QTest::newRow("empty timestamp") << u"empty(On_Duty)"_s << QList<int>{5, 7, 9};
    QTest::newRow("empty logical") << u"empty(Closed)"_s << QList<int>{2, 3, 5, 6, 7, 8, 9, 11, 12};
    // Row 6 starts at midnight, stored as 0, and still counts as a time. Only NULL times are
    // empty.
    QTest::newRow("empty time: midnight is a time") << u"empty(Start_Time)"_s << QList<int>{5, 7, 9, 10, 11, 12};
    // Row 2's zero-length blob counts as empty just like NULL.
    QTest::newRow("empty binary") << u"empty(Photo)"_s << allBut({1});
    QTest::newRow("empty Null") << u"empty(Null)"_s << allRows();

    // Numbers.
    QTest::newRow(">") << u"Hrs > 10"_s << QList<int>{1, 4, 8};
    // Rows 2, 6, 10 and 11 hold 0, 1.0, -2.5 and 0.5. NULL rows never satisfy an ordered
    // comparison.
    QTest::newRow("<= with fraction") << u"Hrs <= 1"_s << QList<int>{2, 6, 10, 11};
    QTest::newRow("leading dot") << u"Hrs = .5"_s << QList<int>{11};
    QTest::newRow("sum of fields") << u"Hrs + Cycles >= 100"_s << QList<int>{1, 8};
    // Cycles 7 halves to 3.5, which integer division would turn into 3, so the division must be
    // carried out with fractions.
    QTest::newRow("division is fractional") << u"Cycles / 2 = 3.5"_s << QList<int>{3, 7};
    QTest::newRow("multiplication") << u"Hrs * 2 = 21"_s << QList<int>{1};
    QTest::newRow("subtraction") << u"Cycles - 1 < 0"_s << QList<int>{2, 10};
    QTest::newRow("unary minus of field") << u"-Cycles > 0"_s << QList<int>{10};
    QTest::newRow("negative literal") << u"Cycles = -3"_s << QList<int>{10};
    QTest::newRow("minus minus") << u"Hrs - -2.5 = 0"_s << QList<int>{10};
    QTest::newRow("<> includes NULL") << u"Cycles <> 7"_s << allBut({3, 7});
    QTest::newRow("number = Null") << u"Hrs = Null"_s << QList<int>{5, 9};
    QTest::newRow("number not Null") << u"NOT (Hrs = Null)"_s << allBut({5, 9});
    // The comparison is false for the NULL rows 5 and 9, so its negation includes them.
    QTest::newRow("! of comparison includes NULL") << u"!(Hrs > 10)"_s << allBut({1, 4, 8});
    // The blanks come from padded number formatting. Rows 7 (7.5 <= 7.5) and 10 (-2.5 <= -3 + 0.5)
    // match only at equality.
    QTest::newRow("printf-style padding") << u"(Hrs<=(Cycles+     0.5))"_s << allBut({5, 9});
    // VAL reads the leading number of the text: "50%" gives 50 and "5000" gives 5000.
    QTest::newRow("VAL") << u"VAL(Code) > 40"_s << QList<int>{5, 12};
    QTest::newRow("STR with width") << u"STR(Cycles, 5) = \"  100\""_s << QList<int>{1};
    // 3.25 with width 6 and 2 decimals is padded on the left to "  3.25".
    QTest::newRow("STR with decimals") << u"STR(Hrs, 6, 2) = \"  3.25\""_s << QList<int>{3};
    QTest::newRow("IFNULL") << u"IFNULL(Hrs, -1) < 0"_s << QList<int>{5, 9, 10};
    QTest::newRow("IFNULL of text") << u"IFNULL(Code, \"none\") = \"none\""_s << QList<int>{9, 10};
    // ISNULL is true only for real NULLs, so the blank memo of row 3 and the empty memo of row 4
    // are left out.
    QTest::newRow("ISNULL") << u"ISNULL(Notes)"_s << QList<int>{2, 6, 7, 9, 10, 11, 12};

    // Dates and timestamps.
    QTest::newRow("STOD") << u"Dep_Date = STOD(\"20240305\")"_s << QList<int>{1, 6, 10};
    QTest::newRow("STOD range") << u"((Dep_Date>=STOD(\"20240301\"))AND(Dep_Date<=STOD(\"20240305\")))"_s
                                << QList<int>{1, 6, 10, 12};
    QTest::newRow("STOD range negated") << u"(NOT ((Dep_Date>=STOD(\"20240301\"))AND(Dep_Date<=STOD(\"20240305\"))))"_s
                                        << QList<int>{2, 3, 4, 5, 7, 8, 9, 11};
    // The text is read as 4 March 2024, which selects 29 Feb, 31 Dec 2023, 15 Jan and 4 March.
    QTest::newRow("date <= MM/DD/YYYY text") << u"(Dep_Date<=\"03/04/2024\")"_s << QList<int>{3, 4, 7, 12};
    QTest::newRow("date > ISO text") << u"Dep_Date > \"2024-03-05\""_s << QList<int>{2, 8, 11};
    // A month without a leading zero is accepted.
    QTest::newRow("compact date, short month") << u"Due_Date <= \"3/31/2024\""_s << QList<int>{3, 8};
    QTest::newRow("leap day via CTOD") << u"Dep_Date = CTOD(\"02/29/2024\")"_s << QList<int>{3};
    QTest::newRow("DTOS") << u"DTOS(Dep_Date) = \"20231231\""_s << QList<int>{4};
    // Rows 5 and 9 have no date, and row 4 falls in 2023.
    QTest::newRow("DTOS prefix") << u"DTOS(Dep_Date) = \"2024*\""_s << allBut({4, 5, 9});
    QTest::newRow("STOD of a field") << u"Dep_Date = STOD(DTOS(Dep_Date))"_s << allBut({5, 9});
    QTest::newRow("YEAR") << u"YEAR(Dep_Date) = 2023"_s << QList<int>{4};
    QTest::newRow("MONTH and DAY") << u"MONTH(Dep_Date) = 2 .and. DAY(Dep_Date) = 29"_s << QList<int>{3};
    QTest::newRow("date + days") << u"Dep_Date + 1 = STOD(\"20240306\")"_s << QList<int>{1, 6, 10};
    // The difference is counted in days: row 1 gives 117 and row 4 gives 367, while row 3 gives
    // only 31.
    QTest::newRow("date - date") << u"Due_Date - Dep_Date > 100"_s << QList<int>{1, 4};
    // Rows without a Due_Date fall back to Dep_Date. Row 11's 1 April counts, while row 3's due
    // date of 31 March does not pass the strict >.
    QTest::newRow("IIF(EMPTY()) over dates")
        << u"(IIF(EMPTY(Due_Date),Dep_Date,Due_Date) > CTOD(\"03/31/2024\"))"_s << QList<int>{1, 4, 11};
    // A date compares as its midnight, so 5 March (rows 1, 6 and 10) lies before noon on that day.
    QTest::newRow("date against timestamp")
        << u"Dep_Date < CTOTS(\"03/05/2024 12:00\")"_s << QList<int>{1, 3, 4, 6, 7, 10, 12};
    // Row 1 is exactly 8:30 and fails the strict >, while rows 6 and 10, on 5 March at 00:00 and
    // 23:00, do not both pass: only row 10 (23:00) counts.
    QTest::newRow("CTOTS with AM") << u"On_Duty > CTOTS(\"03/05/2024 8:30:00 AM\")"_s << QList<int>{2, 8, 10, 11};
    // 12:00:00 AM is midnight, so the strict > leaves out row 6, and 10:15 PM on 6 March leaves
    // out row 2.
    QTest::newRow("CTOTS window")
        << u"(On_Duty > CTOTS(\"03/05/2024 12:00:00 AM\")) and (On_Duty < CTOTS(\"03/06/2024 10:15:00 PM\"))"_s
        << QList<int>{1, 10};
    // The date text counts as midnight, so row 6, at exactly 00:00 on 5 March, passes >=.
    QTest::newRow("timestamp against date text") << u"On_Duty >= \"2024-03-05\""_s << QList<int>{1, 2, 6, 8, 10, 11};
    QTest::newRow("timestamp against date-time text")
        << u"On_Duty < \"03/05/2024 08:30 AM\""_s << QList<int>{3, 4, 6, 12};
    // A timestamp at 23:59:30 still gives its own date, not the next day's.
    QTest::newRow("DTOS of a timestamp just before midnight") << u"DTOS(On_Duty) = \"20240229\""_s << QList<int>{3};
    // An empty date text compares as Null, so it matches every row without a Due_Date.
    QTest::newRow("empty date text is Null") << u"Due_Date = \"\""_s << allBut({1, 3, 4, 8});
    QTest::newRow("time against text") << u"Start_Time >= \"22:00\""_s << QList<int>{2, 3};
    // 12:00 PM is noon, so row 4 at exactly 12:00 is left out.
    QTest::newRow("time against 12 PM") << u"Start_Time < \"12:00 PM\""_s << QList<int>{1, 6};

    // Nesting and precedence.
    QTest::newRow(".and. binds tighter than .or.")
        << u"Code = \"A1\" .or. Code = \"B2\" .and. Hrs > 5"_s << QList<int>{1};
    QTest::newRow("parentheses") << u"(Code = \"A1\" .or. Code = \"B2\") .and. Hrs > 3"_s << QList<int>{1, 3};
    QTest::newRow("negated group") << u".not. (Hrs > 1 .or. Cycles > 1)"_s << QList<int>{2, 5, 6, 9, 10};
    QTest::newRow("logical with nested or")
        << u"Archived=false .and. (Closed=true .or. empty(Name))"_s << QList<int>{1, 4, 9};
    // NOT binds tighter than AND: archived = false together with not closed gives rows 2, 5, 6, 7,
    // 8, 9, 11 and 12, and the OR adds row 3.
    QTest::newRow("plain words, any case")
        << u"archived = false AND NOT closed Or Code = \"B2\""_s << QList<int>{2, 3, 5, 6, 7, 8, 9, 11, 12};
    // "+-4" is a plus followed by a unary minus.
    QTest::newRow("coming-due view")
        << u"((Hrs<=(Cycles+     0.5)) .or. (Cycles<=(Hrs+-4)) .or. (Due_Date<=\"03/31/2024\"))"_s << allBut({5, 9});
    QTest::newRow("coming-due negated")
        << u"!((Hrs<=(Cycles+     0.5)) .or. (Cycles<=(Hrs+-4)) .or. (Due_Date<=\"03/31/2024\"))"_s << QList<int>{5, 9};
    QTest::newRow("type filter with view") << u"(Code=\"A1\") .and. (! empty(Notes))"_s << QList<int>{1};
    // Closed rows take Hrs (10.5, 12, -2.5). The others, including NULL Closed, take Cycles, and
    // only row 8's 1000 exceeds 50.
    QTest::newRow("IIF over numbers") << u"IIF(Closed, Hrs, Cycles) > 50"_s << QList<int>{8};
    QTest::newRow("IIF over texts") << u"IIF(Hrs > 5, \"big\", \"small\") = \"big\""_s << QList<int>{1, 4, 7, 8};
}

void TestFilterCompiler::selectsRows()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);

    ExpressionContext context = fixtureContext();
    CompiledExpression bound;
    try {
        // A compile error fails the row with the engine's own message.
        bound = compileFilter(expression, context);
    } catch (const EngineError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QString error;
    QList<int> selected = select(bound.sql, bound.binds, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(selected, ids);

    // The same filter with its literals written into the SQL text selects the same rows.
    context.inlineLiterals = true;
    // With inlineLiterals set the compile must produce no binds at all, and the same rows must
    // match.
    CompiledExpression written;
    try {
        written = compileFilter(expression, context);
    } catch (const EngineError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(written.binds.isEmpty());
    selected = select(written.sql, {}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(selected, ids);
}

void TestFilterCompiler::dateFormatFollowsContext_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");

    // CCYY stands for a four-digit year in the context's date format.
    QTest::newRow("day first") << u"DD.MM.CCYY"_s << u"Dep_Date = CTOD(\"05.03.2024\")"_s << QList<int>{1, 6, 10};
    QTest::newRow("day first, comparison") << u"DD.MM.CCYY"_s << u"Dep_Date < \"01.03.2024\""_s << QList<int>{3, 4, 7};
    // Read day first, 03/05/2024 is 3 May, and no row has that date.
    QTest::newRow("day first reads 03/05 as 3 May")
        << u"DD/MM/CCYY"_s << u"Dep_Date = CTOD(\"03/05/2024\")"_s << QList<int>{};
    QTest::newRow("ISO whatever the format") << u"DD/MM/CCYY"_s << u"Dep_Date = \"2024-02-29\""_s << QList<int>{3};
    // With YY, a two-digit year is accepted, while the default context refuses it (see the rejects
    // list).
    QTest::newRow("two-digit year") << u"MM/DD/YY"_s << u"Dep_Date = CTOD(\"03/05/24\")"_s << QList<int>{1, 6, 10};
}

void TestFilterCompiler::dateFormatFollowsContext()
{
    QFETCH(QString, format);
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);

    ExpressionContext context = fixtureContext();
    context.dateFormat = format;
    CompiledExpression compiled;
    try {
        compiled = compileFilter(expression, context);
    } catch (const EngineError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QString error;
    QCOMPARE(select(compiled.sql, compiled.binds, &error), ids);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestFilterCompiler::rejects_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");  // part of the message that tells what is wrong

    // Empty and blank texts alike are refused as empty.
    QTest::newRow("empty") << u""_s << u"empty"_s;
    QTest::newRow("blank") << u"   "_s << u"empty"_s;
    QTest::newRow("missing operand") << u"Name = "_s << u"end of expression"_s;
    QTest::newRow("dangling .and.") << u"Closed .and."_s << u"end of expression"_s;
    // The message names the operator in upper case, whatever case it was written in.
    QTest::newRow("leading .and.") << u".and. Closed"_s << u".AND."_s;
    QTest::newRow("unterminated double") << u"Name = \"abc"_s << u"unterminated"_s;
    QTest::newRow("unterminated single") << u"Name = 'abc"_s << u"unterminated"_s;
    // The backslash takes the closing quote into the literal, so the literal never ends.
    QTest::newRow("escaped quote leaves it open") << u"Name = \"abc\\\""_s << u"unterminated"_s;
    QTest::newRow("unknown field") << u"Foo = 1"_s << u"unknown field \"Foo\""_s;
    QTest::newRow("unknown field in function") << u"empty(Nmae)"_s << u"unknown field \"Nmae\""_s;
    QTest::newRow("unknown function") << u"FOO(Name) = 1"_s << u"unknown function \"FOO\""_s;
    // NOT written directly before a parenthesis is read as a function call and refused, while
    // "(not Archived)" above is accepted.
    QTest::newRow("NOT as a function") << u"Closed = NOT(Archived)"_s << u"\"NOT\""_s;
    QTest::newRow("too many arguments") << u"UPPER(Name, Code) = \"A\""_s << u"UPPER takes 1"_s;
    QTest::newRow("too few arguments") << u"empty()"_s << u"EMPTY takes 1"_s;
    QTest::newRow("missing )") << u"(Name = \"a\""_s << u"missing \")\""_s;
    QTest::newRow("extra )") << u"Name = \"a\")"_s << u"unexpected \")\""_s;
    QTest::newRow("unexpected character") << u"Name @ \"a\""_s << u"unexpected character \"@\""_s;
    // ".and" lacks its closing dot, so the lone dot is reported.
    QTest::newRow("stray dot") << u"Closed .and Archived"_s << u"unexpected \".\""_s;
    QTest::newRow("chained comparison") << u"1 < Hrs < 5"_s << u"chained"_s;
    QTest::newRow("text against number") << u"Name = 1"_s << u"cannot combine text with number"_s;
    QTest::newRow("number plus text") << u"Hrs + \"x\" > 1"_s << u"cannot apply +"_s;
    QTest::newRow("date plus date") << u"Dep_Date + Due_Date > 1"_s << u"cannot apply +"_s;
    QTest::newRow("text is no condition") << u"Name"_s << u"not a condition"_s;
    QTest::newRow("number is no condition") << u"Hrs + 1"_s << u"not a condition"_s;
    QTest::newRow(".and. of a number") << u"Closed .and. Hrs"_s << u"not a condition"_s;
    // Null can only be compared for equality with a value. Ordered comparisons and Null = Null are
    // refused.
    QTest::newRow("ordered against Null") << u"Hrs > Null"_s << u"Null"_s;
    QTest::newRow("Null against Null") << u"Null = Null"_s << u"Null"_s;
    QTest::newRow("bad date text") << u"Dep_Date <= \"13/45/2024\""_s << u"not a date"_s;
    QTest::newRow("date text not a date") << u"Dep_Date = \"soon\""_s << u"not a date"_s;
    QTest::newRow("no 30 February") << u"Dep_Date = CTOD(\"02/30/2024\")"_s << u"not a date"_s;
    // The default date format wants the century, so "24" is not a valid year.
    QTest::newRow("two-digit year where century wanted") << u"Dep_Date = CTOD(\"03/05/24\")"_s << u"not a date"_s;
    QTest::newRow("STOD not yyyymmdd") << u"STOD(\"2024-03-05\") = Dep_Date"_s << u"yyyymmdd"_s;
    QTest::newRow("STOD bad month") << u"STOD(\"20241301\") = Dep_Date"_s << u"yyyymmdd"_s;
    QTest::newRow("CTOTS bad hour") << u"On_Duty < CTOTS(\"03/05/2024 25:00\")"_s << u"not a date"_s;
    QTest::newRow("CTOTS 13 PM") << u"On_Duty < CTOTS(\"03/05/2024 13:00 PM\")"_s << u"not a date"_s;
    QTest::newRow("bad time text") << u"Start_Time < \"noon\""_s << u"not a time"_s;
    // CTOD only takes a text literal, never a field.
    QTest::newRow("CTOD of a field") << u"Dep_Date = CTOD(Name)"_s << u"text literal"_s;
    QTest::newRow("DTOS of text") << u"DTOS(Name) = \"x\""_s << u"must be a date"_s;
    // Binary fields cannot be compared, even though empty() accepts them.
    QTest::newRow("binary compared") << u"Photo = Photo"_s << u"binary"_s;
    QTest::newRow("$ with number") << u"1 $ Name"_s << u"$ needs two texts"_s;
    QTest::newRow("IIF branches differ") << u"IIF(Closed, Name, Hrs) = 1"_s << u"cannot combine"_s;
    // Depth limits apply to parentheses, to chained negations and to a chain of 2001 .or. terms
    // alike.
    QTest::newRow("deep parentheses") << QString(5000, u'(') + u"Closed"_s + QString(5000, u')')
                                      << u"nested too deeply"_s;
    QTest::newRow("deep negation") << QString(5000, u'!') + u"Closed"_s << u"nested too deeply"_s;
    QString longChain = u"Closed"_s;
    for (int i = 0; i < 2000; ++i)
        longChain += u" .or. Closed"_s;
    QTest::newRow("very long chain") << longChain << u"nested too deeply"_s;
}

void TestFilterCompiler::rejects()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);

    try {
        const CompiledExpression compiled = compileFilter(expression, fixtureContext());
        QFAIL(qPrintable(u"accepted, giving: "_s + compiled.sql.left(200)));
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidExpression);
        // Every message starts with the full expression in quotes, followed by the reason.
        QVERIFY2(e.message().startsWith(u"Invalid filter expression \""_s + expression + u"\": "_s),
                 qPrintable(e.message().left(300)));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message().left(300)));
    }
}

// Filters built by a program from a list (a hundred pilots, a hundred aircraft) are long runs
// of .and./.or. terms; they compile into SQL that SQLite's parser takes.
void TestFilterCompiler::longRunsOfTerms_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");
    // The ands test Ids 100 to 199, which no row has, so all of them are true. The ors cycle
    // through Ids 1 to 3. Among the mixed pairs only i = 4 also has Cycles 50, matching row 4.
    QStringList ands, ors, mixed;
    for (int i = 0; i < 100; ++i) {
        ands << u"Id <> %1"_s.arg(100 + i);
        ors << u"Id = %1"_s.arg(i % 3 + 1);
        mixed << u"Id = %1 .and. Cycles = %2"_s.arg(i).arg(i == 4 ? 50 : -1);
    }
    QTest::newRow("100 .and. terms") << ands.join(u" .and. "_s) << allRows();
    QTest::newRow("100 .or. terms") << ors.join(u" .or. "_s) << QList<int>{1, 2, 3};
    QTest::newRow("100 .and. pairs joined by .or.") << mixed.join(u" .or. "_s) << QList<int>{4};
    // Each term sits in its own parentheses, which adds nesting without changing the result.
    QTest::newRow("100 terms in parentheses") << u"("_s + ors.join(u") .or. ("_s) + u")"_s << QList<int>{1, 2, 3};
}

void TestFilterCompiler::longRunsOfTerms()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);
    const CompiledExpression compiled = compileFilter(expression, fixtureContext());
    QString error;
    QCOMPARE(select(compiled.sql, compiled.binds, &error), ids);
    QVERIFY2(error.isEmpty(), qPrintable(error.left(300)));
}

// However deeply a filter nests, it is either refused with 5022 and the expression, or SQLite
// takes it: SQLite's own "parser stack overflow" never reaches the user.
void TestFilterCompiler::nestingStopsBeforeSqlite_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow(".and./.or. alternating") << u"(Id = %1 %2 %3)"_s;
    QTest::newRow("negations") << u".not. (Id = %1 %2 %3)"_s;
    QTest::newRow("IIF") << u"IIF(Id = %1, Closed, %3 %2 Archived)"_s;
}

void TestFilterCompiler::nestingStopsBeforeSqlite()
{
    QFETCH(QString, shape);
    int deepestAccepted = 0;
    // Each pass wraps the previous expression once more. Depths up to 60 either compile and run,
    // or are refused with the whole expression in the message.
    for (int depth = 1; depth <= 60; ++depth) {
        QString expression = u"Closed"_s;
        for (int i = 0; i < depth; ++i)
            expression = shape.arg(i).arg(i % 2 ? u".and."_s : u".or."_s, expression);
        try {
            const CompiledExpression compiled = compileFilter(expression, fixtureContext());
            QString error;
            select(compiled.sql, compiled.binds, &error);
            QVERIFY2(error.isEmpty(), qPrintable(u"depth %1: "_s.arg(depth) + error.left(200)));
            deepestAccepted = depth;
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::InvalidExpression);
            QVERIFY(e.message().contains(expression));
        }
    }
    // Even while refusing deep nesting, depths of at least 5 must pass.
    QVERIFY(deepestAccepted >= 5);  // a filter a person writes still compiles
}

void TestFilterCompiler::literalsNeverBecomeSql_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QList<int>>("ids");

    const QString orTrue = u"x' OR 1=1 --"_s;
    QTest::newRow("equality") << u"Name=\"x' OR 1=1 --\""_s << orTrue << QList<int>{};
    QTest::newRow("prefix") << u"Name=\"x' OR 1=1 --*\""_s << orTrue << QList<int>{};
    QTest::newRow("ordered") << u"Name > \"x' OR 1=1 --\""_s << orTrue << QList<int>{};
    QTest::newRow("statement") << u"Name = \"'); DROP TABLE t; --\""_s << u"DROP TABLE"_s << QList<int>{};
    QTest::newRow("AT") << u"AT(\"' OR ''='\", Name) > 0"_s << u"' OR ''='"_s << QList<int>{};
    // The backslash keeps the double quote inside the literal, whose value is the quoted text in
    // the second column.
    QTest::newRow("$") << u"\"\\\" OR 1=1 --\" $ Name"_s << u"\" OR 1=1 --"_s << QList<int>{};
    QTest::newRow("concatenation") << u"Name + \"' OR 'a'='a\" = \"x\""_s << u"' OR 'a'='a"_s << QList<int>{};
    // The single-quoted literal holds double quotes, which SQLite could otherwise read as
    // identifiers.
    QTest::newRow("double-quoted identifier")
        << u"Name = 'Alpha\" OR \"1\"=\"1'"_s << u"Alpha\" OR \"1\"=\"1"_s << QList<int>{};
    // Rows 1, 4 and 10 have Closed set, so IIF yields the literal, which then equals itself.
    QTest::newRow("value travels as a value")
        << u"IIF(Closed, \"1' OR '1'='1\", Name) = \"1' OR '1'='1\""_s << u"1' OR '1'='1"_s << QList<int>{1, 4, 10};
    // Even a plain text travels as a bind value rather than being written into the SQL.
    QTest::newRow("plain text") << u"Name = \"Alpha\""_s << u"Alpha"_s << QList<int>{1};
}

void TestFilterCompiler::literalsNeverBecomeSql()
{
    QFETCH(QString, expression);
    QFETCH(QString, literal);
    QFETCH(QList<int>, ids);

    ExpressionContext context = fixtureContext();
    const CompiledExpression bound = compileFilter(expression, context);
    // The literal must not appear in the SQL text, only in one of the bind values.
    QVERIFY2(!bound.sql.contains(literal), qPrintable(bound.sql));
    bool travelsAsValue = false;
    for (const QVariant &v : bound.binds)
        travelsAsValue = travelsAsValue || v.toString().contains(literal);
    QVERIFY(travelsAsValue);
    QString error;
    QCOMPARE(select(bound.sql, bound.binds, &error), ids);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Written into the text (index definitions only), the literal stays one quoted value.
    context.inlineLiterals = true;
    // The inline form must also select the same rows, and the row count of 12 shows that no DROP
    // TABLE ran.
    const CompiledExpression written = compileFilter(expression, context);
    QCOMPARE(select(written.sql, {}, &error), ids);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rowCount(), 12);
}

void TestFilterCompiler::reportsFieldsUsed_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("fields");

    // Fields come back in declared case and in order of first use, each only once: "name", "CODE",
    // "NAME" and "dep_date" give three entries.
    QTest::newRow("declared names, once each")
        << u"name = CODE .or. NAME = \"x\" .and. empty(dep_date)"_s << QStringList{u"Name"_s, u"Code"_s, u"Dep_Date"_s};
    QTest::newRow("inside functions") << u"IIF(closed, hrs, cycles) > 1"_s
                                      << QStringList{u"Closed"_s, u"Hrs"_s, u"Cycles"_s};
    QTest::newRow("none") << u".T."_s << QStringList{};
}

void TestFilterCompiler::reportsFieldsUsed()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, fields);
    QCOMPARE(compileFilter(expression, fixtureContext()).fieldsUsed, fields);
}

void TestFilterCompiler::inlineConditionMakesPartialIndex_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("logical") << u"Archived=false"_s << allBut({3, 10});
    QTest::newRow("quote in text") << u"Name <> \"O'Brien\" .and. !empty(Name)"_s
                                   << QList<int>{1, 2, 4, 5, 6, 7, 8, 11, 12};
    QTest::newRow("date and number") << u"Dep_Date >= \"03/05/2024\" .and. Hrs > -2.75"_s
                                     << QList<int>{1, 2, 6, 8, 10, 11};
}

void TestFilterCompiler::inlineConditionMakesPartialIndex()
{
    QFETCH(QString, condition);
    QFETCH(QList<int>, ids);

    ExpressionContext context = fixtureContext();
    context.inlineLiterals = true;
    // SQLite refuses parameters in an index's WHERE clause, so a partial index needs the inline
    // form. CREATE INDEX succeeding shows the text qualifies.
    const CompiledExpression compiled = compileFilter(condition, context);
    QVERIFY(compiled.binds.isEmpty());
    QString error;
    QVERIFY2(exec(u"CREATE INDEX partial_ix ON t (\"Name\") WHERE "_s + compiled.sql, &error), qPrintable(error));
    QCOMPARE(select(compiled.sql, {}, &error), ids);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(exec(u"DROP INDEX partial_ix"_s));
}

// ---------------------------------------------------------------------------------------------
// Index keys

void TestFilterCompiler::keyExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("terms");      // exact SQL where it matters, else empty
    QTest::addColumn<QVariantList>("firstRow");  // the terms' values for row 1

    // Terms are separated by ';', and plain fields become quoted column names in their declared
    // case.
    QTest::newRow("compound fields are bare columns")
        << u"CODE;DEP_DATE"_s << QStringList{u"\"Code\""_s, u"\"Dep_Date\""_s}
        << QVariantList{u"A1"_s, day(2024, 3, 5)};
    QTest::newRow("upper") << u"UPPER(Name)"_s << QStringList{} << QVariantList{u"ALPHA"_s};
    QTest::newRow("date text plus field") << u"DTOS(Dep_Date)+Code"_s << QStringList{} << QVariantList{u"20240305A1"_s};
    QTest::newRow("quote in literal") << u"Name + \"x' OR '1'='1\""_s << QStringList{}
                                      << QVariantList{u"Alphax' OR '1'='1"_s};
    // For row 1: Closed is set, giving 'Y', the year is 2024, and 10.5 * -2 is -21.0.
    QTest::newRow("several kinds") << u"IIF(Closed, 'Y', 'N'); YEAR(Dep_Date); Hrs * -2"_s << QStringList{}
                                   << QVariantList{u"Y"_s, qint64(2024), -21.0};
    // Row 1's timestamp gives "20240305", and 4 characters from position 5 give "0305".
    QTest::newRow("substring of timestamp date")
        << u"SUBSTR(DTOS(On_Duty), 5, 4)"_s << QStringList{} << QVariantList{u"0305"_s};
}

void TestFilterCompiler::keyExpressions()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, terms);
    QFETCH(QVariantList, firstRow);

    ExpressionContext context = fixtureContext();
    QStringList compiled;
    try {
        compiled = compileKeyExpression(expression, context);
    } catch (const EngineError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(compiled.size(), firstRow.size());
    if (!terms.isEmpty())
        QCOMPARE(compiled, terms);

    // SQLite accepts the terms only if they are deterministic and hold no parameters.
    QString error;
    // The index is built from the compiled terms, and the terms' values for row 1 are then read
    // back through row().
    QVERIFY2(exec(u"CREATE INDEX key_ix ON t ("_s + compiled.join(u", "_s) + u')', &error), qPrintable(error));
    QCOMPARE(row(compiled, 1, &error), firstRow);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(exec(u"DROP INDEX key_ix"_s));
}

void TestFilterCompiler::keyExpressionRejects_data()
{
    QTest::addColumn<QString>("expression");

    // ACFT_NO is not a fixture field, so the whole key is refused even though Name is valid.
    QTest::newRow("unknown field") << u"ACFT_NO;Name"_s;
    QTest::newRow("empty term") << u"Name;"_s;
    QTest::newRow("empty") << u""_s;
    QTest::newRow("unknown function") << u"SOUNDEX(Name)"_s;
    // A Null term has no column to index and is refused.
    QTest::newRow("Null term") << u"Name;Null"_s;
}

void TestFilterCompiler::keyExpressionRejects()
{
    QFETCH(QString, expression);
    try {
        compileKeyExpression(expression, fixtureContext());
        QFAIL("accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidExpression);
        QVERIFY2(e.message().startsWith(u"Invalid key expression \""_s + expression + u"\": "_s),
                 qPrintable(e.message()));
    }
}

// ---------------------------------------------------------------------------------------------
// Structure file pieces

void TestFilterCompiler::typeWordsRoundTrip()
{
    // There are seventeen words, each mapping to a distinct type and back to the same word.
    const QStringList words{u"LOGICAL"_s,   u"NUMERIC"_s,     u"DATE"_s,   u"CHARACTER"_s, u"MEMO"_s,     u"BINARY"_s,
                            u"VARCHAR"_s,   u"COMPACTDATE"_s, u"DOUBLE"_s, u"INTEGER"_s,   u"SHORTINT"_s, u"TIME"_s,
                            u"TIMESTAMP"_s, u"AUTOINC"_s,     u"RAW"_s,    u"CURDOUBLE"_s, u"MONEY"_s};
    QList<FieldType> seen;
    for (const QString &word : words) {
        const std::optional<FieldType> type = parseTypeWord(word);
        QVERIFY2(type.has_value(), qPrintable(word));
        QCOMPARE(typeWord(*type), word);
        QVERIFY2(!seen.contains(*type), qPrintable(word));
        seen.append(*type);
    }
    // Parsing is exact: lower case, a leading blank and unknown words all fail.
    QVERIFY(!parseTypeWord(u"date"_s));
    QVERIFY(!parseTypeWord(u" DATE"_s));
    QVERIFY(!parseTypeWord(u"STRING"_s));
}

void TestFilterCompiler::fieldListRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<FieldDef>>("fields");
    QTest::addColumn<QString>("formatted");

    QTest::newRow("one field") << u"Pilot_No,CHARACTER,15,0;"_s
                               << QList<FieldDef>{{u"Pilot_No"_s, FieldType::Character, 15, 0}}
                               << u"Pilot_No,CHARACTER,15,0;"_s;
    // Blanks and line breaks around parts and entries are dropped. Formatting gives the compact
    // form, which parses back to the same fields.
    QTest::newRow("blanks around parts") << u" Pilot_No , CHARACTER ,15, 0 ;\n  Block_Time,NUMERIC,8,2;\r\n"_s
                                         << QList<FieldDef>{{u"Pilot_No"_s, FieldType::Character, 15, 0},
                                                            {u"Block_Time"_s, FieldType::Numeric, 8, 2}}
                                         << u"Pilot_No,CHARACTER,15,0;Block_Time,NUMERIC,8,2;"_s;
    QTest::newRow("names kept as written") << u"dep_DATE,DATE,4,0;On_Duty,TIMESTAMP,8,0;Archived,LOGICAL,1,0;"_s
                                           << QList<FieldDef>{{u"dep_DATE"_s, FieldType::Date, 4, 0},
                                                              {u"On_Duty"_s, FieldType::Timestamp, 8, 0},
                                                              {u"Archived"_s, FieldType::Logical, 1, 0}}
                                           << u"dep_DATE,DATE,4,0;On_Duty,TIMESTAMP,8,0;Archived,LOGICAL,1,0;"_s;
    // An empty text means no fields and formats back to an empty text.
    QTest::newRow("no fields") << u""_s << QList<FieldDef>{} << u""_s;
}

void TestFilterCompiler::fieldListRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QList<FieldDef>, fields);
    QFETCH(QString, formatted);

    QCOMPARE(parseFieldList(text), fields);
    QCOMPARE(formatFieldList(fields), formatted);
    QCOMPARE(parseFieldList(formatted), fields);
}

void TestFilterCompiler::fieldListRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");  // the entry the message must name

    // Every entry must end with ';', and the message quotes the offending entry.
    QTest::newRow("missing semicolon") << u"Name,CHARACTER,30,0"_s << u"Name,CHARACTER,30,0"_s;
    QTest::newRow("last entry unclosed") << u"A,DATE,4,0;B,DATE,4,0"_s << u"B,DATE,4,0"_s;
    QTest::newRow("unknown type") << u"Name,CHAR,30,0;"_s << u"Name,CHAR,30,0;"_s;
    QTest::newRow("lower-case type word") << u"Name,character,30,0;"_s << u"Name,character,30,0;"_s;
    QTest::newRow("three parts") << u"A,DATE,4,0;Name,CHARACTER,30;"_s << u"Name,CHARACTER,30;"_s;
    QTest::newRow("five parts") << u"Name,CHARACTER,30,0,1;"_s << u"Name,CHARACTER,30,0,1;"_s;
    // The quoted entry appears without the leading blank.
    QTest::newRow("no name") << u" ,CHARACTER,30,0;"_s << u",CHARACTER,30,0;"_s;
    QTest::newRow("length not a number") << u"Name,CHARACTER,x,0;"_s << u"Name,CHARACTER,x,0;"_s;
    QTest::newRow("negative decimals") << u"Hrs,NUMERIC,8,-1;"_s << u"Hrs,NUMERIC,8,-1;"_s;
    // The second ';' makes an empty entry, which the message quotes as ";".
    QTest::newRow("empty entry") << u"A,DATE,4,0;;"_s << u";"_s;
}

void TestFilterCompiler::fieldListRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    try {
        parseFieldList(text);
        QFAIL("accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidExpression);
        QVERIFY2(e.message().contains(u'"' + entry + u'"'), qPrintable(e.message()));
    }
}

void TestFilterCompiler::tagOptions_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("written");  // another way of writing the same options

    // Zero options format as "[]", and an empty text parses back to 0.
    QTest::newRow("none") << 0 << u"[]"_s << u""_s;
    // Parsing accepts any case, stray blanks and any order. Formatting always sorts the words
    // alphabetically inside brackets.
    QTest::newRow("all, in their order") << (TagUnique | TagDescending | TagCustom | TagCompound)
                                         << u"[COMPOUND,CUSTOM,DESCENDING,UNIQUE]"_s
                                         << u"[unique, Descending,custom ,COMPOUND]"_s;
    // The brackets may be left out when writing options.
    QTest::newRow("unique compound") << (TagUnique | TagCompound) << u"[COMPOUND,UNIQUE]"_s << u"unique,compound"_s;
    QTest::newRow("descending") << int(TagDescending) << u"[DESCENDING]"_s << u" [ descending ] "_s;
}

void TestFilterCompiler::tagOptions()
{
    QFETCH(int, options);
    QFETCH(QString, formatted);
    QFETCH(QString, written);

    QCOMPARE(formatTagOptions(options), formatted);
    QCOMPARE(parseTagOptions(formatted), options);
    QCOMPARE(parseTagOptions(written), options);
}

void TestFilterCompiler::tagOptionsRejectUnknownWord()
{
    try {
        parseTagOptions(u"[UNIQE]"_s);
        QFAIL("accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidExpression);
        QVERIFY2(e.message().contains(u"UNIQE"_s), qPrintable(e.message()));
    }
}

void TestFilterCompiler::tagLine()
{
    // An empty condition leaves two adjacent bars in the formatted line.
    const IndexTag tag{u"BYACFTDATEREV"_s, u"ACFT_NO;DATE_REPORTED"_s, {}, TagDescending};
    QCOMPARE(formatTag(tag), u"BYACFTDATEREV|ACFT_NO;DATE_REPORTED||[DESCENDING]"_s);
    const IndexTag unique{u"PRIMARY"_s, u"REC_NO"_s, u"Archived=false"_s, TagUnique};
    QCOMPARE(formatTag(unique), u"PRIMARY|REC_NO|Archived=false|[UNIQUE]"_s);
}

QTEST_GUILESS_MAIN(TestFilterCompiler)
#include "test_filtercompiler.moc"
