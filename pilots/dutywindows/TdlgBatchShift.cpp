/*
 * Runs the batch shift dialog: one shift entered in date, time, zone and other controls, and a
 * grid where each row holds a pilot combo and a duty kind combo as cell widgets. shift() and
 * pilotRows() read the form back into a BatchShift and a list of BatchPilot, which save() hands to
 * PostBatchShifts after a confirmation. m_posted counts the posts that went through, so
 * runBatchShiftDialog can tell its caller whether anything was written. clear() sets the form up
 * at start and again after each successful "Save && New".
 */
#include "pilots/dutywindows/TdlgBatchShift.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/options/OptionsRecord.h"

#include "ui_TdlgBatchShift.h"

#include <QComboBox>
#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

namespace twq::pilots::dutywindows {

namespace {
// Grid columns: the pilot combo, then the duty kind combo.
enum Column { PilotColumn, KindColumn };
}

TdlgBatchShift::TdlgBatchShift(const DutyContext &ctx, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgBatchShift>()), m_ctx(ctx)
{
    m_ui->setupUi(this);
    // The pilot list is read once here and reused by every row added later.
    m_pilots = pilotChoices(ctx.dm, ArchivedPilots::Left);
    QTableWidget *grid = m_ui->pilotGrid;
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({tr("Pilot"), tr("Type of Duty")});
    grid->horizontalHeader()->setSectionResizeMode(PilotColumn, QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(KindColumn, QHeaderView::ResizeToContents);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // None of the buttons becomes the button Enter presses merely by taking the focus.
    for (QPushButton *b : {m_ui->btnSaveNew, m_ui->btnSaveClose, m_ui->btnCancel, m_ui->btnAddRow, m_ui->btnRemoveRow})
        b->setAutoDefault(false);
    connect(m_ui->btnAddRow, &QPushButton::clicked, this, [this] {
        addRow();
        // The new row is made current and its pilot combo focused, so the next choice goes
        // straight into it.
        m_ui->pilotGrid->setCurrentCell(m_ui->pilotGrid->rowCount() - 1, PilotColumn);
        if (QWidget *w = m_ui->pilotGrid->cellWidget(m_ui->pilotGrid->rowCount() - 1, PilotColumn))
            w->setFocus();
    });
    connect(m_ui->btnRemoveRow, &QPushButton::clicked, this, &TdlgBatchShift::removeRow);
    connect(m_ui->btnSaveNew, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { saveAndNew(); }); });
    connect(m_ui->btnSaveClose, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { saveAndClose(); }); });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TdlgBatchShift::reject);
    // Dates as the program shows them everywhere else.
    const QString dateFormat = ctx.duty.options().formats().qtShortDateFormat();
    m_ui->onDate->setDisplayFormat(dateFormat);
    m_ui->offDate->setDisplayFormat(dateFormat);
    clear();
}

TdlgBatchShift::~TdlgBatchShift() = default;

void TdlgBatchShift::clear()
{
    // Both dates start at today in the datamodule's local time and both times at midnight.
    const QDate today = m_ctx.dm.localNow().date();
    m_ui->onDate->setDate(today);
    m_ui->offDate->setDate(today);
    m_ui->onTime->setTime(QTime(0, 0));
    m_ui->offTime->setTime(QTime(0, 0));
    m_ui->zone->setValue(m_ctx.duty.defaultZone());
    m_ui->training->setChecked(false);
    m_ui->flightNo->clear();
    m_ui->notes->clear();
    // Dropping every row first leaves exactly one fresh row after addRow.
    m_ui->pilotGrid->setRowCount(0);
    addRow();
    m_ui->onDate->setFocus();
}

void TdlgBatchShift::addRow(const QString &pilotNo, const QString &kind)
{
    QTableWidget *grid = m_ui->pilotGrid;
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto *pilot = new QComboBox(grid);
    // The blank first item stands for no pilot; its data is an empty number.
    pilot->addItem(QString(), QString());
    for (const PilotChoice &p : std::as_const(m_pilots))
        pilot->addItem(p.name, p.pilotNo);
    // A pilot number not in the list makes findData return -1, which std::max turns into 0, the
    // blank entry.
    pilot->setCurrentIndex(std::max(0, pilot->findData(pilotNo)));
    grid->setCellWidget(row, PilotColumn, pilot);
    auto *kinds = new QComboBox(grid);
    for (const DutyKind &k : dutyKinds())
        kinds->addItem(k.text, k.code);
    // An unknown kind falls back to the first kind dutyKinds() gives.
    kinds->setCurrentIndex(std::max(0, kinds->findData(kind)));
    grid->setCellWidget(row, KindColumn, kinds);
}

void TdlgBatchShift::removeRow()
{
    QTableWidget *grid = m_ui->pilotGrid;
    // With no current row the last one goes, e.g. three rows and no current row removes row 2.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : grid->rowCount() - 1;
    if (row >= 0)
        grid->removeRow(row);
    // There is always a row to choose a pilot in.
    if (grid->rowCount() == 0)
        addRow();
}

BatchShift TdlgBatchShift::shift() const
{
    BatchShift s;
    s.onDate = m_ui->onDate->date();
    s.onTime = m_ui->onTime->time();
    s.offDate = m_ui->offDate->date();
    s.offTime = m_ui->offTime->time();
    s.zone = m_ui->zone->value();
    s.notes = m_ui->notes->toPlainText();
    s.training = m_ui->training->isChecked();
    s.flightNo = m_ui->flightNo->text().trimmed();
    return s;
}

QList<BatchPilot> TdlgBatchShift::pilotRows() const
{
    QList<BatchPilot> rows;
    const QTableWidget *grid = m_ui->pilotGrid;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto *pilot = qobject_cast<QComboBox *>(grid->cellWidget(r, PilotColumn));
        const auto *kind = qobject_cast<QComboBox *>(grid->cellWidget(r, KindColumn));
        // A row with a missing cell widget reads as no pilot with the default kind.
        rows << BatchPilot{pilot ? pilot->currentData().toString() : QString(),
                           kind ? kind->currentData().toString() : defaultDutyKind};
    }
    return rows;
}

bool TdlgBatchShift::save()
{
    const QList<BatchPilot> rows = pilotRows();
    const int count = batchCount(rows);
    // When batchCount gives zero for the rows, only a beep answers: nothing is asked or posted.
    if (count == 0) {
        core::helpers::prompter().beep();
        return false;
    }
    if (!core::helpers::ask(tr("Post %1 duty shifts?").arg(count)))
        return false;
    // A refused post leaves the form as typed so it can be corrected; m_posted counts only posts
    // that went through.
    if (!m_ctx.duty.PostBatchShifts(shift(), rows))
        return false;
    ++m_posted;
    return true;
}

void TdlgBatchShift::saveAndNew()
{
    // The form is emptied only after a successful post; a declined or refused one keeps what was
    // typed.
    if (save())
        clear();
}

void TdlgBatchShift::saveAndClose()
{
    if (save())
        accept();
}

void TdlgBatchShift::reject()
{
    // Asks only when batchCount finds something in the rows; otherwise the dialog closes at once,
    // even with notes or a flight number typed.
    if (batchCount(pilotRows()) > 0 && !core::helpers::ask(tr("Cancel posting and discard information?")))
        return;
    QDialog::reject();
}

bool runBatchShiftDialog(QWidget *parent, const DutyContext &ctx)
{
    // An unset mayModify counts as allowed; a set one that refuses stops the dialog before it
    // opens.
    if (ctx.mayModify && !ctx.mayModify())
        return false;
    bool posted = false;
    // posted stays false if building or running the dialog raises an error.
    core::helpers::reportErrors([&] {
        TdlgBatchShift dlg(ctx, parent);
        dlg.exec();
        // Posts made through "Save && New" count even when the dialog is then cancelled.
        posted = dlg.postedBatches() > 0;
    });
    return posted;
}

}  // namespace twq::pilots::dutywindows
