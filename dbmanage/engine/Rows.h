#pragma once

#include "dbmanage/engine/Schema.h"
#include "dbmanage/engine/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace twq::dbmanage {

class Connection;

// The one way to read rows of a statement outside a dataset: values come in bound, columns are
// read by name. A name is looked up once per statement (`column`), which answers a handle to
// read every row with; reading by handle allocates nothing beyond the value itself.
//
//     Rows rows(dm.adcOps, u"SELECT Pilot_No, Last_Name FROM Pilots WHERE Type=?"_s, {type});
//     const Rows::Column no = rows.column(u"Pilot_No"_s), name = rows.column(u"Last_Name"_s);
//     while (rows.next())
//         use(rows.text(no), rows.text(name));
//
// Values are read as the column's declared field type gives them (a CHAR without its trailing
// blanks, a DATE as QDate, a LOGICAL as bool), as a dataset's field would; a column without a
// declared type (an expression) as SQLite stores it. Null reads as the getter's empty value:
// "", 0, false, an invalid date. Every failure throws EngineError.
class Rows
{
public:
    // A column found by name: valid for the statement it came from.
    struct Column
    {
        int index = -1;
    };

    // Prepares `sql` and binds `binds` in order (1-based; a `:P1` parameter is numbered by its
    // first appearance). Values bind as `Statement::bindAll` takes them (QDate, QDateTime,
    // numbers, text).
    Rows(const Connection &connection, const QString &sql, const QVariantList &binds = {});

    // Steps to the next row; false after the last.
    bool next();

    // The column of that name (SQLite's case-insensitive match); throws EngineError naming the
    // column and the statement's columns when there is none.
    Column column(const QString &name) const;

    bool isNull(Column c) const;
    QVariant value(Column c) const;   // as the declared type gives it; invalid for null
    QVariant stored(Column c) const;  // as SQLite stores it (qint64, double, QString, QByteArray)
    QString text(Column c) const;
    qint64 integer(Column c) const;
    double number(Column c) const;
    bool flag(Column c) const;  // a LOGICAL, or any non-zero number
    QDate date(Column c) const;
    QDateTime moment(Column c) const;

    // Reading a one-off value by name looks the name up each time: for one row, not a loop.
    QVariant value(const QString &name) const { return value(column(name)); }
    QString text(const QString &name) const { return text(column(name)); }
    qint64 integer(const QString &name) const { return integer(column(name)); }
    double number(const QString &name) const { return number(column(name)); }
    bool flag(const QString &name) const { return flag(column(name)); }
    QDate date(const QString &name) const { return date(column(name)); }
    QDateTime moment(const QString &name) const { return moment(column(name)); }
    bool isNull(const QString &name) const { return isNull(column(name)); }

private:
    struct ColumnInfo
    {
        QString name;
        FieldType type = FieldType::Raw;
        bool declared = false;
    };
    void check(Column c) const;

    Statement m_statement;
    std::vector<ColumnInfo> m_columns;
    QString m_sql;
};

// The first column of the first row as its declared type gives it; an invalid QVariant when
// there is no row or the value is null. Throws EngineError.
QVariant scalar(const Connection &connection, const QString &sql, const QVariantList &binds = {});

}  // namespace twq::dbmanage
