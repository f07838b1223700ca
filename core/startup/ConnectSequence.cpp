/*
 * Runs the connection steps for a data folder. ConnectDatabase opens the module's connection under
 * a working window and refuses while the maintenance marker exists. It then hands the structure
 * and revision checks to checkAtConnect, which runs under a second working window and the module's
 * busy scope. Every refusal is told through the module's ui error callback, and each failure after
 * the connection opened disconnects again. WorkingScope closes the working window on every return
 * from, or exception out of, the block it guards.
 */
#include "core/startup/ConnectSequence.h"

#include "base/ini/IniFile.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/scripts/ScriptStore.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
namespace structure = twq::dbmanage::structure;

namespace twq::core::startup {

namespace {

void tell(const DataModuleUi &ui, const QString &message)
{
    // With no error callback set, the message is dropped.
    if (ui.error)
        ui.error(message);
}

// Removes the working window on every way out.
class WorkingScope
{
public:
    explicit WorkingScope(const WorkingWindowUi &working) : m_working(working) {}
    ~WorkingScope()
    {
        if (m_working.close)
            m_working.close();
    }
    WorkingScope(const WorkingScope &) = delete;
    WorkingScope &operator=(const WorkingScope &) = delete;

private:
    // A reference is held, so the callbacks must outlive the scope.
    const WorkingWindowUi &m_working;
};

// The structure and revision checks; false after a refusal (already shown).
bool checkAtConnect(const TdmOps &dm, const ConnectRequest &request, const WorkingWindowUi &working, int &revision)
{
    const DataModuleUi &ui = dm.ui();
    if (working.show)
        working.show(u"Checking Table Structure..."_s, u"Working..."_s);
    // The window is shown before the scope is built, so the scope closes it whether a check
    // returns false or throws.
    const WorkingScope scope(working);
    const TdmOps::BusyScope busy(dm);
    const structure::StatusCallback status = [&](const QString &line) {
        if (working.status)
            working.status(line);
    };

    const QString structureFile = request.programFolder + u"tarnwickq.ads"_s;
    ini::IniFile dbIni(request.dataFolder + u"DB.ini"_s);
    const int structureDate = structure::ReadStructureDate(structureFile);
    // The folder's DB.ini records the newest structure date seen; a program whose structure file
    // is older refuses. For example, file date 100 against a recorded 120 refuses, while a missing
    // entry reads 0 and passes.
    if (structureDate < dbIni.readInteger(u"Update"_s, u"Structure"_s, 0)) {
        tell(
            ui,
            u"[1010] This workstation is running an outdated version of Tarnwick QRV. Select \"Update Tarnwick QRV...\" "
            u"from the File menu to install the latest update."_s);
        return false;
    }
    // A table a newer release added is made with its code lists, on local and network folders
    // alike, as a new data folder gets it.
    const bool readOnly = dm.adcOps.isReadOnly();
    if (!readOnly)
        dbmanage::datafolder::CreateMissingTables(request.programFolder + u"CoreData/"_s, request.dataFolder,
                                                  structureFile);
    structure::VerifyHooks hooks;
    hooks.status = status;
    if (!structure::VerifyDatabase(
            request.dataFolder, structureFile,
            request.localData && !readOnly ? structure::VerifyMode::Update : structure::VerifyMode::CheckOnly, hooks)) {
        tell(ui, u"[1003] Database structure needs to be updated. Run the Check Files function in the Database Manager "
                 u"(File>Database Manager)"_s);
        return false;
    }
    // The date is recorded only after verification passes and only when the folder is writable,
    // which raises the gate for later starts.
    if (!readOnly)
        dbIni.writeInteger(u"Update"_s, u"Structure"_s, structureDate);
    status(u"Checking database revision number..."_s);
    revision = structure::ReadDataVersion(request.dataFolder);
    // A revision of -1 means the version could not be read.
    if (revision == -1) {
        tell(ui, u"[1004] Unable to read database revision number. See your designated System Administrator."_s);
        return false;
    }
    if (revision != structure::CurrentDataVersion) {
        // A revision that differs from the current one is upgraded only for local, writable data;
        // otherwise the connection is refused.
        if (!request.localData || readOnly) {
            tell(ui, u"[1005] Database needs to be updated. See your designated System Administrator."_s);
            return false;
        }
        const dbmanage::scripts::ScriptStore scripts(request.programFolder);
        // Without the store the upgrade would run no script and still mark the data current.
        if (!scripts.isAvailable()) {
            tell(ui, u"The script store in [%1] is missing. Reinstall Tarnwick QRV."_s.arg(
                         QDir::toNativeSeparators(request.programFolder)));
            return false;
        }
        status(u"...Updating database to revision %1"_s.arg(structure::CurrentDataVersion));
        structure::UpgradeDataVersion(request.dataFolder, revision, scripts.lookup(),
                                      [&](const QString &message) { tell(ui, message); });
        // The version is read again so the caller gets the one the folder now holds; the function
        // returns true whatever this read gives.
        revision = structure::ReadDataVersion(request.dataFolder);
    }
    return true;
}

}  // namespace

ConnectOutcome ConnectDatabase(TdmOps &dm, const ConnectRequest &request, const WorkingWindowUi &working, int *revision)
{
    const DataModuleUi &ui = dm.ui();
    int readRevision = -1;
    // revision is set to -1 first, so every early return leaves it at -1; the value read is copied
    // out only once all checks have passed.
    if (revision)
        *revision = -1;
    {
        if (working.show)
            working.show(u"Connecting to database..."_s, QString());
        // The braces end this scope before the checks below, which show their own window.
        const WorkingScope scope(working);
        try {
            dm.ConnectOps(request.dataFolder);
        } catch (const DataModuleError &e) {
            tell(ui, e.message());
            // A data module error is reported as MarkerFailed, while an engine error is reported
            // as NotConnected.
            return ConnectOutcome::MarkerFailed;
        } catch (const dbmanage::EngineError &e) {
            tell(ui, u"[1001] Unable to connect to server at [%1]: %2"_s.arg(
                         QDir::toNativeSeparators(request.dataFolder), e.message()));
            return ConnectOutcome::NotConnected;
        }
    }
    // The maintenance marker is looked for only after connecting, so its refusal disconnects
    // again.
    if (QFileInfo::exists(request.dataFolder + u"DM.TXT"_s)) {
        dm.DisconnectOps();
        tell(ui, u"[1008] Server data maintenence is in progress. Try later."_s);
        return ConnectOutcome::NotConnected;
    }
    // A read-only folder is only noted; the connection goes ahead, and the checks then skip every
    // write.
    if (dm.adcOps.isReadOnly() && ui.info)
        ui.info(u"The data folder [%1] is read-only for this user: records can be browsed but not changed."_s.arg(
            QDir::toNativeSeparators(request.dataFolder)));

    bool passed = false;
    // Errors of these four kinds become a refusal: passed stays false and the connection is closed
    // below.
    try {
        passed = checkAtConnect(dm, request, working, readRevision);
    } catch (const dbmanage::EngineError &e) {
        tell(ui, e.message());
    } catch (const structure::StructureError &e) {
        tell(ui, e.message());
    } catch (const ini::IniFileError &e) {
        tell(ui, e.message());
    } catch (const dbmanage::datafolder::DataFolderError &e) {
        tell(ui, e.message());
    }
    if (!passed) {
        dm.DisconnectOps();
        return ConnectOutcome::NotConnected;
    }
    if (revision)
        *revision = readRevision;
    return ConnectOutcome::Connected;
}

}  // namespace twq::core::startup
