#pragma once

#include "base/files/FileHelpers.h"

#include <QChar>
#include <QString>

#include <optional>

namespace twq::helpers {

// The system folder chooser, owned by the application window, starting at initialFolder when
// it exists. The chosen folder ends with '/'; nullopt when cancelled.
std::optional<QString> pickFolder(const QString &title, const QString &initialFolder = QString());
// The same with the title "Select the folder containing the <application title> data files.".
std::optional<QString> pickDataFolder(const QString &initialFolder = QString());

// The path and file helpers live with the other file helpers, below the windows.
using files::baseName;
using files::copyByMask;
using files::deleteByMask;
using files::folderOf;
using files::isLocal;
using files::padRight;
using files::withTrailingSlash;

} // namespace twq::helpers
