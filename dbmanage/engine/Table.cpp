#include "dbmanage/engine/Table.h"

#include "dbmanage/engine/EngineSettings.h"

#include <sqlite3.h>

namespace twq::db {

Table::Table(Connection *connection, const QString &tableName, QObject *parent)
    : Dataset(parent), m_connection(connection), m_tableName(tableName)
{
    setObjectName(tableName);
}

Table::~Table()
{
    try {
        close();
    } catch (...) {
    }
}

void Table::setConnection(Connection *connection)
{
    if (isActive())
        invalidOperation(QStringLiteral("Close %1 before changing its connection.").arg(m_tableName));
    m_connection = connection;
}

void Table::setTableName(const QString &name)
{
    if (isActive())
        invalidOperation(QStringLiteral("Close %1 before changing its table.").arg(m_tableName));
    m_tableName = name;
    if (objectName().isEmpty())
        setObjectName(name);
}

void Table::requireConnection() const
{
    if (!m_connection || !m_connection->isConnected())
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: %1 has no open connection.").arg(m_tableName));
}

QList<FieldDef> Table::backendFieldDefs()
{
    requireConnection();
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
    ctx.dateFormat = EngineSettings::dateFormat();
    const QList<FieldDef> defs = m_defs;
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
            throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: %1 has no index tag %2.").arg(m_tableName, m_indexName));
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
        if (!masterHasRecord) {
            where << QStringLiteral("0");
        } else {
            for (int i = 0; i < detailFieldNames().size(); ++i) {
                const Field *f = fieldByName(detailFieldNames().at(i));
                const QVariant v = toStorage(f->type(), values.value(i));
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

    QString select = QStringLiteral("SELECT rowid,") + m_columnList;
    for (const QString &t : std::as_const(m_keyTerms))
        select += QLatin1Char(',') + t;
    select += QStringLiteral(" FROM ") + quoteIdentifier(m_tableName);
    QStringList order;
    const QString dir = m_keyDescending ? QStringLiteral(" DESC") : QString();
    for (const QString &t : std::as_const(m_keyTerms))
        order << t + dir;
    order << QStringLiteral("rowid") + dir;
    m_selectSql = select + (m_whereSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_whereSql) + QStringLiteral(" ORDER BY ")
                  + order.join(QLatin1Char(','));
    m_rowSql = select + QStringLiteral(" WHERE rowid=?");
    m_rowInViewSql = m_rowSql + (m_whereSql.isEmpty() ? QString() : QStringLiteral(" AND ") + m_whereSql);
}

void Table::loadRows()
{
    m_rows.reset(int(m_defs.size() + m_keyTerms.size()));
    markFresh();
    Statement st = m_connection->prepare(m_selectSql);
    st.bindAll(m_whereBinds);
    sqlite3_stmt *s = st.handle();
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            m_rows.appendFromStatement(s);
            continue;
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(m_connection->handle(), rc, m_tableName);
        break;
    }
}

void Table::markFresh()
{
    m_token = m_connection->changeToken();
    m_sinceCheck.start();
}

void Table::backendOpen()
{
    requireConnection();
    if (!m_connection->tableExists(m_tableName))
        throw EngineError(ErrorCode::TableNotFound, QStringLiteral("Error 7041: Table %1 not found in %2.").arg(m_tableName, m_connection->folder()));
    if (!m_connection->locks().lockTable(m_tableName, exclusive))
        throw EngineError(ErrorCode::TableInUse,
                          exclusive ? QStringLiteral("Error 7008: Table %1 is in use by another user and cannot be opened exclusively.").arg(m_tableName)
                                    : QStringLiteral("Error 7008: Table %1 is opened exclusively by another user.").arg(m_tableName));
    m_tableLocked = true;
    m_lockedExclusive = exclusive;
    try {
        buildSelect();
        loadRows();
    } catch (...) {
        backendClose();
        throw;
    }
}

void Table::backendClose()
{
    backendUnlock(-1);
    if (m_tableLocked && m_connection)
        m_connection->locks().unlockTable(m_tableName, m_lockedExclusive);
    m_tableLocked = false;
    m_rows.reset(0);
}

QVariant Table::backendValue(int row, int dataField) const
{
    if (row < 0 || row >= m_rows.rows())
        return {};
    return fromStorage(m_defs.at(dataField).type, m_rows.stored(row, dataField));
}

qint64 Table::rowId() const
{
    return (recNo() >= 0 && recNo() < m_rows.rows()) ? m_rows.rowId(recNo()) : 0;
}

void Table::reloadKeepingPosition()
{
    const qint64 current = rowId();
    const int oldRow = recNo();
    buildSelect();
    loadRows();
    const int found = current ? m_rows.findRowId(current) : -1;
    rowsReloaded(found >= 0 ? found : oldRow);
}

void Table::backendRefresh()
{
    requireConnection();
    const qint64 current = rowId();
    buildSelect();
    loadRows();
    // The base moves to the row it asks for; keep the record we were on where it still shows.
    const int found = current ? m_rows.findRowId(current) : -1;
    if (found >= 0 && found != recNo())
        rowsReloaded(found);
}

bool Table::backendCheckFresh()
{
    if (!m_connection || !m_connection->isConnected())
        return false;
    if (m_sinceCheck.isValid() && m_sinceCheck.elapsed() < EngineSettings::freshnessIntervalMs())
        return false;
    const quint64 token = m_connection->changeToken();
    m_sinceCheck.start();
    if (token == m_token)
        return false;
    reloadKeepingPosition();
    return true;
}

QVariantList Table::storageKeys(const QVariantList &values) const
{
    QVariantList keys;
    for (int i = 0; i < values.size() && i < m_keyTypes.size(); ++i) {
        if (m_keyTypes.at(i) == FieldType::Memo && values.at(i).typeId() != QMetaType::QString)
            keys << toStorage(values.at(i).typeId() == QMetaType::QDate ? FieldType::Date : FieldType::Double, values.at(i));
        else
            keys << toStorage(m_keyTypes.at(i), values.at(i));
    }
    return keys;
}

int Table::compareKeyAt(int row, const QVariantList &keys) const
{
    const int base = int(m_defs.size());
    for (int i = 0; i < keys.size(); ++i) {
        int c = m_rows.compareStored(row, base + i, keys.at(i));
        if (m_keyDescending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

void Table::findNearest(const QVariantList &keyValues)
{
    requireActive();
    checkBrowseMode();
    if (m_keyTerms.isEmpty())
        invalidOperation(QStringLiteral("%1 has no current index to search.").arg(m_tableName));
    backendCheckFresh();
    const QVariantList keys = storageKeys(keyValues);
    int lo = 0, hi = m_rows.rows();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKeyAt(mid, keys) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (m_rows.rows() == 0)
        return;
    if (lo >= m_rows.rows())
        lo = m_rows.rows() - 1;
    if (lo != recNo())
        setRecNo(lo);
}

bool Table::findKey(const QVariantList &keyValues)
{
    requireActive();
    checkBrowseMode();
    if (m_keyTerms.isEmpty())
        invalidOperation(QStringLiteral("%1 has no current index to search.").arg(m_tableName));
    backendCheckFresh();
    const QVariantList keys = storageKeys(keyValues);
    int lo = 0, hi = m_rows.rows();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKeyAt(mid, keys) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= m_rows.rows() || compareKeyAt(lo, keys) != 0)
        return false;
    if (lo != recNo())
        setRecNo(lo);
    return true;
}

void Table::setIndexName(const QString &tagName)
{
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
    const qint64 id = m_rows.rowId(row);
    if (!m_connection->locks().lockRecord(m_tableName, id))
        throw EngineError(ErrorCode::RecordLocked, QStringLiteral("Error 5035: The record is locked by another user (table %1).").arg(m_tableName));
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
    Statement st = m_connection->cached(m_rowSql);
    st.bind(1, m_rows.rowId(row));
    if (!st.step())
        return false;
    m_rows.replaceFromStatement(row, st.handle());
    return true;
}

bool Table::rowFitsAt(int row, sqlite3_stmt *stmt) const
{
    if (m_keyTerms.isEmpty())
        return true;  // natural order: the row id does not change
    QVariantList keys;
    const int base = int(m_defs.size()) + 1;
    for (int i = 0; i < m_keyTerms.size(); ++i)
        keys << columnStorage(stmt, base + i);
    const qint64 id = sqlite3_column_int64(stmt, 0);
    auto before = [&](int r) {  // row r sorts before the new values
        const int c = compareKeyAt(r, keys);
        return c < 0 || (c == 0 && (m_keyDescending ? m_rows.rowId(r) > id : m_rows.rowId(r) < id));
    };
    if (row > 0 && !before(row - 1))
        return false;
    if (row + 1 < m_rows.rows() && before(row + 1))
        return false;
    return true;
}

int Table::positionFor(sqlite3_stmt *stmt, int skipRow) const
{
    QVariantList keys;
    const int base = int(m_defs.size()) + 1;
    for (int i = 0; i < m_keyTerms.size(); ++i)
        keys << columnStorage(stmt, base + i);
    const qint64 id = sqlite3_column_int64(stmt, 0);
    int lo = 0, hi = m_rows.rows();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (mid == skipRow) {  // compare with a neighbour instead
            if (mid + 1 < hi) {
                lo = mid + 1;
                continue;
            }
            hi = mid;
            continue;
        }
        const int c = compareKeyAt(mid, keys);
        const bool before = c < 0 || (c == 0 && (m_keyDescending ? m_rows.rowId(mid) > id : m_rows.rowId(mid) < id));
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
    const bool wasFresh = m_connection->changeToken() == m_token;
    QStringList marks;
    QVariantList binds;
    for (int i = 0; i < m_defs.size(); ++i) {
        QVariant v = toStorage(m_defs.at(i).type, values.value(i));
        if (m_defs.at(i).type == FieldType::AutoInc && !v.isValid()) {
            Statement st = m_connection->prepare(QStringLiteral("SELECT IFNULL(MAX(%1),0)+1 FROM %2")
                                                     .arg(quoteIdentifier(m_defs.at(i).name), quoteIdentifier(m_tableName)));
            st.step();
            v = st.column(0);
        }
        marks << QStringLiteral("?");
        binds << v;
    }
    {
        Statement ins = m_connection->cached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(quoteIdentifier(m_tableName), m_columnList, marks.join(QLatin1Char(','))));
        ins.bindAll(binds);
        ins.exec();
    }
    const qint64 id = m_connection->lastInsertRowId();
    m_connection->noteLocalWrite();
    int pos = -1;
    {
        Statement row = m_connection->cached(m_rowInViewSql);
        row.bind(1, id);
        for (int i = 0; i < m_whereBinds.size(); ++i)
            row.bind(i + 2, m_whereBinds.at(i));
        if (row.step()) {
            pos = positionFor(row.handle(), -1);
            m_rows.insertFromStatement(pos, row.handle());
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
    if (sets.isEmpty())
        return row;
    const bool wasFresh = m_connection->changeToken() == m_token;
    const qint64 id = m_rows.rowId(row);
    binds << id;
    {
        Statement upd = m_connection->cached(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdentifier(m_tableName), sets.join(QLatin1Char(','))));
        upd.bindAll(binds);
        if (upd.exec() == 0)
            throw EngineError(ErrorCode::RecordDeleted, QStringLiteral("Error 5072: The record was deleted by another user."));
    }
    m_connection->noteLocalWrite();
    int pos = row;
    {
        Statement st = m_connection->cached(m_rowInViewSql);
        st.bind(1, id);
        for (int i = 0; i < m_whereBinds.size(); ++i)
            st.bind(i + 2, m_whereBinds.at(i));
        if (!st.step()) {
            // No longer in this view (its filter or range): it leaves the list.
            m_rows.removeRow(row);
            pos = m_rows.rows() == 0 ? -1 : qMin(row, m_rows.rows() - 1);
        } else if (rowFitsAt(row, st.handle())) {
            m_rows.replaceFromStatement(row, st.handle());
        } else {
            m_rows.removeRow(row);
            pos = positionFor(st.handle(), -1);
            m_rows.insertFromStatement(pos, st.handle());
        }
    }
    if (wasFresh)
        markFresh();
    return pos;
}

void Table::backendDelete(int row)
{
    requireConnection();
    const bool wasFresh = m_connection->changeToken() == m_token;
    {
        Statement del = m_connection->cached(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(m_tableName)));
        del.bind(1, m_rows.rowId(row));
        del.exec();
    }
    m_connection->noteLocalWrite();
    backendUnlock(row);
    m_rows.removeRow(row);
    if (wasFresh)
        markFresh();
}

void Table::emptyTable()
{
    requireConnection();
    m_connection->emptyTable(m_tableName);
    if (isActive())
        refresh();
}

} // namespace twq::db
