/*
 * Answers the questions that bound controls and grids ask about fields: whether a dataset or field
 * takes edits, what text a value of the field shows for any row, whether typed text can become a
 * value of the field, and which colours the shades, colour roles and due levels map to. The edit
 * checks feed the links and the grid model. The text functions let a grid show rows other than the
 * current one. The colour functions give every control the same backgrounds.
 */
#include "core/dataui/FieldAccess.h"

#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include <QApplication>
#include <QDateTime>
#include <QPalette>

namespace twq::core::dataui {

bool datasetIsReadOnly(const dbmanage::Dataset &dataset)
{
    // The engine keeps this behind its backend interface; these are the kinds that refuse edits.
    if (qobject_cast<const dbmanage::Query *>(&dataset))
        return true;
    // A Table refuses edits only while its readOnly flag is set; any dataset that is neither a
    // Query nor a Table counts as editable.
    if (const auto *table = qobject_cast<const dbmanage::Table *>(&dataset))
        return table->readOnly;
    return false;
}

bool fieldTakesEdits(const dbmanage::Field &field)
{
    // Any kind other than FieldKind::Data fails at once, and the field's dataset is asked only
    // after the field's own readOnly flag.
    return field.kind() == dbmanage::FieldKind::Data && !field.readOnly && !datasetIsReadOnly(*field.dataset());
}

QString plainFieldText(const dbmanage::Field &field, const QVariant &value)
{
    // Mirrors Field::asString, which only reads the current record.
    if (!value.isValid() || value.isNull())
        return {};
    // Dispatches on the type the variant holds, not the field's declared type, so a value of any
    // type still gets a text.
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(field.settings().qtDateFormat());
    case QMetaType::QDateTime: return value.toDateTime().toString(field.settings().qtDateTimeFormat());
    case QMetaType::QTime: return value.toTime().toString(field.settings().qtTimeFormat());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Declared decimals fix the digits after the point: with two decimals, 2.5 shows as "2.50".
    case QMetaType::Double: return QString::number(value.toDouble(), 'f', field.decimals() > 0 ? field.decimals() : -1);
    default: return value.toString();
    }
}

QString checkFieldText(const dbmanage::Field &field, const QString &text)
{
    // Empty text is always accepted, since it stands for null, and a field with an onSetText hook
    // is never checked here.
    if (text.isEmpty() || field.onSetText)
        return {};
    const dbmanage::FieldType type = field.type();
    const QString dateFormat = field.settings().qtDateFormat();
    const QString timeFormat = field.settings().qtTimeFormat();
    bool ok = true;
    if (dbmanage::isDateType(type)) {
        ok = QDate::fromString(text, dateFormat).isValid();
    } else if (type == dbmanage::FieldType::Timestamp) {
        // The forms Field::setText reads.
        ok = QDateTime::fromString(text, field.settings().qtDateTimeFormat()).isValid()
             || QDateTime::fromString(text, dateFormat + QStringLiteral(" hh:mm:ss")).isValid()
             || QDateTime::fromString(text, dateFormat + QStringLiteral(" hh:mm")).isValid()
             || QDate::fromString(text, dateFormat).isValid();
    } else if (type == dbmanage::FieldType::Time) {
        // Besides the configured format and the two fixed forms, three or four digits are read as
        // hhmm after padding with a leading zero: "930" becomes "0930", which is 09:30.
        ok = QTime::fromString(text, timeFormat).isValid()
             || QTime::fromString(text, QStringLiteral("hh:mm:ss")).isValid()
             || QTime::fromString(text, QStringLiteral("hh:mm")).isValid()
             || ((text.size() == 3 || text.size() == 4)
                 && QTime::fromString(text.rightJustified(4, u'0'), QStringLiteral("hhmm")).isValid());
    } else if (dbmanage::isIntegerType(type)) {
        // Only the ok flag matters and the parsed number is dropped; types not matched above keep
        // ok true and so take any text.
        text.toLongLong(&ok);
    } else if (dbmanage::isFloatType(type)) {
        text.toDouble(&ok);
    }
    if (ok)
        return {};
    // The message names the field by its displayLabel, the same label the user sees.
    return QCoreApplication::translate("twq::core::dataui", "\"%1\" is not a valid value for %2.")
        .arg(text, field.displayLabel);
}

QColor roleColour(calc::ColourRole role, const QWidget *widget)
{
    switch (role) {
    // ButtonFace reuses the read-only shade, so both follow the application palette.
    case calc::ColourRole::ButtonFace: return shadeColour(FieldShade::ReadOnly, widget);
    case calc::ColourRole::Black: return QColor(Qt::black);
    case calc::ColourRole::White: return QColor(Qt::white);
    case calc::ColourRole::Red: return QColor(Qt::red);
    case calc::ColourRole::Yellow: return QColor(Qt::yellow);
    }
    return {};
}

LevelColours dueLevelColours(calc::DueLevel level)
{
    switch (level) {
    case calc::DueLevel::Due: return {QColor(Qt::red), QColor(Qt::white)};
    case calc::DueLevel::Warning: return {QColor(Qt::yellow), QColor(Qt::black)};
    case calc::DueLevel::Normal: break;
    }
    // Normal returns default LevelColours with both colours invalid, which isValid reports as
    // false.
    return {};
}

QColor shadeColour(FieldShade shade, const QWidget *widget)
{
    // The widget's own palette carries our last shade, so take the colours from the application.
    const QPalette palette = widget ? QApplication::palette(widget) : QApplication::palette();
    switch (shade) {
    case FieldShade::ReadOnly: return palette.color(QPalette::Button);
    case FieldShade::Editing: return palette.color(QPalette::Base);
    // Browsing is a fixed light green that does not follow the palette.
    case FieldShade::Browsing: return QColor(192, 220, 192);
    }
    return palette.color(QPalette::Base);
}

}  // namespace twq::core::dataui
