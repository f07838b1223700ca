#pragma once

#include <QString>

namespace twq::files {

// Folders are always written with a trailing '/', so a file name can be appended directly.
QString withTrailingSlash(const QString &folder);

} // namespace twq::files
