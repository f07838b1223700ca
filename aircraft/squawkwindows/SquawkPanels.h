#pragma once

#include "aircraft/Squawks.h"
#include "aircraft/squawkwindows/PermissionCheck.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTableView;

namespace Ui {
class DeferralListPanel;
}
namespace twq::core::options {
class OptionsRecord;
}

namespace twq::aircraft::squawkwindows {

class DeferralListModel;

// The lists of the aircraft window's tabs "Squawks", "DMIs" and "Carryovers": a view choice,
// the commands as buttons and the list's pop-up menu, and the grid of the current aircraft's
// records (the tables are details of tblAircraft, so the list follows the aircraft). A
// double-click opens the record's dialog.
//
// An open item's Status is drawn red with white text; the deadline cells of an item whose
// deadline has been reached (MEL date, hours or flight days; a DMI's or carry-over's due date)
// white on red.
//
// The commands need the rules and the user's permissions, given with attach(); until then the
// list only shows. They are disabled while there is no aircraft and while the aircraft is
// being edited.
class DeferralListPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(DeferralListPanel)

public:
    ~DeferralListPanel() override;

    void attach(SquawkRules &rules, PermissionCheck permission);
    // "Create Work Card..." shows once a handler is given; it is called for the current record
    // after the checks and the question.
    void setWorkCardHandler(std::function<void()> handler);

    // Posts a record left in edit; one that will not post is cancelled (the aircraft window does
    // this when it is hidden or changes tab).
    void PostPending();
    // The dialog open on this list, if any (the idle logout closes it first).
    QDialog *openDialog() const { return m_dialog; }
    // The tab caption the view gives ("Squawks", "Pending Squawks", …).
    QString tabCaption() const;

    // The commands of the buttons and the menu.
    void NewRecord();
    void EditRecord();
    void DeleteRecord();
    void CreateWorkCard();

    QTableView *grid() const;

signals:
    void tabCaptionChanged(const QString &caption);

protected:
    enum class ListKind { Squawks, DMIs, Carryovers };
    DeferralListPanel(core::TdmOps &dm, core::options::OptionsRecord &options, ListKind kind, QWidget *parent);

    void showDialog(QDialog *dialog);
    // The squawk or DMI dialog on the list's current record.
    void openRecordDialog();
    bool allowed(int permissionCode) const;
    SquawkRules *rules() const { return m_rules; }
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;

private:
    void fillViews();
    void viewChosen();
    void updateEnabling();
    void showContextMenu(const QPoint &at);
    DeferralKind deferralKind() const;
    QString recordName() const;
    bool hasRecord() const;

    std::unique_ptr<Ui::DeferralListPanel> m_ui;
    ListKind m_kind;
    dbmanage::Table *m_table = nullptr;
    DeferralListModel *m_model = nullptr;
    SquawkRules *m_rules = nullptr;
    PermissionCheck m_permission;
    std::function<void()> m_workCard;
    QPointer<QDialog> m_dialog;

    friend class SquawksPanel;
};

// The aircraft's squawks: also "Re-number...", "Create DMI..." and "Create Carryover...".
class SquawksPanel : public DeferralListPanel
{
    Q_OBJECT
    Q_DISABLE_COPY(SquawksPanel)

public:
    SquawksPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent = nullptr);
    void Renumber();
    void CreateDeferral(DeferralKind kind);
};

class DmisPanel : public DeferralListPanel
{
    Q_OBJECT
    Q_DISABLE_COPY(DmisPanel)

public:
    DmisPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent = nullptr);
};

class CarryoversPanel : public DeferralListPanel
{
    Q_OBJECT
    Q_DISABLE_COPY(CarryoversPanel)

public:
    CarryoversPanel(core::TdmOps &dm, core::options::OptionsRecord &options, QWidget *parent = nullptr);
};

}  // namespace twq::aircraft::squawkwindows
