/*
 * Moves one pilot's or one aircraft's records between the data folder and a library package in a
 * temporary folder. BuildExportFiles copies the rows matching a record number from each table of
 * the kind into EXP_-prefixed tables of a new SQLite file, then writes a tag file beside it.
 * ReadLibraryTag reads that tag back into a kind and record number. ImportLibrary checks the
 * extracted file again, refuses a record already present, opens the file read-only and copies the
 * matching rows into the data folder in one unit of work. Both directions share LibraryTables and
 * LibraryKeyField, and the values that come in are checked against the data folder's declared
 * fields.
 */
#include "datamanager/LibraryTransfer.h"

#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/ExportLibrary.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Schema.h"
#include "dbmanage/engine/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace twq::datamanager {

using dbmanage::EngineError;
using dbmanage::FieldDef;
using dbmanage::FieldType;
using dbmanage::Statement;

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3 *)>;

// The status callback is optional; an empty function is skipped.
void say(const std::function<void(const QString &)> &status, const QString &line)
{
    if (status)
        status(line);
}

// Quotes an SQL identifier and doubles any embedded quote, so a"b becomes "a""b".
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// Absolute, cleaned and with a trailing slash, so file names can be appended directly.
QString folderPath(const QString &folder)
{
    return files::withTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

// The declared fields of a table as the data folder has them.
QList<FieldDef> declaredFields(core::TdmOps &dm, const QString &table)
{
    // Throws LibraryError rather than letting a later prepare fail on the missing table.
    if (!dm.adcOps.tableExists(table))
        throw LibraryError(u"The table %1 is missing from the data folder. Run Check Files first."_s.arg(table));
    return dm.adcOps.fieldDefs(table);
}

// The library database opened so that nothing in it can act: read-only, defensive, its schema
// untrusted.
Database openUntrusted(const QString &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    // The guard closes the handle even when the open fails, because SQLite can hand back a handle
    // along with an error code.
    Database guard(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throw LibraryError(u"The library's tables cannot be opened (%1)."_s.arg(QString::fromUtf8(sqlite3_errstr(rc))));
    // Defensive mode and an untrusted schema stop the library's schema from changing the file or
    // running functions when it is read.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    return guard;
}

// Whether a value from the library suits its declared field; empty when it does.
QString unfit(const FieldDef &field, const QVariant &value)
{
    // NULL fits any field.
    if (value.isNull())
        return {};
    const int type = value.typeId();
    if (isTextType(field.type) || field.type == FieldType::Memo) {
        if (type != QMetaType::QString)
            return u"is not text"_s;
        // A length limit applies only to non-memo text fields with a positive length: with length
        // 10, an 11-character string is rejected.
        if (field.length > 0 && field.type != FieldType::Memo && value.toString().size() > field.length)
            return u"is longer than %1 characters"_s.arg(field.length);
        return {};
    }
    // Binary and raw fields accept a value of any storage type.
    if (field.type == FieldType::Binary || field.type == FieldType::Raw)
        return {};
    // Numbers, logicals, dates and times are kept as numbers.
    if (type != QMetaType::LongLong && type != QMetaType::Double && type != QMetaType::Int)
        return u"is not a number"_s;
    return {};
}

}  // namespace

// The first entry of each list is the master table that LibraryRecordExists checks.
const QStringList &LibraryTables(LibraryKind kind)
{
    static const QStringList pilot{u"Pilots"_s,       u"Ratings"_s,  u"ShiftLog"_s, u"SCHEDULE"_s,
                                   u"DUTYSCHEDULE"_s, u"PilotLog"_s, u"ChkRides"_s, u"PDLog"_s};
    // The engine records go with their aircraft: without them an imported aircraft would have
    // engines nobody can see.
    static const QStringList aircraft{u"Aircraft"_s, u"ENGINE"_s, u"AcftLog"_s,  u"ACFTMAINT"_s,    u"ACFTCOMP"_s,
                                      u"DMICO"_s,    u"Squawk"_s, u"WorkCard"_s, u"WCPartChange"_s, u"ACFTCRPT"_s};
    return kind == LibraryKind::Pilot ? pilot : aircraft;
}

QString LibraryExtension(LibraryKind kind)
{
    return kind == LibraryKind::Pilot ? u"TPQ"_s : u"TAQ"_s;
}

QString LibraryTypeText(LibraryKind kind)
{
    return kind == LibraryKind::Pilot ? u"Pilot"_s : u"Aircraft"_s;
}

// Export and import filter every listed table on this column, so each of those tables must have
// it.
QString LibraryKeyField(LibraryKind kind)
{
    return kind == LibraryKind::Pilot ? u"Pilot_No"_s : u"Acft_No"_s;
}

void BuildExportFiles(core::TdmOps &dm, LibraryKind kind, const QString &recNo, const QString &name,
                      const QString &dateText, const QString &tempFolder,
                      const std::function<void(const QString &)> &status)
{
    const QString folder = folderPath(tempFolder);
    // Old export files are removed first, so no earlier table or tag can end up in the package.
    dbmanage::backup::ClearExportFiles(folder);
    const QString path = folder + dbmanage::backup::ExportDatabaseFileName();
    // Unless keep is set at the very end, any throw from here on removes the partly written export
    // files.
    struct Cleanup
    {
        QString folder;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                dbmanage::backup::ClearExportFiles(folder);
        }
    } cleanup{folder, false};
    try {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Database out(raw, sqlite3_close);
        if (rc != SQLITE_OK)
            throw LibraryError(u"The export file [%1] cannot be written."_s.arg(QDir::toNativeSeparators(path)));
        // All tables are written in one transaction; after a throw COMMIT is never reached, the
        // handle is closed and the cleanup deletes the file.
        Statement(raw, u"BEGIN"_s).exec();
        const QString key = LibraryKeyField(kind);
        for (const QString &table : LibraryTables(kind)) {
            say(status, u"...Exporting %1 records"_s.arg(table));
            QStringList columns;
            for (const FieldDef &field : declaredFields(dm, table))
                columns << quoted(field.name);
            // ImportLibrary looks for exactly this EXP_ prefix.
            const QString work = quoted(u"EXP_"_s + table);
            // Columns without a type keep every value as it was stored.
            Statement(raw, u"CREATE TABLE %1 (%2)"_s.arg(work, columns.join(u", "_s))).exec();
            // The select lists the declared fields in the same order as the work table's columns,
            // so column i copies to parameter i.
            Statement select = dm.adcOps.prepare(
                u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(columns.join(u", "_s), quoted(table), quoted(key)));
            select.bind(1, recNo);
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << u"?"_s;
            Statement insert(raw, u"INSERT INTO %1 VALUES (%2)"_s.arg(work, marks.join(u", "_s)));
            while (select.step()) {
                for (int i = 0; i < columns.size(); ++i)
                    insert.bind(i + 1, select.column(i));
                insert.exec();
                // Reset lets the one prepared insert be reused for the next row.
                insert.reset();
            }
        }
        Statement(raw, u"COMMIT"_s).exec();
    } catch (const EngineError &e) {
        throw LibraryError(u"The export library could not be built: %1"_s.arg(e.message()));
    }
    // The tag is written only after the tables have committed.
    say(status, u"...Writing Tag file"_s);
    try {
        ini::IniFile tag(folder + dbmanage::backup::ExportTagFileName());
        tag.writeString(u"ID"_s, u"Type"_s, LibraryTypeText(kind));
        tag.writeString(u"ID"_s, u"RecNo"_s, recNo);
        tag.writeString(u"ID"_s, u"Name"_s, name);
        tag.writeString(u"ID"_s, u"Date"_s, dateText);
    } catch (const twq::Error &e) {
        throw LibraryError(e.message());
    }
    cleanup.keep = true;
}

std::optional<LibraryTag> ReadLibraryTag(const QString &tempFolder)
{
    const ini::IniFile file(folderPath(tempFolder) + dbmanage::backup::ExportTagFileName());
    LibraryTag tag;
    // A missing Type reads as "~", which matches neither prefix and so yields nullopt.
    tag.type = file.readString(u"ID"_s, u"Type"_s, u"~"_s);
    tag.recNo = file.readString(u"ID"_s, u"RecNo"_s);
    tag.name = file.readString(u"ID"_s, u"Name"_s);
    tag.date = file.readString(u"ID"_s, u"Date"_s);
    // Only the first letter counts, in any case: "aircraft" gives Aircraft.
    if (tag.type.startsWith(u'A', Qt::CaseInsensitive))
        tag.kind = LibraryKind::Aircraft;
    else if (tag.type.startsWith(u'P', Qt::CaseInsensitive))
        tag.kind = LibraryKind::Pilot;
    else
        return std::nullopt;
    // A blank or whitespace-only record number makes the tag unusable.
    if (tag.recNo.trimmed().isEmpty())
        return std::nullopt;
    return tag;
}

bool LibraryRecordExists(core::TdmOps &dm, const LibraryTag &tag)
{
    // Checks only the master table (Pilots or Aircraft), not the dependent tables.
    const QString table = LibraryTables(tag.kind).constFirst();
    Statement st
        = dm.adcOps.prepare(u"SELECT 1 FROM %1 WHERE %2 = ?"_s.arg(quoted(table), quoted(LibraryKeyField(tag.kind))));
    st.bind(1, tag.recNo);
    return st.step();
}

void ImportLibrary(core::TdmOps &dm, const LibraryTag &tag, const QString &tempFolder,
                   const std::function<void(const QString &)> &status)
{
    const QString path = folderPath(tempFolder) + dbmanage::backup::ExportDatabaseFileName();
    if (!QFileInfo(path).isFile())
        throw LibraryError(u"The library's tables are missing: read the library again."_s);
    // Checked again here: the file may have changed since it was extracted.
    if (const QString problem = dbmanage::backup::UntrustedDatabaseProblem(path); !problem.isEmpty())
        throw LibraryError(u"The library cannot be imported: %1."_s.arg(problem));
    // Refuses before anything is opened or written, so an existing record is never merged with
    // library rows.
    if (LibraryRecordExists(dm, tag))
        throw LibraryError(u"Database already contains %1 records for \"%2\"."_s.arg(tag.type, tag.name));
    const Database library = openUntrusted(path);
    const QString key = LibraryKeyField(tag.kind);
    try {
        // Nothing is committed until every table has been copied; the error text relies on the
        // uncommitted unit of work leaving the data folder as it was.
        dbmanage::UnitOfWork uow(dm.adcOps);
        for (const QString &table : LibraryTables(tag.kind)) {
            say(status, u"...Importing %1 records"_s.arg(table));
            const QString work = u"EXP_"_s + table;
            // Only a plain table of that name counts; a view or anything else is no library table.
            Statement kindOf(library.get(), u"SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE"_s);
            kindOf.bind(1, work);
            if (!kindOf.step() || kindOf.column(0).toString() != u"table"_s)
                throw LibraryError(u"It is not a complete %1 library: the table %2 is missing."_s.arg(
                    LibraryTypeText(tag.kind).toLower(), table));
            QStringList present;
            Statement info(library.get(), u"SELECT name FROM pragma_table_info(?)"_s);
            info.bind(1, work);
            while (info.step())
                present << info.column(0).toString().toUpper();
            QList<FieldDef> copied;
            for (const FieldDef &field : declaredFields(dm, table)) {
                // Only fields that are both declared here and present in the library are copied;
                // AutoInc fields are left for the data folder to assign, and extra library columns
                // are ignored.
                if (field.type != FieldType::AutoInc && present.contains(field.name.toUpper()))
                    copied << field;
            }
            const bool hasKey = std::any_of(copied.cbegin(), copied.cend(), [&](const FieldDef &f) {
                return f.name.compare(key, Qt::CaseInsensitive) == 0;
            });
            // Without the key column, the row filter below could not select this record's rows.
            if (!hasKey)
                throw LibraryError(u"The library's table %1 has no field %2."_s.arg(table, key));
            QStringList names;
            QStringList marks;
            for (const FieldDef &field : std::as_const(copied)) {
                names << quoted(field.name);
                marks << u"?"_s;
            }
            Statement rows(library.get(),
                           u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(names.join(u", "_s), quoted(work), quoted(key)));
            // Only rows of the tagged record are taken, even if the library's tables hold others.
            rows.bind(1, tag.recNo);
            const QString insert
                = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quoted(table), names.join(u", "_s), marks.join(u", "_s));
            while (rows.step()) {
                QVariantList values;
                for (int i = 0; i < copied.size(); ++i) {
                    const QVariant value = rows.column(i);
                    // The first value that does not fit aborts the whole import with the table,
                    // field and reason.
                    if (const QString why = unfit(copied.at(i), value); !why.isEmpty())
                        throw LibraryError(u"The library cannot be imported: a value of %1.%2 %3."_s.arg(
                            table, copied.at(i).name, why));
                    values << value;
                }
                // Through the connection's own statement runner, so the module's datasets see
                // the new rows.
                dm.adcOps.execute(insert, values);
            }
        }
        // Commit only after every table has been copied without error.
        uow.commit();
    } catch (const EngineError &e) {
        throw LibraryError(u"The library cannot be imported; nothing was imported. %1"_s.arg(e.message()));
    }
}

}  // namespace twq::datamanager
