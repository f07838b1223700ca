/*
 * Exercises IniFile against real files in a temporary folder: each test writes exact bytes, calls
 * the class, and compares the bytes or values that come back. kSample packs most parsing cases
 * into one file: a comment, blanks around '=', a value holding '=', a key repeated in another
 * letter case, a blank line and a second section. Each name_data function supplies rows and the
 * test of the same name runs once per row; the other tests cover a missing file, line endings and
 * the byte-order mark, deletion, refused text, concurrent writers and a lock that cannot be taken.
 */
#include "base/ini/IniFile.h"
#include "base/text/BoolText.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using twq::ini::IniFile;
using twq::ini::IniFileError;

namespace {

// A missing or unreadable file reads as empty bytes, which makes the comparison that follows fail
// rather than crash.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes exact bytes with no conversion, so tests can set up line endings, a byte-order mark and
// bytes that are not UTF-8. A failed QVERIFY returns only from this helper, not from the calling
// test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kSample = "; shared settings\n"
                           "[System]\n"
                           "DBVersion = 12\n"
                           "Connect=Driver=SQL;Server=host\n"
                           "dbversion=99\n"
                           "\n"
                           "[Update]\n"
                           "Structure=45123\n";

}  // namespace

// The settings file as workstations share it: Windows INI rules, every write on disk at once.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as spelt") << u"System"_s << u"DBVersion"_s << u"12"_s;
        QTest::newRow("other case") << u"SYSTEM"_s << u"dbversion"_s << u"12"_s;
        // DBVERSION matches both "DBVersion = 12" and "dbversion=99"; the first line wins, giving
        // 12.
        QTest::newRow("first of two keys counts") << u"system"_s << u"DBVERSION"_s << u"12"_s;
        QTest::newRow("value holding '='") << u"System"_s << u"Connect"_s << u"Driver=SQL;Server=host"_s;
        // DBVersion exists only under [System], so looking it up under [Update] gives the default.
        QTest::newRow("key of another section") << u"Update"_s << u"DBVersion"_s << u"<none>"_s;
        QTest::newRow("missing section") << u"Nowhere"_s << u"DBVersion"_s << u"<none>"_s;
        // The comment line is Other and also sits before any header, so it can never be found as a
        // key.
        QTest::newRow("comment is no key") << u"System"_s << u"; shared settings"_s << u"<none>"_s;
    }
    void lookup()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        twq::testsupport::TempFolder dir;
        writeBytes(dir.filePath(u"DB.ini"_s), kSample);
        QCOMPARE(IniFile(dir.filePath(u"DB.ini"_s)).readString(section, key, u"<none>"_s), expected);
    }

    void integersAndFlags_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("flag");
        // Default for both reads is 7 / true, so a refused text shows as the default.
        QTest::newRow("decimal") << QByteArray("42") << 42 << true;
        QTest::newRow("zero is false") << QByteArray("0") << 0 << false;
        QTest::newRow("negative") << QByteArray("-3") << -3 << true;
        QTest::newRow("hex 0x") << QByteArray("0x1F") << 31 << true;
        QTest::newRow("hex $") << QByteArray("$10") << 16 << true;
        // "twelve" is neither a number nor a yes-or-no text, so readInteger gives 7 and readBool
        // falls back to its default integer 1, which is true.
        QTest::newRow("not a number") << QByteArray("twelve") << 7 << true;
        QTest::newRow("word false") << QByteArray("False") << 7 << false;
        QTest::newRow("word yes") << QByteArray("yes") << 7 << true;
        // The blanks are dropped when the value is read, so OFF is recognised.
        QTest::newRow("word off") << QByteArray(" OFF ") << 7 << false;
        QTest::newRow("word no") << QByteArray("No") << 7 << false;
        // Empty text is neither a number nor a yes-or-no text, so both reads give their defaults.
        QTest::newRow("empty") << QByteArray("") << 7 << true;
    }
    void integersAndFlags()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, integer);
        QFETCH(bool, flag);
        twq::testsupport::TempFolder dir;
        writeBytes(dir.filePath(u"a.ini"_s), "[S]\nK=" + stored + "\n");
        IniFile ini(dir.filePath(u"a.ini"_s));
        // Lower-case section and key still find [S] and K, so every row also checks
        // case-insensitive lookup.
        QCOMPARE(ini.readInteger(u"s"_s, u"k"_s, 7), integer);
        QCOMPARE(ini.readBool(u"s"_s, u"k"_s, true), flag);
    }

    // The one reading of yes-or-no texts (settings, seed files, logical fields).
    void boolText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 not a yes-or-no text
        const QList<std::pair<const char *, int>> rows{
            {"1", 1}, {"0", 0}, {"true", 1}, {"FALSE", 0}, {"Yes", 1}, {"no", 0}, {"on", 1},   {"Off", 0},   {"T", 1},
            {"f", 0}, {"y", 1}, {"N", 0},    {" yes ", 1}, {"", -1},   {"2", -1}, {"oui", -1}, {"yess", -1}, {"o", -1},
        };
        for (const auto &[text, expected] : rows)
            QTest::newRow(text[0] ? text : "empty") << QString::fromLatin1(text) << expected;
    }
    void boolText()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<bool> b = twq::text::parseBoolText(text);
        // The optional is folded into 1, 0 or -1 so it compares with the expected column.
        QCOMPARE(b ? int(*b) : -1, expected);
    }

    void missingFileReadsEmptyAndFirstWriteCreatesIt()
    {
        twq::testsupport::TempFolder dir;
        IniFile ini(dir.filePath(u"new.ini"_s));
        QVERIFY(!ini.exists());
        QCOMPARE(ini.readString(u"System"_s, u"DBVersion"_s, u"d"_s), u"d"_s);
        QCOMPARE(ini.readInteger(u"System"_s, u"DBVersion"_s, 5), 5);
        QVERIFY(ini.readSections().isEmpty());
        QVERIFY(!ini.sectionExists(u"System"_s));

        // The first write on a missing file creates it with only the header and the key: no blank
        // line comes first because the file had no lines, and the ending is the default "\n".
        ini.writeInteger(u"System"_s, u"DBVersion"_s, 13);
        QVERIFY(ini.exists());
        QCOMPARE(readBytes(ini.path()), QByteArray("[System]\nDBVersion=13\n"));
        // Reading back in other letter case shows that the new key is found like any other.
        QCOMPARE(ini.readInteger(u"SYSTEM"_s, u"dbversion"_s), 13);
    }

    // A write changes one line (or adds one) and leaves comments, order, spacing and other
    // sections exactly as they were.
    void writeKeepsTheRestOfTheFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");
        // The replaced line keeps the file's spelling DBVersion but loses its blanks around '=',
        // and the later dbversion=99 stays untouched.
        QTest::newRow("replace, other case")
            << u"SYSTEM"_s << u"dbversion"_s << u"13"_s
            << QByteArray("; shared settings\n[System]\nDBVersion=13\nConnect=Driver=SQL;Server=host\ndbversion=99\n\n"
                          "[Update]\nStructure=45123\n");
        // The new key goes after dbversion=99, the last non-blank line of [System], so the blank
        // line before [Update] stays; the '=' and slashes in the value are written as given.
        QTest::newRow("new key goes before the blank line")
            << u"system"_s << u"Path"_s << u"/data/a=b/"_s
            << QByteArray("; shared settings\n[System]\nDBVersion = 12\nConnect=Driver=SQL;Server=host\ndbversion=99\n"
                          "Path=/data/a=b/\n\n[Update]\nStructure=45123\n");
        QTest::newRow("new key in last section")
            << u"Update"_s << u"Done"_s << u"1"_s
            << QByteArray(
                   "; shared settings\n[System]\nDBVersion = 12\nConnect=Driver=SQL;Server=host\ndbversion=99\n\n"
                   "[Update]\nStructure=45123\nDone=1\n");
        // A missing section is appended after one blank line, because the file ends in a line that
        // is not blank.
        QTest::newRow("new section at the end")
            << u"Databases"_s << u"TARNWICKQ"_s << u"/srv/data/;A"_s
            << QByteArray(
                   "; shared settings\n[System]\nDBVersion = 12\nConnect=Driver=SQL;Server=host\ndbversion=99\n\n"
                   "[Update]\nStructure=45123\n\n[Databases]\nTARNWICKQ=/srv/data/;A\n");
    }
    void writeKeepsTheRestOfTheFile()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, kSample);
        IniFile ini(path);
        ini.writeString(section, key, value);
        QCOMPARE(readBytes(path), expected);
        // Reading back with the case changed checks that what was written is found again.
        QCOMPARE(ini.readString(section.toUpper(), key.toLower()), value);
    }

    void windowsLineEndingsAndMarkStay()
    {
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"w.ini"_s);
        // The file starts with the byte-order mark and uses "\r\n"; backslashes and ';' inside a
        // value are plain text.
        writeBytes(path, "\xEF\xBB\xBF[Databases]\r\nTARNWICKQ=C:\\Data\\;A\r\n");
        IniFile ini(path);
        QCOMPARE(ini.readString(u"Databases"_s, u"TARNWICKQ"_s), u"C:\\Data\\;A"_s);
        ini.writeString(u"Databases"_s, u"OTHER"_s, u"D:\\x\\;A"_s);
        // The mark stays first and the added line takes the file's "\r\n".
        QCOMPARE(readBytes(path),
                 QByteArray("\xEF\xBB\xBF[Databases]\r\nTARNWICKQ=C:\\Data\\;A\r\nOTHER=D:\\x\\;A\r\n"));
    }

    void listsSectionsAndKeys()
    {
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        // A second [system] header in lower case is appended after the sample.
        writeBytes(path, kSample + "[system]\nLate=1\n");
        IniFile ini(path);
        // The repeated header is listed once, as first spelt.
        QCOMPARE(ini.readSections(), (QStringList{u"System"_s, u"Update"_s}));
        // Keys from both [System] headers are merged, and the doubled DBVersion appears once.
        QCOMPARE(ini.readSection(u"SYSTEM"_s), (QStringList{u"DBVersion"_s, u"Connect"_s, u"Late"_s}));
        QVERIFY(ini.valueExists(u"system"_s, u"late"_s));
        QVERIFY(!ini.valueExists(u"Update"_s, u"Late"_s));
    }

    void deleteKeyAndEraseSection()
    {
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, kSample);
        IniFile ini(path);
        ini.deleteKey(u"SYSTEM"_s, u"dbversion"_s);  // both lines of the doubled key go
        QVERIFY(!ini.valueExists(u"System"_s, u"DBVersion"_s));
        QCOMPARE(ini.readString(u"System"_s, u"Connect"_s), u"Driver=SQL;Server=host"_s);
        ini.eraseSection(u"system"_s);
        // Erasing [System] also drops the blank line that belonged to it, so [Update] follows the
        // comment directly.
        QCOMPARE(readBytes(path), QByteArray("; shared settings\n[Update]\nStructure=45123\n"));

        // Nothing to delete: the file is not rewritten.
        const QByteArray before = readBytes(path);
        ini.deleteKey(u"Nowhere"_s, u"x"_s);
        ini.eraseSection(u"Nowhere"_s);
        QCOMPARE(readBytes(path), before);
    }

    // Text that would change the meaning of the file is refused, and the file stays as it was.
    void refusesTextThatBreaksTheFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The line break would add a key B=2 on the next line.
        QTest::newRow("line break in value") << u"System"_s << u"K"_s << u"a\nB=2"_s;
        // "K=1=v" would read back as the key K with the value 1=v.
        QTest::newRow("'=' in key") << u"System"_s << u"K=1"_s << u"v"_s;
        // The header "[Sys]tem]" would read back as the section Sys.
        QTest::newRow("']' in section") << u"Sys]tem"_s << u"K"_s << u"v"_s;
        // A key of blanks trims to nothing.
        QTest::newRow("empty key") << u"System"_s << u" "_s << u"v"_s;
    }
    void refusesTextThatBreaksTheFile()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, kSample);
        IniFile ini(path);
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.writeString(section, key, value));
        // The checks run before the lock and the load, so the sample's bytes stay exactly as
        // written.
        QCOMPARE(readBytes(path), kSample);
    }

    // Lines a write does not change keep their bytes: other encodings, mixed line endings
    // and a missing last line ending are left as they were.
    void untouchedLinesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Only the DBVersion line is rebuilt; the Latin-1 bytes on the other lines go back out
        // from their raw bytes, not from the decoded text.
        QTest::newRow("Latin-1 bytes elsewhere")
            << QByteArray("; caf\xE9\n[Pilots]\nName=M\xFCller\n[System]\nDBVersion=12\n")
            << QByteArray("; caf\xE9\n[Pilots]\nName=M\xFCller\n[System]\nDBVersion=13\n");
        // The replaced line keeps its own "\r\n" and the '\n' lines keep theirs.
        QTest::newRow("mixed line endings") << QByteArray("[A]\r\nx=1\n[System]\r\nDBVersion=12\r\ny=2\n")
                                            << QByteArray("[A]\r\nx=1\n[System]\r\nDBVersion=13\r\ny=2\n");
        // The last line had no ending; once a line follows it, it gets "\r\n", the file's first
        // ending, and so does the added line.
        QTest::newRow("no last line ending, key added")
            << QByteArray("[System]\r\nOther=\xFF") << QByteArray("[System]\r\nOther=\xFF\r\nDBVersion=13\r\n");
        // Only the line written is reformatted; the blanks around the '=' of Path stay.
        QTest::newRow("blanks around the equals sign elsewhere")
            << QByteArray("[System]\nDBVersion=12\n  Path =  /a b/  \n")
            << QByteArray("[System]\nDBVersion=13\n  Path =  /a b/  \n");
    }

    void untouchedLinesKeepTheirBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, before);
        IniFile(path).writeInteger(u"System"_s, u"DBVersion"_s, 13);
        QCOMPARE(readBytes(path), after);
    }

    // Workstations writing the shared file at the same moment lose none of each other's
    // changes (each writer has its own descriptor of the lock file, as processes do).
    void concurrentWritersLoseNothing()
    {
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, kSample);
        // Four writers each add 40 keys to a section of their own; any lost update would leave a
        // section with fewer than 40 keys.
        constexpr int writers = 4;
        constexpr int writes = 40;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int w = 0; w < writers; ++w) {
            // Each thread makes its own IniFile, and every write opens its own descriptor of the
            // lock file, so the threads contend as separate workstations would.
            threads.emplace_back(QThread::create([path, w] {
                IniFile ini(path);
                for (int i = 0; i < writes; ++i)
                    ini.writeInteger(u"Writer%1"_s.arg(w), u"Key%1"_s.arg(i), i);
            }));
            threads.back()->start();
        }
        for (auto &t : threads)
            QVERIFY(t->wait(60000));
        IniFile ini(path);
        for (int w = 0; w < writers; ++w)
            QCOMPARE(ini.readSection(u"Writer%1"_s.arg(w)).size(), writes);
        // The sample's own key survives all 160 rewrites.
        QCOMPARE(ini.readInteger(u"Update"_s, u"Structure"_s), 45123);
    }

    // Without its lock a write could lose another's: it is refused, and the file stays.
    void unusableLockRefusesWrite()
    {
        twq::testsupport::TempFolder dir;
        const QString path = dir.filePath(u"DB.ini"_s);
        writeBytes(path, kSample);
        // A folder with the lock file's name cannot be opened for reading and writing, so the lock
        // cannot be taken.
        QVERIFY(QDir().mkdir(path + u".lck"_s));
        IniFile ini(path);
        try {
            ini.writeString(u"System"_s, u"DBVersion"_s, u"13"_s);
            QFAIL("written without the lock");
        } catch (const IniFileError &e) {
            // The message shows that the write failed at the lock, before any save.
            QVERIFY2(e.message().contains(u"Unable to lock the settings file"_s), qPrintable(e.message()));
        }
        QCOMPARE(readBytes(path), kSample);
    }

    void unwritableFileThrows()
    {
        twq::testsupport::TempFolder dir;
        // The folder is missing, so the lock file cannot be created either and the write is
        // refused before any save.
        IniFile ini(dir.filePath(u"no/such/folder/DB.ini"_s));
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.writeString(u"System"_s, u"DBVersion"_s, u"1"_s));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
