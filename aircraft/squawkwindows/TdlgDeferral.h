#pragma once

#include "aircraft/Squawks.h"
#include "aircraft/squawkwindows/PermissionCheck.h"
#include "core/datamodule_ui/RecordDialog.h"

#include <memory>

namespace Ui {
class TdlgDeferral;
}

namespace twq::aircraft::squawkwindows {

// The dialog of a DMI ("Deferred Maintenance Item", "DMI No.") or carry-over ("Carryover",
// "Carryover No.") on the current record of tblDMI or tblCarryOver: number, log sheet,
// reported, due and closed dates, description and corrective action. Edit needs ASMod, New
// ASIns.
class TdlgDeferral : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgDeferral)

public:
    TdlgDeferral(core::TdmOps &dm, SquawkRules &rules, DeferralKind kind, PermissionCheck permission,
                 QWidget *parent = nullptr);
    ~TdlgDeferral() override;

    DeferralKind kind() const { return m_kind; }

protected:
    bool mayEdit() override;
    bool mayInsert() override;
    bool insertRecord() override;
    void updateState() override;

private:
    std::unique_ptr<Ui::TdlgDeferral> m_ui;
    SquawkRules &m_rules;
    DeferralKind m_kind;
    PermissionCheck m_permission;
};

}  // namespace twq::aircraft::squawkwindows
