#pragma once

#include "pilots/CheckCopy.h"

#include <QString>

#include <functional>

class QWidget;

namespace twq::core {
class TdmOps;
}

namespace twq::pilots {
class DutyRules;
class PilotRules;
}  // namespace twq::pilots

namespace twq::pilots::dutywindows {

// What the duty dialogs need from the pilot window: the module, the rules, and the user's right
// to modify the pilot shown (the window's self/others check, which shows its own refusal).
// Every dialog works on the current pilot of the pilot view (tblPilots) and its detail tables.
struct DutyContext
{
    core::TdmOps &dm;
    PilotRules &pilots;
    DutyRules &duty;
    std::function<bool()> mayModify;  // empty: allowed
};

// The shift dialog "Duty Shift" on the current shift of tblShiftLog, edited in place (Edit/New/
// Close while browsing, Save/Save && Close/Cancel while editing). Modal; returns when closed.
enum class ShiftMode { Edit, ClockIn, ClockOut };
void runShiftDialog(QWidget *parent, const DutyContext &ctx, ShiftMode mode);

// The clock commands for a pilot chosen by the caller (the permission already checked): the
// rule's clock-in or clock-out, then the shift dialog in that mode. False when refused.
bool runClockIn(QWidget *parent, const DutyContext &ctx, const QString &pilotNo);
bool runClockOut(QWidget *parent, const DutyContext &ctx, const QString &pilotNo);

// The day-off dialog "Scheduled Day Off" on the current row of tblDayOff, edited in place.
void runDayOffDialog(QWidget *parent, const DutyContext &ctx);
// "Record a Day Off": a new day off proposed after the last one, then the day-off dialog.
bool runNewDayOff(QWidget *parent, const DutyContext &ctx);

// "Batch Duty Shift": one shift typed once and posted for many pilots. True when at least one
// batch was posted.
bool runBatchShiftDialog(QWidget *parent, const DutyContext &ctx);

// "Duty Schedule": the current pilot's schedule months with the month calendar, new month,
// edit, save, cancel and delete.
void runScheduleDialog(QWidget *parent, const DutyContext &ctx);
// "New Duty Schedule...": asks for the month (date dialog) and adds it. False on cancel or refusal.
bool runNewScheduleMonth(QWidget *parent, const DutyContext &ctx);

// Deletes of the current row, each after its checks and the erase confirmation ("the selected
// duty shift record", "the selected Day Off record", "the Duty Schedule for March, 2026"). A
// shift written by a flight log is refused. True when the row went.
bool runDeleteShift(QWidget *parent, const DutyContext &ctx);
bool runDeleteDayOff(QWidget *parent, const DutyContext &ctx);
bool runDeleteSchedule(QWidget *parent, const DutyContext &ctx);

// "Copy Pilot Checks" with the choice preset; on OK the copy runs (working window, hourglass)
// and the pilot view is refreshed. False when cancelled.
bool runCopyChecksDialog(QWidget *parent, const DutyContext &ctx, CopyChoice preset);

}  // namespace twq::pilots::dutywindows
