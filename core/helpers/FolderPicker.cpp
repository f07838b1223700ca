/*
 * Wraps the prompter's folder chooser: a start folder that is not an existing directory is
 * dropped, and the answer gets a trailing '/'.
 */
#include "core/helpers/FolderPicker.h"

#include "base/files/FileHelpers.h"
#include "core/helpers/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

std::optional<QString> pickFolder(const QString &title, const QString &initialFolder)
{
    const QString start = !initialFolder.isEmpty() && QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    const auto chosen = prompter().existingFolder(title, start);
    if (!chosen)
        return std::nullopt;
    // A pick of "D:/Shop" comes back as "D:/Shop/", ready for a file name to be appended.
    return files::withTrailingSlash(*chosen);
}

std::optional<QString> pickDataFolder(const QString &initialFolder)
{
    return pickFolder(u"Select the folder containing the %1 data files."_s.arg(applicationTitle()), initialFolder);
}

}  // namespace twq::core::helpers
