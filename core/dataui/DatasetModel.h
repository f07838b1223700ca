#pragma once

#include "dbmanage/engine/Dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace twq::core::dataui {

// A table model over a dataset for grids: one row per record (the record being inserted shows
// as the last row while it exists), one column per visible field or per chosen field.
//
// Cells are read with Dataset::valueAt, so nothing is cached per row and large tables cost
// what the rows on screen cost. Logical fields show a check box and no text; other fields show
// their plain text form, which is also what an editor gets and gives back.
//
// Writing a cell goes through the dataset: when the dataset is editing, or autoEdit is set, the
// dataset moves to the cell's record (posting the record it leaves) and the record is put in
// edit. The model never inserts or removes records. Text that is no value of the field, and
// any error of the dataset or its rules, are reported by writeRefused (an AbortError is
// swallowed); the cell keeps the stored value.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(DatasetModel)

public:
    explicit DatasetModel(dbmanage::Dataset *dataset, QObject *parent = nullptr);
    // Columns for the named fields in this order; names the dataset lacks are left out.
    DatasetModel(dbmanage::Dataset *dataset, const QStringList &fieldNames, QObject *parent = nullptr);
    ~DatasetModel() override;

    dbmanage::Dataset *dataset() const { return m_dataset; }
    QStringList fieldNames() const { return m_fieldNames; }
    void setFieldNames(const QStringList &fieldNames);  // empty: every visible field
    dbmanage::Field *fieldAt(int column) const;
    int columnOf(const QString &fieldName) const;  // -1 when not shown

    // Browsing records become editable from the grid (the record goes into edit on the first
    // write), as with an automatic-edit data source.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // Reads the columns and rows again, after a field's visibility or label was changed.
    void reload();

    // True while the model announces rows the dataset added or removed. A view moves its
    // current row meanwhile on its own; that move is no user's choice.
    bool isChangingRows() const { return m_changingRows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void writeRefused(const QString &message);

private:
    void resolveColumns();
    void followRecords();
    void followState();
    void followData();
    bool isCell(const QModelIndex &index) const;
    bool cellTakesEdits(int row, const dbmanage::Field &field) const;

    QPointer<dbmanage::Dataset> m_dataset;
    QStringList m_fieldNames;
    QList<dbmanage::Field *> m_columns;
    // The row count the views were last told; the dataset's changes are announced against it.
    int m_rowCount = 0;
    bool m_autoEdit = false;
    bool m_readOnly = false;
    bool m_changingRows = false;
};

}  // namespace twq::core::dataui
