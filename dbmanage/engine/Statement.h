#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace twq::dbmanage {

// Throws the EngineError that matches an SQLite result code and the connection's message.
[[noreturn]] void throwSqliteError(sqlite3 *db, int rc, const QString &context = {});

// An SQLite statement owned for one use, or borrowed from a connection's statement cache
// (then it is reset and its bindings cleared when the wrapper goes away).
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const QString &sql);  // prepares; throws EngineError
    Statement(sqlite3 *db, sqlite3_stmt *cached) : m_db(db), m_stmt(cached), m_owned(false) {}
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &stored);  // 1-based
    void bindAll(const QVariantList &stored);
    // True while a row is available; throws on error.
    bool step();
    // Runs to completion; returns the number of changed rows.
    int exec();
    void reset();
    QVariant column(int index) const;  // storage value
    int columnCount() const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_owned = true;
};

}  // namespace twq::dbmanage
