#pragma once

#include "pilots/dutywindows/DutyDialogs.h"

#include <QDialog>

#include <memory>

namespace twq::dbmanage {
class Table;
}

namespace twq::pilots::dutywindows {

class ScheduleCalendar;

namespace Ui {
class TdlgDutySchedule;
}

// "Duty Schedule": the pilot's schedule months (newest last) beside the month calendar of the one
// chosen. "New Month..." asks for the month; Edit locks the month for clicking days; Save posts,
// Cancel asks first; Delete asks for the erase confirmation; Close posts a pending edit.
class TdlgDutySchedule : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgDutySchedule)

public:
    TdlgDutySchedule(const DutyContext &ctx, QWidget *parent = nullptr);
    ~TdlgDutySchedule() override;

    ScheduleCalendar *calendar() const;

public slots:
    void reject() override;

private:
    void fillMonths();
    void followState();
    void newMonth();
    void editMonth();
    bool post();
    void cancelEdit();
    void deleteMonth();

    std::unique_ptr<Ui::TdlgDutySchedule> m_ui;
    const DutyContext m_ctx;  // a copy: the caller's may be a temporary
    dbmanage::Table &m_table;
    bool m_filling = false;
};

}  // namespace twq::pilots::dutywindows
