#pragma once

#include <QDialog>
#include <QList>
#include <QMetaObject>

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

// "Aircraft Maintenance Item": edits the current maintenance item. Browsing shows "Edit", "New",
// "Close"; editing "Save", "Save && Close", "Cancel". The last completed values are typed while
// the item is new; afterwards their "Edit" button asks for the reason first. Closing in edit
// posts. The rules behind every field are MaintItemRules'.
class TdlgMaintItem : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgMaintItem)

public:
    using PermissionCheck = std::function<bool(const QString &code)>;
    using WorkCardCreator = std::function<QString()>;

    explicit TdlgMaintItem(MaintItemRules &rules, QWidget *parent = nullptr);
    ~TdlgMaintItem() override;

    void setPermissionCheck(PermissionCheck check) { m_permission = std::move(check); }
    void setWorkCardCreator(WorkCardCreator creator);

    // The buttons, by what they do in the present state.
    void Edit();
    void New();
    void Save();
    void SaveAndClose();
    void Cancel();
    void Duplicate();
    void RecordAction();
    void CreateWorkCard();
    void EditLastDone();
    void AddComment();
    void PickATACode();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool allowed(const QString &code) const;
    bool post();
    void followState();
    void followData();

    std::unique_ptr<Ui::TdlgMaintItem> m_ui;
    MaintItemRules &m_rules;
    dbmanage::Table &m_items;
    PermissionCheck m_permission;
    WorkCardCreator m_workCardCreator;
    QList<QMetaObject::Connection> m_connections;
};

}  // namespace twq::aircraft::itemwindows
