#pragma once

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/FilterCompiler.h"
#include "dbmanage/engine/Storage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

#include <memory>

namespace twq::dbmanage {

// A table of a connection's data folder, opened by name.
//
// The rows of the current view (the order of the current index tag, limited by the filter and
// the master range) are read as the cursor reaches them: the table keeps only each row's id and
// key values, reads the fields of the row the reading statement stands on straight from it
// (the statement brings the fields this table has been asked for), and reads a field of any
// other row by its id when it is wanted, as it is committed then. The reading statement is let go when the program next
// waits for input, so no read transaction outlives a routine. Before a move or search the table asks the database
// whether anyone committed since it read (see EngineSettings::freshnessIntervalMs) and reads
// the view again when so; putting a record into edit re-reads it under its lock. Edit and
// delete take the record lock; a record locked elsewhere throws
// EngineError(ErrorCode::RecordLocked).
class Table : public Dataset
{
    Q_OBJECT

public:
    explicit Table(Connection *connection = nullptr, const QString &tableName = {}, QObject *parent = nullptr);
    ~Table() override;

    Connection *connection() const override { return m_connection; }
    const EngineSettings &engineSettings() const override
    {
        return m_connection ? m_connection->settings() : EngineSettings::defaults();
    }
    void setConnection(Connection *connection);
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name);

    // Exclusive opens fail while another connection has the table open, and shared opens fail
    // while another holds it exclusively (EngineError(ErrorCode::TableInUse)).
    bool exclusive = false;
    bool readOnly = false;

    // The current order: an index tag name, or empty for the natural (insertion) order.
    QString indexName() const { return m_indexName; }
    void setIndexName(const QString &tagName);

    QString filter() const { return m_filter; }
    void setFilter(const QString &expression);  // compiled when the table opens or refreshes
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    // Seeks on the current index order: the first record whose leading key values equal these.
    bool findKey(const QVariantList &keyValues);
    // Moves to the first record whose key is at or after these values.
    void findNearest(const QVariantList &keyValues);

    qint64 rowId() const;
    void emptyTable();

protected:
    QList<FieldDef> backendFieldDefs() override;
    void backendOpen() override;
    void backendClose() override;
    int backendRowCount() const override;
    bool backendHasRow(int row) const override;
    QVariant backendValue(int row, int dataField) const override;
    QVariantList backendRow(int row) const override;
    void backendRefresh() override;
    int backendInsert(const QVariantList &values) override;
    int backendUpdate(int row, const QVariantList &values, const QList<bool> &changed) override;
    void backendDelete(int row) override;
    void backendLock(int row) override;
    void backendUnlock(int row) override;
    bool backendResync(int row) override;
    bool backendCheckFresh() override;
    bool backendReadOnly() const override { return readOnly; }

private:
    void requireConnection() const;
    void buildSelect();
    void resetRows();
    void releaseStream() const;
    bool advanceStream() const;
    std::unique_ptr<Statement> startReading(bool keysOnly) const;
    void ensureComplete() const;
    QVariant fieldById(int row, int dataField) const;
    void reloadKeepingPosition();
    void markFresh();
    bool isFresh();
    int positionFor(sqlite3_stmt *stmt) const;
    int compareKeyAt(int row, const QList<RowStore::Key> &keys) const;
    static QList<RowStore::Key> prepareKeys(const QVariantList &stored);
    QVariantList storageKeys(const QVariantList &values) const;
    bool rowFitsAt(int row, sqlite3_stmt *stmt) const;
    bool readRowInView(qint64 id, Statement &st);
    int seek(const QVariantList &keyValues);

    QPointer<Connection> m_connection;
    QString m_tableName;
    QString m_tableKey;  // lower case: the connection counts writes per table under it
    QString m_indexName;
    QString m_filter;
    bool m_filtered = false;
    bool m_tableLocked = false;
    bool m_lockedExclusive = false;
    qint64 m_heldRowId = 0;  // the one record this table holds locked (edit or delete)

    QList<FieldDef> m_defs;
    QString m_columnList;    // "f1","f2",...
    QString m_keysSelect;    // "SELECT rowid, <key terms>"
    QString m_fromWhere;     // the view's FROM and WHERE
    QString m_fromContinue;  // the same, after a given row (by key)
    QString m_orderBy;
    QStringList m_fieldSql;  // one field of one row, by row id
    QString m_rowSql;        // every field of one row, by row id
    QString m_whereSql;      // filter and master range
    QString m_rowInViewSql;  // one row's id and keys, only when it is in the view
    QVariantList m_whereBinds;
    QStringList m_keyTerms;
    QList<FieldType> m_keyTypes;
    bool m_keyDescending = false;
    // Rows reached so far: id and key values, in view order.
    mutable RowStore m_index;
    mutable bool m_complete = false;
    // The statement reading the view, standing on list position m_streamRow.
    mutable std::unique_ptr<Statement> m_stream;
    mutable int m_streamRow = -1;
    mutable bool m_streamRowStale = false;
    mutable bool m_releaseQueued = false;
    mutable quint64 m_streamWrites = 0;  // this table's write count when the statement began
    mutable quint64 m_streamGeneration = 0;
    // Fields read so far (the reading statement brings these) and where it brings them.
    mutable QList<bool> m_read;
    mutable bool m_readChanged = false;
    mutable QList<int> m_streamColumns;

    mutable quint64 m_token = 0;
    quint64 m_localSeen = 0;  // this table's write count through the connection when last read
    QElapsedTimer m_sinceCheck;
};

}  // namespace twq::dbmanage
