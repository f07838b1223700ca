/*
 * Moves data both ways between the grid and the dataset. A user move in the grid reaches
 * followView, which sets the dataset's record; model changes and dataset scrolls reach
 * followDataset, which puts the grid's current index on recNo. m_moving stops that index change
 * from coming back as a user move.
 */
#include "core/dataui/GridCursorLink.h"

#include "core/dataui/DatasetModel.h"
#include "dbmanage/engine/Dataset.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTableView>

namespace twq::core::dataui {

GridCursorLink::GridCursorLink(QTableView *view, DatasetModel *model) : QObject(view), m_view(view), m_model(model)
{
    // setModel replaces the selection model, so the connection below must follow it.
    if (view->model() != model)
        view->setModel(model);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followView(current); });
    // The model's own reactions to the dataset run first, so the grid's rows are current here.
    connect(model, &QAbstractItemModel::modelReset, this, &GridCursorLink::followDataset);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridCursorLink::followDataset);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridCursorLink::followDataset);
    if (dbmanage::Dataset *dataset = model->dataset())
        connect(dataset, &dbmanage::Dataset::scrolled, this, &GridCursorLink::followDataset);
    followDataset();
}

void GridCursorLink::followDataset()
{
    // Does nothing once the model is deleted or the view shows another model.
    if (!m_model || m_view->model() != m_model)
        return;
    const dbmanage::Dataset *dataset = m_model->dataset();
    const int row = dataset && dataset->isActive() ? dataset->recNo() : -1;
    QItemSelectionModel *selection = m_view->selectionModel();
    QScopedValueRollback guard(m_moving, true);
    // An inactive dataset, a record past the grid's rows or a grid with no columns leaves no
    // current cell.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selection->clearCurrentIndex();
        return;
    }
    if (selection->currentIndex().row() == row)
        return;
    // The current column is kept: column 3 with only two columns left becomes 1, and no current
    // cell (column -1) becomes 0.
    const int column = qMax(0, selection->currentIndex().column());
    const QModelIndex target = m_model->index(row, qMin(column, m_model->columnCount() - 1));
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target);
}

void GridCursorLink::followView(const QModelIndex &current)
{
    dbmanage::Dataset *dataset = m_model ? m_model->dataset() : nullptr;
    // Ignored while the model is changing its rows and when the new row is already the dataset's
    // record.
    if (m_moving || !dataset || m_model->isChangingRows() || !current.isValid() || !dataset->isActive()
        || current.row() == dataset->recNo())
        return;
    // Leaving the record posts it, and any rule may refuse that.
    QString refusal;
    if (!guarded([&] { dataset->setRecNo(current.row()); }, [&](const QString &message) { refusal = message; })) {
        // After a refusal the grid returns to the record the dataset kept. An empty message emits
        // nothing.
        followDataset();
        if (!refusal.isEmpty())
            emit moveRefused(refusal);
    }
}

}  // namespace twq::core::dataui
