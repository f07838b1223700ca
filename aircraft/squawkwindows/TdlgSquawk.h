#pragma once

#include "aircraft/squawkwindows/PermissionCheck.h"
#include "core/datamodule_ui/RecordDialog.h"

#include <memory>

namespace Ui {
class TdlgSquawk;
}
namespace twq::dbmanage {
class Table;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::aircraft {
class SquawkRules;
}

namespace twq::aircraft::squawkwindows {

// The squawk dialog ("Squawk Record: <tail>") on the current record of a squawk table: the
// aircraft's squawks, or the squawks of a flight log.
//
// Aircraft squawks are edited under ASMod and added under ASIns (SquawkRules::NewSquawk).
// Flight squawks need FlMod for both; their hours, ATA, mechanic, corrective action and
// returned-to-service date are read-only, the "Posted" box shows, and a posted one is not
// edited here ("Posted squawks must be edited from the Aircraft Records window."). Their "New"
// is the flight log window's (a squawk on its current leg), handed in as `insertFlightSquawk`.
// The view-only form shows the current row of another squawk table (a history list) with only a
// Close button.
class TdlgSquawk : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgSquawk)

public:
    enum class Kind { Aircraft, Flight };

    // Aircraft squawks: tblSquawk of the module, added through `rules`.
    TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules, PermissionCheck permission,
               QWidget *parent = nullptr);
    // Flight squawks: tblFltSqk of the module, added by `insertFlightSquawk`. `rules` gives the
    // overdue test.
    TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules, PermissionCheck permission,
               std::function<bool()> insertFlightSquawk, QWidget *parent = nullptr);
    // View only: the aircraft-squawk form on the current row of `squawks`, nothing editable.
    TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules, dbmanage::Table &squawks,
               QWidget *parent = nullptr);
    ~TdlgSquawk() override;

    bool viewOnly() const { return m_viewOnly; }

    Kind kind() const { return m_kind; }
    // The caption's tail number.
    void setTailNumber(const QString &tail);

protected:
    bool mayEdit() override;
    bool mayInsert() override;
    bool insertRecord() override;
    bool rowEditable() const override;
    QWidget *firstControl() const override;
    void updateState() override;

private:
    TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules, PermissionCheck permission,
               Kind kind, std::function<bool()> insertFlightSquawk, dbmanage::Table *squawks, QWidget *parent);
    void fillChoices();

    std::unique_ptr<Ui::TdlgSquawk> m_ui;
    SquawkRules &m_rules;
    PermissionCheck m_permission;
    Kind m_kind;
    std::function<bool()> m_insertFlightSquawk;
    bool m_viewOnly = false;
};

}  // namespace twq::aircraft::squawkwindows
