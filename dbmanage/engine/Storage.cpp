/*
 * Converts field values between three forms: their in-memory form, SQLite storage values, and
 * statement columns and parameters. Dates are stored as whole day numbers, timestamps as
 * fractional days and times as milliseconds. normalizeValue first coerces any input to the single
 * in-memory type of its field, so toStorage and fromStorage each deal with one shape. RowStore
 * keeps a dataset's rows. It copies each stepped row into fixed-size cell blocks and the text and
 * blob bytes into shared chunks, and a separate order vector maps list positions to slots.
 */
#include "dbmanage/engine/Storage.h"

#include "base/text/BoolText.h"
#include "calc/Moment.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace twq::dbmanage {

qint64 dateToDays(const QDate &date)
{
    return calc::dayNumberOf(date);
}

QDate daysToDate(qint64 days)
{
    return calc::dateOfDayNumber(days);
}

// The result is whole days plus the time of day as a fraction, so noon on day 45000 gives 45000.5.
// Only the date and time fields are read, never the time zone.
double dateTimeToDays(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return double(dateToDays(d)) + double(t.msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime daysToDateTime(double days)
{
    // Using floor keeps the fraction non-negative before day zero: -0.25 gives day -1 at 18:00.
    const double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    qint64 day = qint64(whole);
    // Rounding can reach a full day; for example, 0.9999999999 rounds to 86400000 ms. That is
    // carried into the next day because QTime stops one millisecond short of it.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    // The result is held in UTC, so no local-time conversion shifts the wall-clock fields.
    return QDateTime(daysToDate(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

namespace {

// Only trailing ASCII spaces are dropped, not tabs, and s itself is returned when there are none.
QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == s.size() ? s : s.left(n);
}

}  // namespace

QVariant normalizeValue(FieldType type, const QVariant &value)
{
    // Every type returns an invalid QVariant for null or invalid input, so toStorage binds NULL
    // for it.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::Logical:
        // Text goes through parseBoolText and falls back to false when it cannot be read; other
        // values use QVariant's own bool conversion.
        if (value.typeId() == QMetaType::QString) {
            return text::parseBoolText(value.toString()).value_or(false);
        }
        return value.toBool();
    case FieldType::Date:
    case FieldType::CompactDate:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        // A number is a day count with its fraction dropped, so 45000.75 gives day 45000. Text is
        // excluded here and goes to QVariant's date conversion below.
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString)
            return daysToDate(qint64(std::floor(value.toDouble())));
        return value.toDate().isValid() ? QVariant(value.toDate()) : QVariant();
    case FieldType::Timestamp:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            // Rebuilding with the same date and time fields keeps the wall-clock reading of a
            // local-time value instead of shifting it to UTC.
            return dt.isValid() ? QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC)) : QVariant();
        }
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString)
            return daysToDateTime(value.toDouble());
        // Text is not accepted for a timestamp and reads as null.
        return {};
    case FieldType::Time:
        if (value.typeId() == QMetaType::QTime)
            return value.toTime().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (value.canConvert<double>() && value.typeId() != QMetaType::QString) {
            // A fraction of a day, as moments carry their time of day.
            const double frac = value.toDouble() - std::floor(value.toDouble());
            // The % folds a fraction that rounds up to a whole day back to midnight.
            return QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000);
        }
        return value.toTime().isValid() ? QVariant(value.toTime()) : QVariant();
    case FieldType::Integer:
    case FieldType::ShortInt:
    case FieldType::AutoInc:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return qint64(std::llround(value.toDouble()));
        return value.toLongLong();
    case FieldType::Numeric:
    case FieldType::Double:
    case FieldType::CurDouble:
    case FieldType::Money: return value.toDouble();
    case FieldType::Character:
    // Trailing blanks are dropped only from CHARACTER and VARCHAR, never from MEMO.
    case FieldType::Varchar: return rightTrimmed(value.toString());
    case FieldType::Memo: return value.toString();
    case FieldType::Binary:
    case FieldType::Raw: return value.toByteArray();
    }
    return value;
}

// Normalizing first means every accepted input shape ends in one storage form per type. The
// unlisted types keep their normalized value, which bindStorage binds by its Qt type.
QVariant toStorage(FieldType type, const QVariant &value)
{
    const QVariant v = normalizeValue(type, value);
    if (!v.isValid())
        return {};
    switch (type) {
    case FieldType::Logical: return qint64(v.toBool() ? 1 : 0);
    case FieldType::Date:
    case FieldType::CompactDate: return dateToDays(v.toDate());
    case FieldType::Timestamp: return dateTimeToDays(v.toDateTime());
    case FieldType::Time: return qint64(v.toTime().msecsSinceStartOfDay());
    default: return v;
    }
}

// Stored day counts are floored, so a REAL with a fraction still gives its date. A stored time is
// taken modulo one day.
QVariant fromStorage(FieldType type, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (type) {
    case FieldType::Date:
    case FieldType::CompactDate: return daysToDate(qint64(std::floor(stored.toDouble())));
    case FieldType::Timestamp: return daysToDateTime(stored.toDouble());
    case FieldType::Time: return QTime::fromMSecsSinceStartOfDay(int(stored.toLongLong() % 86400000));
    default: return normalizeValue(type, stored);
    }
}

// When the storage class matches the field type, the value is read straight from SQLite. A
// mismatch, such as TEXT in an INTEGER column, takes the general fromStorage path, so the value
// still converts.
QVariant columnValue(FieldType type, sqlite3_stmt *stmt, int column)
{
    const int kind = sqlite3_column_type(stmt, column);
    if (kind == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Character:
    case FieldType::Varchar:
    case FieldType::Memo:
        if (kind == SQLITE_TEXT) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            int n = sqlite3_column_bytes(stmt, column);
            // Trimming the raw UTF-8 bytes gives the same result as rightTrimmed, because a space
            // byte never occurs inside a multi-byte character.
            if (type != FieldType::Memo)
                while (n > 0 && text[n - 1] == ' ')
                    --n;
            return QString::fromUtf8(text, n);
        }
        break;
    case FieldType::Integer:
    case FieldType::ShortInt:
    case FieldType::AutoInc:
        if (kind == SQLITE_INTEGER)
            return qint64(sqlite3_column_int64(stmt, column));
        break;
    case FieldType::Numeric:
    case FieldType::Double:
    case FieldType::CurDouble:
    case FieldType::Money:
        // An INTEGER in a floating column reads as a double, so 3 comes back as 3.0.
        if (kind == SQLITE_FLOAT || kind == SQLITE_INTEGER)
            return sqlite3_column_double(stmt, column);
        break;
    case FieldType::Logical:
        if (kind == SQLITE_INTEGER)
            return sqlite3_column_int64(stmt, column) != 0;
        break;
    default: break;
    }
    return fromStorage(type, columnStorage(stmt, column));
}

// The SQLite type is chosen from the Qt type rather than from a field type, so a QDate, QDateTime
// or QTime binds in its stored form, and anything unlisted binds as its text. SQLITE_TRANSIENT
// makes SQLite copy the bytes before b or u is destroyed.
void bindStorage(sqlite3_stmt *stmt, int index, const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (stored.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: sqlite3_bind_int64(stmt, index, stored.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(stmt, index, stored.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray b = stored.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: sqlite3_bind_int64(stmt, index, dateToDays(stored.toDate())); break;
    case QMetaType::QDateTime: sqlite3_bind_double(stmt, index, dateTimeToDays(stored.toDateTime())); break;
    case QMetaType::QTime: sqlite3_bind_int64(stmt, index, stored.toTime().msecsSinceStartOfDay()); break;
    default: {
        const QByteArray u = stored.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

QVariant columnStorage(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default: return {};
    }
}

// The column count set here fixes the width of every slot until the next reset. The next store
// after a reset starts a new chunk.
void RowStore::reset(int columns)
{
    m_columns = columns;
    m_order.clear();
    m_rowIds.clear();
    m_blocks.clear();
    m_chunks.clear();
    m_currentChunk = -1;
    m_chunkUsed = 0;
}

// Slots are handed out in sequence and never reused. A new block is allocated at slots 0, 1024,
// 2048 and so on, so existing cells never move. qMax keeps a zero-column store allocating a
// non-empty block.
quint32 RowStore::newSlot(qint64 rowId)
{
    const quint32 slot = quint32(m_rowIds.size());
    if (slot % kBlockRows == 0)
        m_blocks.push_back(std::unique_ptr<Cell[]>(new Cell[size_t(kBlockRows) * size_t(qMax(m_columns, 1))]));
    m_rowIds.push_back(rowId);
    return slot;
}

// For example, slot 2050 lies in block 2, at row 2 of that block, which starts 2 × columns cells
// into the block.
RowStore::Cell *RowStore::slotCells(quint32 slot) const
{
    return m_blocks[slot / kBlockRows].get() + size_t(slot % kBlockRows) * size_t(m_columns);
}

const RowStore::Cell &RowStore::cellAt(int row, int column) const
{
    return slotCells(m_order[size_t(row)])[column];
}

quint64 RowStore::store(const void *data, qsizetype size)
{
    // A value over a quarter of a chunk (256 KiB) gets an exact-size chunk of its own at position
    // 0, and the current chunk stays open for small values.
    if (size > kChunkBytes / 4) {  // a large value gets a chunk of its own
        m_chunks.push_back(std::unique_ptr<char[]>(new char[size_t(size)]));
        std::memcpy(m_chunks.back().get(), data, size_t(size));
        return quint64(m_chunks.size() - 1) << 32;
    }
    if (m_currentChunk < 0 || m_chunkUsed + size > kChunkBytes) {
        m_chunks.push_back(std::unique_ptr<char[]>(new char[size_t(kChunkBytes)]));
        m_currentChunk = qsizetype(m_chunks.size() - 1);
        m_chunkUsed = 0;
    }
    // The chunk index goes in the upper 32 bits and the byte position in the lower 32; bytes()
    // splits the two again.
    const quint64 offset = (quint64(m_currentChunk) << 32) | quint64(m_chunkUsed);
    std::memcpy(m_chunks[size_t(m_currentChunk)].get() + m_chunkUsed, data, size_t(size));
    m_chunkUsed += size;
    return offset;
}

const char *RowStore::bytes(quint64 offset) const
{
    return m_chunks[size_t(offset >> 32)].get() + (offset & 0xFFFFFFFFu);
}

// Text and blob bytes are copied into chunks here because SQLite's pointers are valid only until
// the next step. An empty value keeps size 0 and offset 0, and stored and compareStored check for
// that before touching chunk memory.
void RowStore::readCells(sqlite3_stmt *stmt, Cell *out, int firstColumn)
{
    for (int c = 0; c < m_columns; ++c) {
        Cell &cell = out[c];
        const int col = c + firstColumn;
        cell.size = 0;
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            cell.kind = 1;
            cell.integer = sqlite3_column_int64(stmt, col);
            break;
        case SQLITE_FLOAT:
            cell.kind = 2;
            cell.real = sqlite3_column_double(stmt, col);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(stmt, col) == SQLITE_TEXT;
            const void *data
                = text ? static_cast<const void *>(sqlite3_column_text(stmt, col)) : sqlite3_column_blob(stmt, col);
            const int n = sqlite3_column_bytes(stmt, col);
            cell.kind = text ? 3 : 4;
            cell.size = quint32(n);
            cell.offset = n > 0 ? store(data, n) : 0;
            break;
        }
        default:
            cell.kind = 0;
            cell.integer = 0;
            break;
        }
    }
}

void RowStore::appendFromStatement(sqlite3_stmt *stmt, int firstColumn, qint64 rowId)
{
    const quint32 slot = newSlot(rowId);
    readCells(stmt, slotCells(slot), firstColumn);
    m_order.push_back(slot);
}

// The row keeps its slot and takes its new row id from column 0 of the statement. The old bytes
// stay in their chunk until reset.
void RowStore::replaceFromStatement(int row, sqlite3_stmt *stmt, int firstColumn)
{
    const quint32 slot = m_order[size_t(row)];
    m_rowIds[slot] = sqlite3_column_int64(stmt, 0);
    readCells(stmt, slotCells(slot), firstColumn);
}

void RowStore::insertFromStatement(int row, sqlite3_stmt *stmt, int firstColumn)
{
    const quint32 slot = newSlot(sqlite3_column_int64(stmt, 0));
    readCells(stmt, slotCells(slot), firstColumn);
    // Only the slot number is inserted at row; the cells themselves sit at the end of the last
    // block.
    m_order.insert(m_order.begin() + row, slot);
}

void RowStore::removeRow(int row)
{
    // The slot, its row id and its bytes stay allocated until reset, but findRowId no longer finds
    // the row.
    m_order.erase(m_order.begin() + row);
}

int RowStore::findRowId(qint64 rowId) const
{
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_rowIds[m_order[i]] == rowId)
            return int(i);
    return -1;
}

QVariant RowStore::stored(int row, int column) const
{
    const Cell &cell = cellAt(row, column);
    switch (cell.kind) {
    case 1: return cell.integer;
    case 2: return cell.real;
    // Empty text and empty blobs read back as empty values, not as null.
    case 3: return QString::fromUtf8(cell.size ? bytes(cell.offset) : "", qsizetype(cell.size));
    case 4: return QByteArray(cell.size ? bytes(cell.offset) : "", qsizetype(cell.size));
    default: return {};
    }
}

// Integers and reals share kind 1 so that they compare by numeric value. Bools and other non-text
// types go through toLongLong.
RowStore::Key RowStore::makeKey(const QVariant &value)
{
    Key k;
    if (!value.isValid() || value.isNull())
        return k;
    switch (value.typeId()) {
    case QMetaType::QString:
        k.kind = 3;
        k.bytes = value.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        k.kind = 4;
        k.bytes = value.toByteArray();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        k.kind = 1;
        k.real = value.toDouble();
        break;
    default:
        k.kind = 1;
        k.isInteger = true;
        k.integer = value.toLongLong();
        k.real = double(k.integer);
        break;
    }
    return k;
}

int RowStore::compareStored(int row, int column, const Key &key) const
{
    const Cell &cell = cellAt(row, column);
    // Real cells are folded into kind 1. Different kinds compare by their kind number, which gives
    // NULL < numbers < text < blobs.
    const int left = cell.kind == 2 ? 1 : cell.kind;
    if (left != key.kind)
        return left < key.kind ? -1 : 1;
    switch (left) {
    case 0: return 0;
    case 1: {
        // Two integers compare exactly as qint64; any other pair compares as double, so 3 and 3.0
        // are equal.
        if (cell.kind == 1 && key.isInteger)
            return cell.integer < key.integer ? -1 : (cell.integer > key.integer ? 1 : 0);
        const double a = cell.kind == 1 ? double(cell.integer) : cell.real;
        return a < key.real ? -1 : (a > key.real ? 1 : 0);
    }
    default: {
        // The shared prefix is compared with memcmp, and then the shorter value sorts first, so
        // "ab" comes before "abc".
        const int n = int(qMin<qsizetype>(cell.size, key.bytes.size()));
        const int c = n > 0 ? std::memcmp(bytes(cell.offset), key.bytes.constData(), size_t(n)) : 0;
        if (c != 0)
            return c < 0 ? -1 : 1;
        return qsizetype(cell.size) < key.bytes.size() ? -1 : (qsizetype(cell.size) > key.bytes.size() ? 1 : 0);
    }
    }
}

}  // namespace twq::dbmanage
