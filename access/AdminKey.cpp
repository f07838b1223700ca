/*
 * Holds the administrator password as a hash. fromSettings loads the hash from the ini file,
 * falling back to the built-in default. verify compares a typed password with it, and change
 * replaces it only after the old password verifies. VerifyAdministrator builds the start-up login
 * loop on verify.
 */
#include "access/AdminKey.h"

#include "base/ini/IniFile.h"
#include "core/login/PasswordHash.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace twq::access {

QString AdminKey::settingsFileName()
{
    return u"TWAccess.INI"_s;
}

QString AdminKey::section()
{
    return u"Defaults"_s;
}

QString AdminKey::key()
{
    return u"TWKey"_s;
}

// Used twice: as the ini fallback and as the replacement for a blank stored value.
QString AdminKey::defaultHash()
{
    // The built-in initial administrator password, kept only as its hash.
    return u"$argon2id$v=19$m=65536,t=2,p=1$I+FD5uW31cJS5xstLNXYng$AfOJtTk55I2PDyeP+VdDIb/gp++iK7BfPfRop27DUeM"_s;
}

AdminKey AdminKey::fromSettings(const QString &iniPath)
{
    AdminKey k;
    k.m_iniPath = iniPath;
    // Trimming makes a value of only spaces count as empty in the check below.
    k.m_hash = ini::IniFile(iniPath).readString(section(), key(), defaultHash()).trimmed();
    // An emptied key would lock the administrator out for good; the initial one applies instead.
    if (k.m_hash.isEmpty())
        k.m_hash = defaultHash();
    return k;
}

bool AdminKey::verify(const QString &typed) const
{
    return core::login::PasswordHash::verify(m_hash, typed);
}

// Nothing is written when the old password fails. m_hash is updated only after writeString
// returns, so an exception there keeps the old hash in memory.
AdminKey::Change AdminKey::change(const QString &oldPassword, const QString &newPassword)
{
    if (!verify(oldPassword))
        return Change::OldPasswordWrong;
    const QString newHash = core::login::PasswordHash::hash(newPassword);
    ini::IniFile(m_iniPath).writeString(section(), key(), newHash);
    // Only the owner may read or replace the key.
    QFile::setPermissions(m_iniPath, QFile::ReadOwner | QFile::WriteOwner);
    m_hash = newHash;
    return Change::Changed;
}

bool VerifyAdministrator(const AdminKey &key, const std::function<std::optional<QString>()> &ask,
                         const std::function<void(const QString &message)> &refused)
{
    // With five attempts, each wrong answer, the fifth included, calls refused. After the fifth
    // the loop ends with false. A Cancel ends it at once without calling refused.
    for (int attempt = 0; attempt < maxAdminAttempts; ++attempt) {
        const std::optional<QString> typed = ask();
        if (!typed)
            return false;
        if (key.verify(*typed))
            return true;
        refused(u"Incorrect password. Try again."_s);
    }
    return false;
}

}  // namespace twq::access
