/*
 * Presents a dbmanage Dataset as a flat Qt table model whose rows are the dataset's rows and whose
 * columns are resolved Field pointers, either the visible fields or those named in a given list.
 * The model keeps its own row count and follows three dataset signals: a records change resets
 * everything, a state change inserts or removes rows at the end and repaints the current row, and
 * a data change repaints only the current row. Cells are read through valueAt and plainFieldText.
 * Edits go through setData, which moves the dataset to the row, enters edit, writes the field and
 * reports refusals through writeRefused.
 */
#include "core/dataui/DatasetModel.h"

#include "core/dataui/FieldAccess.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Storage.h"

#include <QScopedValueRollback>
#include <QtDebug>

namespace twq::core::dataui {

using dbmanage::Dataset;
using dbmanage::Field;
using dbmanage::FieldType;

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : DatasetModel(dataset, QStringList(), parent)
{}

DatasetModel::DatasetModel(Dataset *dataset, const QStringList &fieldNames, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_fieldNames(fieldNames)
{
    if (dataset) {
        connect(dataset, &Dataset::recordsChanged, this, &DatasetModel::followRecords);
        connect(dataset, &Dataset::stateChanged, this, &DatasetModel::followState);
        connect(dataset, &Dataset::dataChanged, this, &DatasetModel::followData);
        // The Field pointers in m_columns die with the dataset; emptying them and the row count
        // here keeps later data() or flags() calls from reaching them.
        connect(dataset, &QObject::destroyed, this, [this] {
            // The fields went with the dataset; forget them without asking it anything.
            beginResetModel();
            m_columns.clear();
            m_rowCount = 0;
            endResetModel();
        });
    }
    resolveColumns();
    m_rowCount = m_dataset ? m_dataset->rowCount() : 0;
}

DatasetModel::~DatasetModel() = default;

void DatasetModel::setFieldNames(const QStringList &fieldNames)
{
    m_fieldNames = fieldNames;
    reload();
}

Field *DatasetModel::fieldAt(int column) const
{
    // Out-of-range columns, including the -1 that columnOf returns, give nullptr.
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : nullptr;
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    // The match is linear and case-insensitive, and the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i)->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DatasetModel::reload()
{
    // m_changingRows is true only for the reset and is restored on every exit from this scope.
    QScopedValueRollback changing(m_changingRows, true);
    beginResetModel();
    resolveColumns();
    m_rowCount = m_dataset ? m_dataset->rowCount() : 0;
    endResetModel();
}

void DatasetModel::resolveColumns()
{
    m_columns.clear();
    if (!m_dataset)
        return;
    // With no names given, the columns are the fields whose visible flag is set, in the dataset's
    // order.
    if (m_fieldNames.isEmpty()) {
        for (Field *f : m_dataset->fields())
            if (f->visible)
                m_columns << f;
        return;
    }
    // Named fields keep the list's order, and a name the dataset lacks is skipped, so a column
    // index need not equal that name's position in m_fieldNames.
    for (const QString &name : std::as_const(m_fieldNames))
        if (Field *f = m_dataset->findField(name))
            m_columns << f;
}

void DatasetModel::followRecords()
{
    // Rows came, went or were reordered: nothing short of a reset describes that.
    reload();
}

void DatasetModel::followState()
{
    if (!m_dataset)
        return;
    // Entering and leaving insert adds and removes the new record's row.
    const int n = m_dataset->rowCount();
    // For example, with m_rowCount 10 and the dataset reporting 11 after entering insert, row 10
    // is inserted (first 10, last 10); on leaving insert with 10 again, rows 10..10 are removed.
    if (n != m_rowCount) {
        QScopedValueRollback changing(m_changingRows, true);
        if (n > m_rowCount) {
            beginInsertRows({}, m_rowCount, n - 1);
            m_rowCount = n;
            endInsertRows();
        } else {
            beginRemoveRows({}, n, m_rowCount - 1);
            m_rowCount = n;
            endRemoveRows();
        }
    }
    // The current row now reads from (or no longer from) the edit buffer.
    followData();
}

void DatasetModel::followData()
{
    const int row = m_dataset ? m_dataset->recNo() : -1;
    // No current record (-1), a row the model does not show, or no columns emits nothing;
    // otherwise one signal covers every column of that row.
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// Rows are checked against the cached count, not the dataset, so a cell stays valid by the model's
// view until a signal updates m_rowCount.
bool DatasetModel::isCell(const QModelIndex &index) const
{
    // Views and proxies ask about the invalid index too; that is no mistake worth a warning.
    return index.isValid() && index.model() == this && index.row() < m_rowCount && index.column() < m_columns.size();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !isCell(index))
        return {};
    const Field &field = *m_columns.at(index.column());
    // Logical fields appear only as a check state: Display and Edit roles give nothing for them,
    // and CheckStateRole gives nothing for other fields.
    const bool logical = field.type() == FieldType::Logical;
    // A painting view has no one to tell: a failing calculated field shows empty.
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (logical)
                return {};
            return plainFieldText(field, m_dataset->valueAt(index.row(), &field));
        case Qt::CheckStateRole:
            if (!logical)
                return {};
            return m_dataset->valueAt(index.row(), &field).toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            // Numbers align right; every other type keeps the view's default alignment.
            if (dbmanage::isIntegerType(field.type()) || dbmanage::isFloatType(field.type()))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default: return {};
        }
    } catch (const std::exception &e) {
        qWarning("DatasetModel: %s: %s", qPrintable(field.name()), e.what());
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const Field *field = fieldAt(section);
        return field ? QVariant(field->displayLabel) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DatasetModel::cellTakesEdits(int row, const Field &field) const
{
    // Auto edit stands in for an edit already begun; comparing with the dataset's live row count
    // also refuses a row the model still shows after the dataset shrank.
    return !m_readOnly && m_dataset && m_dataset->isActive() && fieldTakesEdits(field)
           && (m_dataset->isEditing() || m_autoEdit) && row < m_dataset->rowCount();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!isCell(index))
        return f;
    f |= Qt::ItemNeverHasChildren;
    const Field &field = *m_columns.at(index.column());
    // Logical cells toggle by checking, others open an editor, and a cell that takes no edits gets
    // neither flag.
    if (cellTakesEdits(index.row(), field))
        f |= field.type() == FieldType::Logical ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isCell(index))
        return false;
    Field &field = *m_columns.at(index.column());
    const int row = index.row();
    const bool logical = field.type() == FieldType::Logical;
    // The role must match the flag flags() gave: CheckStateRole for logical fields, EditRole for
    // the rest.
    if (role != (logical ? Qt::CheckStateRole : Qt::EditRole) || !cellTakesEdits(row, field))
        return false;

    // A delegate hands back its editor's text even when nothing was changed; writing it would
    // put a browsing record in edit for nothing.
    const QVariant stored = m_dataset->valueAt(row, &field);
    // A string is compared and checked as typed text; any other value is first normalized to the
    // field's type, so that it compares with the stored value.
    const bool asText = !logical && value.typeId() == QMetaType::QString;
    const QVariant wanted = logical  ? QVariant(value.toInt() == Qt::Checked)
                            : asText ? QVariant()
                                     : dbmanage::normalizeValue(field.type(), value);
    const bool unchanged = logical  ? wanted.toBool() == stored.toBool()
                           : asText ? value.toString() == plainFieldText(field, stored)
                                    : wanted == stored;
    if (unchanged)
        return true;
    if (asText) {
        // Text the field's rules refuse is reported before the dataset is touched, so the record
        // does not enter edit.
        const QString refusal = checkFieldText(field, value.toString());
        if (!refusal.isEmpty()) {
            emit writeRefused(refusal);
            return false;
        }
    }
    bool written = false;
    QString refusal;
    // A message passed to the second callback is kept and emitted once guarded returns.
    guarded(
        [&] {
        if (row != m_dataset->recNo())
            m_dataset->setRecNo(row);
        // Posting the record left behind may have reordered the rows.
        if (row != m_dataset->recNo())
            return;
        // Reaching this point while browsing is only possible with auto edit, which cellTakesEdits
        // checked.
        if (!m_dataset->isEditing())
            m_dataset->edit();
        if (asText)
            field.setText(value.toString());
        else
            field.setValue(wanted);
        written = true;
        },
        [&](const QString &message) { refusal = message; });
    if (!refusal.isEmpty())
        emit writeRefused(refusal);
    // This is false both when the write was refused and when the post reordered the rows away; in
    // that second case nothing is written and no message is emitted.
    return written;
}

}  // namespace twq::core::dataui
