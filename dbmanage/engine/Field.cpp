/*
 * Gives one field of a dataset's current record its typed reads, writes and text form. Values live
 * in the dataset: reads go through fieldValue and writes through setFieldValue, so the field holds
 * only its definition, kind, position and hooks. Text follows the formats of the dataset's
 * EngineSettings, or the defaults without a dataset; the onGet/onSet hooks, when set, replace the
 * built-in conversions entirely.
 */
#include "dbmanage/engine/Field.h"

#include "base/text/BoolText.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Storage.h"

#include <QLocale>

#include <cmath>

namespace twq::dbmanage {

// The display label starts as the field's name; callers may overwrite it afterwards.
Field::Field(Dataset *dataset, const FieldDef &def, FieldKind kind, int index)
    : displayLabel(def.name), m_dataset(dataset), m_def(def), m_kind(kind), m_index(index)
{}

QVariant Field::value() const
{
    return m_dataset->fieldValue(this);
}

bool Field::isNull() const
{
    const QVariant v = value();
    // An invalid QVariant is how null is stored; a valid but null variant counts as null too.
    return !v.isValid() || v.isNull();
}

const EngineSettings &Field::settings() const
{
    return m_dataset ? m_dataset->engineSettings() : EngineSettings::defaults();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(settings().qtDateFormat());
    case QMetaType::QDateTime: return v.toDateTime().toString(settings().qtDateTimeFormat());
    case QMetaType::QTime: return v.toTime().toString(settings().qtTimeFormat());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Doubles show the declared number of decimals when the definition declares any, e.g. 2.5 with
    // two decimals gives "2.50"; otherwise -1 is passed as the precision.
    case QMetaType::Double: return QString::number(v.toDouble(), 'f', m_def.decimals > 0 ? m_def.decimals : -1);
    default: return v.toString();
    }
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    // Doubles round half away from zero rather than truncating: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

double Field::asFloat() const
{
    if (onGetFloat)
        return onGetFloat(*this);
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return double(dateToDays(v.toDate()));
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeToDays(v.toDateTime());
    return v.toDouble();
}

bool Field::asBoolean() const
{
    return value().toBool();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    return normalizeValue(FieldType::Date, v).toDate();
}

QDateTime Field::asDateTime() const
{
    return normalizeValue(FieldType::Timestamp, value()).toDateTime();
}

QTime Field::asTime() const
{
    return normalizeValue(FieldType::Time, value()).toTime();
}

void Field::setValue(const QVariant &value)
{
    m_dataset->setFieldValue(this, value);
}

void Field::setAsFloat(double value)
{
    if (onSetFloat)
        onSetFloat(*this, value);
    else
        setValue(value);
}

QString Field::text() const
{
    if (onGetText)
        return onGetText(*this);
    return asString();
}

void Field::setText(const QString &text)
{
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    // Empty text, or only blanks for a non-text type, stores null; a text field given blanks keeps
    // them.
    if (text.isEmpty() || (text.trimmed().isEmpty() && !isTextType(m_def.type))) {
        clear();
        return;
    }
    // Throwing before any setValue leaves the record untouched when the text does not parse.
    auto refuse = [&] {
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Error 5027: '%1' is not a valid value for %2.").arg(text, displayLabel));
    };
    const QString t = text.trimmed();
    switch (m_def.type) {
    case FieldType::Date:
    case FieldType::CompactDate: {
        const QDate d = QDate::fromString(t, settings().qtDateFormat());
        if (!d.isValid())
            refuse();
        setValue(d);
        break;
    }
    case FieldType::Timestamp: {
        const QString dateFormat = settings().qtDateFormat();
        // Tried in order: the configured date-time format, the date with seconds, the date with
        // minutes, then the date alone at midnight; the first valid result wins.
        QDateTime dt = QDateTime::fromString(t, settings().qtDateTimeFormat());
        if (!dt.isValid())
            dt = QDateTime::fromString(t, dateFormat + QStringLiteral(" hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(t, dateFormat + QStringLiteral(" hh:mm"));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(t, dateFormat), QTime(0, 0));
        if (!dt.isValid())
            refuse();
        setValue(dt);
        break;
    }
    case FieldType::Time: {
        QTime tm = QTime::fromString(t, settings().qtTimeFormat());
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        // After the configured format, hh:mm:ss and hh:mm, three or four bare digits are padded to
        // four and read as hhmm: "930" becomes "0930", that is 09:30.
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("hh:mm"));
        // Times are often typed without the colon ("1000", "930").
        if (!tm.isValid() && (t.size() == 3 || t.size() == 4))
            tm = QTime::fromString(t.rightJustified(4, u'0'), QStringLiteral("hhmm"));
        if (!tm.isValid())
            refuse();
        setValue(tm);
        break;
    }
    case FieldType::Integer:
    case FieldType::ShortInt:
    case FieldType::AutoInc: {
        bool ok = false;
        // Only whole numbers pass: "12.5" or "1e3" fail toLongLong and are refused.
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            refuse();
        setValue(n);
        break;
    }
    case FieldType::Numeric:
    case FieldType::Double:
    case FieldType::CurDouble:
    case FieldType::Money: {
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (!ok)
            refuse();
        setValue(n);
        break;
    }
    case FieldType::Logical: {
        const std::optional<bool> b = text::parseBoolText(t);
        if (!b)
            refuse();
        setValue(*b);
        break;
    }
    default: setValue(text);
    }
}

int Field::maxLength() const
{
    // Character and Varchar limit edits to their declared length when it is positive; every other
    // type gets the 32767 ceiling.
    if (m_def.type == FieldType::Character || m_def.type == FieldType::Varchar)
        return m_def.length > 0 ? m_def.length : 32767;
    return 32767;
}

}  // namespace twq::dbmanage
