#pragma once

#include <QString>

#include <optional>

namespace twq::core::helpers {

// The system folder chooser, owned by the application window, starting at initialFolder when
// it exists. The chosen folder ends with '/'; nullopt when cancelled.
std::optional<QString> pickFolder(const QString &title, const QString &initialFolder = QString());
// The same with the title "Select the folder containing the <application title> data files.".
std::optional<QString> pickDataFolder(const QString &initialFolder = QString());

}  // namespace twq::core::helpers
