#pragma once

#include "datamanager/LibraryTransfer.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace twq::core {
class TdmOps;
}

namespace twq::datamanager::window {

// The file dialog of a library: (title, proposed path, filter) -> the chosen path. Empty: Qt's.
using LibraryFileChooser = std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;

// Exports one pilot or aircraft with its records into a library the user names: the export
// files are built under the working window ("Building Export Library..."), then the save
// dialog titled `title` proposes `baseName` with the kind's extension, asks before replacing an
// existing library, and packs it under the zip progress window ("Creating Export Library...").
// `dateText` is today as the program's short date. False when cancelled or refused (the user
// has been told). Throws LibraryError or BackupError for the caller's error box.
bool ExportRecordLibrary(core::TdmOps &dm, datamanager::LibraryKind kind, const QString &recNo, const QString &name,
                         const QString &dateText, const QString &title, const QString &tempFolder, QWidget *parent,
                         const LibraryFileChooser &chooseSave = {});

// "Import Pilot/Aircraft Library...": the open dialog, the library read into the temporary folder
// ("Reading Export Library..."), its tag, the question "Library contains …", the refusal of a
// record that exists, then the import in one transaction under the working window
// ("Importing..."). True when a library was imported. Throws LibraryError or BackupError.
bool ImportLibraryCommand(core::TdmOps &dm, const QString &tempFolder, QWidget *parent,
                          const LibraryFileChooser &chooseOpen = {});

}  // namespace twq::datamanager::window
