#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace twq::core {

// The workstation's own settings file ("TarnwickQ.ini" of the temporary folder): the
// "ADS"/"ForceADSRemote" switch and the list-view settings of section "dmOps".
class WorkstationSettings
{
public:
    // Reads the file; the view settings are written back by Save().
    void Bind(const QString &iniPath);
    QString path() const { return m_iniPath; }
    bool forceAdsRemote() const { return m_forceAdsRemote; }

    static const QStringList &viewSettingKeys();  // "AcftMaintView", … "FltLogView"
    int viewSetting(const QString &key) const { return m_viewSettings.value(key); }
    void setViewSetting(const QString &key, int value) { m_viewSettings[key] = value; }
    // Writes the view settings (nothing while no file is bound). Throws ini::IniFileError.
    void Save() const;

private:
    QString m_iniPath;
    bool m_forceAdsRemote = false;
    QHash<QString, int> m_viewSettings;
};

}  // namespace twq::core
