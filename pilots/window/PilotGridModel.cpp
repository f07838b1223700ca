/*
 * Wraps a dataset in a table model that shows a chosen list of fields under their own header
 * titles, swaps stored codes for display texts, and asks a caller-supplied function for per-cell
 * background and text colours. The column list becomes the base model's field names, while titles
 * and texts sit in hashes keyed by field name. data and headerData find each column's field
 * through fieldAt, so titles, texts and colours follow the field rather than the column position.
 */
#include "pilots/window/PilotGridModel.h"

#include "core/dataui/FieldAccess.h"
#include "dbmanage/engine/Field.h"
#include "pilots/window/TfrmPilot.h"

#include <QApplication>

namespace twq::pilots::window {

namespace {

// Keeps the list's order: column n of the base model is the field of the nth Column.
QStringList namesOf(const QList<PilotGridModel::Column> &columns)
{
    QStringList names;
    for (const PilotGridModel::Column &c : columns)
        names.append(c.field);
    return names;
}

}  // namespace

PilotGridModel::PilotGridModel(dbmanage::Dataset *dataset, const QList<Column> &columns, QObject *parent)
    : DatasetModel(dataset, namesOf(columns), parent)
{
    // Titles are keyed by field name, so a field listed twice keeps the last title given.
    for (const Column &c : columns)
        m_titles.insert(c.field, c.title);
}

void PilotGridModel::setColumns(const QList<Column> &columns)
{
    // The title hash only grows: titles of fields no longer shown stay in it, and a field listed
    // again with a new title takes the new one.
    for (const Column &c : columns)
        m_titles.insert(c.field, c.title);
    setFieldNames(namesOf(columns));
}

QVariant PilotGridModel::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && m_colours && index.isValid()) {
        const dbmanage::Field *field = fieldAt(index.column());
        if (!field)
            return {};
        // A nullopt leaves the role to the base model; otherwise the role picks background or text
        // from the same ColourRoles, resolved against the active window.
        const std::optional<calc::ColourRoles> colours = m_colours(index.row(), *field);
        if (!colours)
            return DatasetModel::data(index, role);
        const QWidget *window = QApplication::activeWindow();
        return core::dataui::roleColour(role == Qt::BackgroundRole ? colours->background : colours->text, window);
    }
    if (role == Qt::DisplayRole && !m_texts.isEmpty() && index.isValid()) {
        if (const dbmanage::Field *field = fieldAt(index.column())) {
            const auto texts = m_texts.constFind(field->name());
            if (texts != m_texts.cend()) {
                // The stored value is trimmed before the lookup, and a code with no text shows as
                // itself: with the logbook's Seat map, "OTH " shows "Other" while "PIC" stays
                // "PIC".
                const QString stored = DatasetModel::data(index, role).toString().trimmed();
                return texts->value(stored, stored);
            }
        }
    }
    return DatasetModel::data(index, role);
}

QVariant PilotGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers use the titles; a field without a title, or a section with
    // no field, falls back to the base header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (const dbmanage::Field *field = fieldAt(section)) {
            const auto title = m_titles.constFind(field->name());
            if (title != m_titles.cend())
                return *title;
        }
    }
    return DatasetModel::headerData(section, orientation, role);
}

}  // namespace twq::pilots::window
