/*
 * Connects the flight closing's user interface to the shared pieces of the main program. Each
 * callback in a ClosingUi is filled in: questions go to the prompter's message boxes, progress
 * goes to the working window, the main window is enabled or disabled, and an archived record is
 * picked through the restore chooser. The finished set is then moved into the closing.
 */
#include "apps/TarnwickQRV/ClosingWiring.h"

#include "core/archivechooser/TdlgGetRecordToRestore.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/WorkingWindow.h"
#include "core/mainwindow/TfrmMain.h"
#include "flights/closing/FlightClosing.h"

#include <QCoreApplication>

namespace twq::apps {

using core::helpers::MessageKind;
using core::helpers::WorkingWindow;
using flights::closing::ClosingUi;

void WireClosingUi(flights::closing::FlightClosing &closing, core::TdmOps &dm, core::mainwindow::TfrmMain &main)
{
    ClosingUi ui;
    ui.askYesNo = [](ClosingUi::Box box, const QString &text) {
        // Error and Warning map to their own box kinds; any other box is a confirmation. Only Yes
        // gives true.
        const MessageKind kind = box == ClosingUi::Box::Error     ? MessageKind::Error
                                 : box == ClosingUi::Box::Warning ? MessageKind::Warning
                                                                  : MessageKind::Confirmation;
        return core::helpers::prompter().message(kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ui.askOkCancel = [](const QString &text) {
        // Only Ok gives true. Cancel or dismissing the box gives false.
        return core::helpers::prompter().message(MessageKind::Warning, text, QMessageBox::Ok | QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
    ui.showWorking = [](const QString &caption, const QString &status, bool withCancel) {
        WorkingWindow::show(caption, status, false, WorkingWindow::Animation::CopyFile, withCancel);
        // Lets the window paint before the caller's work starts.
        QCoreApplication::processEvents();
    };
    ui.workingCaption = [](const QString &caption) { WorkingWindow::setCaption(caption); };
    ui.workingStatus = [](const QString &status) {
        WorkingWindow::setStatus(status);
        QCoreApplication::processEvents();
    };
    ui.closeWorking = [] { WorkingWindow::close(); };
    ui.cancelled = [] {
        // Delivers any pending click on Cancel before the flag is read.
        QCoreApplication::processEvents();
        return WorkingWindow::cancelled();
    };
    // Holds main by reference, so the closing must not call this after main is destroyed.
    ui.mainWindowEnabled = [&main](bool enabled) { main.setEnabled(enabled); };
    ui.chooseRecord = [&dm, &main](const ClosingUi::Choice &choice) {
        return core::archivechooser::TdlgGetRecordToRestore::choose(dm, choice.sql, choice.caption, choice.prompt,
                                                                    choice.emptyMessage, &main);
    };
    closing.setUi(std::move(ui));
}

}  // namespace twq::apps
