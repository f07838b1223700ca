#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

class QDateEdit;
class QSpinBox;

namespace twq::core {
class TdmOps;
}
namespace twq::dbmanage {
class Table;
}
namespace twq::flights {
class FlightLogRules;
}

namespace twq::flights::window {

namespace Ui {
class TdlgArchiveFlights;
class TdlgClearWeightAndBalance;
class TdlgStandardRoutes;
}  // namespace Ui
class FlightGridModel;

// A day count and a date that move together: date = today − days, days = whole days from the
// date to today; the latest date offered is today − the smallest day count.
class DaysAndDate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DaysAndDate)

public:
    DaysAndDate(QSpinBox *days, QDateEdit *date, const QDate &today, int initialDays);
    QDate date() const;
    int days() const;

private:
    QSpinBox *m_days;
    QDateEdit *m_date;
    QDate m_today;
    bool m_moving = false;
};

// "Find Flight": the flight list with flight number, date, route, customer and closed mark; the
// typed text (upper-cased) moves to the first flight number starting with it. OK keeps the
// flight chosen, Cancel goes back to the one shown before.
class TdlgFindFlight : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgFindFlight)

public:
    TdlgFindFlight(dbmanage::Table &flights, QWidget *parent);
    // True when a flight was chosen (and is now current).
    static bool find(dbmanage::Table &flights, QWidget *parent);

private:
    dbmanage::Table &m_flights;
};

// "Archive Flight Logs": the current (closed) flight, or every closed flight dated before a day.
class TdlgArchiveFlights : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgArchiveFlights)

public:
    TdlgArchiveFlights(core::TdmOps &dm, FlightLogRules &rules, bool currentClosed, const QString &flightNo,
                       QWidget *parent);
    ~TdlgArchiveFlights() override;

    void accept() override;

private:
    void loadSettings();
    void saveSettings();

    std::unique_ptr<Ui::TdlgArchiveFlights> m_ui;
    core::TdmOps &m_dm;
    FlightLogRules &m_rules;
    DaysAndDate *m_range = nullptr;
    int m_initialDays = 30;
};

// "Erase W&B Information": erases the weight-and-balance entries of legs of flights dated before
// a day, after a warning and a typed "Yes". The day count is kept in the program folder's
// settings file (`programIni`).
class TdlgClearWeightAndBalance : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgClearWeightAndBalance)

public:
    TdlgClearWeightAndBalance(core::TdmOps &dm, FlightLogRules &rules, const QString &programIni, QWidget *parent);
    ~TdlgClearWeightAndBalance() override;

    // True when the dialog is done: erased, or declined at a question. False when the erasure
    // failed: the dialog stays open after the message.
    bool StartErasure();

private:
    std::unique_ptr<Ui::TdlgClearWeightAndBalance> m_ui;
    core::TdmOps &m_dm;
    FlightLogRules &m_rules;
    QString m_programIni;
    DaysAndDate *m_range = nullptr;
};

// "Standard Routes": the route templates a new flight can start from.
class TdlgStandardRoutes : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgStandardRoutes)

public:
    TdlgStandardRoutes(core::TdmOps &dm, QWidget *parent);
    ~TdlgStandardRoutes() override;

    void InsertRoute();
    void EditRoute();
    void PostRoute();
    void CancelRoute();
    void DeleteRoute();
    void PickAirports();

    void done(int result) override;

private:
    void followState();

    std::unique_ptr<Ui::TdlgStandardRoutes> m_ui;
    core::TdmOps &m_dm;
    dbmanage::Table *m_routes;
    // The pilots a route may name: the active ones, by last name (opened with the dialog).
    std::unique_ptr<dbmanage::Table> m_pilots;
};

}  // namespace twq::flights::window
