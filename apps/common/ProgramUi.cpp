#include "apps/common/ProgramUi.h"

#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace twq::mainwindow {

core::DataModuleUi programUi()
{
    core::DataModuleUi ui;
    ui.error = [](const QString &message) { helpers::error(message); };
    ui.info = [](const QString &message) { helpers::inform(message); };
    ui.warning = [](const QString &message) {
        helpers::prompter().message(helpers::MessageKind::Warning, message, QMessageBox::Ok);
    };
    ui.beep = [] { helpers::prompter().beep(); };
    ui.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return ui;
}

} // namespace twq::mainwindow
