/*
 * Implements the data manager dialog: it chooses the data folder and runs check files, pack,
 * backup, restore and the import of earlier data on it. Each button's action goes through
 * reportErrors, so an exception from it does not leave the slot. Operations start with BusyCheck,
 * which looks for marker files in the data folder; pack, backup, restore and import then hold the
 * folder through a MaintenanceScope for their duration. While one runs the controls are disabled
 * and m_working makes the dialog refuse to close. The saveFile and openFile members provide the
 * file dialogs, and a workstation ini in the temporary folder keeps ForceADSRemote and the backup
 * settings.
 */
#include "datamanager/window/TfrmDBMaint.h"
#include "ui_TfrmDBMaint.h"

#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "base/version/Version.h"
#include "core/helpers/FolderPicker.h"
#include "core/helpers/HelpWindow.h"
#include "core/helpers/Messages.h"
#include "core/helpers/WorkingWindow.h"
#include "datamanager/window/TfrmZipStatus.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/EarlierImport.h"
#include "dbmanage/backup/Maintenance.h"
#include "dbmanage/datafolder/CheckFiles.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "dbmanage/structure/AliasFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace twq::datamanager::window {

using dbmanage::EngineError;

namespace {

// Makes the path absolute and cleaned, with a trailing slash, so folders can be compared as
// strings; for example "C:/Data/../Data" becomes "C:/Data/".
QString folderOf(const QString &path)
{
    return files::withTrailingSlash(QDir::cleanPath(QDir(path).absolutePath()));
}

// The hourglass while an operation runs, whatever happens.
class Hourglass
{
public:
    // Qt stacks override cursors, so each Hourglass pushes one cursor and pops it on destruction,
    // even when an exception leaves the scope.
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

}  // namespace

TfrmDBMaint::TfrmDBMaint(ManagerSetup setup, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmDBMaint>()), m_setup(std::move(setup))
{
    m_ui->setupUi(this);
    setWindowTitle(m_setup.title + u" Data Manager v"_s + versionText());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // An empty setting leaves no data folder; BusyCheck then refuses every operation.
    m_dataFolder = m_setup.dataFolder.isEmpty() ? QString() : folderOf(m_setup.dataFolder);
    m_ui->edPath->setText(QDir::toNativeSeparators(m_dataFolder));
    // The filter turns a double-click on the path box into an edit.
    m_ui->edPath->installEventFilter(this);
    const ini::IniFile settings(workstationIni());
    m_ui->cbRemote->setChecked(settings.readBool(u"ADS"_s, u"ForceADSRemote"_s, false));

    // Cancelling returns nullopt. Overwriting is not confirmed here because BackupFiles asks about
    // the final archive name itself.
    saveFile = [this](const QString &title, const QString &folder, const QString &proposed,
                      const QString &filter) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(this, title, QDir(folder).filePath(proposed), filter, nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    openFile = [this](const QString &title, const QString &folder, const QString &filter) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, title, folder, filter);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };

    // Wraps an action in a slot that passes it to reportErrors, so each button reports its own
    // errors.
    auto run = [](auto &&action) { return [action] { core::helpers::reportErrors(action); }; };
    connect(m_ui->btnCheck, &QPushButton::clicked, this, run([this] { CheckFiles(); }));
    connect(m_ui->btnPack, &QPushButton::clicked, this, run([this] { PackFiles(); }));
    connect(m_ui->btnBackup, &QPushButton::clicked, this, run([this] { BackupFiles(); }));
    connect(m_ui->btnRestore, &QPushButton::clicked, this, run([this] { RestoreFromBackup(); }));
    connect(m_ui->btnImport, &QPushButton::clicked, this, run([this] { ImportEarlierVersion(); }));
    connect(m_ui->btnHelp, &QPushButton::clicked, this, run([this] { showHelp(); }));
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnBrowse, &QToolButton::clicked, this, run([this] {
                if (const auto chosen = core::helpers::pickFolder(
                        u"Select the folder containing the %1 data files."_s.arg(m_setup.title), m_dataFolder))
                    ChooseDataFolder(*chosen);
            }));
    // The box is read-only unless a double-click opened it, so other editingFinished signals do
    // nothing. It is made read-only again before ChooseDataFolder, so a signal raised while that
    // runs its message boxes returns at the check above.
    connect(m_ui->edPath, &QLineEdit::editingFinished, this, run([this] {
                if (m_ui->edPath->isReadOnly())
                    return;
                m_ui->edPath->setReadOnly(true);
                if (QDir::fromNativeSeparators(m_ui->edPath->text().trimmed()) != m_dataFolder)
                    ChooseDataFolder(m_ui->edPath->text().trimmed());
            }));
    // toggled carries the new state, so the action is wrapped here instead of through run.
    connect(m_ui->cbRemote, &QCheckBox::toggled, this,
            [this](bool on) { core::helpers::reportErrors([&] { SetForceRemote(on); }); });
}

TfrmDBMaint::~TfrmDBMaint()
{
    // The path box loses the focus while the widgets are torn down, after the form is gone.
    m_ui->edPath->disconnect(this);
}

QString TfrmDBMaint::workstationIni() const
{
    // The workstation settings file lives in the temporary folder, not in the data folder.
    return files::withTrailingSlash(m_setup.tempFolder) + u"TarnwickQ.ini"_s;
}

QString TfrmDBMaint::logText() const
{
    return m_ui->memLog->toPlainText();
}

bool TfrmDBMaint::controlsEnabled() const
{
    // All the controls are switched together, so one button stands for all of them.
    return m_ui->btnCheck->isEnabled();
}

void TfrmDBMaint::setControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui->btnCheck, m_ui->btnPack, m_ui->btnBackup, m_ui->btnRestore,
                                                       m_ui->btnImport, m_ui->btnHelp, m_ui->btnClose, m_ui->btnBrowse,
                                                       m_ui->edPath, m_ui->cbRemote})
        w->setEnabled(enabled);
    // Read by closeEvent and reject to keep the dialog open while an operation runs.
    m_working = !enabled;
}

void TfrmDBMaint::log(const QString &line, bool clear)
{
    if (clear)
        m_ui->memLog->clear();
    m_ui->memLog->appendPlainText(line);
    // Each line shows at once: the operations run on this thread.
    QCoreApplication::processEvents();
}

bool TfrmDBMaint::BusyCheck()
{
    // Marker files end in "~~~" and are listed with hidden and system files too. If only this
    // workstation's marker is present, the program itself is open here. Any other set, such as the
    // own marker plus one more, means other users are connected.
    if (m_dataFolder.isEmpty()) {
        core::helpers::warn(u"No data folder is chosen. Choose the data folder first."_s);
        return false;
    }
    const QStringList present = QDir(m_dataFolder).entryList({u"*.~~~"_s}, QDir::Files | QDir::Hidden | QDir::System);
    if (present == QStringList{m_setup.busyMarkerName}) {
        // Only this workstation's own marker: another program of this machine is connected.
        // After a crash the marker stays: starting and closing the program removes it.
        core::helpers::warn(u"%1 is running on this workstation, or ended without closing. Close it (or use "
                            u"\"Database Manager...\" in its File menu; after a crash, start it and close it "
                            u"again) before running this function."_s.arg(m_setup.title));
        return false;
    }
    if (!present.isEmpty()) {
        core::helpers::warn(u"Other users are running %1. You must shut down the %1 on all other workstations before "
                            u"running this function."_s.arg(m_setup.title));
        return false;
    }
    // A DM.TXT in the data folder stands for maintenance on the server side.
    if (QFileInfo::exists(m_dataFolder + u"DM.TXT"_s)) {
        core::helpers::warn(u"[1008] Server data maintenence is in progress. Try later."_s);
        return false;
    }
    return true;
}

std::unique_ptr<dbmanage::backup::MaintenanceScope> TfrmDBMaint::holdDataFolder()
{
    // The scope must stay alive for the whole operation. On a refusal the user has already been
    // warned and nullptr is returned.
    auto scope
        = std::make_unique<dbmanage::backup::MaintenanceScope>(m_dataFolder, m_setup.busyMarkerName, m_setup.title);
    if (scope->refusal()) {
        core::helpers::warn(*scope->refusal());
        return nullptr;
    }
    return scope;
}

void TfrmDBMaint::CheckFiles()
{
    if (!BusyCheck() || !core::helpers::ask(u"Preparing to verify and update database files. Proceed?"_s))
        return;
    // The confirmed work is kept apart from the question, as runPack is, so it can run after other
    // checks.
    runCheckFiles();
}

void TfrmDBMaint::runCheckFiles()
{
    setControlsEnabled(false);
    const auto restore = qScopeGuard([this] { setControlsEnabled(true); });
    Hourglass hourglass;
    // The first logged line clears the log; the later lines are appended.
    bool first = true;
    dbmanage::datafolder::CheckFilesOptions options;
    options.createFolder = true;  // the folder was chosen here, or its creation agreed to
    options.busyMarkerName = m_setup.busyMarkerName;
    // The hourglass is lifted while the user decides, and the guard sets it again whatever is
    // answered.
    options.consentToLoss = [this](const QList<dbmanage::structure::ValueLoss> &losses) {
        QGuiApplication::restoreOverrideCursor();
        const auto again = qScopeGuard([] { QGuiApplication::setOverrideCursor(Qt::WaitCursor); });
        return core::helpers::warnOk(
            u"The table check must rebuild tables in a way that would cut or change %1 stored value(s). The tables "
            u"as they were are kept in the Backup folder of the data folder. Go on?"_s.arg(losses.size()));
    };
    const auto result = dbmanage::datafolder::CheckFiles(
        m_dataFolder, m_setup.programFolder, m_setup.title,
        [&](const QString &line) {
        log(line, first);
        first = false;
        },
        options);
    if (result.outcome == dbmanage::datafolder::CheckFilesOutcome::Passed) {
        log(u"Check Files passed: every table is verified and the data is at the current revision."_s);
    } else if (result.outcome == dbmanage::datafolder::CheckFilesOutcome::Busy) {
        QGuiApplication::restoreOverrideCursor();
        core::helpers::warn(result.error);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (result.outcome == dbmanage::datafolder::CheckFilesOutcome::Failed) {
        // The error clears the log only if no line was logged before it.
        log(result.error, first);
    }
}

void TfrmDBMaint::PackFiles()
{
    if (!BusyCheck() || !core::helpers::ask(u"Preparing to pack and index database files. Proceed?"_s))
        return;
    runPack();
}

void TfrmDBMaint::runPack()
{
    setControlsEnabled(false);
    const auto restore = qScopeGuard([this] { setControlsEnabled(true); });
    // Without the hold the log still gets the end line, so each run shows an end.
    const auto held = holdDataFolder();
    if (!held) {
        log(u"***** END PACKING/INDEXING TABLES ****"_s, true);
        return;
    }
    Hourglass hourglass;
    bool first = true;
    // Records whether PackDataFolder wrote its own end line, so the closing line appears once,
    // even after an EngineError.
    bool ended = false;
    auto line = [&](const QString &text) {
        log(text, first);
        first = false;
        ended = ended || text.startsWith(u"***** END"_s);
    };
    try {
        dbmanage::backup::PackDataFolder(m_dataFolder, line);
    } catch (const EngineError &e) {
        line(u"... "_s + e.message());
    }
    if (!ended)
        line(u"***** END PACKING/INDEXING TABLES ****"_s);
}

void TfrmDBMaint::BackupFiles()
{
    if (!BusyCheck())
        return;
    setControlsEnabled(false);
    const auto restore = qScopeGuard([this] { setControlsEnabled(true); });
    const auto held = holdDataFolder();
    if (!held)
        return;
    ini::IniFile settings(workstationIni());
    // The last backup's folder is the starting folder while it still exists, or else the home
    // folder.
    const dbmanage::backup::BackupSettings last = dbmanage::backup::ReadBackupSettings(settings);
    const QString filter = u"%1 Backup (*.%2);;All Files (*)"_s.arg(m_setup.title, u"TQM"_s);
    const auto chosen = saveFile(u"Backup %1 Database"_s.arg(m_setup.title),
                                 QFileInfo(last.folder).isDir() ? last.folder : QDir::homePath(),
                                 dbmanage::backup::DefaultBackupName(QDate::currentDate()), filter);
    if (!chosen)
        return;
    // The extension is added before the existence check, so the question concerns the file that
    // will be written.
    const QString archive = dbmanage::backup::WithBackupExtension(*chosen);
    if (QFileInfo::exists(archive)
        && !core::helpers::ask(
            u"Are you sure you want to overwrite the existing backup [%1]?"_s.arg(QDir::toNativeSeparators(archive))))
        return;
    // The old archive is replaced only when the new one is complete (written beside it).
    TfrmZipStatus progress(u"Creating %1 Database Backup..."_s.arg(m_setup.title), this);
    bool done = false;
    {
        Hourglass hourglass;
        log(u"Backing up [%1] to [%2]..."_s.arg(QDir::toNativeSeparators(m_dataFolder),
                                                QDir::toNativeSeparators(archive)),
            true);
        // False when the user cancelled in the progress window.
        done = dbmanage::backup::CreateBackup(m_dataFolder, archive, progress.options());
    }
    progress.hide();
    if (!done) {
        log(u"Backup cancelled; no backup was written."_s);
        return;
    }
    // The backup is noted in the workstation settings only after it was written.
    dbmanage::backup::NoteBackup(settings, archive, QDateTime::currentDateTime());
    log(u"Backup written to [%1]."_s.arg(QDir::toNativeSeparators(archive)));
}

void TfrmDBMaint::RestoreFromBackup()
{
    if (!BusyCheck())
        return;
    const bool proceed = core::helpers::warnOk(
        u"WARNING!\n\nRestore completely replaces existing data files with those contained in the backup. ANY "
        u"CHANGES MADE SINCE THE BACKUP WAS CREATED WILL BE LOST!\n\nDo NOT use this function to Merge or "
        u"Synchronize data!\n\nIt is STRONGLY suggested that you NOT restore to your existing data directory, even "
        u"if it is damaged.  Instead do the following:\n"
        u"  - Click \"Cancel\" (below) to close this dialog box.\n"
        u"  - Create a new data directory by altering the data path. \n"
        u"  - Click \"Restore From Backup\" to return here.\n\n"
        u"Click \"OK\" (below) to proceed with the restore."_s);
    if (!proceed)
        return;
    {
        setControlsEnabled(false);
        const auto restore = qScopeGuard([this] { setControlsEnabled(true); });
        if (const auto held = holdDataFolder()) {
            const ini::IniFile settings(workstationIni());
            const dbmanage::backup::BackupSettings last = dbmanage::backup::ReadBackupSettings(settings);
            const auto chosen = openFile(u"Restore %1 Database"_s.arg(m_setup.title),
                                         QFileInfo(last.folder).isDir() ? last.folder : QDir::homePath(),
                                         u"%1 Backup (*.%2);;All Files (*)"_s.arg(m_setup.title, u"TQM"_s));
            if (chosen) {
                TfrmZipStatus progress(u"Reading %1 Backup..."_s.arg(m_setup.title), this);
                dbmanage::backup::RestoreOptions options;
                options.zip = progress.options();
                // The structure file is taken from the program folder.
                options.structureFile = files::withTrailingSlash(m_setup.programFolder) + u"tarnwickq.ads"_s;
                log(u"Restoring [%1] into [%2]..."_s.arg(QDir::toNativeSeparators(*chosen),
                                                         QDir::toNativeSeparators(m_dataFolder)),
                    true);
                try {
                    Hourglass hourglass;
                    const bool done = dbmanage::backup::RestoreBackup(*chosen, m_dataFolder, options);
                    log(done ? u"Restore finished."_s : u"Restore cancelled; the data folder was left as it was."_s);
                } catch (const dbmanage::backup::BackupError &e) {
                    progress.hide();
                    log(e.message());
                    core::helpers::error(e.message());
                }
            }
        }
    }
    // Asked whatever happened above, as the files may be in any state.
    if (core::helpers::ask(u"Run Check Files on the restored files?"_s))
        CheckFiles();
    // runPack skips PackFiles' question, so BusyCheck is run here instead.
    if (core::helpers::ask(u"Reindex and Pack restored files?"_s) && BusyCheck())
        runPack();
}

void TfrmDBMaint::ImportEarlierVersion()
{
    if (!BusyCheck())
        return;
    QString earlier;
    dbmanage::structure::TableType type = dbmanage::structure::TableType::Adt;
    // The earlier data folder comes from the alias "TARNWICK" in the alias file; a failed read or
    // a blank folder stops here.
    if (!dbmanage::structure::ReadAliasFolder(m_setup.aliasFile, u"TARNWICK"_s, earlier, type)
        || earlier.trimmed().isEmpty()) {
        core::helpers::warn(u"Unable to locate Tarnwick v3.x data. You must run this function on a machine where "
                            u"Tarnwick v3.x is installed."_s);
        return;
    }
    if (!core::helpers::ask(u"Import Tarnwick v3.x data from [%1]?"_s.arg(QDir::toNativeSeparators(earlier))))
        return;
    if (!core::helpers::warnOk(
            u"WARNING! - Existing %1 data will be deleted and replaced with the imported records."_s.arg(
                m_setup.title)))
        return;
    setControlsEnabled(false);
    const auto restore = qScopeGuard([this] { setControlsEnabled(true); });
    const auto held = holdDataFolder();
    if (!held)
        return;
    const dbmanage::scripts::ScriptStore store(m_setup.programFolder);
    QStringList failures;
    int imported = 0;
    {
        Hourglass hourglass;
        core::helpers::WorkingWindow::show(u"Importing Tarnwick v3.x Data..."_s, u"...Preparing table list"_s, false,
                                           core::helpers::WorkingWindow::Animation::CopyFile);
        const auto close = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
        log(u"Importing Tarnwick v3.x data from [%1]..."_s.arg(QDir::toNativeSeparators(earlier)), true);
        dbmanage::backup::EarlierImportHooks hooks;
        hooks.status = [this](const QString &line) {
            core::helpers::WorkingWindow::setStatus(line);
            log(line);
        };
        // Failures are gathered and shown one box each after the working window has closed.
        hooks.failure = [&](const QString &message) {
            failures << message;
            log(message);
        };
        // Returns the number of tables imported; tables that failed are reported through
        // hooks.failure.
        imported = dbmanage::backup::ImportEarlierVersion(m_dataFolder, earlier, store.lookup(), hooks);
    }
    log(u"%1 table(s) imported."_s.arg(imported));
    for (const QString &failure : std::as_const(failures))
        core::helpers::error(failure + u"\nThat table was left as it was."_s);
}

void TfrmDBMaint::ChooseDataFolder(const QString &path)
{
    // On every exit the box shows m_dataFolder again, so a refused path returns to the current
    // folder.
    const auto show = qScopeGuard([this] { m_ui->edPath->setText(QDir::toNativeSeparators(m_dataFolder)); });
    if (path.trimmed().isEmpty())
        return;
    const QString folder = folderOf(QDir::fromNativeSeparators(path.trimmed()));
    const QString program = folderOf(m_setup.programFolder);
    // The path is compared as a string and, when it exists, also by canonical path, so a link to
    // the program folder is refused too.
    if (folder == program
        || (QFileInfo::exists(folder)
            && QFileInfo(folder).canonicalFilePath() == QFileInfo(program).canonicalFilePath())) {
        core::helpers::warn(u"Data cannot be stored in the program folder. Choose another path."_s);
        return;
    }
    if (folder == m_dataFolder)
        return;
    if (!QFileInfo(folder).isDir()) {
        if (!core::helpers::ask(u"Data folder [%1] does not exist. Create it?"_s.arg(QDir::toNativeSeparators(folder))))
            return;
        if (!QDir().mkpath(folder)) {
            core::helpers::error(u"Unable to create data folder [%1]."_s.arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    // The alias is written before m_dataFolder changes. If WriteAlias throws, the old folder stays
    // current and the guard shows it again.
    dbmanage::structure::WriteAlias(m_setup.aliasFile, m_setup.alias, folder, dbmanage::structure::TableType::Adt);
    m_dataFolder = folder;
}

void TfrmDBMaint::SetForceRemote(bool on)
{
    ini::IniFile settings(workstationIni());
    settings.writeBool(u"ADS"_s, u"ForceADSRemote"_s, on);
    // The callback is optional and is called only after the setting has been written.
    if (m_setup.forceRemoteChanged)
        m_setup.forceRemoteChanged(on);
}

void TfrmDBMaint::showHelp()
{
    // One help window is kept as a child and reused by later clicks.
    auto *help = findChild<core::helpers::HelpWindow *>();
    if (!help)
        help = new core::helpers::HelpWindow(files::withTrailingSlash(m_setup.programFolder) + u"Help/"_s, this);
    help->showPage(u"dbmanager.html"_s);
}

void TfrmDBMaint::closeEvent(QCloseEvent *event)
{
    // An operation that runs keeps the window (it ends on its own; its files must be cleaned up).
    if (m_working) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmDBMaint::reject()
{
    // Escape while an operation runs must not take the window away under it.
    if (!m_working)
        QDialog::reject();
}

bool TfrmDBMaint::eventFilter(QObject *watched, QEvent *event)
{
    // Only a double-click on the path box while it is enabled opens it for editing, so disabled
    // controls stay read-only during an operation.
    if (watched == m_ui->edPath && event->type() == QEvent::MouseButtonDblClick && m_ui->edPath->isEnabled()) {
        m_ui->edPath->setReadOnly(false);
        m_ui->edPath->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace twq::datamanager::window
