#pragma once

#include <QDate>
#include <QDialog>

#include <memory>
#include <optional>

class QCalendarWidget;

namespace twq::core::helpers {

namespace Ui {
class DateDialog;
}

// A small fixed dialog with a message above a month calendar, for picking one date (or, with
// month selection, a month: the calendar then does not mark today, which would suggest a day).
class DateDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(DateDialog)

public:
    // An empty caption gives the application title, an empty message "Enter a date...".
    DateDialog(const QString &caption, const QString &message, const QDate &date, bool monthSelection,
               QWidget *parent = nullptr);
    ~DateDialog() override;

    QDate selectedDate() const;
    void setSelectedDate(const QDate &date);
    QString message() const;
    bool marksToday() const { return m_marksToday; }
    QCalendarWidget *calendar() const;

    // The chosen date, or nullopt when cancelled (the caller keeps its date).
    static std::optional<QDate> getDate(const QString &caption, const QString &message, const QDate &date,
                                        bool monthSelection, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::DateDialog> m_ui;
    bool m_marksToday;
};

}  // namespace twq::core::helpers
