/*
 * Runs the user-facing export and import of a pilot or aircraft library around the calls of
 * LibraryTransfer. Export builds the files under the working window, asks for a target file,
 * confirms overwriting and packs the archive. Import asks for a file, unpacks it into the
 * temporary folder, reads its tag, asks the user, stops on an existing record and imports under
 * the working window. A chooser passed in replaces the Qt file dialog. Errors from the steps are
 * not caught here but reach the caller.
 */
#include "datamanager/window/LibraryCommands.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/WorkingWindow.h"
#include "datamanager/window/TfrmZipStatus.h"
#include "dbmanage/backup/ExportLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace twq::datamanager::window {

bool ExportRecordLibrary(core::TdmOps &dm, datamanager::LibraryKind kind, const QString &recNo, const QString &name,
                         const QString &dateText, const QString &title, const QString &tempFolder, QWidget *parent,
                         const LibraryFileChooser &chooseSave)
{
    {
        // The block ends the busy scope and closes the working window before the save dialog
        // appears; the guard closes it even when BuildExportFiles throws.
        const core::TdmOps::BusyScope busy(dm);
        core::helpers::WorkingWindow::show(u"Building Export Library..."_s, u"..."_s);
        const auto close = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
        datamanager::BuildExportFiles(dm, kind, recNo, name, dateText, tempFolder,
                                      [](const QString &line) { core::helpers::WorkingWindow::setStatus(line); });
    }
    const QString extension = datamanager::LibraryExtension(kind);
    const QString filter = u"%1 Export (*.%2);;All Files (*)"_s.arg(core::helpers::applicationTitle(), extension);
    // For example, name " Doe " on a pilot library proposes "<home>/Doe.TPQ".
    const QString proposed = QDir::home().filePath(name.trimmed() + u'.' + extension);
    std::optional<QString> chosen;
    if (chooseSave) {
        chosen = chooseSave(title, proposed, filter);
    } else {
        const QString path
            = QFileDialog::getSaveFileName(parent, title, proposed, filter, nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty())
            chosen = path;
    }
    if (!chosen)
        return false;
    // The chosen path is given the kind's extension, so the existence check and the archive use
    // the same final name.
    const QString archive = dbmanage::backup::WithLibraryExtension(*chosen, extension);
    if (QFileInfo::exists(archive)
        && !core::helpers::ask(u"Export library [%1] exists. Overwrite?"_s.arg(QDir::toNativeSeparators(archive))))
        return false;
    // The progress window and the busy scope live until WriteExportLibrary returns.
    TfrmZipStatus progress(u"Creating Export Library..."_s, parent);
    const core::TdmOps::BusyScope busy(dm);
    // The old library is replaced only when the new one is complete.
    return dbmanage::backup::WriteExportLibrary(tempFolder, archive, progress.options());
}

bool ImportLibraryCommand(core::TdmOps &dm, const QString &tempFolder, QWidget *parent,
                          const LibraryFileChooser &chooseOpen)
{
    // Both extensions in both cases, so either kind of library can be picked.
    const QString filter = u"%1 Export Library (*.TAQ *.TPQ *.taq *.tpq)"_s.arg(core::helpers::applicationTitle());
    std::optional<QString> chosen;
    if (chooseOpen) {
        chosen = chooseOpen(u"Import Pilot/Aircraft Library"_s, QDir::homePath(), filter);
    } else {
        const QString path
            = QFileDialog::getOpenFileName(parent, u"Import Pilot/Aircraft Library"_s, QDir::homePath(), filter);
        if (!path.isEmpty())
            chosen = path;
    }
    if (!chosen)
        return false;
    {
        // The block closes the progress window and ends the busy scope before the questions that
        // follow.
        TfrmZipStatus progress(u"Reading Export Library..."_s, parent);
        const core::TdmOps::BusyScope busy(dm);
        if (!dbmanage::backup::ReadExportLibrary(*chosen, tempFolder, progress.options()))
            return false;
    }
    const auto tag = datamanager::ReadLibraryTag(tempFolder);
    if (!tag) {
        core::helpers::error(u"Unable to determine import library type."_s);
        return false;
    }
    if (!core::helpers::ask(u"Library contains %1 records for \"%2\", exported on %3. Do you want to import this "
                            u"library?"_s.arg(tag->type, tag->name, tag->date)))
        return false;
    // Checked here to inform the user and return false rather than raise the refusal as an error.
    if (datamanager::LibraryRecordExists(dm, *tag)) {
        core::helpers::inform(u"Database already contains %1 records for \"%2\"."_s.arg(tag->type, tag->name));
        return false;
    }
    const core::TdmOps::BusyScope busy(dm);
    core::helpers::WorkingWindow::show(u"Importing..."_s, u"..."_s);
    // The working window closes even when ImportLibrary throws; the exception still reaches the
    // caller.
    const auto close = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
    datamanager::ImportLibrary(dm, *tag, tempFolder,
                               [](const QString &line) { core::helpers::WorkingWindow::setStatus(line); });
    return true;
}

}  // namespace twq::datamanager::window
