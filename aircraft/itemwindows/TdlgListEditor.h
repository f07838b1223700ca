#pragma once

#include "aircraft/LookupLists.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TdlgListEditor;
}

namespace twq::core {
class TdmOps;
}

namespace twq::aircraft::itemwindows {

class LookupListModel;

// The lookup-list editor: one dialog for every code list. The caller sets the kind and whether
// it picks (FSelecting, with FSingleItem for one item and FItemString the starting selection as
// comma text) and whether the list may be edited (FAllowEdit: the navigator shows; every
// change needs the permission "LIOpn"). OK gives the selection back by itemString().
class TdlgListEditor : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgListEditor)

public:
    using PermissionCheck = std::function<bool(int permissionCode)>;

    TdlgListEditor(core::TdmOps &dm, TItemType kind, QWidget *parent = nullptr);
    ~TdlgListEditor() override;

    bool FSelecting = false;
    bool FSingleItem = false;
    bool FAllowEdit = false;
    QString FItemString;
    void setPermissionCheck(PermissionCheck check) { m_permission = std::move(check); }

    // The selection at OK: comma text, or the one item in single-item mode.
    QString itemString() const;

    // The picking and navigator buttons.
    void AddCurrent();
    void RemoveSelected();
    void ClearSelection();
    void InsertItem();
    void EditItem();
    void PostItem();
    void CancelItem();
    void DeleteItem();

    // Opens the editor on a list with editing allowed and picking off (the configuration menus).
    static void editList(core::TdmOps &dm, TItemType kind, PermissionCheck check, QWidget *parent);

public slots:
    int exec() override;
    void accept() override;
    void reject() override;

private:
    bool allowed() const;
    void followState();

    std::unique_ptr<Ui::TdlgListEditor> m_ui;
    core::TdmOps &m_dm;
    LookupList m_list;
    LookupListModel *m_model = nullptr;
    PermissionCheck m_permission;
};

}  // namespace twq::aircraft::itemwindows
