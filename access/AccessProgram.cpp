/*
 * Runs the user administration program. RunAccessProgram builds the QApplication and names the
 * program, then hands the work to runAccess. runAccess goes through the core folders, the data
 * folder named by the main program's alias, the server connection, the tables and the
 * administrator password, in that order. Each step depends on the one before it. Any step that
 * fails or is cancelled ends the run with exit code 1; once the connection exists, closeAll is
 * called before returning. Otherwise the users window runs until the event loop ends, and its
 * result becomes the exit code.
 */
#include "access/AccessProgram.h"

#include "access/AdminKey.h"
#include "access/PasswordDialogs.h"
#include "access/TfrmUsers.h"
#include "access/UsersAdmin.h"
#include "base/error/Error.h"
#include "base/version/Version.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ToolTipTiming.h"
#include "core/helpers/WorkingWindow.h"
#include "core/startup/DataFolderSearch.h"
#include "core/startup/StartupFolders.h"
#include "dbmanage/engine/EngineError.h"

#include <QApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace twq::access {

namespace {

// Builds the callbacks UsersAdmin uses to ask for a line of text, warn and pause. They are bound
// to the shared prompter and message helpers, and `wait` blocks the calling thread for the given
// milliseconds.
UsersAdminQuestions windowQuestions()
{
    UsersAdminQuestions questions;
    questions.inputLine = [](const QString &caption, const QString &prompt) {
        return core::helpers::prompter().inputLine(caption, prompt);
    };
    questions.warning = [](const QString &message) { core::helpers::warn(message); };
    questions.wait = [](int ms) { QThread::msleep(ulong(ms)); };
    return questions;
}

// Returns the process exit code: 1 for every refusal, failure or cancel below, otherwise what
// QApplication::exec returns.
int runAccess(const QString &title)
{
    core::startup::CoreFolders folders;
    const QString refusal = core::startup::InitCoreFolders(QCoreApplication::applicationDirPath(), folders);
    // A non-empty string from InitCoreFolders is the reason the folders cannot be used, and it is
    // shown as is.
    if (!refusal.isEmpty()) {
        core::helpers::error(refusal);
        return 1;
    }

    // The same alias as the main program's, so both programs work on one data folder.
    core::startup::DataFolderQuestions questions;
    questions.chooseFolder = [](const QString &prompt, const QString &proposed) {
        return core::helpers::prompter().dataFolder(prompt, proposed);
    };
    questions.yesNo = [](const QString &question) { return core::helpers::ask(question); };
    questions.error = [](const QString &message) { core::helpers::error(message); };
    const core::startup::DataFolderSearch found = core::startup::FindDataFolder(
        folders.programFolder, core::startup::MainAliasFile(folders.programFolder), title, false, questions);
    // Without a data folder there is nothing to administer, so the run ends here with 1.
    if (!found.found)
        return 1;

    UsersAdmin admin(windowQuestions());
    try {
        // The working window is closed on both the success and the failure path, so it never stays
        // open over the error message.
        core::helpers::WorkingWindow::show(title, u"Establishing a connection to the server..."_s);
        admin.connectTo(found.dataFolder);
        core::helpers::WorkingWindow::close();
    } catch (const dbmanage::EngineError &e) {
        core::helpers::WorkingWindow::close();
        core::helpers::error(UsersAdmin::connectMessage(found.dataFolder, e.message()));
        return 1;
    }
    try {
        admin.openTables();
    } catch (const dbmanage::EngineError &) {
        core::helpers::error(UsersAdmin::openFilesMessage());
        // The connection was made in the step above, so closeAll is called before leaving.
        admin.closeAll();
        return 1;
    }

    // The key is read from the settings file in the program folder, not the data folder.
    AdminKey key = AdminKey::fromSettings(folders.programFolder + AdminKey::settingsFileName());
    const bool verified = VerifyAdministrator(
        key, [] { return askAdminPassword(); },
        [](const QString &message) {
        // Each wrong password beeps, then warns, before the next attempt is asked.
        core::helpers::prompter().beep();
        core::helpers::warn(message);
        });
    if (!verified) {
        admin.closeAll();
        return 1;
    }

    int code = 0;
    {
        // The inner block destroys the window, which holds references to admin and key, before
        // closeAll runs.
        TfrmUsers window(admin, key);
        window.setWindowTitle(title + u" v"_s + versionText());
        window.show();
        code = QApplication::exec();
    }
    admin.closeAll();
    return code;
}

}  // namespace

int RunAccessProgram(int argc, char **argv)
{
    // The QApplication has to exist before any dialog or window is made in runAccess.
    QApplication app(argc, argv);
    const QString title = u"Tarnwick QRV Access"_s;
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setApplicationVersion(versionText());
    core::helpers::setToolTipDuration(5000);  // this program's hints stay five seconds
    // Stays 1 when the guarded call does not finish; in that case the second callback shows the
    // message instead.
    int code = 1;
    guarded([&] { code = runAccess(title); }, [](const QString &message) { core::helpers::error(message); });
    return code;
}

}  // namespace twq::access
