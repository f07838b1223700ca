/*
 * Makes each TempFolder a private temporary folder with a TarnwickTemp subfolder and points the
 * process-wide TARNWICK_TEMP variable at it, so the last folder made wins. binDir() reads
 * TWQ_BIN_DIR and is empty when it is unset; programFolder() adds the trailing '/', so an empty
 * binDir gives "/".
 */
#include "testsupport/TempFolder.h"

#include <QDir>

namespace twq::testsupport {

TempFolder::TempFolder()
{
    // Neither the subfolder nor the variable is set when the temporary folder could not be made.
    if (m_dir.isValid()) {
        QDir(m_dir.path()).mkpath(QStringLiteral("TarnwickTemp"));
        qputenv("TARNWICK_TEMP", QDir(m_dir.path()).filePath(QStringLiteral("TarnwickTemp")).toLocal8Bit());
    }
}

QString TempFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempFolder::filePath(const QString &name) const
{
    return path() + name;
}

QString binDir()
{
    const QByteArray fromEnv = qgetenv("TWQ_BIN_DIR");
    return fromEnv.isEmpty() ? QString() : QString::fromLocal8Bit(fromEnv);
}

QString programFolder()
{
    const QString dir = binDir();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

}  // namespace twq::testsupport
