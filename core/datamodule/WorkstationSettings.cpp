/*
 * Loads one ini file's "ADS"/"ForceADSRemote" flag and the integer view settings of section
 * "dmOps", keyed by a fixed name list, and writes only those view settings back to the path Bind
 * remembered.
 */
#include "core/datamodule/WorkstationSettings.h"

#include "base/ini/IniFile.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core {

const QStringList &WorkstationSettings::viewSettingKeys()
{
    static const QStringList keys{u"AcftMaintView"_s, u"AcftCompView"_s,   u"AcftCompOrder"_s, u"AcftMaintOrder"_s,
                                  u"InventoryView"_s, u"InventoryOrder"_s, u"DMIView"_s,       u"CarryoverView"_s,
                                  u"SquawkView"_s,    u"WorkCardView"_s,   u"FltLogView"_s};
    return keys;
}

void WorkstationSettings::Bind(const QString &iniPath)
{
    m_iniPath = iniPath;
    const ini::IniFile settings(iniPath);
    m_forceAdsRemote = settings.readBool(u"ADS"_s, u"ForceADSRemote"_s, false);
    // A key missing from the file reads as 0, so every listed key has an entry after Bind.
    for (const QString &key : viewSettingKeys())
        m_viewSettings[key] = settings.readInteger(u"dmOps"_s, key, 0);
}

void WorkstationSettings::Save() const
{
    if (m_iniPath.isEmpty())
        return;
    ini::IniFile settings(m_iniPath);
    for (const QString &key : viewSettingKeys())
        settings.writeInteger(u"dmOps"_s, key, m_viewSettings.value(key));
}

}  // namespace twq::core
