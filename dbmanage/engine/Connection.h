#pragma once

#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/RecordLocks.h"
#include "dbmanage/engine/Schema.h"
#include "dbmanage/engine/Statement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace twq::dbmanage {

class Dataset;
class UnitOfWork;

struct ConnectOptions
{
    bool createIfMissing = true;
    bool readOnly = false;
    // How long a statement waits for another workstation's write to finish before it fails
    // with ErrorCode::Busy.
    int busyTimeoutMs = 10000;
};

// One connection to a data folder. All tables of a data folder live in one SQLite database
// file in it, so every multi-record change is one atomic transaction. Local folders run in
// WAL mode; folders on network file systems use a rollback journal, which works there.
//
// Every method that touches the database throws EngineError on failure.
class Connection : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Connection)

public:
    static QString databaseFileName();  // "tarnwickq.db"
    static QString lockFileName();      // "tarnwickq.lck"

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void open(const QString &folder, const ConnectOptions &options = {});
    // A private database in memory: no lock file, no other connection can see it.
    void openInMemory();
    void close();
    bool isConnected() const { return m_db != nullptr; }
    QString folder() const { return m_folder; }  // ends with '/'; empty in memory
    QString databasePath() const;
    bool isLocal() const { return m_local; }
    // True when the connection was asked to be read-only, or when this user may not write the
    // database file or its folder (it is then opened read-only: records can be browsed only).
    bool isReadOnly() const { return m_readOnly; }

    // Transactions nest: an inner begin is a savepoint. A rollback at any depth undoes only
    // that level; datasets of this connection re-read their rows afterwards.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // A dataset of this connection that opens, changes state or deletes while a UnitOfWork runs
    // on it joins the innermost one, which puts it back when the work is rolled back.
    void enlist(Dataset &dataset);

    // Schema.
    QStringList tableNames() const;
    bool tableExists(const QString &table) const;
    void createTable(const QString &table, const QList<FieldDef> &fields);
    void dropTable(const QString &table);
    QList<FieldDef> fieldDefs(const QString &table) const;      // physical order, as declared
    void createTag(const QString &table, const IndexTag &tag);  // replaces a tag of that name
    void dropTag(const QString &table, const QString &tagName);
    QList<IndexTag> tags(const QString &table) const;
    std::optional<IndexTag> tag(const QString &table, const QString &tagName) const;
    void copyRecords(const QString &fromTable, const QString &toTable);
    // Copies from a table of another connection's database (for example a backup folder).
    void copyRecordsFrom(const Connection &source, const QString &sourceTable, const QString &toTable);
    void copyStructure(const QString &fromTable, const QString &toTable);
    void packTable(const QString &table);
    void emptyTable(const QString &table);
    // The embedded engine does not encrypt; a password only marks the table. Nothing of the
    // password itself is stored.
    void setTablePassword(const QString &table, const QString &password);
    bool isTableEncrypted(const QString &table) const;

    // Statements. `sql` is our own text; values come in bound.
    void execute(const QString &sql, const QVariantList &storedBinds = {});
    Statement prepare(const QString &sql) const;
    Statement cached(const QString &sql);  // kept prepared for the life of the connection
    qint64 lastInsertRowId() const;
    QString lastErrorText() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }

    // Datasets ask this to learn whether their rows may be stale: it changes when another
    // connection commits, when this connection writes, and after a rollback.
    quint64 changeToken();
    // Every write through this connection is counted, per table where the table is known
    // (a script's writes count for every table). Table names are compared in lower case;
    // callers on a hot path pass them lowered already.
    void noteLocalWrite(const QString &table = {});
    quint64 writeCount(const QString &table) const;
    // Grows with every write through this connection: a cheap first test before writeCount.
    quint64 writeGeneration() const { return m_localWrites; }

    // What this connection's datasets follow (formats, freshness); kept across open and close.
    EngineSettings &settings() { return m_settings; }
    const EngineSettings &settings() const { return m_settings; }

    RecordLocks &locks() { return m_locks; }
    sqlite3 *handle() const { return m_db; }

signals:
    void afterConnect();
    void beforeDisconnect();
    void rolledBack();

private:
    void ensureMetaTables();
    void requireConnected() const;
    void checkName(const QString &name) const;

    sqlite3 *m_db = nullptr;
    EngineSettings m_settings;
    QString m_folder;
    bool m_local = true;
    bool m_readOnly = false;
    int m_depth = 0;
    quint64 m_localWrites = 0;
    quint64 m_untargetedWrites = 0;
    QHash<QString, quint64> m_tableWrites;
    QString m_lastError;
    RecordLocks m_locks;
    QHash<QString, sqlite3_stmt *> m_cache;
    friend class UnitOfWork;
    QList<UnitOfWork *> m_units;  // running units of work, the innermost last
};

// Reads a column's declared type back into the field it was declared as; columns made
// elsewhere are described by their SQLite affinity.
FieldDef fieldDefFromDeclaredType(const QString &name, const QString &declared);

// Quotes an identifier for SQL text ("Name" with inner quotes doubled).
QString quoteIdentifier(const QString &name);

// A multi-record change: begins a transaction, commits only when told, rolls back otherwise.
//
// The datasets the change touches are enlisted: every dataset of the connection that opens,
// goes into edit or insert, posts or deletes while this is the innermost unit (Connection::
// enlist), and any dataset given to enlist() (one of another connection, such as an in-memory
// table the change fills). When the unit ends without commit, each enlisted dataset still in
// edit or insert is cancelled first (its cancel handlers run; what they throw is dropped), then
// the transaction is rolled back, then each one re-reads its rows, since what it wrote or read
// inside the transaction is gone: every enlisted dataset is in browse with the values the
// database holds. A committed inner unit hands its datasets to the unit around it, whose
// rollback undoes them too. Nothing of this throws.
class UnitOfWork
{
public:
    explicit UnitOfWork(Connection &connection);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;
    void enlist(Dataset &dataset);
    void commit();

private:
    void leave();

    Connection &m_connection;
    QList<QPointer<Dataset>> m_enlisted;
    bool m_done = false;
};

}  // namespace twq::dbmanage
