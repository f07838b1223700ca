#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace twq::core {
class TdmOps;
}

namespace twq::pilots {

// A pilot's logbook written to a file a spreadsheet opens: one row per entry in logbook order
// (date, then block-out), a title row first. Internal keys stay out; aircraft appear by the
// tail number and type the entry keeps.
enum class LogbookFileFormat { Csv, Xlsx };

struct LogbookExportColumn
{
    QString field;  // the PilotLog field
    QString title;  // the column title
};

// The columns, in file order.
const QList<LogbookExportColumn> &logbookExportColumns();

// "EXP_" + Pilot_ID + "_" + the date as yyyymmdd: the file name offered.
QString defaultLogbookExportName(const QString &pilotId, QDate today);

// The format a file name asks for: ".xlsx" (any case) is a workbook, anything else text.
LogbookFileFormat logbookFileFormatOf(const QString &path);

// The number of logbook entries the pilot has, in every view.
int PilotLogbookEntryCount(core::TdmOps &dm, const QString &pilotNo);

// Writes every logbook entry of the pilot (typed, flown and carried-forward) to `path`,
// replacing the file. Returns the number of entries written. A file that cannot be written
// throws core::DataModuleError naming it; an engine failure throws EngineError.
int ExportPilotLogbook(core::TdmOps &dm, const QString &pilotNo, const QString &path, LogbookFileFormat format);

}  // namespace twq::pilots
