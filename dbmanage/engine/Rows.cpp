/*
 * Wraps one prepared and bound statement as a forward cursor: next steps it, and the column
 * accessors read the current row by index. Column names and declared types are read once, at
 * construction. Declared columns can then be converted by their type, while the others are passed
 * through as stored. scalar runs a statement and returns the first column of its first row.
 */
#include "dbmanage/engine/Rows.h"

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Storage.h"

#include <sqlite3.h>

#include <QStringList>

namespace twq::dbmanage {

Rows::Rows(const Connection &connection, const QString &sql, const QVariantList &binds)
    : m_statement(connection.prepare(sql)), m_sql(sql)
{
    m_statement.bindAll(binds);
    sqlite3_stmt *s = m_statement.handle();
    const int count = m_statement.columnCount();
    m_columns.reserve(size_t(count));
    for (int c = 0; c < count; ++c) {
        ColumnInfo info;
        info.name = QString::fromUtf8(sqlite3_column_name(s, c));
        // A column without a declared type, such as an expression, keeps declared false.
        if (const char *decl = sqlite3_column_decltype(s, c)) {
            info.type = fieldDefFromDeclaredType(info.name, QString::fromUtf8(decl)).type;
            info.declared = true;
        }
        m_columns.push_back(std::move(info));
    }
}

bool Rows::next()
{
    return m_statement.step();
}

Rows::Column Rows::column(const QString &name) const
{
    // The lookup is case-insensitive and linear, and the first matching column wins.
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return Column{int(c)};
    // The error lists every column name together with the SQL, to show which names are available.
    QStringList names;
    for (const ColumnInfo &info : m_columns)
        names << info.name;
    throw EngineError(ErrorCode::InvalidOperation,
                      QStringLiteral("Error %1: The statement has no column %2 (it has %3): %4")
                          .arg(ErrorCode::InvalidOperation)
                          .arg(name, names.join(QStringLiteral(", ")), m_sql));
}

void Rows::check(Column c) const
{
    // Every accessor checks the index first, so an index beyond this statement's columns throws
    // instead of being read.
    if (c.index < 0 || c.index >= int(m_columns.size()))
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error %1: No column %2 in this statement: %3")
                                                           .arg(ErrorCode::InvalidOperation)
                                                           .arg(c.index)
                                                           .arg(m_sql));
}

bool Rows::isNull(Column c) const
{
    check(c);
    return sqlite3_column_type(m_statement.handle(), c.index) == SQLITE_NULL;
}

QVariant Rows::value(Column c) const
{
    check(c);
    const ColumnInfo &info = m_columns[size_t(c.index)];
    // An undeclared column comes back as SQLite stored it, with no type conversion.
    return info.declared ? columnValue(info.type, m_statement.handle(), c.index)
                         : columnStorage(m_statement.handle(), c.index);
}

QVariant Rows::stored(Column c) const
{
    check(c);
    return columnStorage(m_statement.handle(), c.index);
}

QString Rows::text(Column c) const
{
    return value(c).toString();
}

qint64 Rows::integer(Column c) const
{
    check(c);
    // This is SQLite's own integer conversion, so a NULL reads as 0 here and in flag.
    return sqlite3_column_int64(m_statement.handle(), c.index);
}

double Rows::number(Column c) const
{
    check(c);
    return sqlite3_column_double(m_statement.handle(), c.index);
}

bool Rows::flag(Column c) const
{
    return integer(c) != 0;
}

QDate Rows::date(Column c) const
{
    check(c);
    // The stored value is converted as a date whatever the column's declared type; moment does the
    // same as a timestamp.
    return fromStorage(FieldType::Date, columnStorage(m_statement.handle(), c.index)).toDate();
}

QDateTime Rows::moment(Column c) const
{
    check(c);
    return fromStorage(FieldType::Timestamp, columnStorage(m_statement.handle(), c.index)).toDateTime();
}

QVariant scalar(const Connection &connection, const QString &sql, const QVariantList &binds)
{
    Rows rows(connection, sql, binds);
    // A statement returning no rows gives an invalid QVariant, and the first column goes through
    // value's conversion.
    return rows.next() ? rows.value(Rows::Column{0}) : QVariant();
}

}  // namespace twq::dbmanage
