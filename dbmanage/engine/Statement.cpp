/*
 * Wraps one sqlite3_stmt and turns SQLite failures into EngineError. A statement prepared here is
 * finalized on destruction. A statement borrowed from a cache is only reset and unbound, so the
 * cache can hand it out again. Values go in through bindStorage and come out through
 * columnStorage, so callers deal in storage values. A null handle makes bind, step, exec, reset
 * and columnCount act as if the result were empty.
 */
#include "dbmanage/engine/Statement.h"

#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Storage.h"

#include <sqlite3.h>

namespace twq::dbmanage {

void throwSqliteError(sqlite3 *db, int rc, const QString &context)
{
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString where = context.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(context);
    int code = ErrorCode::SqlError;
    // Masking with 0xff reduces an extended result code to its primary code, so for example
    // SQLITE_BUSY_SNAPSHOT still maps to Busy.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        code = ErrorCode::UniqueKey;
    else if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        code = ErrorCode::Busy;
    else if (text.contains(QLatin1String("already exists")) || text.startsWith(QLatin1String("no such table"))
             || text.startsWith(QLatin1String("no such index")) || text.startsWith(QLatin1String("duplicate column")))
        code = ErrorCode::ObjectExists;
    else if ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_NOTADB)
        code = ErrorCode::ConnectFailed;
    else if ((rc & 0xff) == SQLITE_FULL)
        code = ErrorCode::DiskFull;
    else if ((rc & 0xff) == SQLITE_READONLY)
        code = ErrorCode::ReadOnly;
    QString message;
    if (code == ErrorCode::UniqueKey)
        message = QStringLiteral("Error 7057: The index key already exists in a unique index: %1%2").arg(text, where);
    else if (code == ErrorCode::Busy)
        message = QStringLiteral("Error 5001: The database is busy. Try again later.%1").arg(where);
    else if (code == ErrorCode::DiskFull)
        message = QStringLiteral("Error 7201: The disk holding the data folder is full (%1)%2").arg(text, where);
    else if (code == ErrorCode::ReadOnly)
        message = QStringLiteral("Error 7202: The data folder is read-only for this user (%1)%2").arg(text, where);
    else
        message = QStringLiteral("Error %1: %2%3").arg(code).arg(text, where);
    throw EngineError(code, message);
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    // sqlite3_prepare_v2 returns OK with a null handle for text that holds only blanks or
    // comments; that case is kept and falls to the null checks.
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        throwSqliteError(db, rc);
    }
}

// Resetting and clearing the bindings leaves no open cursor and no old parameters for the next
// user of the cache. A moved-from wrapper holds null and does nothing here.
Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_owned) {
        sqlite3_finalize(m_stmt);
    } else {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    other.m_stmt = nullptr;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        this->~Statement();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_owned = other.m_owned;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::bind(int index, const QVariant &stored)
{
    if (m_stmt)
        bindStorage(m_stmt, index, stored);
}

// List index i binds parameter i+1, because SQLite counts parameters from 1.
void Statement::bindAll(const QVariantList &stored)
{
    for (int i = 0; i < stored.size(); ++i)
        bindStorage(m_stmt, i + 1, stored.at(i));
}

bool Statement::step()
{
    if (!m_stmt)
        return false;  // the text held only blanks or comments
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Resetting before throwing leaves a cached statement ready for reuse.
    sqlite3_reset(m_stmt);
    throwSqliteError(m_db, rc);
}

int Statement::exec()
{
    if (!m_stmt)
        return 0;
    while (step()) {
    }
    // sqlite3_changes counts the most recent INSERT, UPDATE or DELETE on the connection, not this
    // statement alone.
    return sqlite3_changes(m_db);
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

// The value is only meaningful after step has returned true.
QVariant Statement::column(int index) const
{
    return columnStorage(m_stmt, index);
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

}  // namespace twq::dbmanage
