#pragma once

#include "calc/CalendarPeriods.h"
#include "calc/DueLevel.h"

#include <QColor>
#include <QString>
#include <QVariant>

class QWidget;

namespace twq::dbmanage {
class Dataset;
class Field;
}  // namespace twq::dbmanage

namespace twq::core::dataui {

// Whether the dataset can take edits at all (queries and tables opened read-only cannot).
bool datasetIsReadOnly(const dbmanage::Dataset &dataset);

// Whether a user may ever write this field: a data field, not marked read-only, of a dataset
// that takes edits. Edit state is a separate question.
bool fieldTakesEdits(const dbmanage::Field &field);

// The text form of a value of the field, the same as Field::text gives for the current record
// when no text hook is set. Grids use it for rows other than the current one.
QString plainFieldText(const dbmanage::Field &field, const QVariant &value);

// Empty when the text is a value of the field (or empty, which is null), else the message for
// the user. Field::setText takes unreadable dates and times for null and unreadable numbers for
// zero; text from users is checked here first. A field with its own text hook reads its text.
QString checkFieldText(const dbmanage::Field &field, const QString &text);

// The three backgrounds of bound controls: button face for read-only, the window colour while
// the record is in edit or insert, light green while browsing a record that could be edited.
enum class FieldShade { ReadOnly, Editing, Browsing };

QColor shadeColour(FieldShade shade, const QWidget *widget);

// The colour of a due-date or limit colour role; button face is the read-only shade.
QColor roleColour(calc::ColourRole role, const QWidget *widget);

// The one mapping of a due level to colours, for every grid and field that shows one: Normal
// leaves the widget's own colours (both invalid), Warning is black on yellow, Due white on red.
struct LevelColours
{
    QColor background, text;
    bool isValid() const { return background.isValid(); }
};
LevelColours dueLevelColours(calc::DueLevel level);

}  // namespace twq::core::dataui
