/*
 * Reads the support login's settings from an INI file and checks typed names and passwords against
 * them. fromIniFile starts from the defaults and switches the login off for a file it cannot
 * trust. It then reads each key over its default. matches needs both the enabled name and a
 * verified hash, and SetSupportPassword writes a new hash, then strips group and other write
 * access.
 */
#include "core/login/SupportLogin.h"

#include "base/ini/IniFile.h"
#include "base/text/BoolText.h"
#include "core/login/PasswordHash.h"

#include <QFile>
#include <QFileInfo>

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

QString SupportLogin::systemSettingsPath()
{
    return u"/etc/tarnwickqrv/support.ini"_s;
}

std::optional<bool> SupportLogin::parseEnabled(const QString &text)
{
    // A blank value lets the caller's default, on, apply.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Anything that is not a yes or no, a typo included, keeps the door shut.
    return text::parseBoolText(text).value_or(false);
}

SupportLogin SupportLogin::fromIniFile(const QString &iniPath)
{
    SupportLogin s;
    const QFileInfo info(iniPath);
    if (info.exists()) {
        // Checked before reading; a missing file skips this test and yields the defaults.
        const QFile::Permissions others = QFile::WriteGroup | QFile::WriteOther;
        if (!info.isReadable() || (info.permissions() & others)) {
            s.enabled = false;
            return s;
        }
    }
    const ini::IniFile file(iniPath);
    s.enabled = parseEnabled(file.readString(section(), u"Enabled"_s)).value_or(true);
    s.userName = file.readString(section(), u"Username"_s, defaultUserName()).trimmed().toUpper();
    s.passwordHash = file.readString(section(), u"PasswordHash"_s, defaultPasswordHash());
    // A blank Username switches the login off; isSupportName refuses an empty name as well.
    if (s.userName.isEmpty())
        s.enabled = false;
    return s;
}

SupportLogin SupportLogin::fromSystemSettings()
{
    return fromIniFile(systemSettingsPath());
}

bool SupportLogin::isSupportName(const QString &typedName) const
{
    return enabled && !userName.isEmpty() && typedName.trimmed().compare(userName, Qt::CaseInsensitive) == 0;
}

bool SupportLogin::matches(const QString &typedName, const QString &typedPassword) const
{
    // Name first, so the slow hash is computed only for the support name.
    return isSupportName(typedName) && PasswordHash::verify(passwordHash, typedPassword);
}

void SetSupportPassword(const QString &iniPath, const QString &password)
{
    ini::IniFile(iniPath).writeString(SupportLogin::section(), u"PasswordHash"_s, PasswordHash::hash(password));
    // Written with the process's umask; the file counts only while nobody else may write it.
    QFile::setPermissions(iniPath, QFile::permissions(iniPath) & ~(QFile::WriteGroup | QFile::WriteOther));
}

}  // namespace twq::core::login
