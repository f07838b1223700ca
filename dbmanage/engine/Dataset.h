#pragma once

#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Field.h"
#include "dbmanage/engine/Handlers.h"
#include "dbmanage/engine/Schema.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace twq::dbmanage {

class Connection;

enum class DatasetState { Inactive, Browse, Edit, Insert };

// What a post-error handler wants done with the failed post (Fail: nothing to say, the error
// stands).
enum class ErrorAction { Fail, Abort, Retry };

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;  // text values match when the field begins with them
};

// A record cursor: the common behaviour of engine tables, queries and in-memory tables.
//
// States follow the usual record life: Inactive → Browse ⇄ Edit / Insert. Business rules hang
// on the event handlers below (lists of handlers, each attached by a Subscription);
// windows follow the Qt signals. Navigating away from a record in edit or insert posts it
// first. All failures throw EngineError; a handler may throw AbortError to call an operation
// off quietly.
class Dataset : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Dataset)

public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    // Whether records of this dataset can be changed at all (open and not read-only).
    bool canModify() const { return isActive() && !backendReadOnly(); }
    // The connection whose database holds the rows; none for a dataset without one.
    virtual Connection *connection() const { return nullptr; }

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return rowCount() == 0; }
    int recordCount() const;
    int recNo() const { return m_recNo; }  // 0-based; -1 when empty
    void setRecNo(int row);

    // Fields: data fields in physical order, then calculated and lookup fields.
    const QList<Field *> &fields() const;
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const;  // throws when absent
    Field &operator[](const QString &name) const { return *fieldByName(name); }
    Field *addCalculatedField(const FieldDef &def);
    Field *addLookupField(const FieldDef &def, const QStringList &keyFields, Dataset *lookupDataset,
                          const QStringList &lookupKeyFields, const QString &resultField);

    // Editing.
    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    // Cancel on the way out of an operation that failed: it reports its own error, so what the
    // cancel handlers throw is dropped. Nothing happens in browse.
    void discardChanges() noexcept;
    void deleteRecord();
    void refresh();
    bool isModified() const { return m_modified; }
    // Posts when in edit or insert state.
    void checkBrowseMode();

    // Searching (does not change the filter). Both move to the record found.
    bool locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions options = {});
    // The row of the first matching record without moving, or -1.
    int findRow(const QStringList &fieldNames, const QVariantList &values, LocateOptions options = {}) const;
    // `resultField` of the first record matching without moving, null when none.
    QVariant lookup(const QStringList &fieldNames, const QVariantList &values, const QString &resultField) const;

    // Master/detail: this dataset shows the records whose detail fields equal the master's
    // current values, follows the master as it moves, and new records get the master's values.
    void setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields);
    Dataset *master() const { return m_master; }

    // Freezing the display while a routine walks the records: signals wait until the last
    // enableControls, which then tells windows once that everything may have changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // The formats and freshness this dataset follows: its connection's.
    virtual const EngineSettings &engineSettings() const { return EngineSettings::defaults(); }

    // Reading any row for grids, without moving the current record.
    int rowCount() const;  // includes a record being inserted
    QVariant valueAt(int row, const Field *field) const;

    // Event handlers: lists that rules add to (`Subscription s = ds.beforePost.add(fn);`), run in
    // the order added; a handler stays until its subscription is destroyed. An error handler
    // answers Fail when it has nothing to say; the first other answer wins.
    using Handlers = HandlerList<void(Dataset &)>;
    using ErrorHandlers = HandlerList<ErrorAction(Dataset &, const EngineError &)>;
    Handlers beforeOpen, afterOpen, beforeClose, afterClose;
    Handlers beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handlers beforePost, afterPost, beforeCancel, afterCancel;
    Handlers beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handlers onCalcFields;
    ErrorHandlers onPostError;
    ErrorHandlers onDeleteError;
    ErrorHandlers onEditError;

signals:
    void stateChanged();
    void dataChanged(twq::dbmanage::Field *field);  // nullptr: the whole record
    void scrolled();
    void recordsChanged();  // rows came, went or were reordered

protected:
    // What a kind of dataset provides.
    virtual QList<FieldDef> backendFieldDefs() = 0;  // may be called before open
    virtual void backendOpen() = 0;
    virtual void backendClose() = 0;
    virtual int backendRowCount() const = 0;
    // Whether the row exists; a backend that reads rows as they are reached answers this
    // without counting them all.
    virtual bool backendHasRow(int row) const { return row >= 0 && row < backendRowCount(); }
    virtual QVariant backendValue(int row, int dataField) const = 0;
    // Every data field of a row at once (what editing starts from).
    virtual QVariantList backendRow(int row) const;
    virtual void backendRefresh() = 0;
    // Returns the row index of the new record, or -1 when it is not visible in this dataset.
    virtual int backendInsert(const QVariantList &values) = 0;
    virtual int backendUpdate(int row, const QVariantList &values, const QList<bool> &changed) = 0;
    virtual void backendDelete(int row) = 0;
    virtual void backendLock(int row) { Q_UNUSED(row) }
    virtual void backendUnlock(int row) { Q_UNUSED(row) }
    virtual bool backendResync(int row)
    {
        Q_UNUSED(row)
        return true;
    }
    // Called before a navigation or search reads the rows; reloads them when they are stale.
    virtual bool backendCheckFresh() { return false; }
    virtual bool backendReadOnly() const { return false; }
    virtual void masterChanged();
    // A backend that reloaded its rows by itself tells the base where the current record went.
    void rowsReloaded(int newCurrentRow);

    QVariantList masterValues() const;
    const QStringList &detailFieldNames() const { return m_detailFields; }
    int dataFieldCount() const { return m_dataFieldCount; }
    void requireActive() const;
    [[noreturn]] void invalidOperation(const QString &message) const;
    void emitRecordsChanged();

private:
    friend class Field;
    void defineFields();
    void setState(DatasetState s);
    void enlistInWork();
    void doScroll(int newRow, bool toBof, bool toEof);
    void loadBufferFromRow(int row);
    QVariant fieldValue(const Field *f) const;
    void setFieldValue(Field *f, const QVariant &value);
    void ensureCalculated() const;
    void invalidateCalc() { m_calcValid = false; }
    QVariant lookupValue(const Field *f, int row) const;
    bool matchRow(int row, const QList<const Field *> &fields, const QVariantList &values, LocateOptions options) const;
    void afterDataChange(Field *f);

    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_ownedFields;
    QList<Field *> m_fields;
    QHash<QString, Field *> m_byName;  // lower-case name
    int m_dataFieldCount = 0;
    bool m_fieldsDefined = false;

    int m_recNo = -1;
    int m_insertReturnRow = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVariantList m_buffer;
    QVariantList m_original;  // the record as it was when editing began
    bool m_modified = false;

    mutable QVariantList m_calcValues;
    mutable bool m_calcValid = false;
    mutable bool m_calculating = false;
    mutable int m_viewRow = -1;

    QPointer<Dataset> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QList<QMetaObject::Connection> m_masterConnections;

    int m_disableCount = 0;
    bool m_pendingSignals = false;
    bool m_pendingState = false;
};

}  // namespace twq::dbmanage
