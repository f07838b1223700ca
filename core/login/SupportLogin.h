#pragma once

#include <QString>

#include <optional>

namespace twq::core::login {

// The maker's support login: a name and password that log in with every permission and need no
// users record. Its settings are the installation's, kept where only the administrator can
// write: section "Support" of the system-wide settings file (systemSettingsPath()), never the
// user's own "TarnwickQ.ini" or the shared data folder, which an ordinary user can write:
//   Enabled      on by default; 0, false, no or off (any letter case) switch it off
//   Username     default BRISKNELL_SUPPORT
//   PasswordHash a hash made by PasswordHash::hash; by default the hash of the maker's password
// Only a hash is ever kept, in the settings file as in the program.
struct SupportLogin
{
    static QString section();          // "Support"
    static QString defaultUserName();  // "BRISKNELL_SUPPORT"
    static QString defaultPasswordHash();
    // "/etc/tarnwickqrv/support.ini". Deliberately not taken from the environment, which each
    // user sets for himself.
    static QString systemSettingsPath();

    bool enabled = true;
    QString userName = defaultUserName();
    QString passwordHash = defaultPasswordHash();

    // The settings of that file; a missing file or key gives the default. A file that exists
    // but cannot be read, or that users other than its owner may write, switches the support
    // login off: its settings could not be trusted. So does an `Enabled` value that is not
    // clearly on (1, true, yes, on).
    static SupportLogin fromIniFile(const QString &iniPath);
    // The settings of the system-wide file.
    static SupportLogin fromSystemSettings();

    // An `Enabled` text read as a boolean: nullopt for an empty value (the default applies).
    static std::optional<bool> parseEnabled(const QString &text);

    // Whether the typed name is the support name (letter case ignored) while it is enabled.
    bool isSupportName(const QString &typedName) const;
    // Whether the typed name and password are the support login's (the password upper-cased
    // like every password).
    bool matches(const QString &typedName, const QString &typedPassword) const;
};

// Writes the hash of a new support password into the settings file (the administrator's tool
// for the system-wide file). Throws ini::IniFileError or LoginError.
void SetSupportPassword(const QString &iniPath, const QString &password);

}  // namespace twq::core::login
