/*
 * Tests the structure-file reader, its REVDATE line and the alias-file helpers against small texts
 * written into a temporary folder. StructureFile::parse turns text into TableBlock entries;
 * fieldDefs(), expectedFieldList() and tags() then give each block's fields and tags in the forms
 * the engine and the verify code compare. ReadStructureDate reads only a file path.
 * ReadAliasFolder, WriteAlias and ListAliasTables work on an INI file with a [Databases] section,
 * and ListAliasTables also opens real data folders, so that test creates two tables through
 * Connection before it lists anything.
 */
#include "base/ini/IniFile.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/AliasFile.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/TempFolder.h"

#include <QDate>
#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using namespace twq::dbmanage::structure;

// QTest data columns and QFETCH need TableType registered as a metatype, or the table-type rows
// below would not compile.
Q_DECLARE_METATYPE(twq::dbmanage::structure::TableType)

namespace {

// Truncate makes a file written earlier in the same folder get replaced, not appended to. QVERIFY
// returns from the function it sits in, so a failed open ends only this helper, and that is why
// the helper returns void.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

// Reading the structure file, its date, and the alias file.
class TestStructure : public QObject
{
    Q_OBJECT

private slots:
    // The reader's rules: keyword before the first blank, exact upper-case keywords, other lines
    // skipped inside a block, anything between blocks ignored, any line ending.
    void readsBlocks()
    {
        // Mixes CRLF and bare LF endings. The last block has no newline after INDEX_END and no
        // TABLE_END, and it still counts as the second table, so a block that reaches INDEX_END is
        // complete. The ALIAS letter C is what makes the type Cdx.
        const QString text = u"; a comment line\r\n"
                             "TABLE_BEGIN\r\n"  // before ALIAS: not read
                             "TABLE Ignored.ADT\r\n"
                             "ALIAS TARNWICKQ|Tarnwick|C\r\n"
                             "TABLE_BEGIN\r\n"
                             "COMMENT the pilots\r\n"
                             "TABLE pilots.adt|pass|word\r\n"
                             "FIELD Pilot_No|CHARACTER|15|0;\r\n"
                             "field Lower|CHARACTER|1|0;\r\n"      // not a keyword
                             "INDEX EARLY|Pilot_No||[]\r\n"        // inside the field part: skipped
                             " FIELD Indented|CHARACTER|1|0;\r\n"  // keyword is empty
                             "FIELD Hours|NUMERIC|10|2;\r\n"
                             "FIELD_END\r\n"
                             "INDEX PILOT_NO|Pilot_No||[UNIQUE]\r\n"
                             "FIELD Late|CHARACTER|1|0;\r\n"  // inside the tag part: skipped
                             "INDEX NAME|UPPER(Name)|Hours>0|[compound,DESCENDING]\r\n"
                             "INDEX_END\r\n"
                             "TABLE_END\r\n"
                             "FIELD Between|CHARACTER|1|0;\r\n"
                             "TABLE_BEGIN\n"
                             "TABLE Rev.ADT\n"
                             "FIELD_END\n"
                             "INDEX_END"_s;
        const StructureFile file = StructureFile::parse(text);
        QCOMPARE(file.tableType, TableType::Cdx);
        QCOMPARE(file.tables.size(), 2);
        const TableBlock &pilots = file.tables.at(0);
        // The file name is upper-cased and tableName() drops the extension. The password is
        // everything after the first '|', so its own "|" survives as "pass|word".
        QCOMPARE(pilots.fileName, u"PILOTS.ADT"_s);
        QCOMPARE(pilots.tableName(), u"PILOTS"_s);
        QCOMPARE(pilots.password, u"pass|word"_s);
        // Each kept entry loses its keyword, and its '|' separators become ','. The lower-case,
        // indented and misplaced lines are gone, which shows that only exact keywords in their own
        // part are read.
        QCOMPARE(pilots.fieldEntries, (QStringList{u"Pilot_No,CHARACTER,15,0;"_s, u"Hours,NUMERIC,10,2;"_s}));
        // The entries are joined with nothing between them, because each one already ends in its
        // own ';'.
        QCOMPARE(pilots.expectedFieldList(), u"Pilot_No,CHARACTER,15,0;Hours,NUMERIC,10,2;"_s);
        QCOMPARE(pilots.tagEntries,
                 (QStringList{u"PILOT_NO|Pilot_No||[UNIQUE]"_s, u"NAME|UPPER(Name)|Hours>0|[compound,DESCENDING]"_s}));
        // Each tag entry is split as name|expression|condition|[options]. The options are matched
        // regardless of case, so "compound" gives TagCompound, and an empty condition comes back
        // as a null QString.
        const QList<IndexTag> tags = pilots.tags();
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags.at(0), (IndexTag{u"PILOT_NO"_s, u"Pilot_No"_s, QString(), TagUnique}));
        QCOMPARE(tags.at(1), (IndexTag{u"NAME"_s, u"UPPER(Name)"_s, u"Hours>0"_s, TagCompound | TagDescending}));
        QCOMPARE(file.tables.at(1).tableName(), u"REV"_s);
        QVERIFY(file.tables.at(1).fieldEntries.isEmpty());
        // A TABLE line without '|' leaves the password empty.
        QVERIFY(file.tables.at(1).password.isEmpty());
    }

    // The third '|' part of the ALIAS line chooses the table type. Any other letter, or no third
    // part at all, falls back to Adt.
    void aliasLetterGivesTableType_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<TableType>("type");
        QTest::newRow("A") << u"ALIAS X|Y|A"_s << TableType::Adt;
        QTest::newRow("C") << u"ALIAS X|Y|C"_s << TableType::Cdx;
        QTest::newRow("N") << u"ALIAS X|Y|N"_s << TableType::Ntx;
        QTest::newRow("other letter") << u"ALIAS X|Y|Q"_s << TableType::Adt;
        QTest::newRow("no third field") << u"ALIAS X"_s << TableType::Adt;
    }
    void aliasLetterGivesTableType()
    {
        QFETCH(QString, alias);
        QFETCH(TableType, type);
        QCOMPARE(StructureFile::parse(alias).tableType, type);
    }

    // A block whose TABLE line names nothing fails the run there; nothing after it is read,
    // not even a block that is cut off.
    void emptyTableNameEndsReading()
    {
        // The first block keeps its empty file name and is still appended; reading stops right
        // there, so A.ADT never becomes a block. emptyTableNameFailsThere in the verify tests
        // shows what a run does with such a block.
        const StructureFile file
            = StructureFile::parse(u"ALIAS X|Y|A\nTABLE_BEGIN\nTABLE |pw\nTABLE_BEGIN\nTABLE A.ADT\n"_s);
        QCOMPARE(file.tables.size(), 1);
        QVERIFY(file.tables.at(0).fileName.isEmpty());
    }

    // A field entry without its closing ";" can never match the actual field list, but the
    // table is still created with every field.
    void fieldsWithoutSemicolonStillCreate()
    {
        // fieldDefs() parses every entry whether or not it ends in ';'. expectedFieldList() keeps
        // the raw text, giving "A,CHARACTER,5,0B,INTEGER,4,0;C,NUMERIC,6,2", while formatFieldList
        // ends every field with ';', so the two can never be equal.
        TableBlock block;
        block.fieldEntries = {u"A,CHARACTER,5,0"_s, u"B,INTEGER,4,0;"_s, u"C,NUMERIC,6,2"_s};
        QCOMPARE(block.fieldDefs(), (QList<FieldDef>{{u"A"_s, FieldType::Character, 5, 0},
                                                     {u"B"_s, FieldType::Integer, 4, 0},
                                                     {u"C"_s, FieldType::Numeric, 6, 2}}));
        QVERIFY(block.expectedFieldList() != formatFieldList(block.fieldDefs()));
    }

    void badTagOptionIsRefused()
    {
        TableBlock block;
        // The valid UNIQUE in front does not save it: one unknown option makes tags() throw,
        // instead of the option being skipped.
        block.tagEntries = {u"T|A||[UNIQUE,UNIQE]"_s};
        QVERIFY_THROWS_EXCEPTION(EngineError, block.tags());
    }

    void structureDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The value is a day number counted from 30 Dec 1899, so 1 Jan 1900 is day 2.
        QTest::addColumn<int>("expected");  // -1: today
        QTest::newRow("number") << QByteArray("REVDATE 45123\nALIAS X|Y|A\n") << 45123;
        QTest::newRow("blanks around it") << QByteArray("REVDATE   45124  \r\n") << 45124;
        // The first REVDATE line wins, wherever it stands. The keyword is case-sensitive, so the
        // "missing" row's lower-case line is not seen and today's day number is returned.
        QTest::newRow("first line counts") << QByteArray("ALIAS X|Y|A\nREVDATE 45125\nREVDATE 46000\n") << 45125;
        QTest::newRow("missing") << QByteArray("ALIAS X|Y|A\nrevdate 45126\n") << -1;
    }
    void structureDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        twq::testsupport::TempFolder dir;
        writeText(dir.filePath(u"tarnwickq.ads"_s), text);
        const int today = int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
        QCOMPARE(ReadStructureDate(dir.filePath(u"tarnwickq.ads"_s)), expected < 0 ? today : expected);
    }

    void badStructureDateThrows()
    {
        twq::testsupport::TempFolder dir;
        // Unlike a missing REVDATE line, which gives today, a value that is not a whole number and
        // a file that does not exist both throw StructureError.
        writeText(dir.filePath(u"tarnwickq.ads"_s), "REVDATE 45x23\n");
        QVERIFY_THROWS_EXCEPTION(StructureError, ReadStructureDate(dir.filePath(u"tarnwickq.ads"_s)));
        QVERIFY_THROWS_EXCEPTION(StructureError, ReadStructureDate(dir.filePath(u"missing.ads"_s)));
    }

    // ---- alias file ------------------------------------------------------------------------

    void readAlias_data()
    {
        // The value is stored under key TARNWICKQ, while the lookup below asks for "tarnwickq", so
        // the match does not depend on case.
        QTest::addColumn<QString>("value");  // empty: no such key
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<TableType>("type");
        // `folder` and `type` start as "/unchanged/" and NTX.
        QTest::newRow("ADT folder") << u"/srv/data/;A"_s << true << u"/srv/data/"_s << TableType::Adt;
        QTest::newRow("CDX") << u"/srv/data/;C"_s << true << u"/srv/data/"_s << TableType::Cdx;
        // The folder is cut after its last '/', so "/srv/data/extra" gives "/srv/data/" and a
        // dictionary path gives its own folder.
        QTest::newRow("cut after last slash") << u"/srv/data/extra;A"_s << true << u"/srv/data/"_s << TableType::Adt;
        QTest::newRow("dictionary") << u"/srv/dd/tarnwick.add;D"_s << true << u"/srv/dd/"_s << TableType::Dictionary;
        // Here an unknown letter reads as Dictionary, unlike the structure file's ALIAS line,
        // where it reads as Adt.
        QTest::newRow("other letter is dictionary") << u"/srv/x/;Z"_s << true << u"/srv/x/"_s << TableType::Dictionary;
        // Without ';' the key still counts as found, yet neither output is written.
        QTest::newRow("no ';' leaves both") << u"/srv/data/"_s << true << u"/unchanged/"_s << TableType::Ntx;
        QTest::newRow("not found") << QString() << false << u"/unchanged/"_s << TableType::Ntx;
    }
    void readAlias()
    {
        QFETCH(QString, value);
        QFETCH(bool, found);
        QFETCH(QString, folder);
        QFETCH(TableType, type);
        twq::testsupport::TempFolder dir;
        const QString ini = dir.filePath(u"ads.ini"_s);
        // The OTHER key comes first in the section, so a reader that just took the first entry
        // would return the wrong folder.
        writeText(ini, "[Databases]\nOTHER=/elsewhere/;A\n");
        if (!value.isEmpty())
            twq::ini::IniFile(ini).writeString(u"Databases"_s, u"TARNWICKQ"_s, value);
        QString readFolder = u"/unchanged/"_s;
        TableType readType = TableType::Ntx;
        QCOMPARE(ReadAliasFolder(ini, u"tarnwickq"_s, readFolder, readType), found);
        QCOMPARE(readFolder, folder);
        QCOMPARE(readType, type);
    }

    void writeAlias_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<TableType>("type");
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("stored");
        // The stored value is the folder with a trailing '/' added when it lacks one, then ';' and
        // the type letter. For Dictionary the name's extension is replaced by ".add", or added if
        // it has none, and the name is joined to the folder; for other types the name is dropped.
        QTest::newRow("ADT") << u"/srv/data/"_s << TableType::Adt << QString() << u"/srv/data/;A"_s;
        QTest::newRow("folder without slash") << u"/srv/data"_s << TableType::Adt << QString() << u"/srv/data/;A"_s;
        QTest::newRow("NTX") << u"/srv/data/"_s << TableType::Ntx << QString() << u"/srv/data/;N"_s;
        QTest::newRow("dictionary") << u"/srv/data/"_s << TableType::Dictionary << u"tarnwick.dd"_s
                                    << u"/srv/data/tarnwick.add;D"_s;
        QTest::newRow("dictionary without extension")
            << u"/srv/data/"_s << TableType::Dictionary << u"tarnwick"_s << u"/srv/data/tarnwick.add;D"_s;
        QTest::newRow("name ignored for ADT") << u"/srv/data/"_s << TableType::Adt << u"x.dd"_s << u"/srv/data/;A"_s;
    }
    void writeAlias()
    {
        QFETCH(QString, folder);
        QFETCH(TableType, type);
        QFETCH(QString, dictionary);
        QFETCH(QString, stored);
        twq::testsupport::TempFolder dir;
        const QString ini = dir.filePath(u"ads.ini"_s);
        WriteAlias(ini, u"TARNWICKQ"_s, folder, type, dictionary);
        // The raw INI value is read back, so the exact stored text is checked and not just what
        // ReadAliasFolder makes of it.
        QCOMPARE(twq::ini::IniFile(ini).readString(u"Databases"_s, u"TARNWICKQ"_s), stored);
        // And it reads back as the folder it was written with.
        QString readFolder;
        // The preset Cdx differs from every row's type except none, so a matching type proves the
        // letter was read back. Even the dictionary row reads back as the bare folder, because the
        // folder is cut after the last '/'.
        TableType readType = TableType::Cdx;
        QVERIFY(ReadAliasFolder(ini, u"TARNWICKQ"_s, readFolder, readType));
        QCOMPARE(readFolder, u"/srv/data/"_s);
        QCOMPARE(readType, type);
    }

    void listAliasTables_data()
    {
        QTest::addColumn<QString>("argument");  // "<data>" stands for the data folder
        QTest::addColumn<bool>("keepExtensions");
        QTest::addColumn<QStringList>("expected");
        // Expected upper-cased and in alphabetical order, although the tables are created as
        // "Pilots" and then "aircraft".
        const QStringList bare{u"AIRCRAFT"_s, u"PILOTS"_s};
        QTest::newRow("by alias") << u"TARNWICKQ"_s << false << bare;
        // The same folder lists with ".ADT" through the ADT alias and with ".DBF" through the CDX
        // alias, so the extension follows the alias type.
        QTest::newRow("by alias, whole names")
            << u"tarnwickq"_s << true << QStringList{u"AIRCRAFT.ADT"_s, u"PILOTS.ADT"_s};
        QTest::newRow("CDX alias, whole names")
            << u"OLDCDX"_s << true << QStringList{u"AIRCRAFT.DBF"_s, u"PILOTS.DBF"_s};
        // An argument that names no alias is taken as a folder path.
        QTest::newRow("unknown alias is a folder") << u"<data>"_s << false << bare;
        QTest::newRow("folder without database") << u"<empty>"_s << false << QStringList();
        QTest::newRow("alias of a folder without database") << u"EMPTY"_s << true << QStringList();
    }
    void listAliasTables()
    {
        QFETCH(QString, argument);
        QFETCH(bool, keepExtensions);
        QFETCH(QStringList, expected);
        twq::testsupport::TempFolder dir;
        const QString data = dir.filePath(u"data/"_s);
        const QString empty = dir.filePath(u"empty/"_s);
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(empty));
        {
            // The connection lives only in this block, so it is gone before ListAliasTables looks
            // at the folder.
            Connection c;
            c.open(data);
            c.createTable(u"Pilots"_s, parseFieldList(u"Pilot_No,CHARACTER,15,0;"_s));
            c.createTable(u"aircraft"_s, parseFieldList(u"Tail_No,CHARACTER,10,0;"_s));
        }
        const QString ini = dir.filePath(u"ads.ini"_s);
        WriteAlias(ini, u"TARNWICKQ"_s, data, TableType::Adt);
        WriteAlias(ini, u"OLDCDX"_s, data, TableType::Cdx);
        WriteAlias(ini, u"EMPTY"_s, empty, TableType::Adt);
        argument.replace(u"<data>"_s, data).replace(u"<empty>"_s, empty);
        QCOMPARE(ListAliasTables(ini, argument, keepExtensions), expected);
        // Listing a folder that holds no database returns nothing and does not create the database
        // file there.
        QVERIFY(!QFile::exists(empty + Connection::databaseFileName()));
    }
};

QTEST_GUILESS_MAIN(TestStructure)
#include "test_structure.moc"
