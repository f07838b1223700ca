/*
 * Builds the data module's UI callbacks, routing its errors, notices, warnings, beeps and busy
 * state to the shared message helpers and the application cursor.
 */
#include "apps/common/ProgramUi.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace twq::apps {

core::DataModuleUi programUi()
{
    core::DataModuleUi ui;
    ui.error = [](const QString &message) { core::helpers::error(message); };
    ui.info = [](const QString &message) { core::helpers::inform(message); };
    ui.warning = [](const QString &message) {
        core::helpers::prompter().message(core::helpers::MessageKind::Warning, message, QMessageBox::Ok);
    };
    ui.beep = [] { core::helpers::prompter().beep(); };
    // Qt keeps override cursors on a stack, so every busy(true) must be matched by a busy(false).
    ui.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return ui;
}

}  // namespace twq::apps
