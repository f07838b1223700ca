#pragma once

#include "core/datamodule_ui/RecordDialog.h"

#include <functional>
#include <memory>

namespace Ui {
class TdlgMaintItem;
}

namespace twq::dbmanage {
class Table;
}

namespace twq::aircraft {
class MaintItemRules;
}

namespace twq::aircraft::itemwindows {

// "Aircraft Maintenance Item": edits the current maintenance item with the three buttons of a
// record dialog (Edit needs AIMod, New AIIns). "Duplicate" adds a copy of the shown item. The
// last completed values are typed while the item is new; afterwards their "Edit" button asks for
// the reason first. The rules behind every field are MaintItemRules'.
class TdlgMaintItem : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgMaintItem)

public:
    using PermissionCheck = std::function<bool(int permissionCode)>;
    using WorkCardCreator = std::function<QString()>;

    explicit TdlgMaintItem(MaintItemRules &rules, QWidget *parent = nullptr);
    ~TdlgMaintItem() override;

    void setPermissionCheck(PermissionCheck check) { m_permission = std::move(check); }
    void setWorkCardCreator(WorkCardCreator creator);

    // The buttons besides Edit/New/Close, by what they do.
    void Duplicate();
    void RecordAction();
    void CreateWorkCard();
    void EditLastDone();
    void AddComment();
    void PickATACode();

protected:
    bool insertRecord() override;
    bool mayEdit() override;
    bool mayInsert() override;
    QString caption() const override;
    void updateState() override;

private:
    bool allowed(int code) const;
    void followData();

    std::unique_ptr<Ui::TdlgMaintItem> m_ui;
    MaintItemRules &m_rules;
    dbmanage::Table &m_items;
    PermissionCheck m_permission;
    WorkCardCreator m_workCardCreator;
};

}  // namespace twq::aircraft::itemwindows
