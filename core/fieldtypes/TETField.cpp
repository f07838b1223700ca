#include "core/fieldtypes/TETField.h"

#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace twq::core::fieldtypes {

using dbmanage::EngineError;
using dbmanage::Field;
using dbmanage::FieldType;
namespace ErrorCode = dbmanage::ErrorCode;

namespace {

// What the field holds, kept inside the range every duration routine works in.
int storedMinutes(const Field &field)
{
    return int(std::clamp<qint64>(field.asInteger(), -calc::MaxDurationMinutes, calc::MaxDurationMinutes));
}

[[noreturn]] void refuse(const Field &field, const QString &input)
{
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("Error 5027: '%1' is not a valid value for %2.").arg(input, field.displayLabel));
}

void store(Field &field, qint64 minutes, const QString &input)
{
    // The engine would store any integer, but a SHORTINT holds 16 bits wherever the structure
    // is read, so a longer duration is refused rather than cut.
    const bool shortInt = field.type() == FieldType::ShortInt;
    const qint64 lower = shortInt ? std::numeric_limits<qint16>::min() : -qint64(calc::MaxDurationMinutes);
    const qint64 upper = shortInt ? std::numeric_limits<qint16>::max() : qint64(calc::MaxDurationMinutes);
    if (minutes < lower || minutes > upper)
        refuse(field, input);
    field.setValue(minutes);
}

}  // namespace

TETField::TETField(Field *field, calc::ETimeFormat form) : m_field(field), m_form(form)
{
    if (!field)
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("Error 5004: A duration needs a field."));
    if (field->type() != FieldType::Integer && field->type() != FieldType::ShortInt)
        throw EngineError(
            ErrorCode::InvalidOperation,
            QStringLiteral("Error 5004: Field %1 is %2; a duration in minutes needs an INTEGER or SHORTINT field.")
                .arg(field->name(), dbmanage::typeWord(field->type())));
    m_dataset = field->dataset();

    // The text hook reads this object's form, so the destructor takes the hooks away again.
    field->onGetText = [this](const Field &f) {
        return calc::formatDuration(storedMinutes(f), m_form, m_scheme, calc::ZeroDisplay::AsBlank);
    };
    field->onSetText = [](Field &f, const QString &text) { store(f, calc::parseDuration(text), text); };
    field->onGetFloat = [this](const Field &f) { return calc::decimalHoursOfMinutes(storedMinutes(f), m_scheme); };
    field->onSetFloat = [](Field &f, double hours) {
        // Checked before rounding: llround of a huge or non-finite number is undefined.
        if (!std::isfinite(hours) || std::abs(hours) > double(calc::MaxDurationHours))
            refuse(f, QString::number(hours));
        store(f, std::llround(hours * 60.0), QString::number(hours));
    };
}

TETField::~TETField()
{
    // Fields live as long as their dataset; when it went first there is nothing to undo.
    if (!m_dataset)
        return;
    m_field->onGetText = nullptr;
    m_field->onSetText = nullptr;
    m_field->onGetFloat = nullptr;
    m_field->onSetFloat = nullptr;
}

Field *TETField::field() const
{
    return m_dataset ? m_field : nullptr;
}

QString TETField::displayFormat() const
{
    return calc::durationEditMask(m_displayWidth, m_form);
}

bool TETField::acceptsCharacter(QChar c)
{
    return calc::isDurationEntryCharacter(c);
}

int TETField::minutes() const
{
    return m_dataset ? storedMinutes(*m_field) : 0;
}

}  // namespace twq::core::fieldtypes
