#pragma once

#include "base/error/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace twq::core {
class TdmOps;
}

namespace twq::datamanager {

// An export library that cannot be written or imported; the message says why, for the user.
class LibraryError : public twq::Error
{
public:
    static constexpr int Code = 8130;
    explicit LibraryError(const QString &message) : Error(Code, message) {}
};

enum class LibraryKind { Pilot, Aircraft };

// What "ExportTag.ini" (section "ID") says of a library.
struct LibraryTag
{
    LibraryKind kind = LibraryKind::Pilot;
    QString type;   // "Type" as written: "Pilot", "Aircraft"
    QString recNo;  // the record key of the pilot or aircraft
    QString name;
    QString date;  // the export day as a short date
};

// The tables a library carries, in the order they are exported and imported: the pilot with
// ratings, duty shifts, days off, duty schedules, logbook, check rides and per-diem log; the
// aircraft with its engines, log, maintenance items, components, DMIs, squawks, work cards,
// part changes and condition reports.
const QStringList &LibraryTables(LibraryKind kind);
QString LibraryExtension(LibraryKind kind);  // "TPQ", "TAQ"
QString LibraryTypeText(LibraryKind kind);   // "Pilot", "Aircraft"
QString LibraryKeyField(LibraryKind kind);   // "Pilot_No", "Acft_No": every table of the kind has it

// Writes the export files of one pilot or aircraft into the temporary folder: the earlier
// "EXP_" files and tag file removed, then "EXP_Library.db" with one table "EXP_<table>" per
// library table (the declared fields, the rows of that record) and "ExportTag.ini". Lines such
// as "...Exporting Ratings records" go to `status`. Throws LibraryError (nothing left behind).
void BuildExportFiles(core::TdmOps &dm, LibraryKind kind, const QString &recNo, const QString &name,
                      const QString &dateText, const QString &tempFolder,
                      const std::function<void(const QString &)> &status = {});

// The tag of the extracted library in the temporary folder; nothing when its type cannot be
// told ("Unable to determine import library type.").
std::optional<LibraryTag> ReadLibraryTag(const QString &tempFolder);

// Whether the data already holds the pilot or aircraft of the library.
bool LibraryRecordExists(core::TdmOps &dm, const LibraryTag &tag);

// Imports the extracted library through the data module's connection, in one transaction
// (rolled back whole on any failure). The library is untrusted: it is opened read-only,
// defensive and with its schema untrusted; each library table must be a plain table; only the
// fields the structure declares are copied (extra columns are ignored, auto-increment fields
// are left to the database), only rows of the tag's record, and each value must suit its
// declared field (type, length). A record that exists already, a missing table and a value
// that does not fit refuse the whole library. Throws LibraryError.
void ImportLibrary(core::TdmOps &dm, const LibraryTag &tag, const QString &tempFolder,
                   const std::function<void(const QString &)> &status = {});

}  // namespace twq::datamanager
