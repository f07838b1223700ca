/*
 * Shows one schedule record's month in a calendar and, while the record is being edited, lets a
 * click toggle a day on duty and writes the new day string back to the record. bind connects the
 * dataset's scroll, state, records and data signals to showRecord, which rereads the month and the
 * days into m_month and m_days. paintCell draws from those two fields only. dayClicked computes
 * the new day list, writes it through the field and then rereads the record, with m_writing muting
 * the reread that the field's own dataChanged would cause in the middle of that write.
 */
#include "pilots/dutywindows/ScheduleCalendar.h"

#include "base/error/Error.h"
#include "pilots/DutyRules.h"

#include <QPainter>
#include <QTextCharFormat>

namespace twq::pilots::dutywindows {

namespace {
const QColor kTeal(0, 128, 128);
}

ScheduleCalendar::ScheduleCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setFirstDayOfWeek(Qt::Sunday);
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setDateEditEnabled(false);
    setGridVisible(true);
    // Weekend names red, as their days.
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    connect(this, &QCalendarWidget::clicked, this, &ScheduleCalendar::dayClicked);
    // With no dataset bound yet showRecord leaves the month null, so the calendar starts disabled
    // and paints no days.
    showRecord();
}

ScheduleCalendar::~ScheduleCalendar() = default;

void ScheduleCalendar::bind(dbmanage::Dataset *dataset, const QString &dataField, const QString &monthField)
{
    // Rebinding drops the previous dataset's connections first, so the old dataset can no longer
    // make this calendar reread.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_dataField = dataField;
    m_monthField = monthField;
    if (dataset) {
        const auto follow = [this] { showRecord(); };
        m_connections << connect(dataset, &dbmanage::Dataset::scrolled, this, follow)
                      << connect(dataset, &dbmanage::Dataset::stateChanged, this, follow)
                      << connect(dataset, &dbmanage::Dataset::recordsChanged, this, follow)
                      << connect(dataset, &dbmanage::Dataset::dataChanged, this, [this](dbmanage::Field *) {
                             // dayClicked rereads once its write ends; m_writing skips the extra
                             // reread fired during that write.
                             if (!m_writing)
                                 showRecord();
                         });
    }
    showRecord();
}

bool ScheduleCalendar::editable() const
{
    // Clicks count only while the record is in edit and a month was read; a record without a month
    // takes no clicks.
    return m_dataset && m_dataset->isEditing() && m_month.isValid();
}

void ScheduleCalendar::showRecord()
{
    // Cleared first so that any early return or failed read leaves no month: the calendar is then
    // disabled and paints no days.
    m_month = QDate();
    m_days.clear();
    // The empty handler drops read errors; the calendar then just shows nothing.
    guarded(
        [&] {
        // An empty table still has a record to show while a new one is being inserted.
        if (!m_dataset || !m_dataset->isActive() || (m_dataset->isEmpty() && !m_dataset->isEditing()))
            return;
        const dbmanage::Field &month = (*m_dataset)[m_monthField];
        if (month.isNull())
            return;
        m_month = firstOfMonth(month.asDate());
        // m_days holds day-of-month numbers, as paintCell and dayClicked compare them with
        // date.day().
        m_days = scheduledDays(paddedSchedule((*m_dataset)[m_dataField].asString()), m_month);
        },
        [](const QString &) {});
    if (m_month.isValid()) {
        // Only the month's own days can be reached or clicked.
        setDateRange(m_month, m_month.addDays(m_month.daysInMonth() - 1));
        // The navigation bar is hidden, so the page is moved to the record's month here.
        setCurrentPage(m_month.year(), m_month.month());
    }
    setEnabled(m_month.isValid());
    updateCells();
}

void ScheduleCalendar::dayClicked(QDate date)
{
    // Clicks outside the shown month are ignored, as is any click while the record is not in edit.
    if (!editable() || date.year() != m_month.year() || date.month() != m_month.month())
        return;
    // Works on a copy so m_days keeps the stored days if the write is refused.
    QList<int> days = m_days;
    if (days.contains(date.day()))
        days.removeAll(date.day());
    else
        days << date.day();
    // Kept in day order, e.g. turning on 3 with 12 and 5 on duty gives 3, 5, 12.
    std::sort(days.begin(), days.end());
    m_writing = true;
    // On failure the message goes out through writeRefused.
    const bool ok = guarded([&] { (*m_dataset)[m_dataField].setValue(scheduleText(m_month, days)); },
                            [this](const QString &message) { emit writeRefused(message); });
    m_writing = false;
    if (ok)
        m_days = days;
    // Rereads in both cases, so after a refused write the stored value is shown again.
    showRecord();
}

void ScheduleCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    // save and restore keep the pen and font set for one cell from carrying into the next.
    painter->save();
    const bool inMonth = m_month.isValid() && date.year() == m_month.year() && date.month() == m_month.month();
    // Days of the neighbouring months are left blank.
    painter->fillRect(rect, palette().color(QPalette::Base));
    if (inMonth) {
        const bool onDuty = m_days.contains(date.day());
        const bool weekend = date.dayOfWeek() == Qt::Saturday || date.dayOfWeek() == Qt::Sunday;
        // Inset by one pixel on each side, leaving the cell's edge in the base colour.
        if (onDuty)
            painter->fillRect(rect.adjusted(1, 1, -1, -1), kTeal);
        // Ordinary days take the palette's text colour, the disabled one when the calendar is
        // disabled; duty white wins over weekend red.
        QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        if (onDuty)
            text = Qt::white;
        else if (weekend)
            text = Qt::red;
        painter->setPen(text);
        QFont f = painter->font();
        f.setBold(onDuty);
        painter->setFont(f);
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    }
    painter->restore();
}

}  // namespace twq::pilots::dutywindows
