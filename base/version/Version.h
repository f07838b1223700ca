#pragma once

#include <QString>

namespace twq {

// Program version as compiled in from the build, shown as "5.01R" (major, minor, release).
QString versionText();

// "Tarnwick QRV 5.01R" style line for --version and the about window.
QString versionLine(const QString &title);

}  // namespace twq
