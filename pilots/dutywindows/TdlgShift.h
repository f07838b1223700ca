#pragma once

#include "core/datamodule_ui/RecordDialog.h"
#include "pilots/dutywindows/DutyDialogs.h"

#include <memory>

namespace twq::pilots::dutywindows {

namespace Ui {
class TdlgShift;
class TdlgSchedule;
}  // namespace Ui

// "Duty Shift": the current shift of tblShiftLog, in the mode it was opened for. Shifts a flight
// log wrote are shown on the button face and cannot be edited or followed by New.
class TdlgShift : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgShift)

public:
    TdlgShift(const DutyContext &ctx, ShiftMode mode, QWidget *parent = nullptr);
    ~TdlgShift() override;

protected:
    bool insertRecord() override;
    bool rowEditable() const override;
    QString caption() const override;
    QWidget *firstControl() const override;
    void updateState() override;

private:
    std::unique_ptr<Ui::TdlgShift> m_ui;
    const DutyContext m_ctx;  // a copy: the caller's may be a temporary
    ShiftMode m_mode;
};

// "Scheduled Day Off": the current row of tblDayOff. New proposes the day one rest cycle after
// the last one.
class TdlgSchedule : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgSchedule)

public:
    TdlgSchedule(const DutyContext &ctx, QWidget *parent = nullptr);
    ~TdlgSchedule() override;

protected:
    bool insertRecord() override;
    QString caption() const override;
    QWidget *firstControl() const override;

private:
    std::unique_ptr<Ui::TdlgSchedule> m_ui;
    const DutyContext m_ctx;  // a copy: the caller's may be a temporary
};

}  // namespace twq::pilots::dutywindows
