/*
 * Implements the record cursor that tables, queries and in-memory tables share: a subclass
 * supplies rows through the backend hooks, and this code keeps the current row, the bof and eof
 * flags, the edit buffer and the state machine on top of them. Field objects are built lazily from
 * backendFieldDefs, data fields first, then calculated and lookup fields whose values are computed
 * from the current record or from another dataset. Edit locks and resyncs the row, then copies it
 * into m_buffer and m_original; post hands the buffer and a per-field changed mask to the backend
 * and then unlocks. Signals go out at once, or are remembered while controls are disabled and sent
 * together by the last enableControls. Leaving Inactive through setState enlists the dataset with
 * the connection's running unit of work.
 */
#include "dbmanage/engine/Dataset.h"

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Storage.h"

namespace twq::dbmanage {

Dataset::Dataset(QObject *parent) : QObject(parent)
{}

Dataset::~Dataset() = default;

// ---- fields ---------------------------------------------------------------------------------

void Dataset::defineFields()
{
    // Fields are built once per open. open clears m_fieldsDefined so that the backend's
    // definitions are read again; accessors called before open also build them from
    // backendFieldDefs.
    if (m_fieldsDefined)
        return;
    const QList<FieldDef> defs = backendFieldDefs();
    // Keep the Field objects (and their handlers) of names that survive; calculated and lookup
    // fields stay after the data fields.
    QList<Field *> extra;
    // Calculated and lookup fields come from the user, not the backend, so they are set aside and
    // re-appended after the data fields with their Field objects and handlers intact.
    for (Field *f : std::as_const(m_fields))
        if (f->kind() != FieldKind::Data)
            extra << f;
    QList<Field *> ordered;
    for (const FieldDef &def : defs) {
        // A data field whose name still exists keeps its object, so pointers callers hold stay
        // valid, and only takes the new definition. A name held by a calculated or lookup field
        // gets a new data Field, which replaces that name's entry in m_byName.
        Field *f = m_byName.value(def.name.toLower());
        if (f && f->kind() == FieldKind::Data) {
            f->m_def = def;
        } else {
            m_ownedFields.push_back(std::make_unique<Field>(this, def, FieldKind::Data, 0));
            f = m_ownedFields.back().get();
            m_byName.insert(def.name.toLower(), f);
        }
        ordered << f;
    }
    // m_dataFieldCount is the split point: indexes below it address m_buffer and backend columns,
    // and indexes from it upward address m_calcValues at index - m_dataFieldCount.
    m_dataFieldCount = int(ordered.size());
    ordered << extra;
    // Indexes are renumbered after reordering. For example, with 3 data fields and one calculated
    // field, the calculated field gets index 3 and its value sits at m_calcValues[0].
    for (int i = 0; i < ordered.size(); ++i)
        ordered[i]->m_index = i;
    m_fields = ordered;
    m_fieldsDefined = true;
}

const QList<Field *> &Dataset::fields() const
{
    // Fields are built on first use even from const accessors, hence the const_cast.
    const_cast<Dataset *>(this)->defineFields();
    return m_fields;
}

Field *Dataset::findField(const QString &name) const
{
    const_cast<Dataset *>(this)->defineFields();
    // Names match case-insensitively; an absent name gives null here, while fieldByName throws.
    return m_byName.value(name.toLower());
}

Field *Dataset::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw EngineError(ErrorCode::InvalidOperation,
                          QStringLiteral("Error 5004: %1: field \"%2\" not found.").arg(objectName(), name));
    return f;
}

Field *Dataset::addCalculatedField(const FieldDef &def)
{
    // Adding fields is refused while open. defineFields runs first, so the new field's index
    // m_fields.size() lies past every data field.
    if (isActive())
        invalidOperation(QStringLiteral("Fields cannot be added to an open dataset."));
    defineFields();
    m_ownedFields.push_back(std::make_unique<Field>(this, def, FieldKind::Calculated, int(m_fields.size())));
    Field *f = m_ownedFields.back().get();
    // A calculated field can be written only from inside onCalcFields (see setFieldValue).
    f->readOnly = true;
    m_fields << f;
    m_byName.insert(def.name.toLower(), f);
    return f;
}

Field *Dataset::addLookupField(const FieldDef &def, const QStringList &keyFields, Dataset *lookupDataset,
                               const QStringList &lookupKeyFields, const QString &resultField)
{
    if (isActive())
        invalidOperation(QStringLiteral("Fields cannot be added to an open dataset."));
    defineFields();
    // Key fields are kept by name and resolved with fieldByName each time a value is read, so an
    // unknown name throws at read time, not here.
    m_ownedFields.push_back(std::make_unique<Field>(this, def, FieldKind::Lookup, int(m_fields.size())));
    Field *f = m_ownedFields.back().get();
    f->keyFields = keyFields;
    f->lookupDataset = lookupDataset;
    f->lookupKeyFields = lookupKeyFields;
    f->resultField = resultField;
    m_fields << f;
    m_byName.insert(def.name.toLower(), f);
    return f;
}

QVariant Dataset::fieldValue(const Field *f) const
{
    switch (f->kind()) {
    case FieldKind::Data:
        // Sources are tried in order: the row valueAt is evaluating a calculation for, then the
        // edit buffer, then the backend's current row. In browse on an empty dataset the value is
        // null.
        if (m_viewRow >= 0)
            return backendValue(m_viewRow, f->index());
        if (isEditing())
            return m_buffer.value(f->index());
        if (m_state == DatasetState::Browse && m_recNo >= 0)
            return backendValue(m_recNo, f->index());
        return {};
    case FieldKind::Calculated:
        if (m_state == DatasetState::Inactive)
            return {};
        // Inside onCalcFields, a calculated field reads back the value set so far instead of
        // starting the calculation again.
        if (!m_calculating)
            ensureCalculated();
        // value() gives null for a missing slot, for example a lookup field's slot, which
        // ensureCalculated never fills.
        return m_calcValues.value(f->index() - m_dataFieldCount);
    case FieldKind::Lookup:
        if (m_state == DatasetState::Inactive)
            return {};
        // Row -1 means the current record: the key fields are read through Field::value rather
        // than from a given row.
        return lookupValue(f, -1);
    }
    return {};
}

void Dataset::setFieldValue(Field *f, const QVariant &value)
{
    if (f->kind() == FieldKind::Calculated) {
        // Only the onCalcFields handler may set a calculated field. It writes the calc slot and
        // touches neither the buffer nor the modified flag.
        if (!m_calculating)
            invalidOperation(QStringLiteral("Field %1 is calculated.").arg(f->name()));
        m_calcValues[f->index() - m_dataFieldCount] = normalizeValue(f->type(), value);
        return;
    }
    if (f->kind() == FieldKind::Lookup)
        invalidOperation(QStringLiteral("Field %1 is a look-up field.").arg(f->name()));
    if (!isEditing())
        throw EngineError(ErrorCode::NotInEditMode,
                          QStringLiteral("Error 5026: %1 is not in edit or insert mode.")
                              .arg(objectName().isEmpty() ? QStringLiteral("Dataset") : objectName()));
    QVariant v = normalizeValue(f->type(), value);
    // Text longer than the field size is cut, not refused: "ABCDEF" written to a Character field
    // of size 4 stores "ABCD". A size of 0 means no limit.
    if ((f->type() == FieldType::Character || f->type() == FieldType::Varchar) && f->size() > 0 && v.isValid()
        && v.toString().size() > f->size())
        v = v.toString().left(f->size());
    // The validate handler sees the normalized, truncated value; if it throws, the buffer keeps
    // its old value.
    if (f->onValidate)
        f->onValidate(*f, v);
    // The buffer is written before onChange runs, so a change handler reads the new value.
    m_buffer[f->index()] = v;
    m_modified = true;
    afterDataChange(f);
    if (f->onChange)
        f->onChange(*f);
}

void Dataset::afterDataChange(Field *f)
{
    // Any data change makes calculated values stale. While controls are disabled, the dataChanged
    // signal is folded into the single recordsChanged and scrolled sent later.
    invalidateCalc();
    if (m_disableCount > 0)
        m_pendingSignals = true;
    else
        emit dataChanged(f);
}

void Dataset::ensureCalculated() const
{
    if (m_calcValid)
        return;
    // n counts calculated and lookup fields together; lookup slots stay null because lookup values
    // are computed on every read.
    const int n = int(m_fields.size()) - m_dataFieldCount;
    m_calcValues = QVariantList(n);
    // The handler runs only when there is a record to compute from: a current row, an edit buffer,
    // or a row valueAt is viewing. Otherwise every calculated value is null.
    if (onCalcFields && n > 0 && (m_recNo >= 0 || isEditing() || m_viewRow >= 0)) {
        m_calculating = true;
        // On failure m_calculating is reset, or calculated fields could be written outside the
        // handler. m_calcValid stays false, so the next read tries again.
        try {
            onCalcFields(*const_cast<Dataset *>(this));
        } catch (...) {
            m_calculating = false;
            throw;
        }
        m_calculating = false;
    }
    m_calcValid = true;
}

QVariant Dataset::lookupValue(const Field *f, int row) const
{
    // A lookup against a missing or closed dataset gives null instead of failing.
    if (!f->lookupDataset || !f->lookupDataset->isActive())
        return {};
    QVariantList keys;
    for (const QString &k : f->keyFields) {
        const Field *kf = fieldByName(k);
        keys << (row >= 0 ? valueAt(row, kf) : kf->value());
    }
    // Any null key gives null without searching, so a record with an empty key never matches a
    // lookup row.
    for (const QVariant &k : keys)
        if (!k.isValid())
            return {};
    // A computed column of a query has no declared type: the value takes the look-up field's.
    return normalizeValue(f->type(), f->lookupDataset->lookup(f->lookupKeyFields, keys, f->resultField));
}

// ---- state ----------------------------------------------------------------------------------

void Dataset::setState(DatasetState s)
{
    // Setting the same state again does nothing: no enlistment and no signal.
    if (m_state == s)
        return;
    m_state = s;
    // Entering browse, edit or insert enlists the dataset with the connection's innermost unit of
    // work, so that a rollback can restore it.
    if (s != DatasetState::Inactive)
        enlistInWork();
    invalidateCalc();
    if (m_disableCount > 0)
        m_pendingState = true;
    else
        emit stateChanged();
}

// A running unit of work puts back what it touched when it is rolled back (UnitOfWork).
void Dataset::enlistInWork()
{
    if (Connection *c = connection())
        c->enlist(*this);
}

void Dataset::requireActive() const
{
    if (!isActive())
        invalidOperation(
            QStringLiteral("%1 is not open.").arg(objectName().isEmpty() ? QStringLiteral("Dataset") : objectName()));
}

void Dataset::invalidOperation(const QString &message) const
{
    throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: ") + message);
}

void Dataset::emitRecordsChanged()
{
    invalidateCalc();
    if (m_disableCount > 0) {
        m_pendingSignals = true;
        return;
    }
    emit recordsChanged();
}

void Dataset::open()
{
    if (isActive())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    // Fields are redefined on every open, because the backend's columns may have changed while the
    // dataset was closed.
    m_fieldsDefined = false;
    defineFields();
    backendOpen();
    // The buffer is sized to the data fields but holds no values until an edit or insert.
    m_buffer = QVariantList(m_dataFieldCount);
    m_modified = false;
    // A backend that reads rows lazily can answer backendHasRow(0) without counting all its rows.
    m_recNo = backendHasRow(0) ? 0 : -1;
    m_bof = true;
    m_eof = m_recNo < 0;
    // The state is set directly rather than through setState, so stateChanged is emitted here even
    // while controls are disabled.
    m_state = DatasetState::Browse;
    invalidateCalc();
    emit stateChanged();
    emitRecordsChanged();
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    // A record in edit holds a backend lock, which is released before the backend closes. Pending
    // edits are dropped without any post or cancel handlers running.
    if (m_state == DatasetState::Edit && m_recNo >= 0)
        backendUnlock(m_recNo);
    backendClose();
    m_recNo = -1;
    m_bof = m_eof = true;
    m_buffer.clear();
    m_modified = false;
    m_state = DatasetState::Inactive;
    invalidateCalc();
    emit stateChanged();
    emitRecordsChanged();
    if (afterClose)
        afterClose(*this);
}

// ---- navigation -----------------------------------------------------------------------------

int Dataset::rowCount() const
{
    if (!isActive())
        return 0;
    // A record being inserted counts as one extra row after the last backend row, which matches
    // the m_recNo that append sets.
    return backendRowCount() + (m_state == DatasetState::Insert ? 1 : 0);
}

int Dataset::recordCount() const
{
    return isActive() ? backendRowCount() : 0;
}

void Dataset::checkBrowseMode()
{
    // Every navigation posts a pending edit first; if that post throws, the move does not happen.
    if (isEditing())
        post();
}

void Dataset::doScroll(int newRow, bool toBof, bool toEof)
{
    // beforeScroll may throw to stop the move before any cursor state changes.
    if (beforeScroll)
        beforeScroll(*this);
    m_recNo = newRow;
    m_bof = toBof;
    m_eof = toEof;
    invalidateCalc();
    if (m_disableCount > 0)
        m_pendingSignals = true;
    else
        emit scrolled();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::first()
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    // On an empty dataset the cursor goes to -1 with both bof and eof set.
    const bool any = backendHasRow(0);
    doScroll(any ? 0 : -1, true, !any);
}

void Dataset::last()
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    // n - 1 is -1 when the dataset is empty, and bof is then set too.
    const int n = backendRowCount();
    doScroll(n - 1, n == 0, true);
}

void Dataset::next()
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    // Moving past the last row neither scrolls nor signals: it only raises eof, and also bof when
    // the dataset is empty.
    if (!backendHasRow(m_recNo + 1)) {
        m_eof = true;
        m_bof = !backendHasRow(0);
        return;
    }
    doScroll(m_recNo + 1, false, false);
}

void Dataset::prior()
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    // At the start the cursor stays where it is, on row 0 or on -1. bof is raised, and eof only
    // when the dataset is empty.
    if (m_recNo <= 0) {
        m_bof = true;
        m_eof = !backendHasRow(0);
        return;
    }
    doScroll(m_recNo - 1, false, false);
}

int Dataset::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    const int n = backendRowCount();
    if (n == 0)
        return 0;
    // The move is clamped. From row 2 of 5, moveBy(10) goes to row 4, returns 2 and sets eof;
    // moveBy(-5) goes to row 0, returns -2 and sets bof.
    const int target = qBound(0, m_recNo + distance, n - 1);
    const int moved = target - m_recNo;
    if (moved != 0)
        doScroll(target, false, false);
    if (m_recNo + distance < 0)
        m_bof = true;
    if (m_recNo + distance >= n)
        m_eof = true;
    return moved;
}

void Dataset::setRecNo(int row)
{
    requireActive();
    checkBrowseMode();
    // Nothing happens for the current row or in an empty dataset. Any row backendHasRow rejects,
    // including a negative one, goes to the last row.
    if (row == m_recNo || !backendHasRow(0))
        return;
    doScroll(backendHasRow(row) ? qMax(row, 0) : backendRowCount() - 1, false, false);
}

void Dataset::rowsReloaded(int newCurrentRow)
{
    // Places the cursor after a reload: -1 when empty, the requested row if it still exists,
    // otherwise row 0 for a negative request and the last row for one past the end. For example,
    // asking for row 7 when 5 rows remain gives row 4.
    if (!backendHasRow(0))
        m_recNo = -1;
    else if (backendHasRow(newCurrentRow))
        m_recNo = newCurrentRow;
    else
        m_recNo = newCurrentRow < 0 ? 0 : backendRowCount() - 1;
    // bof is set on row 0 and when empty; eof only when empty.
    m_bof = m_recNo <= 0;
    m_eof = m_recNo < 0;
    emitRecordsChanged();
}

// ---- editing --------------------------------------------------------------------------------

QVariantList Dataset::backendRow(int row) const
{
    // By default each data field is read separately; a backend may override this to fetch the
    // whole row at once.
    QVariantList values(m_dataFieldCount);
    for (int i = 0; i < m_dataFieldCount; ++i)
        values[i] = backendValue(row, i);
    return values;
}

void Dataset::loadBufferFromRow(int row)
{
    // m_original is the baseline that post compares against to find changed fields.
    m_buffer = row >= 0 ? backendRow(row) : QVariantList(m_dataFieldCount);
    m_original = m_buffer;
    m_modified = false;
}

void Dataset::append()
{
    requireActive();
    if (backendReadOnly())
        invalidOperation(QStringLiteral("%1 is read-only.").arg(objectName()));
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    // Remembered so that cancel, or a post whose new row is not visible, can return near where the
    // user was.
    m_insertReturnRow = m_recNo;
    m_buffer = QVariantList(m_dataFieldCount);
    m_modified = false;
    // A detail dataset prefills its link fields with the master's current values, pairing the two
    // lists by position; names beyond the shorter list are ignored.
    if (m_master) {
        const QVariantList keys = masterValues();
        for (int i = 0; i < m_detailFields.size() && i < keys.size(); ++i)
            m_buffer[fieldByName(m_detailFields.at(i))->index()]
                = normalizeValue(fieldByName(m_detailFields.at(i))->type(), keys.at(i));
    }
    // recNo points one past the backend rows; rowCount counts that position as the inserted
    // record's row.
    m_recNo = backendRowCount();  // the new record shows after the last row
    m_bof = m_eof = false;
    // setState enlists the dataset in a running unit of work here, before the afterInsert handlers
    // run.
    setState(DatasetState::Insert);
    emitRecordsChanged();
    if (afterInsert)
        afterInsert(*this);
}

void Dataset::edit()
{
    requireActive();
    // A repeated call while editing or inserting does nothing; on an empty dataset, edit becomes
    // an append.
    if (isEditing())
        return;
    if (backendReadOnly())
        invalidOperation(QStringLiteral("%1 is read-only.").arg(objectName()));
    if (m_recNo < 0) {
        append();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    // The lock is retried for as long as onEditError answers Retry. Abort throws AbortError to
    // stop quietly, and Fail rethrows the lock error. No state has changed yet, so a failure
    // leaves the dataset in browse.
    for (;;) {
        try {
            backendLock(m_recNo);
            break;
        } catch (const EngineError &e) {
            const ErrorAction a = onEditError ? onEditError(*this, e) : ErrorAction::Fail;
            if (a == ErrorAction::Retry)
                continue;
            if (a == ErrorAction::Abort)
                throw AbortError();
            throw;
        }
    }
    // Under the lock, take the record as it is now in the database, so that nobody's committed
    // change is overwritten with what this dataset read earlier.
    if (!backendResync(m_recNo)) {
        // When the row is gone, the lock is released and the rows are reloaded. The cursor stays
        // at the same index or moves to the nearest remaining row, and then the edit fails with
        // RecordDeleted.
        backendUnlock(m_recNo);
        const int row = m_recNo;
        backendRefresh();
        rowsReloaded(row);
        throw EngineError(ErrorCode::RecordDeleted,
                          QStringLiteral("Error 5072: The record was deleted by another user."));
    }
    // The buffer is loaded after the lock and the resync, so both it and m_original hold the
    // database's current values.
    loadBufferFromRow(m_recNo);
    setState(DatasetState::Edit);
    // This dataChanged is not deferred. With controls disabled, only the stateChanged held back by
    // setState reaches windows later.
    if (m_disableCount == 0)
        emit dataChanged(nullptr);
    if (afterEdit)
        afterEdit(*this);
}

void Dataset::post()
{
    requireActive();
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    // beforePost may have posted or cancelled the record itself, leaving nothing to do.
    if (!isEditing())
        return;  // a handler settled the record itself
    int newRow = -1;
    for (;;) {
        try {
            if (m_state == DatasetState::Insert) {
                newRow = backendInsert(m_buffer);
            } else {
                // The validity test also marks a switch between null and a value as a change, even
                // where the two values compare equal.
                QList<bool> changed(m_dataFieldCount, false);
                for (int i = 0; i < m_dataFieldCount; ++i) {
                    const QVariant &before = m_original.at(i);
                    changed[i] = before != m_buffer.at(i) || before.isValid() != m_buffer.at(i).isValid();
                }
                newRow = backendUpdate(m_recNo, m_buffer, changed);
            }
            break;
        } catch (const EngineError &e) {
            // Retry is honoured only while the record is still being edited, since an error
            // handler may have cancelled it; otherwise the error is rethrown. After a failed post
            // the dataset stays in edit or insert.
            const ErrorAction a = onPostError ? onPostError(*this, e) : ErrorAction::Fail;
            if (a == ErrorAction::Retry && isEditing())
                continue;
            if (a == ErrorAction::Abort)
                throw AbortError();
            throw;
        }
    }
    const bool wasEdit = m_state == DatasetState::Edit;
    // The lock taken by edit is released only after the update has succeeded.
    if (wasEdit)
        backendUnlock(m_recNo);
    m_modified = false;
    // When the backend reports the record is not visible (-1), the cursor stays on the edited row
    // or returns to where append began, clamped to the last row. For example, an insert begun at
    // row 3 with 2 rows left lands on row 1.
    if (newRow < 0)
        newRow = qMin(wasEdit ? m_recNo : m_insertReturnRow, backendRowCount() - 1);
    m_recNo = newRow;
    m_bof = m_eof = false;
    // An empty result resets the cursor to -1 with bof and eof set.
    if (!backendHasRow(0))
        m_recNo = -1, m_bof = m_eof = true;
    setState(DatasetState::Browse);
    emitRecordsChanged();
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    // Leaving edit releases the lock. Leaving insert puts the cursor back on the row append
    // started from, clamped into range, or on -1 when the dataset is empty.
    if (m_state == DatasetState::Edit) {
        backendUnlock(m_recNo);
    } else {
        const int n = backendRowCount();
        m_recNo = n == 0 ? -1 : qBound(0, m_insertReturnRow, n - 1);
        m_bof = m_eof = n == 0;
    }
    m_modified = false;
    setState(DatasetState::Browse);
    emitRecordsChanged();
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::discardChanges() noexcept
{
    // If beforeCancel throws, cancel stops there and the dataset stays in edit or insert.
    try {
        cancel();
    } catch (...) {
    }
}

void Dataset::deleteRecord()
{
    requireActive();
    // Deleting a record that is being inserted just cancels it.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_recNo < 0)
        invalidOperation(QStringLiteral("Cannot delete from an empty dataset."));
    if (backendReadOnly())
        invalidOperation(QStringLiteral("%1 is read-only.").arg(objectName()));
    if (beforeDelete)
        beforeDelete(*this);
    const bool wasEditing = m_state == DatasetState::Edit;
    // Enlisted explicitly because a delete from browse does not change state, so setState would
    // not enlist the dataset.
    enlistInWork();
    // From browse the row is locked for the delete; from edit the lock is already held.
    // onEditError is not consulted for this lock.
    if (!wasEditing)
        backendLock(m_recNo);
    for (;;) {
        try {
            backendDelete(m_recNo);
            break;
        } catch (const EngineError &e) {
            const ErrorAction a = onDeleteError ? onDeleteError(*this, e) : ErrorAction::Fail;
            if (a == ErrorAction::Retry)
                continue;
            // A failure that is not retried releases a lock taken here. A lock held by edit is
            // kept, and the dataset stays in edit.
            if (!wasEditing)
                backendUnlock(m_recNo);
            if (a == ErrorAction::Abort)
                throw AbortError();
            throw;
        }
    }
    const int n = backendRowCount();
    // The cursor keeps its index, which now shows the following record, or moves to the new last
    // row when the last row was deleted.
    m_recNo = n == 0 ? -1 : qMin(m_recNo, n - 1);
    m_bof = n == 0;
    m_eof = n == 0;
    m_modified = false;
    setState(DatasetState::Browse);
    emitRecordsChanged();
    if (afterDelete)
        afterDelete(*this);
}

void Dataset::refresh()
{
    requireActive();
    checkBrowseMode();
    // Any pending edit is posted first. The rows are then reloaded, and the cursor keeps its index
    // where that row still exists.
    backendRefresh();
    rowsReloaded(m_recNo);
}

// ---- searching ------------------------------------------------------------------------------

bool Dataset::matchRow(int row, const QList<const Field *> &fields, const QVariantList &values,
                       LocateOptions options) const
{
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant have = valueAt(row, fields.at(i));
        const QVariant want = normalizeValue(fields.at(i)->type(), values.value(i));
        // A null search value matches only a null field value, and a non-null search value never
        // matches a null field.
        if (!want.isValid()) {
            if (have.isValid())
                return false;
            continue;
        }
        if (!have.isValid())
            return false;
        // Text comparison follows the options: with partialKey, "Sm" finds "Smith". Other types
        // must be equal after the wanted value is normalized to the field's type.
        if (isTextType(fields.at(i)->type())) {
            const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString h = have.toString(), w = want.toString();
            if (options.partialKey ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                return false;
        } else if (have != want) {
            return false;
        }
    }
    return true;
}

int Dataset::findRow(const QStringList &fieldNames, const QVariantList &values, LocateOptions options) const
{
    requireActive();
    QList<const Field *> fs;
    for (const QString &n : fieldNames)
        fs << fieldByName(n);
    const int n = backendRowCount();
    // A linear scan in row order, so the first match wins. A record being inserted lies past
    // backendRowCount and is never searched.
    for (int row = 0; row < n; ++row)
        if (matchRow(row, fs, values, options))
            return row;
    return -1;
}

bool Dataset::locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    backendCheckFresh();
    // The cursor moves only when the match is a different row; finding the current row emits
    // nothing.
    const int row = findRow(fieldNames, values, options);
    if (row < 0)
        return false;
    if (row != m_recNo)
        doScroll(row, false, false);
    return true;
}

QVariant Dataset::lookup(const QStringList &fieldNames, const QVariantList &values, const QString &resultField) const
{
    // findRow requires an open dataset and throws otherwise; lookupValue checks isActive before it
    // calls this.
    const int row = findRow(fieldNames, values);
    return row < 0 ? QVariant() : valueAt(row, fieldByName(resultField));
}

QVariant Dataset::valueAt(int row, const Field *field) const
{
    if (!isActive() || row < 0)
        return {};
    // The current row is read through fieldValue so that a grid shows the edit buffer. The
    // m_viewRow test stops a nested calculation for another row from being sent back to the
    // current record.
    if (row == m_recNo && (isEditing() || m_viewRow < 0))
        return fieldValue(field);
    if (!backendHasRow(row))
        return {};
    switch (field->kind()) {
    case FieldKind::Data: return backendValue(row, field->index());
    case FieldKind::Lookup: return lookupValue(field, row);
    case FieldKind::Calculated: {
        // Evaluate the calc handler against that row, then come back to the current record.
        const int savedView = m_viewRow;
        const QVariantList savedCalc = m_calcValues;
        const bool savedValid = m_calcValid;
        m_viewRow = row;
        m_calcValid = false;
        QVariant v;
        try {
            ensureCalculated();
            v = m_calcValues.value(field->index() - m_dataFieldCount);
        } catch (...) {
            m_viewRow = savedView;
            m_calcValues = savedCalc;
            m_calcValid = savedValid;
            throw;
        }
        m_viewRow = savedView;
        m_calcValues = savedCalc;
        m_calcValid = savedValid;
        return v;
    }
    }
    return {};
}

// ---- master/detail --------------------------------------------------------------------------

void Dataset::setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields)
{
    // Earlier master connections are removed first, so only one master drives this dataset; a null
    // master only unlinks it.
    for (const auto &c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    if (master) {
        // Any move, reload or state change of the master reloads this dataset.
        m_masterConnections << connect(master, &Dataset::scrolled, this, &Dataset::masterChanged)
                            << connect(master, &Dataset::recordsChanged, this, &Dataset::masterChanged)
                            << connect(master, &Dataset::stateChanged, this, &Dataset::masterChanged);
    }
    // An open detail dataset follows the new master at once.
    if (isActive())
        masterChanged();
}

QVariantList Dataset::masterValues() const
{
    QVariantList values;
    if (!m_master)
        return values;
    for (const QString &name : m_masterFields) {
        // A closed master or an unknown name gives null at that position, so the list always has
        // one entry per master field.
        const Field *f = m_master->isActive() ? m_master->findField(name) : nullptr;
        values << (f ? f->value() : QVariant());
    }
    return values;
}

void Dataset::masterChanged()
{
    if (!isActive())
        return;
    // A pending edit of this detail is posted before the reload. The cursor then goes to the first
    // row and bof is set, without beforeScroll running.
    checkBrowseMode();
    backendRefresh();
    rowsReloaded(0);
    m_bof = true;
    if (m_disableCount == 0)
        emit scrolled();
    // afterScroll runs even while controls are disabled; only the signal waits.
    if (afterScroll)
        afterScroll(*this);
}

// ---- display freezing -----------------------------------------------------------------------

void Dataset::disableControls()
{
    // Calls nest, and each disableControls needs a matching enableControls.
    ++m_disableCount;
}

void Dataset::enableControls()
{
    // An unmatched enableControls is ignored rather than driving the count negative.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Held signals go out once: stateChanged first, then recordsChanged and scrolled, which stand
    // for any number of held data, record and scroll changes. The individual dataChanged fields
    // are not replayed.
    if (m_pendingState) {
        m_pendingState = false;
        emit stateChanged();
    }
    if (m_pendingSignals) {
        m_pendingSignals = false;
        emit recordsChanged();
        emit scrolled();
    }
}

}  // namespace twq::dbmanage
