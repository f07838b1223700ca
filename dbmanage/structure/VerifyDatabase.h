#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace twq::dbmanage::structure {

// Where verification sends its status lines (the database manager appends them to its log, the
// main program shows each in its working window); empty: nowhere.
using StatusCallback = std::function<void(const QString &line)>;

// Check-only mode changes nothing; update mode brings the tables up to date.
enum class VerifyMode { CheckOnly, Update };

// What a rebuild would do to the stored values of one field whose type or length changes.
struct ValueLoss
{
    QString table;
    QString field;
    QString from;              // the declared type now, "CHARACTER 40"
    QString to;                // the declared type after the rebuild
    qint64 cut = 0;            // text values longer than the new length
    qint64 changed = 0;        // values the new type holds otherwise: a fraction, a date or a
                               // time of day dropped, text that is no value of the new type
    qint64 unconvertible = 0;  // values the new type cannot hold at all (a time of day as a
                               // date-time, a blob as text …): such a rebuild is refused
};

// The losses as lines for the user, one per field: "FltLeg.Remarks (CHARACTER 40 to
// CHARACTER 20): 3 values would be cut".
QString describeLosses(const QList<ValueLoss> &losses);

// Asked once, before anything is changed, when the rebuilds of a verification would cut or
// change values; false keeps every table as it is. Without a consent in place (the automatic
// upgrade at connect) such a verification is refused. A value that cannot be converted at all
// refuses the verification without asking.
using LossConsent = std::function<bool(const QList<ValueLoss> &losses)>;

// How many bytes are free for new files in a folder; empty: the file system's own figure.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;

// What a caller hands a verification besides the folders: where status lines go, who consents
// to values being cut or changed, and (for tests) a measure of free space.
struct VerifyHooks
{
    StatusCallback status;
    LossConsent consentToLoss;
    FreeSpaceProbe freeSpace;
};

// The folder beneath the data folder that holds each table as it was before it was rebuilt or
// its tags re-created (a later copy of the same table replaces an earlier one).
QString backupFolderOf(const QString &dataFolder);

// Compares every table of the data folder with the blocks of the structure file, in file order.
//
// Check-only mode changes nothing and stops at the first table that is missing or differs.
// Update mode creates missing tables, re-creates index tags that differ (tags the file does
// not list stay) and rebuilds tables whose field list differs, keeping every record (fields
// matched by name). Before any change to an existing table a complete copy of it goes into
// the "Backup" folder; a rebuild then swaps the new table in with one transaction, so a rebuild
// that fails leaves the table as it was.
//
// Before update mode backs up or rebuilds anything it checks, for all tables at once, that
// the rebuilds keep every value (see LossConsent; no consent in `hooks` refuses) and that the disk has room for the
// backup copies and rebuilt tables (about three times the size of each such table); either refusal throws
// StructureError and changes nothing. A backup copy that fails (a full disk) is removed again, and a full disk is
// reported as such.
//
// Returns true when every table matches or was brought up to date, false when a table failed
// (check-only) or the folders cannot be connected ("ERROR - Unable to connect to database!").
// Throws StructureError ("Invalid Structure File", "Error copying …", "Error deleting …") and
// EngineError (among others a table another user has open: update mode opens each table
// exclusively, check-only mode shared).
//
// `serverTypes` is passed on to the connections of a server backend; the embedded engine has
// one kind and ignores it.
bool VerifyDatabase(const QString &dataFolder, const QString &structureFile, VerifyMode mode,
                    const VerifyHooks &hooks = {}, int serverTypes = 0);

}  // namespace twq::dbmanage::structure
