/*
 * Provides line edits bound to fields through FieldLink: a plain text edit, plus number, date and
 * time variants that differ mainly in the validator they install. showField, called by the link,
 * refreshes the text, the length limit and the validator from the field. When editing finishes,
 * commitPending hands the text to the link, but only if the user changed it. The validators refuse
 * keystrokes that can never form a value and leave the full check to the link.
 */
#include "core/dataui/FieldLineEdit.h"

#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineSettings.h"

#include <QRegularExpressionValidator>
#include <QTime>

namespace twq::core::dataui {

// Accepts empty or a complete value, lets through what could still become one (digits and the
// format's separators, no longer than a complete value), refuses the rest.
class FormTextValidator : public QValidator
{
public:
    explicit FormTextValidator(QObject *parent) : QValidator(parent) {}

    State validate(QString &input, int &position) const override
    {
        Q_UNUSED(position)
        if (input.isEmpty() || isComplete(input))
            return Acceptable;
        // Partial text longer than a complete value can never become one, so it is refused
        // outright.
        if (input.size() > m_maxLength)
            return Invalid;
        for (const QChar c : std::as_const(input))
            if (!c.isDigit() && !m_separators.contains(c))
                return Invalid;
        // Digits and separators in any order count as Intermediate: with "dd.MM.yyyy", "12.3" may
        // still grow into a date.
        return Intermediate;
    }

protected:
    virtual bool isComplete(const QString &input) const = 0;

    void setShape(const QString &separators, int maxLength)
    {
        // changed is emitted only on a real change of shape, so repeated showField calls with the
        // same format stay quiet.
        if (separators == m_separators && maxLength == m_maxLength)
            return;
        m_separators = separators;
        m_maxLength = maxLength;
        emit changed();
    }

private:
    QString m_separators;
    int m_maxLength = 0;
};

class DateTextValidator : public FormTextValidator
{
public:
    explicit DateTextValidator(QObject *parent) : FormTextValidator(parent) {}

    void setFormat(const QString &format)
    {
        m_format = format;
        // Separators are the format's non-letter characters, each taken once: "dd.MM.yyyy" gives
        // "." and a maximum length of 10, the length of "28.12.2000".
        QString separators;
        for (const QChar c : format)
            if (!c.isLetter() && !separators.contains(c))
                separators += c;
        // The longest text of a numeric date format: two-digit day and month.
        setShape(separators, int(QDate(2000, 12, 28).toString(format).size()));
    }

protected:
    // Complete only when the whole text parses in the current format.
    bool isComplete(const QString &input) const override { return QDate::fromString(input, m_format).isValid(); }

private:
    QString m_format;
};

class TimeTextValidator : public FormTextValidator
{
public:
    // Eight characters fit "hh:mm:ss", and ':' is the only separator.
    explicit TimeTextValidator(QObject *parent) : FormTextValidator(parent) { setShape(QStringLiteral(":"), 8); }

protected:
    // The two forms Field::setText reads.
    bool isComplete(const QString &input) const override
    {
        return QTime::fromString(input, QStringLiteral("hh:mm:ss")).isValid()
               || QTime::fromString(input, QStringLiteral("hh:mm")).isValid();
    }
};

// ---- FieldLineEdit --------------------------------------------------------------------------

FieldLineEdit::FieldLineEdit(QWidget *parent) : QLineEdit(parent), FieldEditor(this)
{
    // QLineEdit emits editingFinished only when the validator finds the text Acceptable, so
    // Intermediate text is not committed.
    connect(this, &QLineEdit::editingFinished, this, [this] { commitPending(); });
}

FieldLineEdit::FieldLineEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldLineEdit(parent)
{
    link()->bind(dataset, fieldName);
}

void FieldLineEdit::showField(const dbmanage::Field *field)
{
    // 32767 is QLineEdit's default limit, used for non-text fields and when no field is shown.
    setMaxLength(field && dbmanage::isTextType(field->type()) ? field->maxLength() : 32767);
    const QString shown = field ? field->text() : QString();
    // Setting the same text again would move the cursor under the user's hands.
    if (shown != text())
        setText(shown);
    // Clearing the modified flag after showing makes commitPending skip text that came from the
    // field rather than from the user.
    setModified(false);
}

void FieldLineEdit::setEditorReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

void FieldLineEdit::commitPending()
{
    // The validators only keep out what can never become a value; the link checks the rest.
    if (isModified())
        link()->writeText(text());
}

// ---- FieldNumberEdit ------------------------------------------------------------------------

FieldNumberEdit::FieldNumberEdit(QWidget *parent)
    : FieldLineEdit(parent), m_validator(new QRegularExpressionValidator(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(m_validator);
}

FieldNumberEdit::FieldNumberEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldNumberEdit(parent)
{
    link()->bind(dataset, fieldName);
}

void FieldNumberEdit::showField(const dbmanage::Field *field)
{
    if (field) {
        QString pattern;
        if (dbmanage::isIntegerType(field->type())) {
            // ShortInt takes up to five digits and other integers up to eighteen, each with an
            // optional leading minus.
            pattern = field->type() == dbmanage::FieldType::ShortInt ? QStringLiteral("-?\\d{1,5}")
                                                                     : QStringLiteral("-?\\d{1,18}");
        } else {
            const QString decimals
                = field->decimals() > 0 ? QStringLiteral("{0,%1}").arg(field->decimals()) : QStringLiteral("*");
            const QString someDecimals
                = field->decimals() > 0 ? QStringLiteral("{1,%1}").arg(field->decimals()) : QStringLiteral("+");
            // With two decimals the pattern takes "12", "12.", "12.5", "-0.25" and ".5", but not
            // "12.345".
            pattern = QStringLiteral("-?(?:\\d+(?:\\.\\d%1)?|\\.\\d%2)").arg(decimals, someDecimals);
        }
        // The outer optional group lets empty text match, so an emptied edit is Acceptable.
        const QRegularExpression expression(QStringLiteral("(?:%1)?").arg(pattern));
        if (m_validator->regularExpression() != expression)
            m_validator->setRegularExpression(expression);
    }
    FieldLineEdit::showField(field);
}

// ---- FieldDateEdit --------------------------------------------------------------------------

FieldDateEdit::FieldDateEdit(QWidget *parent) : FieldLineEdit(parent), m_validator(new DateTextValidator(this))
{
    setValidator(m_validator);
}

FieldDateEdit::FieldDateEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldDateEdit(parent)
{
    link()->bind(dataset, fieldName);
}

void FieldDateEdit::showField(const dbmanage::Field *field)
{
    // The date format is a setting of the options and may change while the window is open.
    const QString format
        = field ? field->settings().qtDateFormat() : dbmanage::EngineSettings::defaults().qtDateFormat();
    m_validator->setFormat(format);
    // The format string itself is the placeholder, so an empty edit shows the form to type.
    setPlaceholderText(format);
    // The base class shows the text last, after the validator has been given the current format.
    FieldLineEdit::showField(field);
}

// ---- FieldTimeEdit --------------------------------------------------------------------------

FieldTimeEdit::FieldTimeEdit(QWidget *parent) : FieldLineEdit(parent)
{
    // The validator is parented to the edit, which owns it.
    setValidator(new TimeTextValidator(this));
    setPlaceholderText(QStringLiteral("hh:mm"));
}

FieldTimeEdit::FieldTimeEdit(dbmanage::Dataset *dataset, const QString &fieldName, QWidget *parent)
    : FieldTimeEdit(parent)
{
    link()->bind(dataset, fieldName);
}

}  // namespace twq::core::dataui
