/*
 * Builds one template data folder per test process from the shipped CoreData folder and structure
 * file in binDir(), and copies its files into each folder a test asks for. The template lives in a
 * function-local static, so the slow build runs once. A failed build is kept as null, so every
 * later call returns false at once. The QTemporaryDir removes the template when the process ends.
 */
#include "testsupport/DataFolders.h"

#include "dbmanage/datafolder/CoreData.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace twq::testsupport {

namespace {

// The folder every copy is taken from; made on first use, removed when the process ends.
const QTemporaryDir *templateFolder()
{
    // Runs once, on first use; on failure the pointer is reset so the static holds null.
    static std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        const QString bin = binDir() + QLatin1Char('/');
        if (!made->isValid()
            || !dbmanage::datafolder::CreateDataFolderFromCoreData(bin + QStringLiteral("CoreData/"),
                                                                   made->path() + QLatin1Char('/'),
                                                                   bin + QStringLiteral("tarnwickq.ads")))
            made.reset();
        return made;
    }();
    return folder.get();
}

}  // namespace

bool makeDataFolder(const QString &folder)
{
    const QTemporaryDir *source = templateFolder();
    // mkpath also succeeds when the folder already exists.
    if (!source || !QDir().mkpath(folder))
        return false;
    const QDir from(source->path());
    const QDir to(folder);
    // Only the template's top-level files are copied. Each target is removed first because
    // QFile::copy does not overwrite an existing file.
    for (const QString &name : from.entryList(QDir::Files)) {
        QFile::remove(to.filePath(name));
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            return false;
    }
    return true;
}

}  // namespace twq::testsupport
