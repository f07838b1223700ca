/*
 * Maps table and record locks onto one-byte fcntl locks in a shared lock file, each at an offset
 * hashed from the lower-cased table name and, for records, the row id. Within the connection, a
 * count of readers and writers for each offset decides when a kernel lock is taken or dropped.
 * Nested locks therefore cost a system call only on the first take and the last release. Without
 * an open descriptor, every lock succeeds and every release does nothing.
 */
#include "dbmanage/engine/RecordLocks.h"

#include "dbmanage/engine/EngineError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twq::dbmanage {

namespace {

// Table bytes and record bytes live in separate ranges of the (sparse, never written) lock file.
constexpr qint64 kTableBase = qint64(1) << 32;
// Table offsets lie in [2^32, 2^32+2^30) and record offsets in [2^40, 2^40+2^61), so a table byte
// and a record byte never coincide. Two records may still hash to the same byte and then conflict
// with each other.
constexpr qint64 kRecordBase = qint64(1) << 40;
constexpr qint64 kRecordSpan = qint64(1) << 61;

quint64 hash64(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    // The first eight digest bytes, read little-endian, form the 64-bit hash.
    return qFromLittleEndian<quint64>(digest.constData());
}

qint64 tableOffset(const QString &table)
{
    return kTableBase + qint64(hash64(table.toLower()) % (quint64(1) << 30));
}

qint64 recordOffset(const QString &table, qint64 rowId)
{
    return kRecordBase
           + qint64(hash64(table.toLower() + QLatin1Char(':') + QString::number(rowId)) % quint64(kRecordSpan));
}

}  // namespace

RecordLocks::~RecordLocks()
{
    close();
}

namespace {

int openLockFile(const QByteArray &path, unsigned mode)
{
    // An existing file is opened first, and only a missing one is created with O_EXCL, so exactly
    // one creator sets its mode.
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        if (fd >= 0)
            ::fchmod(fd, mode_t(mode));  // the umask must not narrow it for the other users
        else if (errno == EEXIST)
            fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);  // another workstation was quicker
    }
    return fd;
}

// Whether the file system takes byte locks on this descriptor at all.
bool locksWork(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // This only queries byte 0 to see whether the file system answers lock requests; no lock is
    // taken.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
#ifdef F_OFD_GETLK
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
#else
    return ::fcntl(fd, F_GETLK, &fl) == 0;
#endif
}

}  // namespace

void RecordLocks::open(const QString &lockFilePath, unsigned mode, bool readOnly)
{
    close();
    if (lockFilePath.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(lockFilePath);
    // Only the read and write bits of mode are kept: 0755 becomes 0644.
    int fd = openLockFile(path, mode & 0666u);
    // The open error is saved before the read-only fallback can overwrite errno.
    int error = fd < 0 ? errno : 0;
    if (fd < 0 && readOnly)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && !locksWork(fd)) {
        // A failed lock test with errno at zero is reported as EINVAL.
        error = errno ? errno : EINVAL;
        ::close(fd);
        fd = -1;
    }
    // A read-only connection without a usable file carries on with locking disabled (m_fd stays
    // -1).
    if (fd < 0 && !readOnly) {
        throw EngineError(
            ErrorCode::ConnectFailed,
            QStringLiteral("Error 6420: The record lock file %1 cannot be opened for reading and writing (%2). "
                           "Without it two users could change the same record at once, so the data folder "
                           "cannot be used. Every user of the data folder needs read and write access to this file.")
                .arg(lockFilePath, QString::fromLocal8Bit(std::strerror(error ? error : EACCES))));
    }
    m_fd = fd;
}

void RecordLocks::close()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases every lock of this descriptor
    m_fd = -1;
    m_held.clear();
}

bool RecordLocks::setLock(qint64 offset, short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
#ifdef F_OFD_SETLK
    const int cmd = F_OFD_SETLK;
#else
    const int cmd = F_SETLK;  // per-process locks; the in-connection count still applies
#endif
    int rc;
    // An interrupted call is retried. Any other failure, such as a conflicting lock, returns false
    // at once because the non-waiting set command is used.
    do {
        rc = ::fcntl(m_fd, cmd, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool RecordLocks::acquire(qint64 offset, bool write)
{
    if (m_fd < 0)
        return true;
    // operator[] inserts an empty entry, and each failing path below removes it again when nothing
    // is held.
    Held &h = m_held[offset];
    if (write) {
        if (h.writers > 0) {
            ++h.writers;
            return true;
        }
        // A write lock is refused while this connection holds a read lock on the same byte; the
        // read lock is not upgraded.
        if (h.readers > 0 || !setLock(offset, F_WRLCK)) {
            if (h.readers == 0 && h.writers == 0)
                m_held.remove(offset);
            return false;
        }
        ++h.writers;
        return true;
    }
    if (h.writers > 0)
        return false;  // held exclusively by this same connection
    // Only the first reader takes the kernel read lock; later readers only add to the count.
    if (h.readers == 0 && !setLock(offset, F_RDLCK)) {
        m_held.remove(offset);
        return false;
    }
    ++h.readers;
    return true;
}

void RecordLocks::release(qint64 offset, bool write)
{
    if (m_fd < 0)
        return;
    auto it = m_held.find(offset);
    if (it == m_held.end())
        return;
    int &count = write ? it->writers : it->readers;
    // An extra release does nothing. The kernel lock is dropped, and the entry removed, only when
    // the count reaches zero.
    if (count > 0 && --count == 0) {
        setLock(offset, F_UNLCK);
        m_held.erase(it);
    }
}

bool RecordLocks::lockRecord(const QString &table, qint64 rowId)
{
    return acquire(recordOffset(table, rowId), true);
}

void RecordLocks::unlockRecord(const QString &table, qint64 rowId)
{
    release(recordOffset(table, rowId), true);
}

bool RecordLocks::lockTable(const QString &table, bool exclusive)
{
    return acquire(tableOffset(table), exclusive);
}

void RecordLocks::unlockTable(const QString &table, bool exclusive)
{
    release(tableOffset(table), exclusive);
}

}  // namespace twq::dbmanage
