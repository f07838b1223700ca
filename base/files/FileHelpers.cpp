/*
 * Path and folder helpers built on Qt and statfs: telling network folders from local ones, finding
 * a path's file server, testing whether a folder can be written, copying and deleting files by
 * wildcard mask, and taking apart or padding path text. Both mask operations go through one filter
 * that treats "*.*" as every file and also lists hidden and system files. The helpers that take a
 * path which may not exist yet first climb to its nearest existing ancestor before asking the file
 * system.
 */
#include "base/files/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <sys/vfs.h>

using namespace Qt::Literals::StringLiterals;

namespace twq::files {

namespace {

QStringList filesMatching(const QDir &folder, const QString &mask)
{
    // "*.*" means every file to Windows users, also those without an extension.
    const QString filter = mask == u"*.*"_s ? u"*"_s : mask;
    // Hidden and system files are listed too, so the mask operations also reach dot files.
    return folder.entryList({filter}, QDir::Files | QDir::Hidden | QDir::System);
}

constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kFuseMagic = 0x65735546;
constexpr long kAfsMagic = 0x5346414F;
constexpr long kCodaMagic = 0x73757245;
constexpr long kNcpMagic = 0x564C;
constexpr long kV9fsMagic = 0x01021997;
constexpr long kCephMagic = 0x00C36400;

}  // namespace

bool isLocalFolder(const QString &folder)
{
    struct statfs st = {};
    // A folder that statfs cannot examine is reported as local, not as a network folder.
    if (::statfs(QFile::encodeName(folder).constData(), &st) != 0)
        return true;
    // Only the low 32 bits are compared, so a sign-extended f_type still matches constants above
    // 0x7FFFFFFF such as kCifsMagic.
    const long magic = long(st.f_type) & 0xFFFFFFFFL;
    switch (magic) {
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic:
    case kSmb2Magic:
    case kFuseMagic:
    case kAfsMagic:
    case kCodaMagic:
    case kNcpMagic:
    case kV9fsMagic:
    case kCephMagic: return false;
    default: return true;
    }
}

bool isWritableFolder(const QString &folder)
{
    QTemporaryFile probe(withTrailingSlash(folder) + u"twq-write-test-XXXXXX"_s);
    // The test is whether a uniquely named file can be created there; QTemporaryFile removes the
    // file again when probe goes out of scope.
    return probe.open();
}

QString fileServerOfDevice(const QString &device)
{
    // For example, "//server/share/dir" gives "server", "host:/export" gives "host", and a device
    // such as "/dev/sda1" comes back unchanged.
    if (device.startsWith(u"//"))
        return device.mid(2).section(u'/', 0, 0);
    const qsizetype colon = device.indexOf(u":/");
    if (colon > 0)
        return device.left(colon);
    return device;
}

QString fileServerOf(const QString &path)
{
    QFileInfo info(path);
    // Climbs to the nearest existing ancestor, because QStorageInfo needs an existing path to find
    // its mount.
    while (!info.exists() && !info.absolutePath().isEmpty() && info.absoluteFilePath() != u"/")
        info = QFileInfo(info.absolutePath());
    return fileServerOfDevice(QString::fromLocal8Bit(QStorageInfo(info.absoluteFilePath()).device()));
}

QString withTrailingSlash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // Returns everything before the last slash: "a/b/c" gives "a/b", while "c" and "/c" both give
    // an empty string.
    return slash < 0 ? QString() : path.left(slash);
}

QString baseName(const QString &path)
{
    // completeBaseName keeps the inner dots, so "x/b.tar.gz" gives "b.tar".
    return QFileInfo(path).completeBaseName();
}

bool isLocal(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists() && !info.isRoot()) {
        const QString above = info.absolutePath();
        // Stops when a path's parent is the path itself, so the climb always ends.
        if (above == info.absoluteFilePath())
            break;
        info = QFileInfo(above);
    }
    return isLocalFolder(info.absoluteFilePath());
}

int copyByMask(const QString &sourceFolder, const QString &targetFolder, const QString &mask, bool overwrite)
{
    const QDir source(sourceFolder);
    const QDir target(targetFolder);
    // A missing or empty folder name copies nothing and returns 0 instead of failing.
    if (sourceFolder.isEmpty() || targetFolder.isEmpty() || !source.exists() || !target.exists())
        return 0;
    int copied = 0;
    for (const QString &name : filesMatching(source, mask)) {
        const QString to = target.filePath(name);
        if (QFileInfo::exists(to)) {
            if (!overwrite)
                continue;
            // The old file is removed first because QFile::copy does not replace an existing
            // target.
            QFile::remove(to);
        }
        if (QFile::copy(source.filePath(name), to))
            ++copied;
    }
    return copied;
}

int deleteByMask(const QString &pathWithMask)
{
    const QFileInfo info(pathWithMask);
    const QDir folder = info.dir();
    int deleted = 0;
    for (const QString &name : filesMatching(folder, info.fileName()))
        if (QFile::remove(folder.filePath(name)))
            ++deleted;
    return deleted;
}

QString padRight(const QString &text, QChar fill, int length)
{
    // Pads up to length but never cuts, so longer text is returned whole.
    return text.leftJustified(length, fill);
}

}  // namespace twq::files
