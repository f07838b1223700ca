/*
 * Shows one DMI or carry-over record over the deferrals dataset the rules hold for its kind. The
 * RecordDialog base runs editing, insertion and saving. The subclass answers the base's questions:
 * editing needs ASMod, adding needs ASIns and goes through SquawkRules::NewDeferral, and
 * updateState keeps the overdue line current.
 */
#include "aircraft/squawkwindows/TdlgDeferral.h"

#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "dbmanage/engine/Table.h"

#include "ui_TdlgDeferral.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::aircraft::squawkwindows {

TdlgDeferral::TdlgDeferral(core::TdmOps &dm, SquawkRules &rules, DeferralKind kind, PermissionCheck permission,
                           QWidget *parent)
    : RecordDialog(dm, rules.deferrals(kind), parent),
      m_ui(std::make_unique<Ui::TdlgDeferral>()),
      m_rules(rules),
      m_kind(kind),
      m_permission(std::move(permission))
{
    m_ui->setupUi(this);
    const bool dmi = kind == DeferralKind::DMI;
    setObjectName(dmi ? u"dlgDMI"_s : u"dlgCarryover"_s);
    setWindowTitle(dmi ? tr("Deferred Maintenance Item") : tr("Carryover"));
    m_ui->lblRecordNo->setText(dmi ? tr("DMI No.") : tr("Carryover No."));
    makeWarning(m_ui->lblOverdue);
    setUpForm(m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird, ButtonTexts::Plain);
}

TdlgDeferral::~TdlgDeferral() = default;

bool TdlgDeferral::mayEdit()
{
    // With no permission check given, editing is refused.
    return m_permission && m_permission(core::login::Permission::ASMod);
}

bool TdlgDeferral::mayInsert()
{
    return m_permission && m_permission(core::login::Permission::ASIns);
}

bool TdlgDeferral::insertRecord()
{
    return m_rules.NewDeferral(m_kind);
}

void TdlgDeferral::updateState()
{
    const dbmanage::Dataset &ds = dataset();
    // The overdue line is shown only while browsing an active dataset; it is empty in edit and
    // insert.
    const bool overdue = ds.isActive() && !ds.isEditing() && m_rules.DeferralOverdueAt(ds, ds.recNo());
    m_ui->lblOverdue->setText(overdue ? tr("Past its due date and still open.") : QString());
}

}  // namespace twq::aircraft::squawkwindows
