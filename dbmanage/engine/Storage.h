#pragma once

#include "dbmanage/engine/Schema.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;

namespace twq::db {

// Day 0 of stored dates and timestamps: 30 December 1899.
constexpr qint64 kDayZeroJulian = 2415019;

qint64 dateToDays(const QDate &date);
QDate daysToDate(qint64 days);
double dateTimeToDays(const QDateTime &moment);  // naive wall-clock moment
QDateTime daysToDateTime(double days);           // returned with Qt::UTC spec as a naive holder

// The value a field of the given type holds in memory: bool, qint64, double, QString,
// QDate, QDateTime, QTime or QByteArray; an invalid QVariant is null.
QVariant normalizeValue(FieldType type, const QVariant &value);
// The value as stored in SQLite (qint64, double, QString, QByteArray or null).
QVariant toStorage(FieldType type, const QVariant &value);
QVariant fromStorage(FieldType type, const QVariant &stored);

void bindStorage(sqlite3_stmt *stmt, int index, const QVariant &stored);
QVariant columnStorage(sqlite3_stmt *stmt, int column);

// Compact row storage for the rows a dataset has read. Values are copied from the statement
// as raw bytes and only turned into QVariants when a field is read, which keeps walking a large
// table close to the cost of reading it straight from SQLite.
class RowStore
{
public:
    void reset(int columns);
    int columns() const { return m_columns; }
    int rows() const { return int(m_rowIds.size()); }

    // Appends the statement's current row: by default column 0 is the row id and the values
    // follow; with firstColumn 0 the caller names the row id.
    void appendFromStatement(sqlite3_stmt *stmt);
    void appendFromStatement(sqlite3_stmt *stmt, int firstColumn, qint64 rowId);
    void replaceFromStatement(int row, sqlite3_stmt *stmt);
    void insertFromStatement(int row, sqlite3_stmt *stmt);
    void removeRow(int row);

    qint64 rowId(int row) const { return m_rowIds[size_t(row)]; }
    int findRowId(qint64 rowId) const;  // linear; -1 when absent
    QVariant stored(int row, int column) const;
    // SQLite's ordering of two stored values (NULL < numbers < text < blobs, text by bytes).
    int compareStored(int row, int column, const QVariant &stored) const;

private:
    struct Cell
    {
        quint8 kind = 0;  // 0 null, 1 integer, 2 real, 3 text, 4 blob
        quint32 size = 0;
        union {
            qint64 integer;
            double real;
            quint64 offset;
        };
        Cell() : integer(0) {}
    };
    void readCells(sqlite3_stmt *stmt, Cell *out, int firstColumn = 1);

    int m_columns = 0;
    std::vector<qint64> m_rowIds;
    std::vector<Cell> m_cells;
    QByteArray m_arena;
};

} // namespace twq::db
