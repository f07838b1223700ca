#include "core/login/SupportLogin.h"

#include "base/ini/IniFile.h"
#include "core/login/PasswordHash.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::login {

QString SupportLogin::section()
{
    return u"Support"_s;
}

QString SupportLogin::defaultUserName()
{
    return u"BRISKNELL_SUPPORT"_s;
}

QString SupportLogin::defaultPasswordHash()
{
    // The maker's published support password, kept only as its hash.
    return u"$argon2id$v=19$m=65536,t=2,p=1$C9WWph9B5wL8TsA9plWrfg$+thModqOo4GVY2+Te8NK/VnW8CeL5YUBe0wMFsOyWYg"_s;
}

SupportLogin SupportLogin::fromIniFile(const QString &iniPath)
{
    const ini::IniFile file(iniPath);
    SupportLogin s;
    s.enabled = file.readBool(section(), u"Enabled"_s, true);
    s.userName = file.readString(section(), u"Username"_s, defaultUserName()).trimmed().toUpper();
    s.passwordHash = file.readString(section(), u"PasswordHash"_s, defaultPasswordHash());
    if (s.userName.isEmpty())
        s.enabled = false;
    return s;
}

bool SupportLogin::isSupportName(const QString &typedName) const
{
    return enabled && !userName.isEmpty() && typedName.trimmed().compare(userName, Qt::CaseInsensitive) == 0;
}

bool SupportLogin::matches(const QString &typedName, const QString &typedPassword) const
{
    return isSupportName(typedName) && PasswordHash::verify(passwordHash, typedPassword);
}

void SetSupportPassword(const QString &iniPath, const QString &password)
{
    ini::IniFile(iniPath).writeString(SupportLogin::section(), u"PasswordHash"_s, PasswordHash::hash(password));
}

} // namespace twq::core::login
