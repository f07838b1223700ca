/*
 * Exports a pilot's logbook to CSV and XLSX, reads each file back and checks its cells. libzip and
 * QXmlStreamReader pull cells out of the workbook, and a small quote-aware parser reads the CSV.
 * init builds a fresh ModuleFixture for each test, with one entry for another pilot and two
 * entries for the pilot under test typed out of date order. Cells are found by looking up each
 * field's position in logbookExportColumns, so the checks do not depend on column order. Other
 * tests check that a failed export leaves no files behind, and how paths map to formats and
 * default export names.
 */
#include "calc/Moment.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/LegTimes.h"
#include "pilots/LogbookExport.h"
#include "pilots/PilotRules.h"
#include "testsupport/module/ModuleFixture.h"

#include <QFile>
#include <QtTest>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::pilots::LogbookFileFormat;
namespace db = twq::dbmanage;

// Registers the enum with the meta-type system so QTest::addColumn and QFETCH can carry it as test
// data.
Q_DECLARE_METATYPE(twq::pilots::LogbookFileFormat)

namespace {

using Sheet = QList<QStringList>;

// Returns one archive entry's bytes, or an empty array if the archive, the entry or its stream
// cannot be opened. The buffer is sized from zip_stat, then cut to the count zip_fread actually
// returned; a negative read result clamps to zero, giving an empty array.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(archive, name, 0)) {
            data.resize(qsizetype(st.size));
            data.resize(qsizetype(qMax<zip_int64_t>(0, zip_fread(f, data.data(), st.size))));
            zip_fclose(f);
        }
    }
    zip_close(archive);
    return data;
}

// Column index of a cell reference ("AB12" -> 27).
int columnOf(const QString &ref)
{
    int col = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        // Reads the letters as base 26 with A as 1 and stops at the first digit: "AB" gives 1*26+2
        // = 28, and the final minus one makes it zero-based.
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

// The first sheet of a workbook as text: shared strings resolved, numbers as written.
Sheet readXlsx(const QString &path)
{
    // Strings are kept in document order, so the number in a shared-string cell indexes straight
    // into this list.
    QStringList shared;
    QXmlStreamReader strings(zipEntry(path, "xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t"_s)
            shared.append(strings.readElementText());

    Sheet sheet;
    QXmlStreamReader xml(zipEntry(path, "xl/worksheets/sheet1.xml"));
    // col and type carry over from the latest "c" element to its "v" child; a cell without a "t"
    // attribute gets an empty type, so its value is kept as written.
    int col = 0;
    QString type;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row"_s) {
            sheet.append(QStringList());
        } else if (xml.name() == u"c"_s) {
            col = columnOf(xml.attributes().value(u"r"_s).toString());
            type = xml.attributes().value(u"t"_s).toString();
        } else if (xml.name() == u"v"_s) {
            QString value = xml.readElementText();
            if (type == u"s"_s)
                value = shared.value(value.toInt());
            QStringList &row = sheet.last();
            // Pads the row so cells left out of the XML (empty ones) still leave later values in
            // their own columns.
            while (row.size() <= col)
                row.append(QString());
            row[col] = value;
        }
    }
    return sheet;
}

// A CSV file as rows of cells (quoted cells may hold commas, quotes and line breaks).
Sheet readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // Starts with one empty row so the first cell has a row to go into.
    Sheet rows{QStringList()};
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote is a literal quote and a single one closes the
            // quoting.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.last().append(std::exchange(cell, QString()));
        } else if (c == u'\r') {
            continue;
        } else if (c == u'\n') {
            rows.last().append(std::exchange(cell, QString()));
            rows.append(QStringList());
        } else {
            cell += c;
        }
    }
    // A file ending in a newline leaves an empty last row, which is dropped; an empty file yields
    // no rows.
    if (rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Position of a field in the export columns, or -1; value(-1) then gives an empty string, so a
// missing column fails the comparison instead of crashing.
int columnIndex(const QString &field)
{
    const auto &columns = twq::pilots::logbookExportColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == field)
            return i;
    return -1;
}

}  // namespace

class TestLogbookExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void unwritableFileKeepsTheOldOne_data();
    void unwritableFileKeepsTheOldOne();
    void names_data();
    void names();

private:
    void typedEntry(QDate date, const QString &from, const QString &notes, double block, int dayLandings);

    // m_fx owns the data module; m_dm only points into it and is valid between init and cleanup.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    twq::core::TdmOps *m_dm = nullptr;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    // Built with a reference to *m_legTimes, so cleanup destroys it before m_legTimes.
    std::unique_ptr<twq::flights::FlightLogRules> m_flights;
    std::unique_ptr<twq::pilots::PilotRules> m_rules;
    QString m_pilotNo;
};

void TestLogbookExport::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(*m_dm, m_fx->options());
    m_flights = std::make_unique<twq::flights::FlightLogRules>(*m_dm, m_fx->options(), *m_legTimes);
    m_rules = std::make_unique<twq::pilots::PilotRules>(*m_dm, m_fx->options());
    QVERIFY(m_dm->OpenOpsTables());

    // Another pilot's entry must stay out of the file.
    QVERIFY(m_rules->NewPilot(u"OTHER"_s));
    // A failing QVERIFY inside typedEntry returns only from typedEntry, but the test is already
    // marked failed.
    typedEntry(QDate(2026, 1, 1), u"KXXX"_s, QString(), 9.9, 9);
    QVERIFY(m_rules->NewPilot(u"P1"_s));
    // Read from the current tblPilots record right after P1 is created; every export below filters
    // by this number.
    m_pilotNo = (*m_dm->table(u"tblPilots"_s))[u"Pilot_No"_s].asString();
    // Out of date order on purpose: the file is in logbook order.
    typedEntry(QDate(2026, 3, 5), u"KPVD"_s, u"Gusty, \"rough\"\nride"_s, 2.5, 1);
    typedEntry(QDate(2026, 2, 14), u"KBOS"_s, QString(), 1.2, 0);
}

void TestLogbookExport::cleanup()
{
    m_rules.reset();
    m_flights.reset();
    m_legTimes.reset();
    m_dm = nullptr;
    m_fx.reset();
}

// Adds a logbook row through PilotRules, fills the current tblPilotLog record and posts it; every
// entry gets the same out time, checked later.
void TestLogbookExport::typedEntry(QDate date, const QString &from, const QString &notes, double block, int dayLandings)
{
    QVERIFY(m_rules->InsertLogbookEntry());
    db::Table &log = *m_dm->table(u"tblPilotLog"_s);
    log[u"Dep_Date"_s].setValue(date);
    log[u"From"_s].setValue(from);
    log[u"Notes"_s].setValue(notes);
    log[u"Block_Time"_s].setValue(block);
    log[u"Day_Ldg"_s].setValue(dayLandings);
    log[u"Time_Out"_s].setValue(QTime(14, 5));
    log.post();
}

void TestLogbookExport::roundTrip_data()
{
    QTest::addColumn<LogbookFileFormat>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("csv") << LogbookFileFormat::Csv << u".csv"_s;
    QTest::newRow("xlsx") << LogbookFileFormat::Xlsx << u".xlsx"_s;
}

void TestLogbookExport::roundTrip()
{
    QFETCH(LogbookFileFormat, format);
    QFETCH(QString, suffix);

    const QString path = m_fx->dataFolder() + u"/EXP_P1"_s + suffix;
    QCOMPARE(twq::pilots::PilotLogbookEntryCount(*m_dm, m_pilotNo), 2);
    // Returns the number of rows written; the other pilot's entry is left out, so two.
    QCOMPARE(twq::pilots::ExportPilotLogbook(*m_dm, m_pilotNo, path, format), 2);
    const Sheet sheet = format == LogbookFileFormat::Csv ? readCsv(path) : readXlsx(path);
    // One title row plus the two entries.
    QCOMPARE(sheet.size(), 3);

    QStringList titles;
    for (const auto &c : twq::pilots::logbookExportColumns())
        titles.append(c.title);
    QCOMPARE(sheet.at(0), titles);

    const int date = columnIndex(u"Dep_Date"_s);
    const int from = columnIndex(u"From"_s);
    const int notes = columnIndex(u"Notes"_s);
    const int block = columnIndex(u"Block_Time"_s);
    const int landings = columnIndex(u"Day_Ldg"_s);
    const int out = columnIndex(u"Time_Out"_s);
    const int seat = columnIndex(u"Seat"_s);
    // The entry typed second comes first, so the rows follow logbook order rather than typing
    // order.
    QCOMPARE(sheet.at(1).value(from), u"KBOS"_s);
    QCOMPARE(sheet.at(2).value(from), u"KPVD"_s);
    QCOMPARE(sheet.at(2).value(notes), u"Gusty, \"rough\"\nride"_s);
    // typedEntry never sets Seat, so this value comes from the record or the export, not from the
    // test input.
    QCOMPARE(sheet.at(1).value(seat), u"PIC"_s);
    if (format == LogbookFileFormat::Csv) {
        // CSV writes plain text: ISO dates, the block time as typed, times as hh:mm.
        QCOMPARE(sheet.at(1).value(date), u"2026-02-14"_s);
        QCOMPARE(sheet.at(1).value(block), u"1.2"_s);
        QCOMPARE(sheet.at(1).value(out), u"14:05"_s);
        QCOMPARE(sheet.at(2).value(landings), u"1"_s);
    } else {
        // Dates and times are numbers a spreadsheet formats: serial days and fractions of a day.
        QCOMPARE(sheet.at(1).value(date).toLongLong(), twq::calc::dayNumberOf(QDate(2026, 2, 14)));
        QCOMPARE(sheet.at(1).value(block).toDouble(), 1.2);
        // Out time as a fraction of a day: 14:05 is 845 minutes, 845/1440 ≈ 0.5868; multiplying
        // back by 1440 and rounding recovers 845 despite floating-point error.
        QCOMPARE(qRound(sheet.at(1).value(out).toDouble() * 24 * 60), 14 * 60 + 5);
        QCOMPARE(sheet.at(2).value(landings).toInt(), 1);
    }
}

void TestLogbookExport::unwritableFileKeepsTheOldOne_data()
{
    // Runs the failure test once per format, with the same rows.
    roundTrip_data();
}

void TestLogbookExport::unwritableFileKeepsTheOldOne()
{
    QFETCH(LogbookFileFormat, format);
    QFETCH(QString, suffix);
    // The folder does not exist, so no file can be created at this path.
    const QString path = m_fx->dataFolder() + u"/missing-folder/EXP_P1"_s + suffix;
    QVERIFY_THROWS_EXCEPTION(twq::core::DataModuleError,
                             twq::pilots::ExportPilotLogbook(*m_dm, m_pilotNo, path, format));
    QVERIFY(!QFile::exists(path));
    // Both the target and a ".part" sibling are checked, so a failed export must leave neither.
    QVERIFY(!QFile::exists(path + u".part"_s));
}

void TestLogbookExport::names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<LogbookFileFormat>("format");
    QTest::newRow("workbook") << u"/tmp/a.xlsx"_s << LogbookFileFormat::Xlsx;
    // Extension matching ignores case, and any extension other than xlsx falls back to CSV.
    QTest::newRow("workbook, capitals") << u"/tmp/a.XLSX"_s << LogbookFileFormat::Xlsx;
    QTest::newRow("csv") << u"/tmp/a.csv"_s << LogbookFileFormat::Csv;
    QTest::newRow("anything else") << u"/tmp/a.txt"_s << LogbookFileFormat::Csv;
}

void TestLogbookExport::names()
{
    QFETCH(QString, path);
    QFETCH(LogbookFileFormat, format);
    QCOMPARE(twq::pilots::logbookFileFormatOf(path), format);
    // Does not depend on the row data: the pilot number is trimmed and the date follows as eight
    // digits.
    QCOMPARE(twq::pilots::defaultLogbookExportName(u" P1 "_s, QDate(2026, 3, 9)), u"EXP_P1_20260309"_s);
}

// Generates main to run the private slots; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestLogbookExport)
#include "test_logbookexport.moc"
