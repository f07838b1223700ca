#pragma once

#include "dbmanage/engine/Dataset.h"

#include <QCalendarWidget>
#include <QList>
#include <QPointer>
#include <QString>

namespace twq::pilots::dutywindows {

// A month calendar bound to one schedule record: the month comes from `MonthBegins`, the days
// on duty from `Scheduled_Days` (one character per day, 'X' on duty). Only that month is shown,
// weeks from Sunday, without page browsing; days on duty are teal with white figures, weekends
// red. While the record is in edit or insert a click toggles a day and the day string is
// written back at once, one character per day of the month (28 to 31); otherwise clicks change
// nothing.
class ScheduleCalendar : public QCalendarWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ScheduleCalendar)

public:
    explicit ScheduleCalendar(QWidget *parent = nullptr);
    ~ScheduleCalendar() override;

    void bind(dbmanage::Dataset *dataset, const QString &dataField = QStringLiteral("Scheduled_Days"),
              const QString &monthField = QStringLiteral("MonthBegins"));
    dbmanage::Dataset *dataset() const { return m_dataset; }

    // The month shown (its first day; null when there is no record) and its days on duty.
    QDate month() const { return m_month; }
    QList<int> daysOnDuty() const { return m_days; }

signals:
    // A write was refused by the record's rules; the calendar shows the stored value again.
    void writeRefused(const QString &message);

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    void showRecord();
    void dayClicked(QDate date);
    bool editable() const;

    QPointer<dbmanage::Dataset> m_dataset;
    QString m_dataField;
    QString m_monthField;
    QDate m_month;
    QList<int> m_days;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

}  // namespace twq::pilots::dutywindows
