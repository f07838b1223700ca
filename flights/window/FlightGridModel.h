#pragma once

#include "calc/ElapsedTime.h"
#include "core/dataui/DatasetModel.h"

#include <QColor>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace twq::flights::window {

// A grid model of the flight log window: chosen columns with their titles, cell colours from a
// function, and duration columns (whole minutes) shown in the program's duration form.
class FlightGridModel : public core::dataui::DatasetModel
{
    Q_OBJECT
    Q_DISABLE_COPY(FlightGridModel)

public:
    struct Column
    {
        QString field;
        QString title;
    };
    struct Colours
    {
        QColor background;
        QColor text;  // invalid: the grid's own
    };
    using ColourFunction = std::function<std::optional<Colours>(int row, const dbmanage::Field &field)>;

    FlightGridModel(dbmanage::Dataset *dataset, const QList<Column> &columns, QObject *parent = nullptr);

    void setColours(ColourFunction colours) { m_colours = std::move(colours); }
    // Integer fields holding minutes, shown as "2:05" or "2.1" (zero blank).
    void setDurationColumns(const QStringList &fields, calc::ETimeFormat form, calc::RoundingScheme scheme);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_titles;
    ColourFunction m_colours;
    QSet<QString> m_durations;  // lower-case field names
    calc::ETimeFormat m_form = calc::DefaultTimeFormat;
    calc::RoundingScheme m_scheme = calc::RoundingScheme::DecimalB;
};

}  // namespace twq::flights::window
