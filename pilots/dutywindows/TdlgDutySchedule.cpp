/*
 * Runs the duty schedule dialog: a list of the schedule table's rows by month beside a
 * ScheduleCalendar bound to the same table, with buttons to add, edit, save, cancel and delete
 * months. The table holds all the state: any change of rows, state or position, or of the month
 * field, rebuilds the list through fillMonths, which then calls followState to set the buttons,
 * calendar colour, labels and title. Choosing a list row first posts a pending edit and then finds
 * the row again by its month date. m_filling keeps the list's own row changes during a rebuild
 * from moving the table.
 */
#include "pilots/dutywindows/TdlgDutySchedule.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldAccess.h"
#include "core/helpers/DateDialog.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DutyRules.h"
#include "pilots/dutywindows/ScheduleCalendar.h"
#include "pilots/PilotRules.h"

#include "ui_TdlgDutySchedule.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots::dutywindows {

namespace {
QString monthText(QDate month)
{
    // Month names are in English whatever the system locale, e.g. any day in month 3 gives "March"
    // followed by the year.
    return QLocale(QLocale::English).monthName(month.month()) + u" "_s + QString::number(month.year());
}
}  // namespace

TdlgDutySchedule::TdlgDutySchedule(const DutyContext &ctx, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TdlgDutySchedule>()),
      m_ctx(ctx),
      m_table(*ctx.dm.table(component::tblSchedule))
{
    m_ui->setupUi(this);
    // Bound with its default field names.
    m_ui->calendar->bind(&m_table);
    connect(m_ui->calendar, &ScheduleCalendar::writeRefused, this,
            [](const QString &message) { core::helpers::error(message); });
    for (QPushButton *b :
         {m_ui->btnNewMonth, m_ui->btnDelete, m_ui->btnEdit, m_ui->btnSave, m_ui->btnCancel, m_ui->btnClose})
        b->setAutoDefault(false);
    // Wraps a void member action so that the button runs it inside reportErrors.
    const auto action = [this](void (TdlgDutySchedule::*fn)()) {
        return [this, fn] { core::helpers::reportErrors([this, fn] { (this->*fn)(); }); };
    };
    connect(m_ui->btnNewMonth, &QPushButton::clicked, this, action(&TdlgDutySchedule::newMonth));
    connect(m_ui->btnEdit, &QPushButton::clicked, this, action(&TdlgDutySchedule::editMonth));
    // Save is connected by hand because post returns bool and does not fit action's void member
    // pointer.
    connect(m_ui->btnSave, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { post(); }); });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, action(&TdlgDutySchedule::cancelEdit));
    connect(m_ui->btnDelete, &QPushButton::clicked, this, action(&TdlgDutySchedule::deleteMonth));
    connect(m_ui->btnClose, &QPushButton::clicked, this, &TdlgDutySchedule::reject);
    connect(m_ui->lstMonths, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignores rows the list reports while fillMonths rebuilds it, and the row the table is
        // already on.
        if (m_filling || row < 0 || row == m_table.recNo())
            return;
        core::helpers::reportErrors([this, row] {
            // Posting a new month moves the rows: the month chosen is found again by its date.
            const QDate target = m_table.valueAt(row, &m_table[field::MonthBegins]).toDate();
            // If the post fails or the month cannot be found, the list is rebuilt so it shows the
            // table's row again.
            if (!post() || !target.isValid() || !m_table.locate({u"MonthBegins"_s}, {target}))
                fillMonths();
        });
    });
    // Any change of rows, state or position rebuilds the list.
    connect(&m_table, &dbmanage::Dataset::recordsChanged, this, &TdlgDutySchedule::fillMonths);
    connect(&m_table, &dbmanage::Dataset::stateChanged, this, &TdlgDutySchedule::fillMonths);
    connect(&m_table, &dbmanage::Dataset::scrolled, this, &TdlgDutySchedule::fillMonths);
    connect(&m_table, &dbmanage::Dataset::dataChanged, this, [this](dbmanage::Field *f) {
        // Only a change of the month, or of no named field, changes the list's text; other fields,
        // such as the day string the calendar writes, only need buttons and labels updated.
        if (!f || f->name() == u"MonthBegins"_s)
            fillMonths();
        else
            followState();
    });
    fillMonths();
}

TdlgDutySchedule::~TdlgDutySchedule() = default;

ScheduleCalendar *TdlgDutySchedule::calendar() const
{
    return m_ui->calendar;
}

void TdlgDutySchedule::fillMonths()
{
    m_filling = true;
    QListWidget *list = m_ui->lstMonths;
    list->clear();
    if (m_table.isActive()) {
        const dbmanage::Field *month = &m_table[field::MonthBegins];
        for (int row = 0; row < m_table.rowCount(); ++row) {
            // The row being typed shows what it holds now.
            const QDate d = m_table.isEditing() && row == m_table.recNo() ? month->asDate()
                                                                          : m_table.valueAt(row, month).toDate();
            list->addItem(d.isValid() ? monthText(d) : tr("(no month)"));
        }
        // The selection follows the table row; m_filling is still set, so this does not move the
        // table.
        if (m_table.recNo() >= 0 && m_table.recNo() < list->count())
            list->setCurrentRow(m_table.recNo());
    }
    m_filling = false;
    followState();
}

void TdlgDutySchedule::followState()
{
    const bool editing = m_table.isEditing();
    // There is a row when the table has records or one is being inserted into an empty table.
    const bool hasRow = m_table.isActive() && (editing || !m_table.isEmpty());
    m_ui->btnEdit->setEnabled(hasRow && !editing);
    m_ui->btnSave->setEnabled(editing);
    m_ui->btnCancel->setEnabled(editing);
    m_ui->btnDelete->setEnabled(hasRow);
    m_ui->btnNewMonth->setEnabled(!editing);
    // With no row the calendar and hint are hidden and the label asks for a new month.
    m_ui->calendar->setVisible(hasRow);
    // While editing the calendar takes clicks and shows the window colour; otherwise the
    // colour of a record that is only being looked at.
    QPalette p = m_ui->calendar->palette();
    p.setColor(QPalette::Base,
               core::dataui::shadeColour(
                   editing ? core::dataui::FieldShade::Editing : core::dataui::FieldShade::Browsing, m_ui->calendar));
    m_ui->calendar->setPalette(p);
    m_ui->lblMonth->setText(hasRow && m_ui->calendar->month().isValid()
                                ? u"<b>%1</b>"_s.arg(monthText(m_ui->calendar->month()))
                                : tr("No duty schedule yet: click \"New Month...\" to make one."));
    m_ui->lblHint->setText(editing ? tr("Click the days the pilot is scheduled on duty; click again to clear.")
                                   : tr("Click Edit, then click the days the pilot is scheduled on duty."));
    m_ui->lblHint->setVisible(hasRow);
    const dbmanage::Table *pilots = m_ctx.dm.table(component::tblPilots);
    setWindowTitle(tr("Duty Schedule: ")
                   + (pilots->isActive() && !pilots->isEmpty() ? (*pilots)[field::Name].asString() : QString()));
}

void TdlgDutySchedule::newMonth()
{
    // A pending edit is posted first; a refused post stops "New Month...".
    if (!post())
        return;
    runNewScheduleMonth(this, m_ctx);
    // A new month is clicked right away.
}

void TdlgDutySchedule::editMonth()
{
    // Does nothing while already editing, or when mayModify is set and refuses.
    if (m_table.isEditing() || (m_ctx.mayModify && !m_ctx.mayModify()))
        return;
    m_ctx.dm.TryEdit(&m_table, 2, core::Tell::User);
}

bool TdlgDutySchedule::post()
{
    if (!m_table.isEditing())
        return true;
    // True only when reportErrors reports success and the post has taken the table out of edit.
    return core::helpers::reportErrors([this] { m_table.post(); }) && !m_table.isEditing();
}

void TdlgDutySchedule::cancelEdit()
{
    // A No to cancelChanges keeps the edit.
    if (m_table.isEditing() && core::helpers::cancelChanges())
        m_table.cancel();
}

void TdlgDutySchedule::deleteMonth()
{
    // An inserted month never posted is only cancelled, with the same question, instead of going
    // to the delete dialog.
    if (m_table.state() == dbmanage::DatasetState::Insert) {
        cancelEdit();
        return;
    }
    runDeleteSchedule(this, m_ctx);
}

void TdlgDutySchedule::reject()
{
    core::helpers::reportErrors([this] {
        // Both Close and Escape post first; a failed post keeps the dialog open.
        if (post())
            QDialog::reject();
    });
}

void runScheduleDialog(QWidget *parent, const DutyContext &ctx)
{
    core::helpers::reportErrors([&] {
        TdlgDutySchedule dlg(ctx, parent);
        dlg.exec();
    });
}

bool runNewScheduleMonth(QWidget *parent, const DutyContext &ctx)
{
    // Without pilots there is nothing to schedule: the error is shown and no month is made.
    if (ctx.pilots.PilotsIsEmpty()) {
        core::helpers::error(DutyRules::noPilotMessage);
        return false;
    }
    if (ctx.mayModify && !ctx.mayModify())
        return false;
    const std::optional<QDate> chosen = core::helpers::DateDialog::getDate(
        QObject::tr("Insert New Schedule Month"), QObject::tr("Select the month you want to create a schedule for..."),
        ctx.duty.ProposedScheduleMonth(), true, parent);
    // Cancelling the date dialog makes no month.
    if (!chosen)
        return false;
    return ctx.duty.NewScheduleMonth(*chosen);
}

}  // namespace twq::pilots::dutywindows
