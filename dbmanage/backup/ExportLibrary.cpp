/*
 * Moves export libraries between the temporary folder and a zip archive. Writing gathers the tag
 * file and the visible "EXP_*" files, leaves out journal side files, and hands them to
 * WriteArchive. Reading first clears the folder, then opens the archive with libzip and accepts
 * only the two library names, each once. It streams each entry to disk in 64 KiB chunks, reporting
 * progress, then checks the database. A local Cleanup object clears the folder again on any exit,
 * whether cancel or throw, until every check has passed, so an import never finds a partial
 * library.
 */
#include "dbmanage/backup/ExportLibrary.h"

#include "base/files/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace twq::dbmanage::backup {

namespace {

QString folderPath(const QString &folder)
{
    return files::withTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

[[noreturn]] void refuse(const QString &archive, const QString &reason)
{
    // Marked noreturn so callers can end a branch with it; every reading error shares this prefix,
    // with the archive path in native separators.
    throw BackupError(QStringLiteral("An error occured while reading library [%1]. %2")
                          .arg(QDir::toNativeSeparators(archive), reason));
}

}  // namespace

QString ExportTagFileName()
{
    return QStringLiteral("ExportTag.ini");
}

QString ExportDatabaseFileName()
{
    return QStringLiteral("EXP_Library.db");
}

QString WithLibraryExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    // The suffix is what follows the last dot of the file name: "lib.tpq" gives the base "lib" and
    // then "lib.TPQ", while "lib" with no suffix gives "lib.TPQ" directly.
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
    return base + QLatin1Char('.') + extension;
}

void ClearExportFiles(const QString &tempFolder)
{
    const QString folder = folderPath(tempFolder);
    QFile::remove(folder + ExportTagFileName());
    // The tag file does not match "EXP_*" and is removed on its own; hidden files are listed here
    // so no leftover escapes.
    const QStringList old = QDir(folder).entryList({QStringLiteral("EXP_*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : old)
        QFile::remove(folder + name);
}

bool WriteExportLibrary(const QString &tempFolder, const QString &archive, const ZipOptions &options)
{
    const QString folder = folderPath(tempFolder);
    QList<ArchiveItem> items;
    if (QFileInfo(folder + ExportTagFileName()).isFile())
        items.append({folder + ExportTagFileName(), ExportTagFileName()});
    // Sorted by name so the entry order does not depend on the directory; unlike the clearing,
    // hidden files are not listed here.
    const QStringList work = QDir(folder).entryList({QStringLiteral("EXP_*")}, QDir::Files, QDir::Name);
    for (const QString &name : work) {
        // A journal left beside the work database is no part of the library.
        if (!name.endsWith(QLatin1String("-journal")) && !name.endsWith(QLatin1String("-wal"))
            && !name.endsWith(QLatin1String("-shm")))
            items.append({folder + name, name});
    }
    // Counts files, not names: the tag file alone, or a database with no tag file, gives one item
    // and is refused.
    if (items.size() < 2)
        throw BackupError(QStringLiteral("There is nothing to put into the export library: the export files are "
                                         "missing from [%1].")
                              .arg(QDir::toNativeSeparators(folder)));
    return WriteArchive(archive, items, options, QStringLiteral("export library"));
}

bool ReadExportLibrary(const QString &archive, const QString &tempFolder, const ZipOptions &options)
{
    const QString folder = folderPath(tempFolder);
    ClearExportFiles(folder);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip)
        refuse(archive, QStringLiteral("It cannot be opened as a zip archive."));
    // zip_discard closes the archive without writing anything back, on every exit including a
    // throw from refuse.
    std::unique_ptr<zip_t, void (*)(zip_t *)> guard(zip, zip_discard);
    // Whatever went wrong, no half library stays for the import to find.
    struct Cleanup
    {
        QString folder;
        bool keep = false;
        // Runs on the cancel return and on every throw from refuse, removing whatever was already
        // extracted.
        ~Cleanup()
        {
            if (!keep)
                ClearExportFiles(folder);
        }
    } cleanup{folder, false};

    const QStringList wanted{ExportTagFileName(), ExportDatabaseFileName()};
    QStringList found;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Cancellation is looked at once per entry, not between chunks; returning here leaves the
        // Cleanup to remove what was extracted.
        if (options.cancelled && options.cancelled->load())
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            refuse(archive, QStringLiteral("An entry cannot be read."));
        const QString name = QString::fromUtf8(st.name);
        // Only the two files of a library, by their exact names: nothing else is written, so no
        // entry can reach outside the temporary folder.
        if (!wanted.contains(name) || found.contains(name))
            refuse(archive, QStringLiteral("It is not a Tarnwick QRV export library (it holds \"%1\").").arg(name));
        // The action word comes from the compression method, or from -1 when the archive does not
        // give one.
        const QString action = ExtractActionWord((st.valid & ZIP_STAT_COMP_METHOD) ? int(st.comp_method) : -1);
        if (options.progress)
            options.progress({action, name, 0});
        zip_file_t *in = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!in)
            refuse(archive, QStringLiteral("The entry \"%1\" cannot be read.").arg(name));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> inGuard(in, zip_fclose);
        QFile out(folder + name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            refuse(archive, QStringLiteral("[%1] cannot be written (%2).").arg(out.fileName(), out.errorString()));
        zip_uint64_t done = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                refuse(archive, QStringLiteral("The entry \"%1\" is damaged.").arg(name));
            if (n == 0)
                break;
            if (out.write(buffer.constData(), n) != n)
                refuse(archive, QStringLiteral("[%1] cannot be written (%2).").arg(out.fileName(), out.errorString()));
            done += zip_uint64_t(n);
            // Skipped when the size is unknown or zero, so there is no division by zero: 32768 of
            // 131072 bytes gives 25, capped at 100.
            if (options.progress && (st.valid & ZIP_STAT_SIZE) && st.size > 0)
                options.progress({action, name, int(qMin<zip_uint64_t>(100, done * 100 / st.size))});
        }
        out.close();
        if (options.progress)
            options.progress({QStringLiteral("Finished   "), {}, 0});
        // Recorded only after the entry is fully written; the name check above uses it to refuse a
        // second entry of the same name.
        found << name;
    }
    // An archive holding only the tag file passes the loop but is refused here.
    if (!found.contains(ExportTagFileName()) || !found.contains(ExportDatabaseFileName()))
        refuse(archive, QStringLiteral("It is not a Tarnwick QRV export library (its tag file or its tables are "
                                       "missing)."));
    const QString problem = UntrustedDatabaseProblem(folder + ExportDatabaseFileName());
    if (!problem.isEmpty())
        refuse(archive, QStringLiteral("It cannot be used: %1.").arg(problem));
    // Only now are the files kept; any earlier exit leaves the folder without export files.
    cleanup.keep = true;
    return true;
}

}  // namespace twq::dbmanage::backup
