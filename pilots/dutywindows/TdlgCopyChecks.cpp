/*
 * Shows the copy checks dialog, which picks a source pilot and what to copy onto the pilot current
 * in the pilots table, and runs the copy. The constructor reads the target from the pilots table,
 * fills the "From" combo with every other pilot and keeps OK disabled until a source is chosen;
 * choice() and fromPilotNo() give the answers back. runCopyChecksDialog calls checkBrowseMode on
 * the check ride and rating tables, builds the dialog inside a busy scope, then after OK copies
 * with CheckCopy under a working window and refreshes the pilots table.
 */
#include "pilots/dutywindows/TdlgCopyChecks.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/helpers/WorkingWindow.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/PilotRules.h"

#include "ui_TdlgCopyChecks.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots::dutywindows {

TdlgCopyChecks::TdlgCopyChecks(const DutyContext &ctx, CopyChoice preset, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgCopyChecks>())
{
    m_ui->setupUi(this);
    m_ui->buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const dbmanage::Table &pilots = *ctx.dm.table(component::tblPilots);
    // The current pilot's number, or empty when the table is closed or has no rows; used only to
    // leave that pilot out of "From".
    const QString to = pilots.isActive() && !pilots.isEmpty() ? pilots[field::Pilot_No].asString() : QString();
    // "To" is the pilot shown: it reads like the fields that cannot be changed.
    QPalette readOnly = m_ui->edTo->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Button));
    m_ui->edTo->setPalette(readOnly);
    m_ui->edTo->setText(pilots.isActive() && !pilots.isEmpty() ? pilots[field::Name].asString() : QString());
    // Every pilot but the one shown: copying a pilot onto itself would do nothing.
    m_ui->cbFrom->addItem(QString(), QString());
    for (const PilotChoice &p : pilotChoices(ctx.dm, ArchivedPilots::Included))
        if (p.pilotNo != to)
            m_ui->cbFrom->addItem(p.name, p.pilotNo);
    const auto followChoice
        = [this] { m_ui->buttons->button(QDialogButtonBox::Ok)->setEnabled(!fromPilotNo().isEmpty()); };
    connect(m_ui->cbFrom, &QComboBox::currentIndexChanged, this, followChoice);
    // Run once by hand: the items were added before the connection existed.
    followChoice();
    setChoice(preset);
    m_ui->cbFrom->setFocus();
}

TdlgCopyChecks::~TdlgCopyChecks() = default;

CopyChoice TdlgCopyChecks::choice() const
{
    if (m_ui->rbRatings->isChecked())
        return CopyChoice::Ratings;
    if (m_ui->rbBoth->isChecked())
        return CopyChoice::Both;
    // Check rides are the answer when neither of the other two buttons is checked.
    return CopyChoice::Checkrides;
}

void TdlgCopyChecks::setChoice(CopyChoice choice)
{
    (choice == CopyChoice::Ratings ? m_ui->rbRatings
     : choice == CopyChoice::Both  ? m_ui->rbBoth
                                   : m_ui->rbCheckrides)
        ->setChecked(true);
}

QString TdlgCopyChecks::fromPilotNo() const
{
    return m_ui->cbFrom->currentData().toString();
}

void TdlgCopyChecks::setFromPilot(const QString &pilotNo)
{
    // An unknown number selects the blank entry, which also leaves OK disabled.
    m_ui->cbFrom->setCurrentIndex(std::max(0, m_ui->cbFrom->findData(pilotNo)));
}

bool runCopyChecksDialog(QWidget *parent, const DutyContext &ctx, CopyChoice preset)
{
    // Without pilots there is nothing to copy onto; an unset mayModify counts as allowed.
    if (ctx.pilots.PilotsIsEmpty() || (ctx.mayModify && !ctx.mayModify()))
        return false;
    bool copied = false;
    core::helpers::reportErrors([&] {
        // What is being typed into the lists is kept first.
        for (const QString &c : {component::tblChkRides, component::tblRatings})
            ctx.dm.table(c)->checkBrowseMode();
        // Built in its own block so the busy scope covers only building the dialog, not the wait
        // in exec.
        std::unique_ptr<TdlgCopyChecks> dlg;
        {
            core::TdmOps::BusyScope busy(ctx.dm);
            dlg = std::make_unique<TdlgCopyChecks>(ctx, preset, parent);
        }
        if (dlg->exec() != QDialog::Accepted)
            return;
        core::helpers::WorkingWindow::show(QObject::tr("Copying pilot check records..."), QString(), false,
                                           core::helpers::WorkingWindow::Animation::CopyFile);
        // The destructor closes the working window on every way out of the lambda, including when
        // CheckCopy raises an error.
        struct CloseWorking
        {
            ~CloseWorking() { core::helpers::WorkingWindow::close(); }
        } closeWorking;
        CheckCopy(ctx.dm, ctx.pilots).CopyPilotChecks(dlg->fromPilotNo(), dlg->choice());
        // Set only once the copy has returned normally.
        copied = true;
        dbmanage::Table *pilots = ctx.dm.table(component::tblPilots);
        // A pilots table in edit is left as it is; otherwise it is refreshed.
        if (pilots->isActive() && !pilots->isEditing())
            pilots->refresh();
    });
    return copied;
}

}  // namespace twq::pilots::dutywindows
