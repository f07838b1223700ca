/*
 * Reads and writes aliases in the "Databases" section of an INI alias file, where each value is
 * "folder;letter", and lists the tables of the database that an alias or a folder points to.
 * WriteAlias builds the value with letterOf and withAddExtension, and ReadAliasFolder splits it
 * back. ListAliasTables uses ReadAliasFolder to choose the folder and the extension it appends to
 * each name.
 */
#include "dbmanage/structure/AliasFile.h"
#include "base/files/FileHelpers.h"

#include "base/ini/IniFile.h"
#include "dbmanage/engine/Connection.h"

#include <QFileInfo>

namespace twq::dbmanage::structure {

namespace {

const QString kSection = QStringLiteral("Databases");
// This is passed as readString's default so that a missing key can be told apart from an empty
// value. A stored value of exactly "~" also reads as missing.
const QString kNotFound = QStringLiteral("~");

QChar letterOf(TableType type)
{
    switch (type) {
    case TableType::Adt: return QLatin1Char('A');
    case TableType::Cdx: return QLatin1Char('C');
    case TableType::Ntx: return QLatin1Char('N');
    case TableType::Dictionary: break;
    }
    return QLatin1Char('D');
}

// The dot must come after the last slash and must not be the name's first character. For example,
// "dict.dat" gives "dict.add", "a.b/dict" gives "a.b/dict.add", and ".hidden" gives ".hidden.add".
QString withAddExtension(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash + 1 ? name.left(dot) : name) + QStringLiteral(".add");
}

}  // namespace

bool ReadAliasFolder(const QString &aliasFile, const QString &alias, QString &folder, TableType &type)
{
    const QString value = twq::ini::IniFile(aliasFile).readString(kSection, alias, kNotFound);
    if (value == kNotFound)
        return false;
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return true;
    const QString path = value.left(semicolon);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without any "/" is taken whole rather than read as the root folder.
    folder = slash < 0 ? files::withTrailingSlash(path) : path.left(slash + 1);
    // Only the first character after ";" counts. An empty letter, as in "folder;", falls through
    // to the dictionary kind.
    const QString letter = value.mid(semicolon + 1, 1).toUpper();
    if (letter == QLatin1String("A"))
        type = TableType::Adt;
    else if (letter == QLatin1String("C"))
        type = TableType::Cdx;
    else if (letter == QLatin1String("N"))
        type = TableType::Ntx;
    else
        type = TableType::Dictionary;
    return true;
}

void WriteAlias(const QString &aliasFile, const QString &alias, const QString &folder, TableType type,
                const QString &dictionaryName)
{
    QString path = files::withTrailingSlash(folder);
    if (type == TableType::Dictionary && !dictionaryName.isEmpty())
        path += withAddExtension(dictionaryName);
    twq::ini::IniFile(aliasFile).writeString(kSection, alias, path + QLatin1Char(';') + letterOf(type));
}

QStringList ListAliasTables(const QString &aliasFile, const QString &aliasOrFolder, bool keepExtensions)
{
    QString folder = aliasOrFolder;
    TableType type = TableType::Adt;
    // An alias whose value has no ";" also returns true with folder unchanged, so both that case
    // and a missing alias use the given text as the folder.
    if (!ReadAliasFolder(aliasFile, aliasOrFolder, folder, type)) {
        folder = aliasOrFolder;
        type = TableType::Adt;
    }
    folder = files::withTrailingSlash(folder);
    // Checking for the file first makes a folder without a database give an empty list instead of
    // an open failure.
    if (!QFileInfo(folder + Connection::databaseFileName()).isFile())
        return {};
    Connection connection;
    ConnectOptions options;
    options.createIfMissing = false;
    connection.open(folder, options);
    // Only the Adt kind gives ".ADT"; every other kind gives ".DBF".
    const QString extension = type == TableType::Adt ? QStringLiteral(".ADT") : QStringLiteral(".DBF");
    QStringList names;
    for (const QString &name : connection.tableNames())
        names.append(keepExtensions ? name.toUpper() + extension : name.toUpper());
    names.sort();
    return names;
}

}  // namespace twq::dbmanage::structure
