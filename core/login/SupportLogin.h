#pragma once

#include <QString>

namespace twq::core::login {

// The maker's support login: a name and password that log in with every permission and need no
// users record. It is a setting of the workstation, never of the shared data folder, in section
// "Support" of the workstation's settings file ("TarnwickQ.ini" in the temporary folder, which
// starts as a copy of the program folder's, so an installation can ship it switched off):
//   Enabled      1 (default) or 0
//   Username     default BRISKNELL_SUPPORT
//   PasswordHash a hash made by PasswordHash::hash; by default the hash of the maker's password
// Only a hash is ever kept, in the settings file as in the program.
struct SupportLogin
{
    static QString section();            // "Support"
    static QString defaultUserName();    // "BRISKNELL_SUPPORT"
    static QString defaultPasswordHash();

    bool enabled = true;
    QString userName = defaultUserName();
    QString passwordHash = defaultPasswordHash();

    // The settings of that file; a missing file or key gives the default.
    static SupportLogin fromIniFile(const QString &iniPath);

    // Whether the typed name is the support name (letter case ignored) while it is enabled.
    bool isSupportName(const QString &typedName) const;
    // Whether the typed name and password are the support login's (the password upper-cased
    // like every password).
    bool matches(const QString &typedName, const QString &typedPassword) const;
};

// Writes the hash of a new support password into the settings file. Throws ini::IniFileError or
// LoginError.
void SetSupportPassword(const QString &iniPath, const QString &password);

} // namespace twq::core::login
