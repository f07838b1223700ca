#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace twq::dbmanage::backup {

// Holds a data folder for maintenance without a window (backup, restore, pack from the
// command line): refuses while other workstations are connected (their presence markers
// "*.~~~") or another maintenance runs ("DM.TXT"), then holds its own presence marker and
// "DM.TXT" until destroyed. A folder that does not exist is held trivially.
class MaintenanceScope
{
public:
    MaintenanceScope(const QString &dataFolder, const QString &ownMarkerName, const QString &applicationTitle);
    ~MaintenanceScope();
    MaintenanceScope(const MaintenanceScope &) = delete;
    MaintenanceScope &operator=(const MaintenanceScope &) = delete;

    // Empty when held; otherwise the message for the user.
    const std::optional<QString> &refusal() const { return m_refusal; }

private:
    QString m_folder;
    QString m_marker;
    bool m_heldMarker = false;
    bool m_heldMaintenance = false;
    std::optional<QString> m_refusal;
};

// "Reindex && Pack Files" without a window: every table's index tags rebuilt, then the
// database file compacted (deleted rows' space given back). Lines go to `status`. Throws
// EngineError.
void PackDataFolder(const QString &dataFolder, const std::function<void(const QString &)> &status);

}  // namespace twq::dbmanage::backup
