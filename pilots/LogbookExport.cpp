/*
 * Writes one pilot's logbook entries to a CSV or xlsx file that a spreadsheet opens. openEntries
 * runs one ordered query for the pilot's rows. columnFields binds each listed column to its field
 * on that query once. writeCsv or writeXlsx then walks the rows, turning each value into text or a
 * typed cell by the kind that cellOf gives its field type. Both writers build the new file apart
 * from the target and replace the target only after the whole file is written. Any write failure
 * throws a DataModuleError naming the path.
 */
#include "pilots/LogbookExport.h"

#include "calc/Moment.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::pilots {

namespace {

// Kinds of cell, for the formats of a workbook and the text of a CSV line.
enum class Cell { Text, Date, Time, Moment, Hours, Count, Flag };

Cell cellOf(dbmanage::FieldType type)
{
    using dbmanage::FieldType;
    switch (type) {
    case FieldType::Date:
    case FieldType::CompactDate: return Cell::Date;
    case FieldType::Time: return Cell::Time;
    case FieldType::Timestamp: return Cell::Moment;
    case FieldType::Double:
    case FieldType::Numeric:
    case FieldType::CurDouble:
    case FieldType::Money: return Cell::Hours;
    case FieldType::Integer:
    case FieldType::ShortInt:
    case FieldType::AutoInc: return Cell::Count;
    case FieldType::Logical: return Cell::Flag;
    default: return Cell::Text;
    }
}

// The text of a value as a spreadsheet reads it back: ISO dates, 24-hour times, tenths.
QString cellText(const dbmanage::Field &field, Cell cell)
{
    // A null value gives an empty string, so the CSV shows an empty cell rather than a zero or a
    // default date.
    if (field.isNull())
        return {};
    switch (cell) {
    case Cell::Date: return field.asDate().toString(u"yyyy-MM-dd"_s);
    case Cell::Time: return field.asTime().toString(u"HH:mm"_s);
    case Cell::Moment: return field.asDateTime().toString(u"yyyy-MM-dd HH:mm"_s);
    // At least one decimal is kept, even for fields declared with none. A stored 2.46 with zero
    // decimals gives "2.5"; with two decimals it gives "2.46".
    case Cell::Hours: return QString::number(field.asFloat(), 'f', qMax(1, field.decimals()));
    case Cell::Count: return QString::number(field.asInteger());
    case Cell::Flag: return field.asBoolean() ? u"Yes"_s : u"No"_s;
    case Cell::Text: break;
    }
    return field.asString().trimmed();
}

// A value is quoted only when it holds a comma, a quote or a line break, and inner quotes are
// doubled, so `Gear "down", late` becomes `"Gear ""down"", late"`.
QString csvQuoted(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw core::DataModuleError(u"Unable to write the logbook file [%1]. %2"_s.arg(path, reason));
}

// The pilot's entries in logbook order, on a query of the operations connection.
std::unique_ptr<dbmanage::Query> openEntries(core::TdmOps &dm, const QString &pilotNo)
{
    // The physical table name comes from the data module and is quoted as an identifier. The pilot
    // number is bound as a parameter rather than spliced into the SQL.
    const QString table = dm.table(component::tblPilotLog)->tableName();
    auto q = std::make_unique<dbmanage::Query>(&dm.adcOps);
    // Entry_No breaks ties between entries with the same date and out time, so the row order
    // repeats from one export to the next.
    q->setSql(u"SELECT * FROM %1 WHERE Pilot_No = :Pilot ORDER BY Dep_Date, Time_Out, Entry_No"_s.arg(
        dbmanage::quoteIdentifier(table)));
    q->setParam(u"Pilot"_s, pilotNo, dbmanage::ParamType::String);
    // The query is returned already open. The caller owns it through the unique_ptr.
    q->open();
    return q;
}

struct ColumnField
{
    // Points into the query's own field, so it is valid only while that query stays alive.
    dbmanage::Field *field;
    Cell cell;
};

// Each name is looked up once here, so the row loops do no name lookups. The result keeps the
// order of logbookExportColumns, so cell c lines up with title c.
QList<ColumnField> columnFields(const dbmanage::Query &q)
{
    QList<ColumnField> out;
    for (const LogbookExportColumn &c : logbookExportColumns()) {
        dbmanage::Field &f = q[c.field];
        out.append({&f, cellOf(f.type())});
    }
    return out;
}

// The file is UTF-8 text with CRLF line endings: the title row, then one line per entry. The
// return value counts entry lines only, not the title.
int writeCsv(dbmanage::Query &q, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // part way through leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    QStringList titles;
    for (const LogbookExportColumn &c : logbookExportColumns())
        titles.append(csvQuoted(c.title));
    out << titles.join(u',') << "\r\n";
    const QList<ColumnField> columns = columnFields(q);
    int rows = 0;
    for (q.first(); !q.eof(); q.next(), ++rows) {
        QStringList cells;
        for (const ColumnField &c : columns)
            cells.append(csvQuoted(cellText(*c.field, c.cell)));
        out << cells.join(u',') << "\r\n";
    }
    out.flush();
    // Both the stream status and the commit must succeed; either failure throws with the file's
    // error string.
    if (out.status() != QTextStream::Ok || !file.commit())
        cannotWrite(path, file.errorString());
    return rows;
}

// The workbook has one sheet, with bold titles in row 0 and entries from row 1. Dates, times and
// numbers go in as numbers with display formats, so they sort and sum. Flags and text go in as
// strings.
int writeXlsx(dbmanage::Query &q, const QString &path)
{
    // The workbook goes to a scratch name first, so a failed write leaves an earlier file whole.
    const QString scratch = path + u".part"_s;
    const QByteArray scratchName = QFile::encodeName(scratch);
    lxw_workbook *book = workbook_new(scratchName.constData());
    if (!book)
        cannotWrite(path, u"The file could not be created."_s);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Logbook");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    lxw_format *moment = workbook_add_format(book);
    format_set_num_format(moment, "yyyy-mm-dd hh:mm");
    lxw_format *tenths = workbook_add_format(book);
    format_set_num_format(tenths, "0.0");

    const QList<LogbookExportColumn> &titles = logbookExportColumns();
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).title.toUtf8().constData(), bold);
    const QList<ColumnField> columns = columnFields(q);
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++rows;
        const auto r = lxw_row_t(rows);
        for (int c = 0; c < columns.size(); ++c) {
            const dbmanage::Field &f = *columns.at(c).field;
            const auto col = lxw_col_t(c);
            // A null value leaves its cell empty instead of writing a zero or a blank string.
            if (f.isNull())
                continue;
            switch (columns.at(c).cell) {
            case Cell::Date:
                // Spreadsheet serial dates count from the same day zero as the stored dates.
                worksheet_write_number(sheet, r, col, double(calc::dayNumberOf(f.asDate())), date);
                break;
            case Cell::Time:
                // A time becomes a fraction of a day. For 06:00, 21,600,000 ms divided by
                // 86,400,000 gives 0.25.
                worksheet_write_number(sheet, r, col, f.asTime().msecsSinceStartOfDay() / 86400000.0, time);
                break;
            case Cell::Moment:
                // A timestamp is written as calc::Moment's day count with fraction, under the
                // date-time format.
                worksheet_write_number(sheet, r, col, calc::Moment::fromDateTime(f.asDateTime()).days(), moment);
                break;
            case Cell::Hours: worksheet_write_number(sheet, r, col, f.asFloat(), tenths); break;
            case Cell::Count: worksheet_write_number(sheet, r, col, double(f.asInteger()), nullptr); break;
            case Cell::Flag:
            case Cell::Text:
                worksheet_write_string(sheet, r, col, cellText(f, columns.at(c).cell).toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(scratch);
        cannotWrite(path, QString::fromUtf8(lxw_strerror(result)));
    }
    // QFile::rename does not overwrite an existing file, so the old export is removed before the
    // scratch file takes its name.
    QFile::remove(path);
    if (!QFile::rename(scratch, path)) {
        QFile::remove(scratch);
        cannotWrite(path, u"The file could not be replaced."_s);
    }
    return rows;
}

}  // namespace

// The list is built on the first call. Each field name must match a column of the PilotLog query,
// and the order here is the column order of both file formats.
const QList<LogbookExportColumn> &logbookExportColumns()
{
    static const QList<LogbookExportColumn> columns = {
        {u"Dep_Date"_s, u"Date"_s},
        {u"Flight_No"_s, u"Flight No"_s},
        {u"AC_ID"_s, u"Tail No"_s},
        {u"AC_Type"_s, u"Aircraft Type"_s},
        {u"Seat"_s, u"Seat"_s},
        {u"Type_Of_Time"_s, u"Type"_s},
        {u"Ops_Code"_s, u"Ops Code"_s},
        {u"CFT"_s, u"CFT"_s},
        {u"From"_s, u"From"_s},
        {u"To"_s, u"To"_s},
        {u"Zone"_s, u"Zone"_s},
        {u"Time_Out"_s, u"Out"_s},
        {u"Time_Off"_s, u"Off"_s},
        {u"Time_On"_s, u"On"_s},
        {u"Time_In"_s, u"In"_s},
        {u"Block_Time"_s, u"Block"_s},
        {u"Flit_Time"_s, u"Flight"_s},
        {u"Day_Hrs"_s, u"Day"_s},
        {u"Nit_Hrs"_s, u"Night"_s},
        {u"Day_TO"_s, u"Day T/O"_s},
        {u"Day_Ldg"_s, u"Day Ldg"_s},
        {u"Nit_TO"_s, u"Night T/O"_s},
        {u"Nit_Ldg"_s, u"Night Ldg"_s},
        {u"IFR_Hrs"_s, u"IFR"_s},
        {u"Apch"_s, u"Approaches"_s},
        {u"Apch_Type"_s, u"Approach Type"_s},
        {u"Hold"_s, u"Holds"_s},
        {u"Distance"_s, u"Distance"_s},
        {u"Dist_Units"_s, u"Units"_s},
        {u"Delay"_s, u"Delay"_s},
        {u"Out_TS"_s, u"Out (Zulu)"_s},
        {u"In_TS"_s, u"In (Zulu)"_s},
        {u"Training_Flight"_s, u"Training"_s},
        {u"InitializationRecord"_s, u"Carried Forward"_s},
        {u"Notes"_s, u"Notes"_s},
    };
    return columns;
}

// Blanks around the ID are trimmed and no extension is added: " K7 " gives "EXP_K7_" followed by
// the eight date digits.
QString defaultLogbookExportName(const QString &pilotId, QDate today)
{
    return u"EXP_"_s + pilotId.trimmed() + u'_' + today.toString(u"yyyyMMdd"_s);
}

// For example, "log.XLSX" gives Xlsx, while "log.xls" and "log" give Csv.
LogbookFileFormat logbookFileFormatOf(const QString &path)
{
    return path.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? LogbookFileFormat::Xlsx : LogbookFileFormat::Csv;
}

// Counts by opening the same unfiltered query the export uses, so the number matches what
// ExportPilotLogbook writes, carried-forward entries included.
int PilotLogbookEntryCount(core::TdmOps &dm, const QString &pilotNo)
{
    std::unique_ptr<dbmanage::Query> q = openEntries(dm, pilotNo);
    return q->recordCount();
}

int ExportPilotLogbook(core::TdmOps &dm, const QString &pilotNo, const QString &path, LogbookFileFormat format)
{
    // The busy scope is held through the query and the whole write. It is released on return or on
    // a throw.
    core::TdmOps::BusyScope busy(dm);
    std::unique_ptr<dbmanage::Query> q = openEntries(dm, pilotNo);
    return format == LogbookFileFormat::Xlsx ? writeXlsx(*q, path) : writeCsv(*q, path);
}

}  // namespace twq::pilots
