/*
 * Wraps a dataset in a grid model that shows only the chosen fields, in the order given. It adds
 * caller-supplied header titles, per-cell colours from a callback, and duration formatting for
 * named integer minute fields. Titles and duration names are stored lower-case, and the field name
 * is lower-cased at lookup, so matching ignores case. Any role or field without special handling
 * falls through to DatasetModel.
 */
#include "flights/window/FlightGridModel.h"

#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Field.h"

namespace twq::flights::window {

namespace {

// Keeps the list order, so the order of the Column list passed in becomes the field list given to
// DatasetModel.
QStringList namesOf(const QList<FlightGridModel::Column> &columns)
{
    QStringList names;
    for (const FlightGridModel::Column &c : columns)
        names.append(c.field);
    return names;
}

}  // namespace

FlightGridModel::FlightGridModel(dbmanage::Dataset *dataset, const QList<Column> &columns, QObject *parent)
    : DatasetModel(dataset, namesOf(columns), parent)
{
    // Keys are lower-cased because headerData lower-cases the field name before looking it up. A
    // later duplicate field overwrites the earlier title.
    for (const Column &c : columns)
        m_titles.insert(c.field.toLower(), c.title);
}

void FlightGridModel::setDurationColumns(const QStringList &fields, calc::ETimeFormat form, calc::RoundingScheme scheme)
{
    m_durations.clear();
    for (const QString &f : fields)
        m_durations.insert(f.toLower());
    m_form = form;
    m_scheme = scheme;
    reload();
}

QVariant FlightGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const dbmanage::Field *field = fieldAt(index.column());
    if (!field)
        return DatasetModel::data(index, role);
    // Colour roles are handled entirely here and never reach the duration branch. When the
    // callback returns nothing, or an invalid colour for the asked role, the base model's colour
    // is used.
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && m_colours) {
        if (const std::optional<Colours> colours = m_colours(index.row(), *field)) {
            const QColor c = role == Qt::BackgroundRole ? colours->background : colours->text;
            if (c.isValid())
                return c;
        }
        return DatasetModel::data(index, role);
    }
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_durations.contains(field->name().toLower())) {
        const QVariant v = dataset()->valueAt(index.row(), field);
        // A null value is formatted as 0, so with AsBlank it shows blank just like a stored zero.
        // Edit role gets the formatted text too.
        return calc::formatDuration(v.isNull() ? 0 : v.toInt(), m_form, m_scheme, calc::ZeroDisplay::AsBlank);
    }
    return DatasetModel::data(index, role);
}

QVariant FlightGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are replaced. Fields with no title entry, and every other
    // role, use the base header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (const dbmanage::Field *field = fieldAt(section)) {
            const auto title = m_titles.constFind(field->name().toLower());
            if (title != m_titles.cend())
                return *title;
        }
    return DatasetModel::headerData(section, orientation, role);
}

}  // namespace twq::flights::window
