#pragma once

#include <QObject>
#include <QPointer>

class QModelIndex;
class QTableView;

namespace twq::core::dataui {

class DatasetModel;

// Keeps a grid's current row and its dataset's current record the same, both ways: moving in
// the grid moves the dataset (posting a record in edit, as any move does), and the dataset's
// moves, posts and reloads move the grid. When the dataset refuses to leave its record (a post
// fails, whatever the error), the grid goes back to that record and moveRefused tells why; an
// AbortError from a handler goes back silently.
//
// The link lives as long as the view (it is the view's child) and sets the model on the view.
class GridCursorLink : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(GridCursorLink)

public:
    GridCursorLink(QTableView *view, DatasetModel *model);

signals:
    void moveRefused(const QString &message);

private:
    void followDataset();
    void followView(const QModelIndex &current);

    QTableView *m_view;
    QPointer<DatasetModel> m_model;
    bool m_moving = false;  // set while the grid is moved to the dataset's record
};

}  // namespace twq::core::dataui
