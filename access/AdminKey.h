#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace twq::access {

// The administrator password that guards this program, kept only as a password hash (see
// core::login::PasswordHash) in the program's settings file "TWAccess.INI", section
// "Defaults", key "TWKey". Without that key the hash of the built-in initial password applies,
// which the administrator is expected to change at once.
class AdminKey
{
public:
    static QString settingsFileName();  // "TWAccess.INI"
    static QString section();           // "Defaults"
    static QString key();               // "TWKey"
    static QString defaultHash();

    // The key of that settings file (missing file or key: the default).
    static AdminKey fromSettings(const QString &iniPath);

    QString hash() const { return m_hash; }
    bool verify(const QString &typed) const;

    enum class Change { Changed, OldPasswordWrong };
    // The administrator's change: the old password must verify, then the hash of the new one is
    // written into the settings file. Throws ini::IniFileError when the file cannot be
    // written, core::login::LoginError when the password cannot be hashed.
    Change change(const QString &oldPassword, const QString &newPassword);

private:
    QString m_iniPath;
    QString m_hash;
};

// The administrator password asked at start: up to five attempts; `ask` gives the typed text or
// nothing for Cancel (which stops at once), `refused` tells of a wrong one ("Incorrect
// password. Try again."). True only for a password that verifies; the program ends otherwise.
constexpr int maxAdminAttempts = 5;
bool VerifyAdministrator(const AdminKey &key, const std::function<std::optional<QString>()> &ask,
                         const std::function<void(const QString &message)> &refused);

}  // namespace twq::access
