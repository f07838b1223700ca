/*
 * Opens one SQLite file in a data folder and exposes tables, index tags, nested transactions and
 * change counters on top of it. open() configures the handle, creates the _twq_ meta tables when
 * writable and opens a lock file beside the database. Each column's declared type stores a type
 * word, length and decimals, and fieldDefFromDeclaredType parses that text back. Each tag is an
 * SQL index named "<table>__<tag>", with its source text recorded in _twq_tags.
 * beginTransaction/commit/rollback nest through savepoints counted by m_depth. UnitOfWork objects
 * stack in m_units, and one destroyed without commit() discards, rolls back and refreshes its
 * enlisted datasets.
 */
#include "dbmanage/engine/Connection.h"

#include "base/files/FileHelpers.h"

#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/FilterCompiler.h"
#include "dbmanage/engine/Storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace twq::dbmanage {

namespace {

// The SQLite affinity word that goes with each type word in a column's declared type.
QString affinityFor(FieldType t)
{
    // Any type word not listed here, Integer included, gets INT affinity.
    switch (t) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Memo: return QStringLiteral("TEXT");
    case FieldType::Binary:
    case FieldType::Raw: return QStringLiteral("BLOB");
    case FieldType::Numeric:
    case FieldType::Double:
    case FieldType::CurDouble:
    case FieldType::Money:
    case FieldType::Timestamp: return QStringLiteral("REAL");
    default: return QStringLiteral("INT");
    }
}

// Columns are declared as "<TYPE WORD> <affinity>(<length>,<decimals>)": SQLite keeps the
// declared text verbatim, so the field list reads back exactly as it was declared.
QString declaredType(const FieldDef &f)
{
    // A Varchar of length 40 with 0 decimals, for example, is declared as its type word followed
    // by "TEXT(40,0)". The affinity word in the middle is what SQLite uses to decide how values
    // are stored.
    return QStringLiteral("%1 %2(%3,%4)").arg(typeWord(f.type), affinityFor(f.type)).arg(f.length).arg(f.decimals);
}

}  // namespace

FieldDef fieldDefFromDeclaredType(const QString &name, const QString &declared)
{
    // Matches "<word> <affinity>(<length>,<decimals>)" with optional spaces and signed numbers.
    // Capture 1 is the type word and captures 2 and 3 are length and decimals.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z]+)\\s+[A-Za-z]+\\s*\\(\\s*(-?\\d+)\\s*,\\s*(-?\\d+)\\s*\\)\\s*$"));
    FieldDef f;
    f.name = name;
    const auto m = re.match(declared);
    if (m.hasMatch()) {
        // A type word that parseTypeWord does not know falls through to the affinity rules below,
        // just as a non-matching text does.
        if (auto t = parseTypeWord(m.captured(1).toUpper())) {
            f.type = *t;
            f.length = m.captured(2).toInt();
            f.decimals = m.captured(3).toInt();
            return f;
        }
    }
    // A column not made by us: describe it by its affinity.
    const QString d = declared.toUpper();
    // INT is tested first, so a declared type holding both INT and CHAR becomes Integer. For
    // example, "BIGINT" gives Integer 4, "VARCHAR(20)" gives Memo 9, an empty type gives Binary 9,
    // and "DECIMAL" gives Double 8.
    if (d.contains(QLatin1String("INT")))
        f = {name, FieldType::Integer, 4, 0};
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
             || d.contains(QLatin1String("CLOB")))
        f = {name, FieldType::Memo, 9, 0};
    else if (d.contains(QLatin1String("BLOB")) || d.isEmpty())
        f = {name, FieldType::Binary, 9, 0};
    else
        f = {name, FieldType::Double, 8, 0};
    return f;
}

namespace {

// Table "Cust" with tag "ByName" gives "cust__byname". tags() rebuilds this same form in SQL with
// lower() and '__', so the two must change together.
QString indexName(const QString &table, const QString &tag)
{
    return table.toLower() + QStringLiteral("__") + tag.toLower();
}

}  // namespace

// Embedded double quotes are doubled, so a"b becomes "a""b". This makes any name usable as an SQL
// identifier.
QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Connection::databaseFileName()
{
    return QStringLiteral("tarnwickq.db");
}

QString Connection::lockFileName()
{
    return QStringLiteral("tarnwickq.lck");
}

Connection::Connection(QObject *parent) : QObject(parent)
{}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &folder, const ConnectOptions &options)
{
    // Reopening first releases the previous handle, cached statements, open transaction and lock
    // file.
    close();
    // cleanPath drops a trailing slash, so one is added back. m_folder therefore always ends in
    // '/', which databasePath() relies on when concatenating.
    QString dir = QDir::cleanPath(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!QFileInfo(dir).isDir())
        throw EngineError(ErrorCode::ConnectFailed,
                          QStringLiteral("Error 6420: The data folder %1 does not exist.").arg(dir));
    const QString path = dir + databaseFileName();
    const QByteArray nativePath = QFile::encodeName(path);
    // A database this user may not write (or whose folder, which SQLite writes its journal
    // into, is read-only) is opened read-only on purpose, so the program can say so at once
    // instead of failing at the first post.
    bool readOnly = options.readOnly;
    // Only an existing file is checked. A missing file stays read-write so that createIfMissing
    // can make it. The folder also needs write and search rights for SQLite's journal files.
    if (!readOnly && ::access(nativePath.constData(), F_OK) == 0
        && (::access(nativePath.constData(), W_OK) != 0
            || ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0))
        readOnly = true;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.createIfMissing && !readOnly)
        flags |= SQLITE_OPEN_CREATE;
    // A connection belongs to the one thread that made it; no locking per call.
    flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    // On failure SQLite may still return a handle carrying the message. That handle is read and
    // then closed, and without one the generic text for rc is used.
    const int rc = sqlite3_open_v2(nativePath.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw EngineError(ErrorCode::ConnectFailed,
                          QStringLiteral("Error 6420: Unable to open the database in %1: %2").arg(dir, text));
    }
    m_db = db;
    m_folder = dir;
    m_local = files::isLocalFolder(dir);
    // SQLite itself may have opened the file read-only even though read-write was asked for.
    m_readOnly = readOnly || sqlite3_db_readonly(m_db, "main") == 1;
    // Errors then carry extended result codes rather than only the primary ones.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    try {
        if (!m_readOnly) {
            // WAL needs shared memory between processes, which network folders cannot give
            // reliably, so they use the rollback journal instead.
            execute(m_local ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("PRAGMA journal_mode=DELETE"));
            execute(QStringLiteral("PRAGMA synchronous=FULL"));
            // A generous page cache, and on local disks memory-mapped reads: walking a large
            // table then costs few system calls. (Mapping is unsafe on network file systems.)
            execute(QStringLiteral("PRAGMA cache_size=-65536"));
            if (m_local)
                execute(QStringLiteral("PRAGMA mmap_size=268435456"));
            // The meta tables are only created when the database is writable.
            ensureMetaTables();
        }
        // Whoever can write the database must be able to lock its records: the lock file
        // takes the database file's permission bits.
        struct stat made = {};
        // Only the read/write bits are copied: a database at 0640 gives a lock file at 0640. If
        // stat fails, 0666 is used.
        const unsigned mode = ::stat(nativePath.constData(), &made) == 0 ? unsigned(made.st_mode & 0666) : 0666u;
        m_locks.open(dir + lockFileName(), mode, m_readOnly);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_folder.clear();
        m_readOnly = false;
        throw;
    }
    emit afterConnect();
}

// The database has no folder, so m_folder stays empty and databasePath() returns empty. No lock
// file is opened. copyRecordsFrom therefore reads from such a source row by row.
void Connection::openInMemory()
{
    close();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw EngineError(ErrorCode::ConnectFailed,
                          QStringLiteral("Error 6420: Unable to create an in-memory database."));
    }
    m_db = db;
    m_local = true;
    sqlite3_extended_result_codes(m_db, 1);
    ensureMetaTables();
    emit afterConnect();
}

void Connection::close()
{
    if (!m_db)
        return;
    // Listeners hear this while the handle is still usable.
    emit beforeDisconnect();
    // Cached statements must be finalized before the handle is closed.
    for (sqlite3_stmt *s : std::as_const(m_cache))
        sqlite3_finalize(s);
    m_cache.clear();
    // An unfinished transaction is rolled back, whatever its depth.
    if (m_depth > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_depth = 0;
    }
    // close_v2 defers the real close until any statements still outstanding are finalized.
    // m_localWrites and m_untargetedWrites are not reset here.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_tableWrites.clear();
    m_locks.close();
    m_folder.clear();
    m_readOnly = false;
}

QString Connection::databasePath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + databaseFileName();
}

void Connection::requireConnected() const
{
    if (!m_db)
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: Not connected to a data folder."));
}

// Used for table and field names. It rejects blank names and the reserved "_twq_" and "sqlite_"
// prefixes, in any case.
void Connection::checkName(const QString &name) const
{
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1String("_twq_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        throw EngineError(ErrorCode::InvalidOperation,
                          QStringLiteral("Error 5004: Invalid table name \"%1\".").arg(name));
}

void Connection::ensureMetaTables()
{
    // Tags are keyed case-insensitively by (table, tag). _twq_tables only holds a per-table
    // encrypted flag.
    execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS _twq_tags (tbl TEXT NOT NULL COLLATE NOCASE, tag TEXT NOT NULL COLLATE NOCASE, "
        "expr TEXT, cond TEXT, options INTEGER, PRIMARY KEY (tbl, tag))"));
    execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS _twq_tables (tbl TEXT PRIMARY KEY COLLATE NOCASE, encrypted INTEGER)"));
}

void Connection::beginTransaction()
{
    requireConnected();
    // The outermost level takes the write lock at once, so a busy database fails at the start
    // rather than midway. Nested levels become savepoints numbered by the depth before increment:
    // depth 1 opens twq_sp1.
    if (m_depth == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("SAVEPOINT twq_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::commit()
{
    // Depth 1 commits the real transaction. At depth 2 the savepoint twq_sp1 is released,
    // mirroring beginTransaction's numbering.
    if (m_depth == 0)
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: No transaction to commit."));
    if (m_depth == 1)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE twq_sp%1").arg(m_depth - 1));
    // The depth drops only after the statement succeeded, so a failed COMMIT leaves the
    // transaction open for rollback().
    --m_depth;
}

// This never throws and ignores SQLite errors. Calling it with no transaction open does nothing.
void Connection::rollback()
{
    if (m_depth == 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        // ROLLBACK TO leaves the savepoint on SQLite's stack, so it is released as well to keep
        // the numbering in step with m_depth.
        const QByteArray sp = QStringLiteral("ROLLBACK TO twq_sp%1; RELEASE twq_sp%1").arg(m_depth).toUtf8();
        sqlite3_exec(m_db, sp.constData(), nullptr, nullptr, nullptr);
    }
    // The untargeted write bump changes writeCount() for every table, so readers notice the undone
    // data.
    noteLocalWrite();
    emit rolledBack();
}

void Connection::enlist(Dataset &dataset)
{
    // Datasets join the innermost open unit. With no unit open, the call is ignored.
    if (!m_units.isEmpty())
        m_units.last()->enlist(dataset);
}

// ---- units of work --------------------------------------------------------------------------

UnitOfWork::UnitOfWork(Connection &connection) : m_connection(connection)
{
    // The transaction is begun before the unit is pushed, so if beginTransaction throws, the unit
    // never appears in m_units.
    m_connection.beginTransaction();
    m_connection.m_units.append(this);
}

UnitOfWork::~UnitOfWork()
{
    // Reached without commit(), or after commit() threw: the unit then undoes its work.
    if (m_done)
        return;
    // Enlisting stops here: what the cancel handlers touch belongs to the unit around this one.
    leave();
    const QList<QPointer<Dataset>> enlisted = m_enlisted;
    for (const QPointer<Dataset> &ds : enlisted)
        if (ds)
            ds->discardChanges();
    // Exceptions are swallowed because this runs in a destructor.
    try {
        m_connection.rollback();
    } catch (...) {
    }
    // Datasets still active and not editing are refreshed, so they show the rolled-back state.
    for (const QPointer<Dataset> &ds : enlisted) {
        if (!ds || !ds->isActive() || ds->isEditing())
            continue;
        try {
            ds->refresh();
        } catch (...) {
        }
    }
}

void UnitOfWork::enlist(Dataset &dataset)
{
    // Each dataset is held once. QPointer entries become null if the dataset is destroyed, and are
    // skipped everywhere.
    for (const QPointer<Dataset> &ds : std::as_const(m_enlisted))
        if (ds == &dataset)
            return;
    m_enlisted.append(&dataset);
}

void UnitOfWork::commit()
{
    // If the commit throws, m_done stays false and the destructor rolls back.
    m_connection.commit();
    m_done = true;
    leave();
    // Committed datasets pass to the enclosing unit, so a later rollback there still discards and
    // refreshes them.
    if (!m_connection.m_units.isEmpty()) {
        UnitOfWork *outer = m_connection.m_units.last();
        for (const QPointer<Dataset> &ds : std::as_const(m_enlisted))
            if (ds)
                outer->enlist(*ds);
    }
}

void UnitOfWork::leave()
{
    m_connection.m_units.removeOne(this);
}

// ESCAPE makes '_' literal, since in LIKE a bare '_' matches any one character. SQLite's internal
// tables and the meta tables are left out, and names come back sorted.
QStringList Connection::tableNames() const
{
    requireConnected();
    QStringList names;
    Statement st(
        m_db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "AND name NOT LIKE '\\_twq\\_%' ESCAPE '\\' ORDER BY name"));
    while (st.step())
        names << st.column(0).toString();
    return names;
}

bool Connection::tableExists(const QString &table) const
{
    requireConnected();
    // NOCASE matches SQLite's own case-insensitive table names.
    Statement st(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    st.bind(1, table);
    return st.step();
}

void Connection::createTable(const QString &table, const QList<FieldDef> &fields)
{
    requireConnected();
    checkName(table);
    // Names and field list are checked before any SQL runs.
    if (fields.isEmpty())
        throw EngineError(ErrorCode::InvalidOperation,
                          QStringLiteral("Error 5004: Table %1 has no fields.").arg(table));
    QStringList columns;
    for (const FieldDef &f : fields) {
        checkName(f.name);
        columns << quoteIdentifier(f.name) + QLatin1Char(' ') + declaredType(f);
    }
    // The unit makes the CREATE and the meta cleanup one step. It also deletes tag and encryption
    // rows a former table of the same name left behind.
    UnitOfWork uow(*this);
    execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), columns.join(QStringLiteral(", "))));
    execute(QStringLiteral("DELETE FROM _twq_tags WHERE tbl=?"), {table});
    execute(QStringLiteral("DELETE FROM _twq_tables WHERE tbl=?"), {table});
    uow.commit();
}

// As with createTable, the DROP and the cleanup of the table's meta rows succeed or fail together.
void Connection::dropTable(const QString &table)
{
    requireConnected();
    checkName(table);
    UnitOfWork uow(*this);
    execute(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(table)));
    execute(QStringLiteral("DELETE FROM _twq_tags WHERE tbl=?"), {table});
    execute(QStringLiteral("DELETE FROM _twq_tables WHERE tbl=?"), {table});
    uow.commit();
}

QList<FieldDef> Connection::fieldDefs(const QString &table) const
{
    requireConnected();
    if (!tableExists(table))
        throw EngineError(ErrorCode::TableNotFound, QStringLiteral("Error 7041: Table %1 not found.").arg(table));
    QList<FieldDef> fields;
    // cid order is declaration order, and each declared type is parsed back by
    // fieldDefFromDeclaredType.
    Statement st(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
    st.bind(1, table);
    while (st.step())
        fields << fieldDefFromDeclaredType(st.column(0).toString(), st.column(1).toString());
    return fields;
}

void Connection::createTag(const QString &table, const IndexTag &tag)
{
    requireConnected();
    const QList<FieldDef> fields = fieldDefs(table);
    ExpressionContext ctx;
    // Literals are written into the SQL text because a stored index definition cannot refer to
    // bound parameters. The lookup resolves field names case-insensitively against this table's
    // fields.
    ctx.inlineLiterals = true;
    ctx.lookup = [&fields](const QString &name) -> std::optional<FieldDef> {
        for (const FieldDef &f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return std::nullopt;
    };
    if (tag.name.trimmed().isEmpty())
        throw EngineError(ErrorCode::InvalidExpression,
                          QStringLiteral("Error 5022: An index tag of %1 has no name.").arg(table));
    QStringList terms = compileKeyExpression(tag.expression, ctx);
    // Descending applies to every term of the key.
    if (tag.options & TagDescending)
        for (QString &t : terms)
            t += QStringLiteral(" DESC");
    // A unique tag "ByName" on "Cust" gives CREATE UNIQUE INDEX "cust__byname" ON "Cust" (terms).
    // A condition then makes it a partial index.
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg((tag.options & TagUnique) ? QStringLiteral("UNIQUE ") : QString(),
                           quoteIdentifier(indexName(table, tag.name)), quoteIdentifier(table),
                           terms.join(QStringLiteral(", ")));
    if (!tag.condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + compileFilter(tag.condition, ctx).sql;
    UnitOfWork uow(*this);
    // Dropping first lets createTag replace an existing tag. INSERT OR REPLACE then overwrites its
    // meta row.
    execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoteIdentifier(indexName(table, tag.name))));
    execute(sql);
    execute(QStringLiteral("INSERT OR REPLACE INTO _twq_tags (tbl, tag, expr, cond, options) VALUES (?, ?, ?, ?, ?)"),
            {table, tag.name, tag.expression, tag.condition, qint64(tag.options)});
    uow.commit();
}

void Connection::dropTag(const QString &table, const QString &tagName)
{
    requireConnected();
    UnitOfWork uow(*this);
    // IF EXISTS makes dropping an absent tag a no-op.
    execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoteIdentifier(indexName(table, tagName))));
    execute(QStringLiteral("DELETE FROM _twq_tags WHERE tbl=? AND tag=?"), {table, tagName});
    uow.commit();
}

QList<IndexTag> Connection::tags(const QString &table) const
{
    requireConnected();
    QList<IndexTag> result;
    // A tag counts only while its index exists, so a tag lost with its table is never listed.
    Statement st(
        m_db, QStringLiteral("SELECT t.tag, t.expr, t.cond, t.options FROM _twq_tags t "
                             "JOIN sqlite_master m ON m.type='index' AND m.name = lower(t.tbl) || '__' || lower(t.tag) "
                             "WHERE t.tbl=? ORDER BY t.rowid"));
    st.bind(1, table);
    while (st.step())
        result << IndexTag{st.column(0).toString(), st.column(1).toString(), st.column(2).toString(),
                           int(st.column(3).toLongLong())};
    return result;
}

std::optional<IndexTag> Connection::tag(const QString &table, const QString &tagName) const
{
    // Names are matched case-insensitively by a linear scan of tags().
    for (const IndexTag &t : tags(table))
        if (t.name.compare(tagName, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

namespace {

// Column pairs for copying records between two field lists, matched by name; text columns
// that got shorter are cut to their new length.
QPair<QStringList, QStringList> matchColumns(const QList<FieldDef> &from, const QList<FieldDef> &to,
                                             const QString &prefix)
{
    QStringList target, source;
    // Target order is kept, and each target field takes the first source field of the same name,
    // so unmatched fields on either side are skipped. A target Character "NAME" of length 10
    // matching source "name" with prefix "s." gives source expression substr(s."name",1,10).
    for (const FieldDef &t : to) {
        for (const FieldDef &f : from) {
            if (f.name.compare(t.name, Qt::CaseInsensitive) != 0)
                continue;
            target << quoteIdentifier(t.name);
            QString expr = prefix + quoteIdentifier(f.name);
            if ((t.type == FieldType::Character || t.type == FieldType::Varchar) && t.length > 0)
                expr = QStringLiteral("substr(%1,1,%2)").arg(expr).arg(t.length);
            source << expr;
            break;
        }
    }
    return {target, source};
}

}  // namespace

void Connection::copyRecords(const QString &fromTable, const QString &toTable)
{
    const auto cols = matchColumns(fieldDefs(fromTable), fieldDefs(toTable), QString());
    // With no shared field names there is nothing to copy.
    if (cols.first.isEmpty())
        return;
    execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                .arg(quoteIdentifier(toTable), cols.first.join(QLatin1Char(',')), cols.second.join(QLatin1Char(',')),
                     quoteIdentifier(fromTable)));
    noteLocalWrite(toTable);
}

void Connection::copyRecordsFrom(const Connection &source, const QString &sourceTable, const QString &toTable)
{
    if (&source == this) {
        copyRecords(sourceTable, toTable);
        return;
    }
    const auto cols = matchColumns(source.fieldDefs(sourceTable), fieldDefs(toTable), QStringLiteral("s."));
    if (cols.first.isEmpty())
        return;
    // ATTACH is refused inside a transaction, and an in-memory source has no path to attach.
    if (inTransaction() || source.databasePath().isEmpty()) {
        // Databases cannot be attached inside a transaction: read the rows from the other
        // connection and write them here, inside the caller's transaction.
        QStringList sourceColumns, marks;
        for (const QString &c : cols.second) {
            // This strips the "s." alias for a query on the source's own connection:
            // substr(s."name",1,10) becomes substr("name",1,10).
            sourceColumns << QString(c).replace(QLatin1String("s.\""), QLatin1String("\""));
            marks << QStringLiteral("?");
        }
        Statement read = source.prepare(QStringLiteral("SELECT %1 FROM %2")
                                            .arg(sourceColumns.join(QLatin1Char(',')), quoteIdentifier(sourceTable)));
        Statement write = prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdentifier(toTable), cols.first.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        const int n = int(cols.first.size());
        while (read.step()) {
            // Read and write lists share one order, so values are bound by position. reset() lets
            // each row reuse the same prepared insert.
            for (int i = 0; i < n; ++i)
                write.bind(i + 1, read.column(i));
            write.exec();
            write.reset();
        }
        noteLocalWrite(toTable);
        return;
    }
    // The path is bound as a parameter, not spliced into the SQL.
    execute(QStringLiteral("ATTACH DATABASE ? AS src"), {source.databasePath()});
    try {
        execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM src.%4 AS s")
                    .arg(quoteIdentifier(toTable), cols.first.join(QLatin1Char(',')),
                         cols.second.join(QLatin1Char(',')), quoteIdentifier(sourceTable)));
    } catch (...) {
        // On failure the attachment is removed, ignoring errors, before rethrowing, so src is free
        // for the next call.
        sqlite3_exec(m_db, "DETACH DATABASE src", nullptr, nullptr, nullptr);
        throw;
    }
    execute(QStringLiteral("DETACH DATABASE src"));
    noteLocalWrite(toTable);
}

void Connection::copyStructure(const QString &fromTable, const QString &toTable)
{
    const QList<FieldDef> fields = fieldDefs(fromTable);
    const QList<IndexTag> fromTags = tags(fromTable);
    // Fields and tags are read first. createTable and createTag then nest as savepoints inside
    // this unit, so the whole copy commits or rolls back together.
    UnitOfWork uow(*this);
    createTable(toTable, fields);
    for (const IndexTag &t : fromTags)
        createTag(toTable, t);
    uow.commit();
}

void Connection::packTable(const QString &table)
{
    requireConnected();
    // Only the table's indexes are rebuilt; its rows are not touched.
    execute(QStringLiteral("REINDEX %1").arg(quoteIdentifier(table)));
}

void Connection::emptyTable(const QString &table)
{
    requireConnected();
    // execute() already counts an untargeted write. This adds the table's own count, so writeCount
    // for this table rises by 2 and for other tables by 1.
    execute(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table)));
    noteLocalWrite(table);
}

void Connection::setTablePassword(const QString &table, const QString &password)
{
    requireConnected();
    // Only a 0/1 flag is stored: an empty password clears it and the password text itself is not
    // kept.
    execute(QStringLiteral("INSERT OR REPLACE INTO _twq_tables (tbl, encrypted) VALUES (?, ?)"),
            {table, qint64(password.isEmpty() ? 0 : 1)});
}

bool Connection::isTableEncrypted(const QString &table) const
{
    requireConnected();
    Statement st(m_db, QStringLiteral("SELECT encrypted FROM _twq_tables WHERE tbl=?"));
    st.bind(1, table);
    return st.step() && st.column(0).toLongLong() != 0;
}

void Connection::execute(const QString &sql, const QVariantList &storedBinds)
{
    requireConnected();
    try {
        // Each call prepares a new statement. Any write, targeted or not, bumps the untargeted
        // counter.
        Statement st(m_db, sql);
        st.bindAll(storedBinds);
        st.exec();
        if (!sqlite3_stmt_readonly(st.handle()))
            noteLocalWrite();
    } catch (const EngineError &e) {
        // Only EngineError messages are kept in m_lastError before the error is rethrown.
        m_lastError = e.message();
        throw;
    }
}

Statement Connection::prepare(const QString &sql) const
{
    requireConnected();
    return Statement(m_db, sql);
}

// Each SQL text is prepared once and kept in m_cache until close() finalizes it. The PERSISTENT
// flag marks it as long-lived for SQLite.
Statement Connection::cached(const QString &sql)
{
    requireConnected();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        const int rc
            = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            throwSqliteError(m_db, rc);
        it = m_cache.insert(sql, stmt);
    }
    return Statement(m_db, it.value());
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void Connection::noteLocalWrite(const QString &table)
{
    // Table keys are lowercased, so "Cust" and "CUST" share a count. The isLower test avoids a
    // copy when already lowercase.
    ++m_localWrites;
    if (table.isEmpty())
        ++m_untargetedWrites;
    else
        ++m_tableWrites[table.isLower() ? table : table.toLower()];
}

quint64 Connection::writeCount(const QString &table) const
{
    // Untargeted writes count for every table.
    return m_untargetedWrites + m_tableWrites.value(table.isLower() ? table : table.toLower());
}

quint64 Connection::changeToken()
{
    if (!m_db)
        return 0;
    // data_version changes only when another connection commits to the file. This connection's own
    // writes are added through m_localWrites. Version 3 with 5 local writes gives (3 << 32) ^ 5 =
    // 12884901893.
    Statement st = cached(QStringLiteral("PRAGMA data_version"));
    const quint64 version = st.step() ? quint64(st.column(0).toLongLong()) : 0;
    return (version << 32) ^ m_localWrites;
}

}  // namespace twq::dbmanage
