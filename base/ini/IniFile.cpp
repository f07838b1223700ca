/*
 * Reads and writes a Windows-style INI settings file by holding it as a list of lines, each with
 * its original bytes and line ending, so a change touches only the lines it must. load splits the
 * file into classified Lines, the read methods search those lines by section and key without
 * regard to case, and save joins them back and replaces the file through QSaveFile. Each write
 * method first checks the names, then holds a WriteLock on a file beside the settings file for the
 * whole load, change and save, so writers on different workstations take turns.
 */
#include "base/ini/IniFile.h"

#include "base/text/BoolText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twq::ini {

namespace {

// Other covers blank lines, comments and any line that is neither a header nor a usable key=value
// pair; such lines are only kept, moved or removed, never read for values.
enum class LineKind { Other, Section, Key };

// One line of the file in two forms: the decoded text, which classifying and reading use, and the
// raw bytes, which save writes out.
struct Line
{
    QString text;  // as read, without the line ending
    LineKind kind = LineKind::Other;
    QString name;         // section or key name, trimmed
    QString value;        // key lines: the value, trimmed
    QByteArray raw;       // the line's bytes as in the file: an untouched line is written back
    QByteArray ending;    // as is, whatever its encoding or line ending
    bool written = true;  // made or changed by this program (not as read)
};

// The file as lines, so a write can change one line and keep everything else as it was.
struct Document
{
    QList<Line> lines;
    QByteArray eol = "\n";  // for lines this program writes: the file's first line ending
    // Set when the file began with the UTF-8 byte-order mark; load strips the mark before
    // splitting lines so the first line classifies normally, and save puts it back.
    bool bom = false;
};

// Sorts one line of text into a header, a key or another line. A header needs only a leading '['
// after trimming; without a ']' the rest of the line is the name, so "[System" names System. For "
// DBVersion = 12 " the name is DBVersion and the value 12. raw starts as the UTF-8 of the text,
// which is how lines made here are written; load replaces it with the bytes it read.
Line classify(const QString &text)
{
    Line line;
    line.text = text;
    line.raw = text.toUtf8();
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        line.kind = LineKind::Section;
        line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        return line;
    }
    // Blank lines and lines starting with ';' stay Other.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    // No '=' (eq is -1) or a leading '=' (eq is 0) leaves the line as Other. Only the first '='
    // splits, so "Connect=Driver=SQL;Server=host" has the value Driver=SQL;Server=host.
    if (eq <= 0)
        return line;
    line.kind = LineKind::Key;
    line.name = trimmed.left(eq).trimmed();
    line.value = trimmed.mid(eq + 1).trimmed();
    if (line.name.isEmpty())
        line.kind = LineKind::Other;
    return line;
}

// Splits the file at each '\n' into Lines; a "\r\n" ending is kept whole and a last line without
// '\n' gets an empty ending, so the bytes "[A]\r\nx=1" give two lines with the endings "\r\n" and
// "". A file that ends in '\n' gives no empty line after it, and an empty file gives no lines.
Document load(const QString &path)
{
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return doc;  // a missing or unreadable file reads as empty
    QByteArray bytes = file.readAll();
    // The byte-order mark is dropped here so it cannot become part of the first section or key
    // name.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = true;
        bytes.remove(0, 3);
    }
    bool eolKnown = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        QByteArray ending;
        if (end < 0) {
            end = bytes.size();
        } else {
            ending = "\n";
            // end > start guards an empty first line, where end - 1 would fall before the data.
            if (end > start && bytes.at(end - 1) == '\r') {
                --end;
                ending = "\r\n";
            }
        }
        // Only the first line ending found decides doc.eol; a file with no '\n' at all keeps "\n".
        if (!ending.isEmpty() && !eolKnown) {
            doc.eol = ending;
            eolKnown = true;
        }
        const QByteArray raw = bytes.mid(start, end - start);
        Line line = classify(QString::fromUtf8(raw));
        line.raw = raw;
        line.ending = ending;
        line.written = false;
        doc.lines.append(line);
        // Adding ending.size() steps past "\n" or "\r\n"; for a last line without an ending, start
        // reaches the end of the data and the loop stops.
        start = end + ending.size();
    }
    return doc;
}

// Rebuilds the file from each line's raw bytes and ending, with the byte-order mark first when
// load found one, and replaces the file in one step. doc is taken by reference because the endings
// given to lines here stay set on them.
void save(const QString &path, Document &doc)
{
    QByteArray bytes;
    if (doc.bom)
        bytes = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        Line &line = doc.lines[i];
        // A line this program wrote gets the file's line ending; so does a last line that now
        // has lines after it.
        if (line.ending.isEmpty() && (line.written || i + 1 < doc.lines.size()))
            line.ending = doc.eol;
        bytes += line.raw + line.ending;
    }
    // QSaveFile writes to a temporary file and renames it over the target on commit, so readers
    // see the old file or the new one, never a part. Any failed step throws and the old file
    // stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw IniFileError(QStringLiteral("Unable to write the settings file %1: %2").arg(path, file.errorString()));
}

// Workstations change the shared settings file by reading, changing and replacing it; this
// advisory lock on a file beside it ("<name>.lck") makes each such change whole, so no
// workstation's write is lost to another's. (The settings file itself is replaced on every
// write, so it cannot carry the lock.)
class WriteLock
{
public:
    // Opens or creates the lock file, then tries every 5 ms for up to kWaitMs for an exclusive
    // lock; it returns holding the lock or throws IniFileError with the descriptor closed.
    explicit WriteLock(const QString &path)
    {
        const QString lockPath = path + QStringLiteral(".lck");
        const QByteArray native = QFile::encodeName(lockPath);
        struct stat st = {};
        // The lock file takes the settings file's read and write bits, or 0666 when the settings
        // file does not exist yet.
        const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0666) : 0666;
        m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        // Only a missing lock file is created; with O_EXCL, when two workstations create it at
        // once one of them gets EEXIST and opens the file the other made.
        if (m_fd < 0 && errno == ENOENT) {
            m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            // fchmod sets the mode again because the mode given to open is reduced by the process
            // umask.
            if (m_fd >= 0)
                ::fchmod(m_fd, mode);  // every workstation's user writes the settings file
            else if (errno == EEXIST)
                m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        }
        if (m_fd < 0)
            throw IniFileError(
                QStringLiteral("Unable to lock the settings file %1 for writing: %2 cannot be opened (%3).")
                    .arg(path, lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        // A zeroed flock with l_start and l_len both 0 locks the whole file, from its start to any
        // length.
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
#ifdef F_OFD_SETLK
            // Open-file-description locks belong to the descriptor rather than the process, so two
            // threads of one process with their own descriptors exclude each other, as the
            // concurrent test needs; F_SETLK is used where F_OFD_SETLK is not defined.
            const int rc = ::fcntl(m_fd, F_OFD_SETLK, &fl);
#else
            const int rc = ::fcntl(m_fd, F_SETLK, &fl);
#endif
            if (rc == 0)
                return;
            const int error = errno;
            // EAGAIN and EACCES mean another descriptor holds the lock and EINTR an interrupted
            // call; these are retried, while any other error ends the wait at once.
            if (error != EINTR && error != EAGAIN && error != EACCES) {
                ::close(m_fd);
                throw IniFileError(QStringLiteral("Unable to lock the settings file %1 for writing (%2).")
                                       .arg(path, QString::fromLocal8Bit(std::strerror(error))));
            }
            // After ten seconds of waiting the write is refused rather than blocking the program
            // any longer.
            if (waited.elapsed() > kWaitMs) {
                ::close(m_fd);
                throw IniFileError(
                    QStringLiteral("The settings file %1 is being written by another workstation. Try again.")
                        .arg(path));
            }
            QThread::msleep(5);
        }
    }
    // Closing the descriptor drops the lock, so the lock lasts exactly as long as this object;
    // copying is deleted because a copy would close the same descriptor a second time.
    ~WriteLock()
    {
        ::close(m_fd);
    }  // releases the lock
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    static constexpr qint64 kWaitMs = 10000;
    int m_fd = -1;
};

// Section and key names match regardless of letter case, so "SYSTEM" matches "System".
bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first line of `key` in `section`, or -1.
qsizetype findKey(const Document &doc, const QString &section, const QString &key)
{
    bool inSection = false;
    // inSection is reset at each header, so a key under a later header with the same name is still
    // found when the first such section lacks it.
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Line &line = doc.lines.at(i);
        if (line.kind == LineKind::Section)
            inSection = same(line.name, section);
        else if (inSection && line.kind == LineKind::Key && same(line.name, key))
            return i;
    }
    return -1;
}

// Only the first header with the name counts; writeString adds new keys under that one.
qsizetype findSection(const Document &doc, const QString &section)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines.at(i).kind == LineKind::Section && same(doc.lines.at(i).name, section))
            return i;
    }
    return -1;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Refuses names that would read back differently: a section with ']' or a key with '=' would be
// cut short, a key starting with '[' or ';' would read as a header or a comment, and a line break
// would start a new line.
void checkNames(const QString &path, const QString &section, const QString &key)
{
    if (section.trimmed().isEmpty() || hasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw IniFileError(QStringLiteral("Invalid section name \"%1\" for the settings file %2.").arg(section, path));
    const QString k = key.trimmed();
    if (k.isEmpty() || hasLineBreak(key) || key.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';')))
        throw IniFileError(QStringLiteral("Invalid key name \"%1\" for the settings file %2.").arg(key, path));
}

}  // namespace

bool IniFile::exists() const
{
    // isFile is false both for a missing path and for a folder, so a folder of that name counts as
    // no file.
    return QFileInfo(m_path).isFile();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Each read loads the whole file again, so it sees writes made since then by any workstation.
    const Document doc = load(m_path);
    const qsizetype i = findKey(doc, section, key);
    return i < 0 ? defaultValue : doc.lines.at(i).value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key reads as empty text, which fails every parse below and gives the default.
    const QString text = readString(section, key).trimmed();
    bool ok = false;
    int value = 0;
    // "0x1F" parses as hexadecimal 1F, giving 31, and "$10" gives 16; toInt reports trailing text
    // as a failure, so "12abc" gives the default.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Texts that parseBoolText accepts decide first, so "False" or "off" give false; any other
    // text goes through readInteger with 1 or 0 as the default, so "twelve" gives the default and
    // "42" gives true.
    const QString text = readString(section, key, QString());
    if (const std::optional<bool> value = text::parseBoolText(text))
        return *value;
    // Any other number (hexadecimal too) counts as a flag set, as it always has.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    // Headers repeated in any letter case appear once, under their first spelling.
    for (const Line &line : load(m_path).lines) {
        if (line.kind != LineKind::Section)
            continue;
        if (!names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    bool inSection = false;
    // Keys under every header with this name are merged, each name once, as spelt where it first
    // appears.
    for (const Line &line : load(m_path).lines) {
        if (line.kind == LineKind::Section)
            inSection = same(line.name, section);
        else if (inSection && line.kind == LineKind::Key && !keys.contains(line.name, Qt::CaseInsensitive))
            keys.append(line.name);
    }
    return keys;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load(m_path), section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKey(load(m_path), section, key) >= 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names and value are checked before the lock is taken, so refused text never touches the file
    // or creates the lock file.
    checkNames(m_path, section, key);
    if (hasLineBreak(value))
        throw IniFileError(QStringLiteral("A value for [%1] %2 in %3 holds a line break.").arg(section, key, m_path));
    // The lock is held from the load through the save; without it two writers could load the same
    // file and the later save would drop the other's change.
    const WriteLock lock(m_path);
    Document doc = load(m_path);
    const qsizetype existing = findKey(doc, section, key);
    if (existing >= 0) {
        Line &line = doc.lines[existing];
        const QByteArray ending = line.ending;
        // The rebuilt line keeps the key as spelt in the file and its own line ending, but the
        // blanks around '=' are dropped: "DBVersion = 12" becomes "DBVersion=13".
        line = classify(line.name + QLatin1Char('=') + value);
        line.ending = ending;
    } else if (const qsizetype header = findSection(doc, section); header >= 0) {
        // After the section's last line that is not blank, so the blank line before the next
        // section stays where it was.
        qsizetype at = header + 1;
        for (qsizetype i = header + 1; i < doc.lines.size() && doc.lines.at(i).kind != LineKind::Section; ++i) {
            if (!doc.lines.at(i).text.trimmed().isEmpty())
                at = i + 1;
        }
        doc.lines.insert(at, classify(key.trimmed() + QLatin1Char('=') + value));
    } else {
        // A new section is set off from the text before it by one blank line; an empty file gets
        // no blank line.
        if (!doc.lines.isEmpty() && !doc.lines.last().text.trimmed().isEmpty())
            doc.lines.append(classify(QString()));
        doc.lines.append(classify(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
        doc.lines.append(classify(key.trimmed() + QLatin1Char('=') + value));
    }
    save(m_path, doc);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    // A missing file has nothing to delete, and returning here keeps the lock file from being
    // created beside it.
    if (!exists())
        return;
    const WriteLock lock(m_path);
    Document doc = load(m_path);
    bool changed = false;
    // findKey runs again after each removal because removeAt shifts the later indexes; the loop
    // ends only when no line of the key is left under any header with this name.
    for (qsizetype i = findKey(doc, section, key); i >= 0; i = findKey(doc, section, key)) {
        doc.lines.removeAt(i);
        changed = true;
    }
    if (changed)
        save(m_path, doc);
}

void IniFile::eraseSection(const QString &section)
{
    if (!exists())
        return;
    const WriteLock lock(m_path);
    Document doc = load(m_path);
    bool changed = false;
    // Each section with this name goes in turn, from its header up to the next header or the end,
    // so comments and blank lines inside it go too, including a blank line just before the next
    // section.
    for (qsizetype header = findSection(doc, section); header >= 0; header = findSection(doc, section)) {
        qsizetype end = header + 1;
        while (end < doc.lines.size() && doc.lines.at(end).kind != LineKind::Section)
            ++end;
        doc.lines.remove(header, end - header);
        changed = true;
    }
    if (changed)
        save(m_path, doc);
}

}  // namespace twq::ini
