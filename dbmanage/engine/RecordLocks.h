#pragma once

#include <QHash>
#include <QString>

namespace twq::dbmanage {

// Cross-process record and table locks for one connection.
//
// Each connection opens its own descriptor of the data folder's lock file and takes
// open-file-description byte locks on it (F_OFD_SETLK): one byte per record, hashed from the
// table name and row id, and one byte per table for shared/exclusive opens. The kernel ties the
// locks to the descriptor, so they conflict between connections of one process as well as
// between processes and (through the file server's lock manager) workstations, and they vanish
// when the holder closes the connection, exits, crashes or is killed.
class RecordLocks
{
public:
    RecordLocks() = default;
    ~RecordLocks();
    RecordLocks(const RecordLocks &) = delete;
    RecordLocks &operator=(const RecordLocks &) = delete;

    // Opens (creating when needed) the lock file for reading and writing; a new file gets
    // `mode` (the database file's permission bits), whatever the umask, so every user who can
    // write the database can also lock its records. Throws EngineError(ErrorCode::ConnectFailed)
    // when the file cannot be used for locks: running without them would let two users change
    // one record at once. A read-only connection (`readOnly`) writes nothing, so it settles for
    // a read-only descriptor, or none. An empty path disables locking (private in-memory
    // databases).
    void open(const QString &lockFilePath, unsigned mode = 0666, bool readOnly = false);
    void close();
    bool isEnabled() const { return m_fd >= 0; }

    // Record locks are exclusive between connections; within this connection they are counted,
    // so two datasets of one connection may both hold the same record.
    bool lockRecord(const QString &table, qint64 rowId);
    void unlockRecord(const QString &table, qint64 rowId);

    // A shared open takes a read lock on the table's byte, an exclusive open a write lock:
    // an exclusive open fails while anyone else has the table open, and the other way round.
    bool lockTable(const QString &table, bool exclusive);
    void unlockTable(const QString &table, bool exclusive);

private:
    struct Held
    {
        int readers = 0;
        int writers = 0;
    };
    bool acquire(qint64 offset, bool write);
    void release(qint64 offset, bool write);
    bool setLock(qint64 offset, short type);

    int m_fd = -1;
    QHash<qint64, Held> m_held;
};

}  // namespace twq::dbmanage
