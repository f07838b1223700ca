// libFuzzer target: the readers of files that come from elsewhere — a backup to restore, an
// export library, a database opened as untrusted. Whatever the bytes, a reader must refuse
// them with the program's error (twq::Error) or a reason, or take them; nothing else may
// escape or crash, and a refused restore must leave the data folder as it was (here: absent).
//
// The first byte chooses the reader; the rest is the file:
//   0  RestoreBackup of the bytes as a backup archive
//   1  ReadExportLibrary of the bytes as an export library
//   2  UntrustedDatabaseProblem of the bytes as a database file
#include "base/error/Error.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/ExportLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage::backup;

namespace {

const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

QString writeInput(const uint8_t *data, size_t size)
{
    const QString path = scratch().filePath(u"input.bin"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

void restore(const QString &archive)
{
    const QString data = scratch().filePath(u"data/"_s);
    RestoreOptions options;
    options.structureFile = QStringLiteral(TWQ_STRUCTURE_FILE);
    bool restored = false;
    try {
        restored = RestoreBackup(archive, data, options);
    } catch (const twq::Error &) {
        if (QDir(data).exists()) {
            std::fputs("a refused restore left a data folder behind\n", stderr);
            std::abort();
        }
    }
    if (restored)
        QDir(data).removeRecursively();
}

void readLibrary(const QString &archive)
{
    const QString temp = scratch().filePath(u"temp/"_s);
    QDir().mkpath(temp);
    try {
        ReadExportLibrary(archive, temp);
    } catch (const twq::Error &) {
        // A refused library leaves no export files behind.
        if (!QDir(temp).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty()) {
            std::fputs("a refused library left files behind\n", stderr);
            std::abort();
        }
    }
    QDir(temp).removeRecursively();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString path = writeInput(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: restore(path); break;
    case 1: readLibrary(path); break;
    default: UntrustedDatabaseProblem(path); break;
    }
    return 0;
}
