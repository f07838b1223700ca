#pragma once

#include "calc/CalendarPeriods.h"
#include "core/dataui/DatasetModel.h"

#include <QHash>

#include <functional>
#include <optional>

namespace twq::pilots::window {

// A grid model of the pilot window: the chosen fields under their own titles, and per-cell
// colours given as roles (due dates, computed columns, entries written by a flight log).
class PilotGridModel : public core::dataui::DatasetModel
{
    Q_OBJECT
    Q_DISABLE_COPY(PilotGridModel)

public:
    struct Column
    {
        QString field;
        QString title;
    };
    // The colours of the cell of `field` in `row`; nullopt keeps the grid's own.
    using Colours = std::function<std::optional<calc::ColourRoles>(int row, const dbmanage::Field &field)>;

    PilotGridModel(dbmanage::Dataset *dataset, const QList<Column> &columns, QObject *parent = nullptr);

    void setColours(Colours colours) { m_colours = std::move(colours); }
    // Texts shown for stored codes of a field (the value is still what an editor gets).
    void setDisplayTexts(const QString &field, const QHash<QString, QString> &texts) { m_texts.insert(field, texts); }
    // Shows or hides the columns of the fields named (the rest keep their place).
    void setColumns(const QList<Column> &columns);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_titles;
    Colours m_colours;
    QHash<QString, QHash<QString, QString>> m_texts;
};

}  // namespace twq::pilots::window
