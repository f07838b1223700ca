/*
 * Two record dialogs over a pilot's duty tables, one for duty shifts in tblShiftLog and one for
 * scheduled days off in tblDayOff, plus free functions that open them or delete their current
 * rows. Each dialog hands its table to RecordDialog and fills in its hooks: insertRecord asks the
 * duty rules for the new row, caption appends the current pilot's name, and firstControl picks
 * where typing starts. The clock-in, clock-out and new-day-off entry points first have the duty
 * rules start the row and show the dialog only if that succeeds. The delete functions check for a
 * current row and the context's modify check, then ask for confirmation before the duty rules
 * delete.
 */
#include "pilots/dutywindows/TdlgShift.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DutyRules.h"
#include "pilots/PilotRules.h"

#include "ui_TdlgSchedule.h"
#include "ui_TdlgShift.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots::dutywindows {

namespace {

// The pilot window's modify check (an empty one allows).
bool contextAllows(const DutyContext &ctx)
{
    // The check is called only when it is set, so a context built with an empty check, as the
    // tests build it, allows every change.
    return !ctx.mayModify || ctx.mayModify();
}

QString pilotName(const core::TdmOps &dm)
{
    const dbmanage::Table *p = dm.table(component::tblPilots);
    // A missing, closed or empty pilots table gives an empty name, so captions then end in ": "
    // with nothing after it.
    if (!p || !p->isActive() || p->isEmpty())
        return {};
    return (*p)[field::Name].asString();
}

}  // namespace

// --- shift --------------------------------------------------------------------------------------

TdlgShift::TdlgShift(const DutyContext &ctx, ShiftMode mode, QWidget *parent)
    : RecordDialog(ctx.dm, *ctx.dm.table(component::tblShiftLog), parent),
      m_ui(std::make_unique<Ui::TdlgShift>()),
      m_ctx(ctx),
      m_mode(mode)
{
    m_ui->setupUi(this);
    // Each duty kind goes in with its display text and its code as item data, and the combo is
    // switched to store item data before the items are added.
    m_ui->Type_Of_Duty->setStoresItemData(true);
    for (const DutyKind &k : dutyKinds())
        m_ui->Type_Of_Duty->addItem(k.text, k.code);
    setModifyCheck(ctx.mayModify);
    // The shift dialog turns on locking of controls on foreign rows. The day-off dialog does not.
    setLockControlsOnForeignRows(true);
    // The three buttons go to the base form last, once the combo and checks are set. The tests
    // show Edit/New/Close while browsing and Save/Save & Close/Cancel while editing.
    setUpForm(m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird);
}

TdlgShift::~TdlgShift() = default;

bool TdlgShift::insertRecord()
{
    // The new shift comes from the duty rules. The tests show it starting as duty kind "NF" on
    // today's date with zone 0 and Shop set.
    return m_ctx.duty.tblShiftLogInsert();
}

bool TdlgShift::rowEditable() const
{
    const dbmanage::Dataset &t = dataset();
    // With no current row (the table is closed, or empty and not inserting), the row counts as
    // editable, so New stays available on an empty log.
    if (!t.isActive() || (t.isEmpty() && !t.isEditing()))
        return true;
    // A shift that carries a flight log number (for example "LOG1") is locked. A blank or
    // all-space number is treated as typed here.
    return t[field::FltLog_No].asString().trimmed().isEmpty();
}

QString TdlgShift::caption() const
{
    QString c = m_mode == ShiftMode::ClockIn    ? tr("Duty Shift (Clock-In)")
                : m_mode == ShiftMode::ClockOut ? tr("Duty Shift (Clock-Out)")
                                                : tr("Duty Shift");
    return c + u": "_s + pilotName(m_ctx.dm);
}

QWidget *TdlgShift::firstControl() const
{
    // Clocking out starts at the off time because the on time is already filled. Edit and clock-in
    // modes start at the on time.
    return m_mode == ShiftMode::ClockOut ? m_ui->Off_Time : m_ui->On_Time;
}

void TdlgShift::updateState()
{
    // A flight log's shift is not followed by a typed one from here.
    const dbmanage::Dataset &t = dataset();
    const bool hasRow = t.isActive() && (t.isEditing() || !t.isEmpty());
    // The second button (New while browsing, Save & Close while editing) stays on while editing,
    // on a typed shift, or with no row at all. Browsing a flight log's shift switches it off.
    m_ui->btnSecond->setEnabled(t.isEditing() || rowEditable() || !hasRow);
}

// --- day off ------------------------------------------------------------------------------------

TdlgSchedule::TdlgSchedule(const DutyContext &ctx, QWidget *parent)
    : RecordDialog(ctx.dm, *ctx.dm.table(component::tblDayOff), parent),
      m_ui(std::make_unique<Ui::TdlgSchedule>()),
      m_ctx(ctx)
{
    m_ui->setupUi(this);
    dbmanage::Table *types = ctx.dm.table(component::tblDayOffTypeLookup);
    // The reasons are read when the list is shown; a closed list is opened for the dialog.
    if (types && !types->isActive())
        core::helpers::reportErrors([types] { types->open(); });
    // The reason list is keyed by DayOff_ID and shows DayOff_Desc from the types table.
    m_ui->DayOff_Type->setLookup(types, u"DayOff_ID"_s, {u"DayOff_Desc"_s});
    setModifyCheck(ctx.mayModify);
    setUpForm(m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird);
}

TdlgSchedule::~TdlgSchedule() = default;

bool TdlgSchedule::insertRecord()
{
    // The tests show the proposed day off is the latest one plus the options' rest cycle (1 Mar
    // 10:00 plus 7 days gives 8 Mar 10:00), or now when the pilot has none.
    return m_ctx.duty.NewDayOff();
}

QString TdlgSchedule::caption() const
{
    return tr("Scheduled Day Off: ") + pilotName(m_ctx.dm);
}

QWidget *TdlgSchedule::firstControl() const
{
    return m_ui->DayOff_Date;
}

// --- entry points -------------------------------------------------------------------------------

void runShiftDialog(QWidget *parent, const DutyContext &ctx, ShiftMode mode)
{
    // The dialog lives only for the modal exec. Anything thrown while building or running it is
    // passed to reportErrors instead of propagating.
    core::helpers::reportErrors([&] {
        TdlgShift dlg(ctx, mode, parent);
        dlg.exec();
    });
}

bool runClockIn(QWidget *parent, const DutyContext &ctx, const QString &pilotNo)
{
    // ClockIn refuses while the pilot's latest shift is still open and otherwise leaves a new row
    // being inserted. The result is true once that happens, whatever the user then does in the
    // dialog.
    if (!ctx.duty.ClockIn(pilotNo))
        return false;
    runShiftDialog(parent, ctx, ShiftMode::ClockIn);
    return true;
}

bool runClockOut(QWidget *parent, const DutyContext &ctx, const QString &pilotNo)
{
    // ClockOut refuses when there is no shift or the latest one is already closed. Otherwise it
    // leaves the open shift in edit.
    if (!ctx.duty.ClockOut(pilotNo))
        return false;
    runShiftDialog(parent, ctx, ShiftMode::ClockOut);
    return true;
}

void runDayOffDialog(QWidget *parent, const DutyContext &ctx)
{
    core::helpers::reportErrors([&] {
        TdlgSchedule dlg(ctx, parent);
        dlg.exec();
    });
}

bool runNewDayOff(QWidget *parent, const DutyContext &ctx)
{
    // The modify check runs before NewDayOff, so a refused context leaves no day off being
    // inserted.
    if (!contextAllows(ctx))
        return false;
    if (!ctx.duty.NewDayOff())
        return false;
    runDayOffDialog(parent, ctx);
    return true;
}

namespace {

bool confirmedErase(const DutyContext &ctx, const QString &what)
{
    // Only the record is named for erasing. The typed Yes step is asked only when the editing
    // option verifyDeletes is on.
    return core::helpers::confirmErase(what, core::helpers::EraseScope::RecordOnly,
                                       ctx.dm.editing().verifyDeletes ? core::helpers::TypedYes::Asked
                                                                      : core::helpers::TypedYes::Skipped);
}

bool hasRow(const core::TdmOps &dm, const QString &component)
{
    const dbmanage::Table *t = dm.table(component);
    return t && t->isActive() && !t->isEmpty();
}

}  // namespace

bool runDeleteShift(QWidget *, const DutyContext &ctx)
{
    // ShiftDeletable tells the user why a shift cannot go, for example when a flight log wrote it,
    // and this happens before the modify check and the confirmation.
    if (!hasRow(ctx.dm, component::tblShiftLog) || !ctx.duty.ShiftDeletable(core::Tell::User))
        return false;
    if (!contextAllows(ctx))
        return false;
    // The && means DeleteShift runs only after a confirmed Yes.
    return confirmedErase(ctx, QObject::tr("the selected duty shift record")) && ctx.duty.DeleteShift();
}

bool runDeleteDayOff(QWidget *, const DutyContext &ctx)
{
    if (!hasRow(ctx.dm, component::tblDayOff) || !contextAllows(ctx))
        return false;
    return confirmedErase(ctx, QObject::tr("the selected Day Off record")) && ctx.duty.DeleteDayOff();
}

bool runDeleteSchedule(QWidget *, const DutyContext &ctx)
{
    if (!hasRow(ctx.dm, component::tblSchedule) || !contextAllows(ctx))
        return false;
    // The confirmation names the schedule's month, as in "the Duty Schedule for June, 2026".
    return confirmedErase(ctx, ctx.duty.ScheduleEraseText()) && ctx.duty.DeleteSchedule();
}

}  // namespace twq::pilots::dutywindows
