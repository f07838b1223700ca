/*
 * Presents one table of a connection's data folder as a Dataset, backed by SQLite. buildSelect
 * turns the field definitions, the index tag, the filter and the master range into SQL strings and
 * bind values. A reading statement (m_stream) then walks the view on demand, appending each row's
 * id and key values to m_index. Field values come from that statement's current row or are read by
 * row id. Writes run their own statements and then patch m_index in place, keeping view order.
 * Write counts and the connection's change token, recorded by markFresh, decide when
 * backendCheckFresh reloads the view.
 */
#include "dbmanage/engine/Table.h"

#include "dbmanage/engine/EngineSettings.h"

#include <sqlite3.h>

namespace twq::dbmanage {

Table::Table(Connection *connection, const QString &tableName, QObject *parent)
    : Dataset(parent), m_connection(connection), m_tableName(tableName), m_tableKey(tableName.toLower())
{
    setObjectName(tableName);
}

Table::~Table()
{
    // A destructor must not throw, so any error from close is swallowed here.
    try {
        close();
    } catch (...) {
    }
}

void Table::setConnection(Connection *connection)
{
    // The open statements, locks and rows belong to the current connection, so an active table
    // must be closed before switching.
    if (isActive())
        invalidOperation(QStringLiteral("Close %1 before changing its connection.").arg(m_tableName));
    m_connection = connection;
}

void Table::setTableName(const QString &name)
{
    if (isActive())
        invalidOperation(QStringLiteral("Close %1 before changing its table.").arg(m_tableName));
    m_tableName = name;
    // m_tableKey must follow the name, as writeCount and noteLocalWrite are looked up under it; an
    // objectName already given by the caller is kept.
    m_tableKey = name.toLower();
    if (objectName().isEmpty())
        setObjectName(name);
}

void Table::requireConnection() const
{
    // m_connection is a QPointer, so a destroyed connection reads as null and fails here like a
    // closed one.
    if (!m_connection || !m_connection->isConnected())
        throw EngineError(ErrorCode::InvalidOperation,
                          QStringLiteral("Error 5004: %1 has no open connection.").arg(m_tableName));
}

namespace {

// A read-only connection refuses a change before it starts, with the reason, rather than
// with SQLite's words at the write.
void requireWritable(const Connection &connection)
{
    if (connection.isReadOnly())
        throw EngineError(ErrorCode::ReadOnly,
                          QStringLiteral("Error 7202: The data folder %1 is read-only for this user: records "
                                         "can be browsed but not changed.")
                              .arg(connection.folder()));
}

}  // namespace

QList<FieldDef> Table::backendFieldDefs()
{
    requireConnection();
    // Every column index used later (m_read, m_streamColumns, m_fieldSql, values lists) follows
    // the order of m_defs stored here.
    m_defs = m_connection->fieldDefs(m_tableName);
    return m_defs;
}

void Table::buildSelect()
{
    QStringList cols;
    for (const FieldDef &f : std::as_const(m_defs))
        cols << quoteIdentifier(f.name);
    m_columnList = cols.join(QLatin1Char(','));

    ExpressionContext ctx;
    ctx.dateFormat = engineSettings().dateFormat();
    const QList<FieldDef> defs = m_defs;
    // The lambda holds its own copy of the definitions, so field lookups match names regardless of
    // letter case.
    ctx.lookup = [defs](const QString &name) -> std::optional<FieldDef> {
        for (const FieldDef &f : defs)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return std::nullopt;
    };

    QStringList where;
    m_whereBinds.clear();
    m_keyTerms.clear();
    m_keyTypes.clear();
    m_keyDescending = false;
    if (!m_indexName.isEmpty()) {
        const auto order = m_connection->tag(m_tableName, m_indexName);
        if (!order)
            throw EngineError(ErrorCode::InvalidOperation,
                              QStringLiteral("Error 5004: %1 has no index tag %2.").arg(m_tableName, m_indexName));
        // Key terms and the tag's condition are compiled with inlineLiterals set; unlike the
        // filter, their binds are never added to m_whereBinds, so the order of m_whereBinds
        // follows the filter and then the master fields.
        ExpressionContext keyCtx = ctx;
        keyCtx.inlineLiterals = true;
        m_keyTerms = compileKeyExpression(order->expression, keyCtx);
        m_keyDescending = order->options & TagDescending;
        for (const QString &term : std::as_const(m_keyTerms)) {
            FieldType t = FieldType::Memo;  // an expression: compared as the value given
            for (const FieldDef &f : std::as_const(m_defs))
                if (term == quoteIdentifier(f.name))
                    t = f.type;
            m_keyTypes << t;
        }
        if (!order->condition.trimmed().isEmpty())
            where << QLatin1Char('(') + compileFilter(order->condition, keyCtx).sql + QLatin1Char(')');
    }
    if (m_filtered && !m_filter.trimmed().isEmpty()) {
        const CompiledExpression c = compileFilter(m_filter, ctx);
        where << QLatin1Char('(') + c.sql + QLatin1Char(')');
        m_whereBinds << c.binds;
    }
    if (master()) {
        const QVariantList values = masterValues();
        const bool masterHasRecord = master()->isActive() && (master()->recNo() >= 0 || master()->isEditing());
        // Without a current master record the detail view is empty: the term "0" makes the WHERE
        // false.
        if (!masterHasRecord) {
            where << QStringLiteral("0");
        } else {
            for (int i = 0; i < detailFieldNames().size(); ++i) {
                const Field *f = fieldByName(detailFieldNames().at(i));
                const QVariant v = toStorage(f->type(), values.value(i));
                // A master value with no storage form also empties the view, as no row could be
                // found equal to it.
                if (!v.isValid()) {
                    where << QStringLiteral("0");
                } else {
                    where << quoteIdentifier(f->name()) + QStringLiteral("=?");
                    m_whereBinds << v;
                }
            }
        }
    }
    m_whereSql = where.join(QStringLiteral(" AND "));

    // rowid ends every ordering as a tie-breaker, so the order is total. For a key "name"
    // ascending with filter "x>?": ORDER BY name,rowid, and the continuation reads WHERE (x>?) AND
    // (name,rowid) > (?,?).
    const QString from = QStringLiteral(" FROM ") + quoteIdentifier(m_tableName);
    QStringList order;
    const QString dir = m_keyDescending ? QStringLiteral(" DESC") : QString();
    for (const QString &t : std::as_const(m_keyTerms))
        order << t + dir;
    order << QStringLiteral("rowid") + dir;
    QStringList after = m_keyTerms;
    after << QStringLiteral("rowid");
    QStringList marks;
    for (int i = 0; i < after.size(); ++i)
        marks << QStringLiteral("?");
    QString keysSelect = QStringLiteral("SELECT rowid");
    for (const QString &t : std::as_const(m_keyTerms))
        keysSelect += QLatin1Char(',') + t;
    // Reading statements are put together from these when they start (see startReading).
    m_keysSelect = keysSelect;
    m_fromWhere = from + (m_whereSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_whereSql);
    m_fromContinue = from + QStringLiteral(" WHERE ")
                     + (m_whereSql.isEmpty() ? QString() : QLatin1Char('(') + m_whereSql + QStringLiteral(") AND "))
                     + QStringLiteral("(%1) > (%2)").arg(after.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    m_orderBy = QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    m_rowInViewSql = keysSelect + from + QStringLiteral(" WHERE rowid=?")
                     + (m_whereSql.isEmpty() ? QString() : QStringLiteral(" AND ") + m_whereSql);
    m_rowSql = QStringLiteral("SELECT ") + m_columnList + from + QStringLiteral(" WHERE rowid=?");
    m_fieldSql.clear();
    for (const FieldDef &f : std::as_const(m_defs))
        m_fieldSql << QStringLiteral("SELECT %1%2 WHERE rowid=?").arg(quoteIdentifier(f.name), from);
    // The read-field flags survive a rebuild when the field count is unchanged, so the next
    // statement still brings the fields already asked for.
    if (m_read.size() != m_defs.size())
        m_read = QList<bool>(m_defs.size(), false);
}

void Table::resetRows()
{
    releaseStream();
    // The index is emptied with room for one stored value per key term.
    m_index.reset(int(m_keyTerms.size()));
    m_complete = false;
    // The view just read becomes the baseline for later freshness checks.
    markFresh();
}

void Table::releaseStream() const
{
    m_stream.reset();
    m_streamRow = -1;
    m_streamRowStale = false;
    // With no column map, backendValue falls back to reading by id.
    m_streamColumns.clear();
}

std::unique_ptr<Statement> Table::startReading(bool keysOnly) const
{
    // Example: with 50 rows reached, ascending and valid keys, the statement binds the filter
    // values, then row 49's key values and rowid for "(keys,rowid) > (?,?)". In descending order
    // it ends with OFFSET 50 instead, since the continuation only compares with ">".
    const int reached = m_index.rows();
    // Go on after the last row reached: by its key where that is exact (ascending order, no
    // empty key values, which sort apart), else by counting rows.
    bool keyset = reached > 0 && !m_keyDescending;
    for (int i = 0; keyset && i < m_keyTerms.size(); ++i)
        keyset = m_index.stored(reached - 1, i).isValid();
    // The statement brings the fields read so far besides ids and keys; the others are asked
    // for by id when wanted, which also teaches the next statement to bring them.
    QString select = m_keysSelect;
    if (!keysOnly) {
        m_streamColumns = QList<int>(m_defs.size(), -1);
        // Result columns: 0 is the rowid, 1..k the key terms, then each read field in definition
        // order.
        int column = 1 + int(m_keyTerms.size());
        for (int i = 0; i < m_defs.size(); ++i) {
            if (!m_read.at(i))
                continue;
            select += QLatin1Char(',') + quoteIdentifier(m_defs.at(i).name);
            m_streamColumns[i] = column++;
        }
    }
    const QString sql = select + (keyset ? m_fromContinue : m_fromWhere) + m_orderBy
                        + (keyset ? QString() : QStringLiteral(" LIMIT -1 OFFSET ?"));
    auto st = std::make_unique<Statement>(m_connection->prepare(sql));
    int n = 0;
    for (const QVariant &b : std::as_const(m_whereBinds))
        st->bind(++n, b);
    if (keyset) {
        for (int i = 0; i < m_keyTerms.size(); ++i)
            st->bind(++n, m_index.stored(reached - 1, i));
        st->bind(++n, m_index.rowId(reached - 1));
    } else {
        st->bind(++n, qint64(reached));
    }
    return st;
}

bool Table::advanceStream() const
{
    // A write to this table through the connection makes it unclear what the statement still
    // sees; go on with a fresh one from the row reached.
    if (m_stream
        && (m_readChanged
            || (m_connection->writeGeneration() != m_streamGeneration
                && m_connection->writeCount(m_tableKey) != m_streamWrites)))
        releaseStream();
    if (!m_stream) {
        m_streamWrites = m_connection->writeCount(m_tableKey);
        m_streamGeneration = m_connection->writeGeneration();
        m_readChanged = false;
        m_stream = startReading(false);
        // The new statement starts after the last row reached, so its first row lands at position
        // m_index.rows().
        m_streamRow = m_index.rows() - 1;
        // Only one release is queued at a time; the flag is cleared when it runs.
        if (!m_releaseQueued) {
            // Let the reading statement go once the program waits for input again.
            m_releaseQueued = true;
            QMetaObject::invokeMethod(
                const_cast<Table *>(this),
                [this] {
                m_releaseQueued = false;
                releaseStream();
                },
                Qt::QueuedConnection);
        }
    }
    sqlite3_stmt *s = m_stream->handle();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        ++m_streamRow;
        m_streamRowStale = false;
        // Only a row one past the end of the index is new; the id comes from column 0, keys from
        // column 1 on.
        if (m_streamRow == m_index.rows())
            m_index.appendFromStatement(s, 1, sqlite3_column_int64(s, 0));
        return true;
    }
    // The statement is let go before any error is thrown, and at the end of the view, where
    // m_complete records that the index holds every row.
    releaseStream();
    if (rc != SQLITE_DONE)
        throwSqliteError(m_connection->handle(), rc, m_tableName);
    m_complete = true;
    return false;
}

bool Table::backendHasRow(int row) const
{
    if (row < 0)
        return false;
    // Reads forward only as far as the row asked for; a null connection stops the reading.
    while (row >= m_index.rows() && !m_complete && m_connection) {
        if (!advanceStream())
            break;
    }
    return row < m_index.rows();
}

void Table::ensureComplete() const
{
    if (m_complete || !m_connection)
        return;
    // The rest of the view, ids and keys only: often an index alone answers that.
    releaseStream();
    std::unique_ptr<Statement> st = startReading(true);
    sqlite3_stmt *s = st->handle();
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            m_index.appendFromStatement(s, 1, sqlite3_column_int64(s, 0));
            continue;
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(m_connection->handle(), rc, m_tableName);
        break;
    }
    m_complete = true;
}

int Table::backendRowCount() const
{
    // A count needs the whole view, so every remaining id and key is read first.
    ensureComplete();
    return m_index.rows();
}

// Fills every field by row id as committed now; if the row is gone, m_token is cleared as in
// fieldById and the list is left holding invalid values.
QVariantList Table::backendRow(int row) const
{
    QVariantList values(m_defs.size());
    if (!backendHasRow(row))
        return values;
    Statement st = m_connection->cached(m_rowSql);
    st.bind(1, m_index.rowId(row));
    if (!st.step()) {
        m_token = 0;
        return values;
    }
    for (int i = 0; i < m_defs.size(); ++i)
        values[i] = columnValue(m_defs.at(i).type, st.handle(), i);
    return values;
}

QVariant Table::fieldById(int row, int dataField) const
{
    // m_fieldSql is indexed like m_defs: entry dataField selects just that column.
    Statement st = m_connection->cached(m_fieldSql.at(dataField));
    st.bind(1, m_index.rowId(row));
    if (!st.step()) {
        m_token = 0;  // gone since the view was read: read the view again at the next check
        return {};
    }
    return columnValue(m_defs.at(dataField).type, st.handle(), 0);
}

void Table::markFresh()
{
    // Both baselines and the interval timer restart, so a check right after this one waits for
    // freshnessIntervalMs.
    m_token = m_connection->changeToken();
    m_localSeen = m_connection->writeCount(m_tableKey);
    m_sinceCheck.start();
}

void Table::backendOpen()
{
    requireConnection();
    // Checks run in order: the table must exist, then the table lock is taken in the requested
    // mode, and only then is SQL built.
    if (!m_connection->tableExists(m_tableName))
        throw EngineError(
            ErrorCode::TableNotFound,
            QStringLiteral("Error 7041: Table %1 not found in %2.").arg(m_tableName, m_connection->folder()));
    if (!m_connection->locks().lockTable(m_tableName, exclusive))
        throw EngineError(
            ErrorCode::TableInUse,
            exclusive
                ? QStringLiteral("Error 7008: Table %1 is in use by another user and cannot be opened exclusively.")
                      .arg(m_tableName)
                : QStringLiteral("Error 7008: Table %1 is opened exclusively by another user.").arg(m_tableName));
    m_tableLocked = true;
    m_lockedExclusive = exclusive;
    try {
        buildSelect();
        resetRows();
    } catch (...) {
        // A failed build or reset releases the table lock just taken before the error goes on.
        backendClose();
        throw;
    }
}

void Table::backendClose()
{
    // The held record lock goes first; the table lock is released in the same mode it was taken.
    backendUnlock(-1);
    if (m_tableLocked && m_connection)
        m_connection->locks().unlockTable(m_tableName, m_lockedExclusive);
    m_tableLocked = false;
    releaseStream();
    m_index.reset(0);
    m_complete = false;
}

QVariant Table::backendValue(int row, int dataField) const
{
    if (!backendHasRow(row))
        return {};
    // Fast path: the statement stands on this row and it is not stale, so a field it brings is
    // read from its column.
    if (row == m_streamRow && !m_streamRowStale) {
        const int column = m_streamColumns.value(dataField, -1);
        if (column >= 0)
            return columnValue(m_defs.at(dataField).type, m_stream->handle(), column);
        // A field not yet brought is flagged, so the next statement brings it; this value is still
        // read by id.
        if (!m_read.at(dataField)) {
            m_read[dataField] = true;
            m_readChanged = true;
        }
    }
    return fieldById(row, dataField);
}

qint64 Table::rowId() const
{
    // 0 means no current record; callers below treat 0 as "none".
    return (recNo() >= 0 && recNo() < m_index.rows()) ? m_index.rowId(recNo()) : 0;
}

void Table::reloadKeepingPosition()
{
    const qint64 current = rowId();
    const int oldRow = recNo();
    // The SQL is rebuilt because the index, filter or master range may have changed.
    buildSelect();
    resetRows();
    int found = -1;
    if (current) {
        // Finding the same record by id needs every row's id, so the whole view is read; if it is
        // gone, the old row number is kept.
        ensureComplete();
        found = m_index.findRowId(current);
    }
    rowsReloaded(found >= 0 ? found : oldRow);
}

void Table::backendRefresh()
{
    requireConnection();
    const qint64 current = rowId();
    buildSelect();
    resetRows();
    // The base moves to the row it asks for; keep the record we were on where it still shows.
    if (current) {
        ensureComplete();
        const int found = m_index.findRowId(current);
        // rowsReloaded is called only when the record moved to a different position.
        if (found >= 0 && found != recNo())
            rowsReloaded(found);
    }
}

bool Table::backendCheckFresh()
{
    if (!m_connection || !m_connection->isConnected())
        return false;
    // Writes to this table through the same connection (another dataset, a script) are seen
    // at once: counting them costs nothing.
    if (m_connection->writeCount(m_tableKey) != m_localSeen) {
        reloadKeepingPosition();
        return true;
    }
    // While a statement is reading, this table shows one consistent snapshot; the statement
    // goes when the program next waits for input, and the check runs again then.
    if (m_stream)
        return false;
    // Between checks at most one token query runs per freshnessIntervalMs.
    if (m_sinceCheck.isValid() && m_sinceCheck.elapsed() < engineSettings().freshnessIntervalMs())
        return false;
    const quint64 token = m_connection->changeToken();
    m_sinceCheck.start();
    if (token == m_token)
        return false;
    reloadKeepingPosition();
    return true;
}

bool Table::isFresh()
{
    // True only when neither this connection's writes to the table nor the connection's change
    // token moved since markFresh. Writes use it to call markFresh afterwards only if they started
    // fresh, so their own change is not taken for someone else's.
    return m_connection->writeCount(m_tableKey) == m_localSeen && m_connection->changeToken() == m_token;
}

QVariantList Table::storageKeys(const QVariantList &values) const
{
    QVariantList keys;
    // Extra values beyond the key terms are ignored. With fewer values, seek compares only the
    // leading terms: for a key (last, first), {"Smith"} matches on last alone.
    for (int i = 0; i < values.size() && i < m_keyTypes.size(); ++i) {
        // For an expression key, a non-string value is stored as a Date if it is a QDate,
        // otherwise as a Double.
        if (m_keyTypes.at(i) == FieldType::Memo && values.at(i).typeId() != QMetaType::QString)
            keys << toStorage(values.at(i).typeId() == QMetaType::QDate ? FieldType::Date : FieldType::Double,
                              values.at(i));
        else
            keys << toStorage(m_keyTypes.at(i), values.at(i));
    }
    return keys;
}

QList<RowStore::Key> Table::prepareKeys(const QVariantList &stored)
{
    QList<RowStore::Key> keys;
    for (const QVariant &v : stored)
        keys << RowStore::makeKey(v);
    return keys;
}

int Table::compareKeyAt(int row, const QList<RowStore::Key> &keys) const
{
    for (int i = 0; i < keys.size(); ++i) {
        int c = m_index.compareStored(row, i, keys.at(i));
        // Negating in descending order lets the searches treat "before" as ascending.
        if (m_keyDescending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

int Table::seek(const QVariantList &keyValues)
{
    requireActive();
    checkBrowseMode();
    if (m_keyTerms.isEmpty())
        invalidOperation(QStringLiteral("%1 has no current index to search.").arg(m_tableName));
    // The search runs on current data: a stale view is reloaded and all keys are read first.
    backendCheckFresh();
    ensureComplete();
    const QList<RowStore::Key> keys = prepareKeys(storageKeys(keyValues));
    // Lower-bound binary search. Rows with keys [A,B,B,C] and key B give 1; key D gives 4, past
    // the end.
    int lo = 0, hi = m_index.rows();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKeyAt(mid, keys) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Table::findNearest(const QVariantList &keyValues)
{
    const int row = seek(keyValues);
    // A position past the end is clamped to the last row; an empty view leaves the record where it
    // is.
    if (m_index.rows() > 0)
        setRecNo(qMin(row, m_index.rows() - 1));
}

bool Table::findKey(const QVariantList &keyValues)
{
    const int row = seek(keyValues);
    // The lower bound must match exactly on the given leading terms; otherwise the position is not
    // changed.
    if (row >= m_index.rows() || compareKeyAt(row, prepareKeys(storageKeys(keyValues))) != 0)
        return false;
    setRecNo(row);
    return true;
}

void Table::setIndexName(const QString &tagName)
{
    // A name differing only in letter case counts as the same and changes nothing.
    if (m_indexName.compare(tagName, Qt::CaseInsensitive) == 0 && m_indexName.size() == tagName.size())
        return;
    m_indexName = tagName;
    if (isActive()) {
        checkBrowseMode();
        reloadKeepingPosition();
    }
}

void Table::setFilter(const QString &expression)
{
    m_filter = expression;
    // With filtering off, the expression is only stored; it takes effect when filtering is turned
    // on.
    if (isActive() && m_filtered) {
        checkBrowseMode();
        reloadKeepingPosition();
    }
}

void Table::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (isActive()) {
        checkBrowseMode();
        reloadKeepingPosition();
    }
}

void Table::backendLock(int row)
{
    requireConnection();
    requireWritable(*m_connection);
    // Its read transaction would show the record as it was; and as edits tend to follow one
    // another through a list, reading every id now spares a new statement at each move.
    ensureComplete();
    // The lock belongs to the record id; m_heldRowId holds one id at a time.
    const qint64 id = m_index.rowId(row);
    if (!m_connection->locks().lockRecord(m_tableName, id))
        throw EngineError(
            ErrorCode::RecordLocked,
            QStringLiteral("Error 5035: The record is locked by another user (table %1).").arg(m_tableName));
    m_heldRowId = id;
}

void Table::backendUnlock(int row)
{
    // The row may have moved in the list by now; the lock belongs to the record id.
    Q_UNUSED(row)
    if (m_connection && m_heldRowId)
        m_connection->locks().unlockRecord(m_tableName, m_heldRowId);
    m_heldRowId = 0;
}

bool Table::backendResync(int row)
{
    // Fields are read by id from here on, as committed now; only whether the record still
    // exists is asked here.
    Statement st
        = m_connection->cached(QStringLiteral("SELECT 1 FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_tableName)));
    // The rowid is taken from the index at this row.
    st.bind(1, m_index.rowId(row));
    if (!st.step())
        return false;
    // From here on backendValue reads this row by id, not from the statement.
    if (row == m_streamRow)
        m_streamRowStale = true;  // the reading statement shows the row as it was
    return true;
}

bool Table::readRowInView(qint64 id, Statement &st)
{
    // Placeholder 1 is the rowid; the WHERE clause's binds follow from 2, matching m_rowInViewSql.
    // Returns true only if the row passes the filter and master range.
    st.bind(1, id);
    for (int i = 0; i < m_whereBinds.size(); ++i)
        st.bind(i + 2, m_whereBinds.at(i));
    return st.step();
}

bool Table::rowFitsAt(int row, sqlite3_stmt *stmt) const
{
    // No key terms: the view is in rowid order and a row's id does not change.
    if (m_keyTerms.isEmpty())
        return true;  // natural order: the row id does not change
    QList<RowStore::Key> keys;
    for (int i = 0; i < m_keyTerms.size(); ++i)
        keys << RowStore::makeKey(columnStorage(stmt, 1 + i));
    const qint64 id = sqlite3_column_int64(stmt, 0);
    // Equal keys fall back to rowid, reversed in descending order, matching the view's ORDER BY.
    auto before = [&](int r) {  // row r sorts before the new values
        const int c = compareKeyAt(r, keys);
        // Example: keys 10, 20, 30 ascending with row 1 updated to 25: row 0 (10) is before, row 2
        // (30) is not, so it stays at 1.
        return c < 0 || (c == 0 && (m_keyDescending ? m_index.rowId(r) > id : m_index.rowId(r) < id));
    };
    if (row > 0 && !before(row - 1))
        return false;
    if (backendHasRow(row + 1) && before(row + 1))
        return false;
    return true;
}

int Table::positionFor(sqlite3_stmt *stmt) const
{
    QList<RowStore::Key> keys;
    for (int i = 0; i < m_keyTerms.size(); ++i)
        keys << RowStore::makeKey(columnStorage(stmt, 1 + i));
    const qint64 id = sqlite3_column_int64(stmt, 0);
    // Lower-bound search under the same key-then-rowid ordering; the row being placed must not
    // already be in the index.
    int lo = 0, hi = m_index.rows();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareKeyAt(mid, keys);
        const bool before = c < 0 || (c == 0 && (m_keyDescending ? m_index.rowId(mid) > id : m_index.rowId(mid) < id));
        if (before)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int Table::backendInsert(const QVariantList &values)
{
    requireConnection();
    requireWritable(*m_connection);
    // With every row known and no statement reading, the index can be patched in place.
    ensureComplete();  // writes happen with every row of the view known and no statement reading
    const bool wasFresh = isFresh();
    QStringList marks;
    QVariantList binds;
    for (int i = 0; i < m_defs.size(); ++i) {
        const QVariant v = toStorage(m_defs.at(i).type, values.value(i));
        // An AutoInc field left empty takes MAX+1 inside the INSERT; every other value is bound,
        // so binds may be fewer than columns.
        if (m_defs.at(i).type == FieldType::AutoInc && !v.isValid()) {
            // Numbered by the INSERT itself: the statement holds the database's write lock from
            // its first step, so no other workstation can take the same number in between.
            marks << QStringLiteral("(SELECT IFNULL(MAX(%1),0)+1 FROM %2)")
                         .arg(quoteIdentifier(m_defs.at(i).name), quoteIdentifier(m_tableName));
            continue;
        }
        marks << QStringLiteral("?");
        binds << v;
    }
    {
        Statement ins
            = m_connection->cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoteIdentifier(m_tableName), m_columnList, marks.join(QLatin1Char(','))));
        ins.bindAll(binds);
        ins.exec();
    }
    const qint64 id = m_connection->lastInsertRowId();
    m_connection->noteLocalWrite(m_tableKey);
    int pos = -1;
    {
        Statement row = m_connection->cached(m_rowInViewSql);
        // A new row outside the filter or master range is not added, and -1 is returned.
        if (readRowInView(id, row)) {
            pos = positionFor(row.handle());
            m_index.insertFromStatement(pos, row.handle(), 1);
        }
    }
    if (wasFresh)
        markFresh();
    return pos;
}

int Table::backendUpdate(int row, const QVariantList &values, const QList<bool> &changed)
{
    requireConnection();
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_defs.size(); ++i) {
        if (!changed.value(i))
            continue;
        sets << quoteIdentifier(m_defs.at(i).name) + QStringLiteral("=?");
        binds << toStorage(m_defs.at(i).type, values.value(i));
    }
    // Nothing changed: no write happens and the row stays where it was.
    if (sets.isEmpty())
        return row;
    ensureComplete();
    const bool wasFresh = isFresh();
    const qint64 id = m_index.rowId(row);
    binds << id;
    {
        Statement upd = m_connection->cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                                 .arg(quoteIdentifier(m_tableName), sets.join(QLatin1Char(','))));
        upd.bindAll(binds);
        // No row updated means the id is gone from the table.
        if (upd.exec() == 0)
            throw EngineError(ErrorCode::RecordDeleted,
                              QStringLiteral("Error 5072: The record was deleted by another user."));
    }
    m_connection->noteLocalWrite(m_tableKey);
    int pos = row;
    {
        Statement st = m_connection->cached(m_rowInViewSql);
        if (!readRowInView(id, st)) {
            // No longer in this view (its filter or range): it leaves the list.
            m_index.removeRow(row);
            // Example: removing row 5 of 6 leaves 5 rows, so position 4 becomes current; an
            // emptied view gives -1.
            pos = m_index.rows() == 0 ? -1 : qMin(row, m_index.rows() - 1);
        } else if (rowFitsAt(row, st.handle())) {
            m_index.replaceFromStatement(row, st.handle(), 1);
        } else {
            // A key change that breaks the order moves the row: it is removed first, then
            // positioned by binary search.
            m_index.removeRow(row);
            pos = positionFor(st.handle());
            m_index.insertFromStatement(pos, st.handle(), 1);
        }
    }
    if (wasFresh)
        markFresh();
    return pos;
}

void Table::backendDelete(int row)
{
    requireConnection();
    requireWritable(*m_connection);
    const bool wasFresh = isFresh();
    ensureComplete();
    {
        Statement del
            = m_connection->cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_tableName)));
        del.bind(1, m_index.rowId(row));
        del.exec();
    }
    m_connection->noteLocalWrite(m_tableKey);
    // The record lock is released by id after the delete; the row then leaves the index.
    backendUnlock(row);
    m_index.removeRow(row);
    if (wasFresh)
        markFresh();
}

void Table::emptyTable()
{
    requireConnection();
    m_connection->emptyTable(m_tableName);
    // An open table is refreshed to show the emptied table.
    if (isActive())
        refresh();
}

}  // namespace twq::dbmanage
