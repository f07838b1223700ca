#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QAction;

namespace Ui {
class MaintItemsPanel;
}

namespace twq::aircraft {
class MaintItemRules;
}

namespace twq::aircraft::itemwindows {

class MaintItemsModel;
class TdlgMaintItem;

// The "Maintenance" tab of the aircraft window: the maintenance items of the aircraft that the
// aircraft table has current, with the view ("All", "Action Pending", "Action Scheduled") and
// order choices, the grid with its due colours, and the commands of the "Maintenance" menu
// (menu()) and of the grid's pop-up. Double-click or "Edit..." opens the item dialog.
//
// The window that embeds it hands in the permission test (codes such as "AIIns") and, once
// work cards exist, the operation that creates one for an item; it shows tabCaption() and
// follows tabCaptionChanged. The panel follows the aircraft table by itself.
class MaintItemsPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MaintItemsPanel)

public:
    using PermissionCheck = std::function<bool(int permissionCode)>;
    // Creates the work card for the current item and answers its record ID (empty: none made).
    using WorkCardCreator = std::function<QString()>;

    explicit MaintItemsPanel(MaintItemRules &rules, QWidget *parent = nullptr);
    ~MaintItemsPanel() override;

    // Without one every command is allowed (a program without logins).
    void setPermissionCheck(PermissionCheck check);
    void setWorkCardCreator(WorkCardCreator creator);

    // The commands, for the aircraft window's menu bar.
    QMenu *menu() const { return m_menu; }
    // "Maintenance", "Maintenance: Pending" or "Maintenance: Scheduled".
    QString tabCaption() const;
    // Disabled while the aircraft is edited or there is none (the window decides).
    void setCommandsEnabled(bool enabled);

    // Posts a pending item edit; a post that fails is cancelled instead (tab switch, window hidden).
    void postPendingQuietly();
    // Closes the item dialog when it is open (the idle logout); true when one was closed.
    bool closeOpenDialog();

    // The commands.
    void NewItem();
    void DuplicateItem();
    void EditItem();
    void RecordAction();
    void CreateWorkCard();
    void CopyFromAircraft();
    void DeleteItem();

signals:
    void tabCaptionChanged(const QString &caption);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool allowed(int code) const;
    bool hasItem() const;
    void updateActions();
    void openDialog();

    std::unique_ptr<Ui::MaintItemsPanel> m_ui;
    MaintItemRules &m_rules;
    MaintItemsModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_new = nullptr, *m_duplicate = nullptr, *m_edit = nullptr, *m_record = nullptr, *m_workCard = nullptr,
            *m_copy = nullptr, *m_delete = nullptr;
    PermissionCheck m_permission;
    WorkCardCreator m_workCardCreator;
    QPointer<TdlgMaintItem> m_dialog;
    bool m_commandsEnabled = true;
};

}  // namespace twq::aircraft::itemwindows
