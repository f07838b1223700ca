#pragma once

#include "access/AdminKey.h"
#include "access/UsersAdmin.h"

#include <QMainWindow>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace twq::core::dataui {
class DatasetModel;
}
namespace twq::core::helpers {
class HelpWindow;
}

namespace twq::access {

namespace Ui {
class TfrmUsers;
}

// The user administration window: the users grid, the user's name, password action and pilot
// ID, and the six permission inspectors. Every change goes through UsersAdmin; the window only
// shows the current user and passes the administrator's actions on.
class TfrmUsers : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmUsers)

public:
    TfrmUsers(UsersAdmin &admin, AdminKey &key, QWidget *parent = nullptr);
    ~TfrmUsers() override;

    // The inspector row of a field (tests tick rows as the administrator does).
    QTreeWidgetItem *inspectorItem(const QString &field) const;
    // The folder of the help pages, ending with '/' (the programs' "Help/" unless told).
    void setHelpFolder(const QString &folder) { m_helpFolder = folder; }
    void ShowHelpContents();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildInspectors();
    void showRecord();
    void updateActions();
    void itemChanged(QTreeWidgetItem *item);

    void NewUser();
    void EditUser();
    void PostUser();
    void CancelUser();
    void DeleteUser();
    void SetPassword();
    void AddPilots();
    void SaveDefaults();
    void AssignDefaults();
    void ClearDefaults();
    void ChangeAdminPassword();

    std::unique_ptr<Ui::TfrmUsers> m_ui;
    UsersAdmin &m_admin;
    AdminKey &m_key;
    core::dataui::DatasetModel *m_model = nullptr;
    QList<QTreeWidget *> m_inspectors;
    bool m_showing = false;
    core::helpers::HelpWindow *m_help = nullptr;  // made when first asked for
    QString m_helpFolder;
};

}  // namespace twq::access
