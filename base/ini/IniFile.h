#pragma once

#include "base/error/Error.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace twq::ini {

// A settings file could not be written, or a value cannot be represented in one.
class IniFileError : public twq::Error
{
public:
    static constexpr int Code = 8006;
    explicit IniFileError(const QString &message) : Error(Code, message) {}
};

// A settings file with Windows INI semantics: "[Section]" headers, "key=value" lines, section
// and key names compared without regard to case, the value being everything after the first
// "=" with blanks around it dropped, no quoting and no escapes, ";" starting a comment line.
// When a key appears twice the first one counts.
//
// Every read looks at the file as it is on disk now and every write goes to disk at once: the
// data folder's settings file is shared by workstations, so nothing is cached. A write holds
// an advisory lock on "<file>.lck" beside the file from its read to its replace, so concurrent
// writers never lose each other's changes; it keeps every line it does not change byte for
// byte (comments, order, line endings, bytes that are not UTF-8) and replaces the file
// atomically. A missing file reads as empty; the first write creates it.
class IniFile
{
public:
    explicit IniFile(const QString &path) : m_path(path) {}

    const QString &path() const { return m_path; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // Stored as an integer: non-zero is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;

    QStringList readSections() const;                       // in file order, as spelt there
    QStringList readSection(const QString &section) const;  // the section's keys, in file order
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Writes throw IniFileError when the file cannot be written, or when a name or value
    // holds a line break (or a key holds "=", a section "]"): such text would change the
    // meaning of the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    QString m_path;
};

}  // namespace twq::ini
