/*
 * Checks how CoreData templates become a data folder. parseSeedFile turns seed CSV text into a
 * header and rows, or throws DataFolderError naming the file and line.
 * CreateDataFolderFromCoreData builds the tables of a structure file, writes DB.ini and fills
 * tables from the CSV file named after each one. CreateMissingTables adds only tables that are
 * absent and returns their names. The helpers open a fresh Connection for each read, so every
 * check sees what the folder holds. Most cases use the CoreData folder and tarnwickq.ads under
 * binDir; the refusal cases write their own small structure file.
 */
#include "base/ini/IniFile.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage::datafolder;
using namespace twq::dbmanage;

namespace {

// The path ends in a slash because callers append file names to it directly, as in
// shippedCoreData() + seed.
QString shippedCoreData()
{
    return twq::testsupport::binDir() + u"/CoreData/"_s;
}

// The structure file used with the shipped templates; each table block in it must exist in a new
// folder.
QString shippedStructure()
{
    return twq::testsupport::binDir() + u"/tarnwickq.ads"_s;
}

// Truncate makes a rewritten DB.ini hold exactly the new text, which the byte-for-byte comparison
// after the second run relies on. A failed QVERIFY here returns from this helper only, but the
// test is already marked failed.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A file that cannot be opened reads as an empty string. seedRowCount then parses empty text,
// which parseSeedFile refuses with "no header".
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every row of a table, its fields joined with "|", in insertion order.
QStringList rowsOf(const QString &folder, const QString &table)
{
    // A connection of its own per call, so the rows come from the folder on disk and not from a
    // view held by the caller's connection.
    Connection c;
    c.open(folder);
    QStringList rows;
    // ORDER BY rowid gives insertion order, so lists taken before and after a run compare row by
    // row. A null cell's toString is empty, so a row AIR, Airplane, null joins to "AIR|Airplane|"
    // with a trailing bar.
    Statement st = c.prepare(u"SELECT * FROM %1 ORDER BY rowid"_s.arg(quoteIdentifier(table)));
    while (st.step()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << st.column(i).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The count leaves out the header line: "A,B\n1,x\n2,y\n" gives 2.
qsizetype seedRowCount(const QString &csv)
{
    return parseSeedFile(readText(csv), csv).rows.size();
}

}  // namespace

// A new data folder made from the CoreData templates, and the rule that seed lists never
// touch data that is there already.
class TestCoreData : public QObject
{
    Q_OBJECT

private slots:
    // An empty error column means the text must parse; for refused rows the header and rows
    // columns are left empty and never read.
    void parseSeedFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("error");  // non-empty: refused with this in the message
        QTest::newRow("plain") << u"A,B\n1,x\n2,y\n"_s << QStringList{u"A"_s, u"B"_s}
                               << QList<QStringList>{{u"1"_s, u"x"_s}, {u"2"_s, u"y"_s}} << QString();
        // Both \r\n and bare \n end a line, blank lines are skipped, and a last line without a
        // break still counts as a row.
        QTest::newRow("CRLF, blank lines, no final line break")
            << u"A,B\r\n\r\n1,x\r\n\n2,y"_s << QStringList{u"A"_s, u"B"_s}
            << QList<QStringList>{{u"1"_s, u"x"_s}, {u"2"_s, u"y"_s}} << QString();
        // A doubled quote inside quotes becomes one quote, a quoted line break stays inside the
        // cell, and a trailing comma gives an empty second cell, compared here as QString().
        QTest::newRow("quoted comma, quote and line break")
            << u"A,B\n\"a, b\",\"say \"\"hi\"\"\"\n\"two\nlines\",\n"_s << QStringList{u"A"_s, u"B"_s}
            << QList<QStringList>{{u"a, b"_s, u"say \"hi\""_s}, {u"two\nlines"_s, QString()}} << QString();
        QTest::newRow("too few cells") << u"A,B\n1,x\n2\n"_s << QStringList() << QList<QStringList>()
                                       << u"seed.csv line 3: 1 cells where the header has 2"_s;
        QTest::newRow("too many cells") << u"A\n1,2\n"_s << QStringList() << QList<QStringList>() << u"line 2"_s;
        QTest::newRow("unclosed quote") << u"A\n\"open\n"_s << QStringList() << QList<QStringList>() << u"not closed"_s;
        // Only blank lines, so no header is found.
        QTest::newRow("empty") << u"\n\n"_s << QStringList() << QList<QStringList>() << u"no header"_s;
    }

    void parseSeedFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        // A refused case must throw DataFolderError; QFAIL runs only if the parse returns.
        // Matching a part of the message lets each data row give just the part that tells the
        // cases apart.
        if (!error.isEmpty()) {
            try {
                // "seed.csv" is the name the error message quotes, as in the "too few cells" row.
                twq::dbmanage::datafolder::parseSeedFile(text, u"seed.csv"_s);
                QFAIL("accepted");
            } catch (const DataFolderError &e) {
                QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            }
            return;
        }
        const SeedFile seed = twq::dbmanage::datafolder::parseSeedFile(text, u"seed.csv"_s);
        // QTEST compares against the data column of the same name.
        QTEST(seed.header, "header");
        QTEST(seed.rows, "rows");
    }

    // The shipped templates make a complete, working data folder; a second run changes nothing.
    void newFolderFromShippedCoreData()
    {
        twq::testsupport::TempFolder tmp;
        // Both levels of "new/data/" are missing, so the call has to create them.
        const QString data = tmp.filePath(u"new/data/"_s);
        QVERIFY(CreateDataFolderFromCoreData(shippedCoreData(), data, shippedStructure()));

        QVERIFY(QFile::exists(data + u"DB.ini"_s));
        // The DBVersion key in the System section must read 13, and ReadDataVersion must agree
        // with CurrentDataVersion.
        QCOMPARE(twq::ini::IniFile(data + u"DB.ini"_s).readInteger(u"System"_s, u"DBVersion"_s), 13);
        QCOMPARE(twq::dbmanage::structure::ReadDataVersion(data), twq::dbmanage::structure::CurrentDataVersion);

        const auto structure = twq::dbmanage::structure::StructureFile::read(shippedStructure());
        {
            Connection c;
            c.open(data);
            for (const auto &block : structure.tables)
                QVERIFY2(c.tableExists(block.tableName()), qPrintable(block.tableName()));
        }

        // Seed files are found by extension, and the table name is the file name without it:
        // "CATEGORY.csv" gives CATEGORY.
        const QStringList seeds = QDir(shippedCoreData()).entryList({u"*.csv"_s}, QDir::Files);
        QVERIFY(!seeds.isEmpty());
        QMap<QString, QStringList> before;
        for (const QString &seed : seeds) {
            const QString table = QFileInfo(seed).completeBaseName();
            before[table] = rowsOf(data, table);
            // Each seeded table holds exactly as many rows as its seed file has data lines.
            QCOMPARE(before[table].size(), seedRowCount(shippedCoreData() + seed));
        }
        // The trailing bar shows a third column left empty by the seed rows.
        QVERIFY(before[u"CATEGORY"_s].contains(u"AIR|Airplane|"_s));
        QVERIFY(before[u"CLASS"_s].contains(u"SEL|Single-Engine Land|"_s));
        // Counters the seed file leaves out are numbered from 1.
        QVERIFY(before[u"TYPES"_s].first().startsWith(u"1|"_s));
        // The last row's counter equals the row count, so with 12 rows the counters run 1 to 12
        // with no gap.
        QVERIFY(before[u"TYPES"_s].last().startsWith(u"%1|"_s.arg(before[u"TYPES"_s].size())));

        // The folder's own settings are kept, and no list gets a second copy.
        writeText(data + u"DB.ini"_s, u"[System]\nDBVersion=13\n[Mine]\nKeep=1\n"_s);
        // A second run over a folder that already exists and is filled.
        QVERIFY(CreateDataFolderFromCoreData(shippedCoreData(), data, shippedStructure()));
        // DB.ini must come back byte for byte, including the [Mine] section, so an existing
        // settings file is not rewritten.
        QCOMPARE(readText(data + u"DB.ini"_s), u"[System]\nDBVersion=13\n[Mine]\nKeep=1\n"_s);
        // Each table keeps the same rows in the same order: seeding a filled table adds nothing.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(rowsOf(data, it.key()), it.value());
    }

    // A list with rows is the operator's: seeding never adds to it, whether the rows were there
    // before the folder's first check or came later.
    void tableWithRowsIsNeverSeeded()
    {
        twq::testsupport::TempFolder tmp;
        // The temporary folder itself is the data folder, and a table is made in it before
        // CoreData ever runs.
        const QString data = tmp.path();
        {
            Connection c;
            c.open(data);
            // CATEGORY is made by hand with three fields. The insert leaves Locked null, hence the
            // row reads "XYZ|Our own|".
            c.createTable(u"CATEGORY"_s,
                          parseFieldList(u"Category,CHARACTER,3,0;Description,CHARACTER,25,0;Locked,LOGICAL,1,0;"_s));
            c.execute(u"INSERT INTO CATEGORY (Category, Description) VALUES (?, ?)"_s, {u"XYZ"_s, u"Our own"_s});
        }
        // CATEGORY already has a row, so none of its seed rows may go in; the tables that are
        // missing are made and seeded.
        QVERIFY(CreateDataFolderFromCoreData(shippedCoreData(), data, shippedStructure()));
        QCOMPARE(rowsOf(data, u"CATEGORY"_s), QStringList{u"XYZ|Our own|"_s});

        {
            Connection c;
            c.open(data);
            // Every CLASS row except MEL is deleted. The table still has a row, so the next run
            // must not fill it again.
            c.execute(u"DELETE FROM CLASS WHERE Class <> ?"_s, {u"MEL"_s});
        }
        QVERIFY(CreateDataFolderFromCoreData(shippedCoreData(), data, shippedStructure()));
        QCOMPARE(rowsOf(data, u"CLASS"_s), QStringList{u"MEL|Multi-Engine Land|"_s});
        // CATEGORY is also checked again on the second run, not only on the first.
        QCOMPARE(rowsOf(data, u"CATEGORY"_s), QStringList{u"XYZ|Our own|"_s});
    }

    // A data folder that lacks a table a newer release added gets it at connect with its code
    // list, as a new folder would; the tables it has, and their rows, stay as they are.
    void missingTablesAreMadeWithTheirLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("seeded");
        // CLASS has a seed file, so it must come back with its rows; PILOTS must come back empty.
        QTest::newRow("code list with seed rows") << u"CLASS"_s << true;
        QTest::newRow("table without seed rows") << u"PILOTS"_s << false;
    }

    void missingTablesAreMadeWithTheirLists()
    {
        QFETCH(QString, table);
        QFETCH(bool, seeded);
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.path();
        QVERIFY(CreateDataFolderFromCoreData(shippedCoreData(), data, shippedStructure()));
        // The rows seeded into the new folder are what the remade CLASS table must match.
        const QStringList classes = rowsOf(data, u"CLASS"_s);
        QVERIFY(!classes.isEmpty());
        QStringList tagsBefore;
        {
            Connection c;
            c.open(data);
            // The index tag names are recorded before the drop, so the remade table can be checked
            // for the same tags in the same order.
            for (const IndexTag &t : c.tags(table))
                tagsBefore << t.name;
            c.dropTable(table);
            // CATEGORY is cut to its smallest code, so a second seeding would show up as extra
            // rows.
            c.execute(u"DELETE FROM CATEGORY WHERE Category <> (SELECT MIN(Category) FROM CATEGORY)"_s);
        }
        const QStringList categories = rowsOf(data, u"CATEGORY"_s);
        // Only the dropped table is reported as made.
        QCOMPARE(CreateMissingTables(shippedCoreData(), data, shippedStructure()), QStringList{table});
        if (seeded)
            QCOMPARE(rowsOf(data, table), classes);
        else
            QVERIFY(rowsOf(data, table).isEmpty());
        QCOMPARE(rowsOf(data, u"CATEGORY"_s), categories);  // not seeded again
        Connection c;
        c.open(data);
        QStringList tagsAfter;
        for (const IndexTag &t : c.tags(table))
            tagsAfter << t.name;
        QCOMPARE(tagsAfter, tagsBefore);
        // A second call finds nothing missing and returns an empty list.
        QCOMPARE(CreateMissingTables(shippedCoreData(), data, shippedStructure()), QStringList{});
    }

    // A seed file that does not fit its table is refused whole: no row of it stays.
    void badSeedFileLeavesTableEmpty_data()
    {
        // The file name picks the target table: CODES.csv fills CODES.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("error");
        // The structure below has no field Colour.
        QTest::newRow("unknown field") << u"CODES.csv"_s << u"Code,Colour\nA,red\n"_s << u"has no field \"Colour\""_s;
        // Here "row" counts data rows only: "ABCD" is the second data row, and Code is CHARACTER
        // 3, so four characters are refused.
        QTest::newRow("text too long") << u"CODES.csv"_s << u"Code,Qty\nA,1\nABCD,2\n"_s
                                       << u"CODES.csv row 2: \"ABCD\" is longer than 3"_s;
        QTest::newRow("not a number") << u"CODES.csv"_s << u"Code,Qty\nA,1\nB,two\n"_s << u"is not a whole number"_s;
        QTest::newRow("not a logical") << u"CODES.csv"_s << u"Code,Locked\nA,1\nB,maybe\n"_s
                                       << u"is not true or false"_s;
        QTest::newRow("not a date") << u"CODES.csv"_s << u"Code,Since\nA,2024-01-31\nB,31/01/2024\n"_s
                                    << u"is not a date"_s;
        // Two "A" codes break the UNIQUE PRIMARY index; the engine's message carries the code
        // 7057.
        QTest::newRow("duplicate key") << u"CODES.csv"_s << u"Code\nA\nA\n"_s << u"7057"_s;
        // NOPE.csv names a table the structure file does not have.
        QTest::newRow("unknown table") << u"NOPE.csv"_s << u"Code\nA\n"_s << u"no table NOPE"_s;
    }

    void badSeedFileLeavesTableEmpty()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, csv);
        QFETCH(QString, error);
        twq::testsupport::TempFolder tmp;
        const QString core = tmp.filePath(u"CoreData/"_s);
        const QString data = tmp.filePath(u"data/"_s);
        QVERIFY(QDir().mkpath(core));
        // A minimal structure: one table CODES with four fields and a unique index, enough for
        // each kind of bad cell.
        writeText(tmp.filePath(u"test.ads"_s), u"ALIAS X|x|A\nTABLE_BEGIN\nTABLE CODES.ADT\n"
                                               "FIELD Code|CHARACTER|3|0;\nFIELD Qty|INTEGER|4|0;\n"
                                               "FIELD Locked|LOGICAL|1|0;\nFIELD Since|DATE|4|0;\nFIELD_END\n"
                                               "INDEX PRIMARY|CODE||[UNIQUE]\nINDEX_END\n"_s);
        writeText(core + fileName, csv);
        // Either error type is accepted, since field checks and the duplicate key fail in
        // different layers.
        try {
            CreateDataFolderFromCoreData(core, data, tmp.filePath(u"test.ads"_s));
            QFAIL("accepted");
        } catch (const DataFolderError &e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        // CODES must hold no row after the refusal. In "text too long" the valid row "A,1" comes
        // before the bad one and still must not stay.
        QCOMPARE(rowsOf(data, u"CODES"_s), QStringList());
    }
};

// A QCoreApplication without a GUI, enough for the data layer and the event processing some checks
// call.
QTEST_GUILESS_MAIN(TestCoreData)
#include "test_coredata.moc"
