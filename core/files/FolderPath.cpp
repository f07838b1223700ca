/*
 * Adds a '/' only when missing: "data" gives "data/", while "data/" stays as it is.
 */
#include "core/files/FolderPath.h"

namespace twq::files {

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace twq::files
