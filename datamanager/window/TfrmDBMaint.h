#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmDBMaint;
}

namespace twq::dbmanage::backup {
class MaintenanceScope;
}

namespace twq::datamanager::window {

// Where the database manager works and what it may touch.
struct ManagerSetup
{
    // The program's title ("Tarnwick QRV"), for captions and messages; the window's caption is
    // this title + " Data Manager v" + the version.
    QString title;
    QString programFolder;  // the structure file, CoreData and the script store are here
    QString tempFolder;     // the workstation's "TarnwickQ.ini" is here
    QString aliasFile;      // the "ads.ini" whose alias names the data folder
    QString alias = QStringLiteral("TARNWICKQ");
    QString dataFolder;      // the data folder to start with
    QString busyMarkerName;  // this workstation's "<number>.~~~"
    // Called when "Always Use ADS Remote Server" changes, after the setting is written: the
    // program's data module takes the new value at once.
    std::function<void(bool)> forceRemoteChanged;
};

// The database manager: chooses the data folder and runs Check Files, Reindex & Pack, Backup,
// Restore and the import of the earlier version on it. Every operation first refuses while
// other workstations are connected (presence markers) or another maintenance runs ("DM.TXT"),
// and holds this workstation's marker and "DM.TXT" while it works; the controls are disabled
// meanwhile and enabled again on every path. Lines of the running operation go to the log box.
// The operations themselves live below (dbmanage/datafolder, dbmanage/backup); this window
// only asks, shows and calls.
class TfrmDBMaint : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmDBMaint)

public:
    explicit TfrmDBMaint(ManagerSetup setup, QWidget *parent = nullptr);
    ~TfrmDBMaint() override;

    // The file dialogs, replaceable by tests: (title, folder, proposed name, filter) -> path.
    std::function<std::optional<QString>(const QString &, const QString &, const QString &, const QString &)> saveFile;
    std::function<std::optional<QString>(const QString &, const QString &, const QString &)> openFile;

    QString dataFolder() const { return m_dataFolder; }
    QString logText() const;
    bool controlsEnabled() const;

    // The buttons' operations (public so the program and tests can run them).
    void CheckFiles();
    void PackFiles();
    void BackupFiles();
    void RestoreFromBackup();
    void ImportEarlierVersion();
    // The path box left with a changed text, or "..." with a choice.
    void ChooseDataFolder(const QString &path);
    void SetForceRemote(bool on);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The refusal before every operation; true when it may go on.
    bool BusyCheck();
    // This workstation's marker and "DM.TXT" held for an operation; nullptr (after the warning)
    // when another workstation or maintenance got there first.
    std::unique_ptr<dbmanage::backup::MaintenanceScope> holdDataFolder();
    void setControlsEnabled(bool enabled);
    void log(const QString &line, bool clear = false);
    void runPack();
    void runCheckFiles();
    void showHelp();
    QString workstationIni() const;

    std::unique_ptr<Ui::TfrmDBMaint> m_ui;
    ManagerSetup m_setup;
    QString m_dataFolder;
    bool m_working = false;
};

}  // namespace twq::datamanager::window
