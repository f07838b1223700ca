/*
 * A fixed-size calendar dialog: the constructor fills in the caption, message and starting date
 * and bolds today unless a month is wanted, and showEvent centres the dialog on its screen before
 * each showing; getDate runs it modally and returns the date only on OK.
 */
#include "core/helpers/DateDialog.h"

#include "core/helpers/Prompter.h"
#include "ui_DateDialog.h"

#include <QApplication>
#include <QScreen>
#include <QTextCharFormat>

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

DateDialog::DateDialog(const QString &caption, const QString &message, const QDate &date, bool monthSelection,
                       QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DateDialog>()), m_marksToday(!monthSelection)
{
    m_ui->setupUi(this);
    setFixedSize(303, 201);
    setWindowTitle(caption.isEmpty() ? applicationTitle() : caption);
    m_ui->message->setText(message.isEmpty() ? u"Enter a date..."_s : message);
    // An invalid date leaves the calendar on its own default selection.
    if (date.isValid())
        m_ui->calendar->setSelectedDate(date);
    // Qt draws no "today" circle of its own; today in bold stands in for it where days matter.
    if (m_marksToday) {
        QTextCharFormat today;
        today.setFontWeight(QFont::Bold);
        // Only today's date gets the bold format; every other day keeps the calendar's default
        // look.
        m_ui->calendar->setDateTextFormat(QDate::currentDate(), today);
    }
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DateDialog::~DateDialog() = default;

QDate DateDialog::selectedDate() const
{
    return m_ui->calendar->selectedDate();
}

void DateDialog::setSelectedDate(const QDate &date)
{
    m_ui->calendar->setSelectedDate(date);
}

QString DateDialog::message() const
{
    return m_ui->message->text();
}

QCalendarWidget *DateDialog::calendar() const
{
    return m_ui->calendar;
}

void DateDialog::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on the parent window.
    if (QScreen *screen = this->screen()) {
        // The outer frame, title bar included, is centred: a 320×240 frame on an area centred at
        // (960, 520) is moved to (800, 400).
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

std::optional<QDate> DateDialog::getDate(const QString &caption, const QString &message, const QDate &date,
                                         bool monthSelection, QWidget *parent)
{
    // Without a parent, the active window owns the dialog, so the dialog is modal over that
    // window.
    DateDialog dialog(caption, message, date, monthSelection, parent ? parent : QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedDate();
}

}  // namespace twq::core::helpers
