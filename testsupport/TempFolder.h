#pragma once

#include <QString>
#include <QTemporaryDir>

namespace twq::testsupport {

// A scratch data folder for one test. It also points the per-user temporary folder at a
// private place, so no test reads or writes the real user's settings.
class TempFolder
{
public:
    TempFolder();
    bool isValid() const { return m_dir.isValid(); }
    // The folder path, always ending with '/'.
    QString path() const;
    QString filePath(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// Folder holding the built programs and the files shipped beside them.
QString binDir();
// The same as the start-up code sees the program folder: with its trailing '/'.
QString programFolder();

}  // namespace twq::testsupport
