#pragma once

#include "dbmanage/engine/Schema.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace twq::dbmanage {

// Stored dates and timestamps count days from 30 December 1899, as the program's moments do.
qint64 dateToDays(const QDate &date);
QDate daysToDate(qint64 days);
double dateTimeToDays(const QDateTime &moment);  // naive wall-clock moment
QDateTime daysToDateTime(double days);           // a naive wall-clock moment held in UTC terms

// The value a field of the given type holds in memory: bool, qint64, double, QString,
// QDate, QDateTime, QTime or QByteArray; an invalid QVariant is null.
QVariant normalizeValue(FieldType type, const QVariant &value);
// The value as stored in SQLite (qint64, double, QString, QByteArray or null).
QVariant toStorage(FieldType type, const QVariant &value);
QVariant fromStorage(FieldType type, const QVariant &stored);

void bindStorage(sqlite3_stmt *stmt, int index, const QVariant &stored);
// A field's value straight from a statement's column: what fromStorage(type, column) gives,
// without the intermediate values (the path of every field read while walking a table).
QVariant columnValue(FieldType type, sqlite3_stmt *stmt, int column);
QVariant columnStorage(sqlite3_stmt *stmt, int column);

// Compact row storage for the rows a dataset has read. Values are copied from the statement
// as raw bytes and only turned into QVariants when a field is read, which keeps walking a large
// table close to the cost of reading it straight from SQLite. Rows live in fixed-size blocks
// that never move; the list order is a separate index, so inserting or removing a row in the
// middle shifts four bytes per row, not the row data.
class RowStore
{
public:
    void reset(int columns);
    int columns() const { return m_columns; }
    int rows() const { return int(m_order.size()); }

    // Appends the statement's current row: the values from column firstColumn on, under the
    // given row id.
    void appendFromStatement(sqlite3_stmt *stmt, int firstColumn, qint64 rowId);
    void replaceFromStatement(int row, sqlite3_stmt *stmt, int firstColumn = 1);
    void insertFromStatement(int row, sqlite3_stmt *stmt, int firstColumn = 1);
    void removeRow(int row);

    qint64 rowId(int row) const { return m_rowIds[m_order[size_t(row)]]; }
    int findRowId(qint64 rowId) const;  // linear; -1 when absent
    QVariant stored(int row, int column) const;
    // A value prepared once for many comparisons with stored cells.
    struct Key
    {
        int kind = 0;  // 0 null, 1 number, 3 text, 4 blob
        bool isInteger = false;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    static Key makeKey(const QVariant &stored);
    // SQLite's ordering of two stored values (NULL < numbers < text < blobs, text by bytes).
    int compareStored(int row, int column, const Key &key) const;

private:
    struct Cell
    {
        quint8 kind;  // 0 null, 1 integer, 2 real, 3 text, 4 blob
        quint32 size;
        union
        {
            qint64 integer;
            double real;
            quint64 offset;  // chunk index << 32 | position in the chunk
        };
    };
    static constexpr int kBlockRows = 1024;
    static constexpr qsizetype kChunkBytes = 1 << 20;

    quint32 newSlot(qint64 rowId);
    Cell *slotCells(quint32 slot) const;
    const Cell &cellAt(int row, int column) const;
    void readCells(sqlite3_stmt *stmt, Cell *out, int firstColumn = 1);
    quint64 store(const void *data, qsizetype size);
    const char *bytes(quint64 offset) const;

    int m_columns = 0;
    std::vector<quint32> m_order;  // list position -> slot
    std::vector<qint64> m_rowIds;  // by slot
    std::vector<std::unique_ptr<Cell[]>> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    qsizetype m_currentChunk = -1;
    qsizetype m_chunkUsed = 0;
};

}  // namespace twq::dbmanage
