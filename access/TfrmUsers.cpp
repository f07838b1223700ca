/*
 * The user administration window. The grid shows the Username and WCCL columns of the users table,
 * and the six inspector trees are built once from permissionInspectors, each field row carrying
 * its field name in FieldRole. showRecord copies the current user into the edits, check boxes and
 * combos with m_showing set, so the itemChanged signals this causes are ignored. Ticks and combo
 * choices made by the administrator go to UsersAdmin::SetPermission; a false result redraws the
 * record to undo the display. Signals from the users dataset call showRecord, which ends with
 * updateActions, and every action runs inside reportErrors.
 */
#include "access/TfrmUsers.h"

#include "access/PasswordDialogs.h"
#include "access/PermissionRows.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/HelpWindow.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/helpers/ScreenFit.h"
#include "core/loginwindow/TdlgChangePassword.h"
#include "dbmanage/structure/Schema.h"
#include "ui_TfrmUsers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::access {

namespace {

// The column-0 data role that holds the users field of a row. Headings have none, which is how the
// loops below skip them.
constexpr int FieldRole = Qt::UserRole + 1;

// The colour of a record in edit and of one being browsed.
const QColor kBrowseColour(192, 220, 192);

}  // namespace

TfrmUsers::TfrmUsers(UsersAdmin &admin, AdminKey &key, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TfrmUsers>()), m_admin(admin), m_key(key)
{
    m_ui->setupUi(this);
    setObjectName(u"frmUsers"_s);
    // The grid shows two columns, Username then WCCL; the widths below follow that order.
    m_model = new core::dataui::DatasetModel(&m_admin.users(), {u"Username"_s, u"WCCL"_s}, this);
    new core::dataui::GridCursorLink(m_ui->grdUsers, m_model);
    m_ui->grdUsers->verticalHeader()->hide();
    m_ui->grdUsers->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_ui->grdUsers->setColumnWidth(0, 150);
    m_ui->grdUsers->setColumnWidth(1, 45);
    // The filter catches a double click on the pilot ID box; see eventFilter.
    m_ui->edPilotId->installEventFilter(this);
    buildInspectors();

    // Connects an action to a member slot so that an error thrown in the slot goes to
    // reportErrors.
    auto on = [this](QAction *action, void (TfrmUsers::*slot)()) {
        connect(action, &QAction::triggered, this,
                [this, slot] { core::helpers::reportErrors([&] { (this->*slot)(); }); });
    };
    on(m_ui->actNew, &TfrmUsers::NewUser);
    on(m_ui->actEdit, &TfrmUsers::EditUser);
    on(m_ui->actPost, &TfrmUsers::PostUser);
    on(m_ui->actCancel, &TfrmUsers::CancelUser);
    on(m_ui->actDelete, &TfrmUsers::DeleteUser);
    on(m_ui->actAddPilots, &TfrmUsers::AddPilots);
    on(m_ui->actSaveDefaults, &TfrmUsers::SaveDefaults);
    on(m_ui->actAssignDefaults, &TfrmUsers::AssignDefaults);
    on(m_ui->actClearDefaults, &TfrmUsers::ClearDefaults);
    on(m_ui->actChangeAdmin, &TfrmUsers::ChangeAdminPassword);
    connect(m_ui->btnPassword, &QPushButton::clicked, this,
            [this] { core::helpers::reportErrors([&] { SetPassword(); }); });
    connect(m_ui->actExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->actHelpContents, &QAction::triggered, this,
            [this] { core::helpers::reportErrors([&] { ShowHelpContents(); }); });
    // editingFinished also fires when the box loses focus. The read-only and editing checks stop a
    // value that was only being shown from being written back. The stored ID is trimmed and
    // upper-cased: " ab12 " becomes "AB12".
    connect(m_ui->edPilotId, &QLineEdit::editingFinished, this, [this] {
        core::helpers::reportErrors([&] {
            if (m_ui->edPilotId->isReadOnly() || !m_admin.users().isEditing())
                return;
            m_admin.users().fieldByName(field::Pilot_ID)->setValue(m_ui->edPilotId->text().trimmed().toUpper());
        });
    });

    dbmanage::Table &users = m_admin.users();
    // Any change of state, position or records in the users table redraws the whole record.
    for (auto signal :
         {&dbmanage::Dataset::stateChanged, &dbmanage::Dataset::scrolled, &dbmanage::Dataset::recordsChanged})
        connect(&users, signal, this, [this] { showRecord(); });
    connect(&users, &dbmanage::Dataset::dataChanged, this, [this] { showRecord(); });
    // The state of the defaults table only affects which actions are enabled, so only
    // updateActions is called.
    connect(&m_admin.defaults(), &dbmanage::Dataset::stateChanged, this, [this] { updateActions(); });
    showRecord();
    resize(1240, 720);
    core::helpers::keepOnScreen(this);
}

TfrmUsers::~TfrmUsers()
{
    // The pilot ID box loses the focus while the widgets are torn down, after the form is gone.
    m_ui->edPilotId->disconnect(this);
}

void TfrmUsers::buildInspectors()
{
    // Paired by index with permissionInspectors, so this order must match theirs.
    m_inspectors = {m_ui->inspAircraft, m_ui->inspFlight, m_ui->inspMechanic,
                    m_ui->inspVendor,   m_ui->inspPilot,  m_ui->inspOther};
    const QList<PermissionInspector> &inspectors = permissionInspectors();
    for (int i = 0; i < inspectors.size(); ++i) {
        QTreeWidget *tree = m_inspectors.at(i);
        tree->setColumnCount(2);
        tree->setHeaderLabels({inspectors.at(i).caption, QString()});
        // The captions are what the administrator reads: they get their whole width, the
        // Modify choices what is left.
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->header()->setStretchLastSection(true);
        tree->setSelectionMode(QAbstractItemView::NoSelection);
        tree->setIndentation(14);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Maps a heading caption to its item within one tree. Choice rows are added under their
        // own caption so that later rows naming them nest beneath them.
        QHash<QString, QTreeWidgetItem *> groups;
        for (const PermissionRow &r : inspectors.at(i).rows) {
            QTreeWidgetItem *parent = nullptr;
            if (!r.group.isEmpty()) {
                parent = groups.value(r.group);
                if (!parent) {
                    parent = new QTreeWidgetItem(tree, {r.group});
                    groups.insert(r.group, parent);
                }
            }
            auto *item = parent ? new QTreeWidgetItem(parent, {r.caption}) : new QTreeWidgetItem(tree, {r.caption});
            item->setData(0, FieldRole, r.field);
            if (r.choice) {
                // For example, "Add Aircraft" has the group "Modify Aircraft Records". It finds
                // this choice row here and nests under it instead of getting a new heading.
                groups.insert(r.caption, item);
                auto *combo = new QComboBox(tree);
                combo->setObjectName(r.field);
                for (const ModifyChoice &c : modifyChoices())
                    combo->addItem(c.caption, c.letter);
                tree->setItemWidget(item, 1, combo);
                // activated fires only when the administrator picks an entry, not on the
                // setCurrentIndex calls in showRecord, so combos need no m_showing check.
                connect(combo, &QComboBox::activated, this, [this, combo, field = r.field] {
                    core::helpers::reportErrors([&] {
                        // A false result means the change was not taken; showRecord puts the
                        // stored letter back in the combo.
                        if (!m_admin.SetPermission(field, combo->currentData()))
                            showRecord();
                    });
                });
            } else {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
        }
        tree->expandAll();
        // itemChanged fires on every data change of an item, including the setCheckState calls in
        // showRecord.
        connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { itemChanged(item); });
    }
}

// A linear search through every item of every tree. It returns the first item with that field, or
// nullptr when none has it.
QTreeWidgetItem *TfrmUsers::inspectorItem(const QString &field) const
{
    for (QTreeWidget *tree : m_inspectors)
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, FieldRole).toString() == field)
                return *it;
    return nullptr;
}

void TfrmUsers::itemChanged(QTreeWidgetItem *item)
{
    if (m_showing)
        return;
    const QString field = item->data(0, FieldRole).toString();
    // Skips headings, which have no field, and choice rows, which are not checkable.
    if (field.isEmpty() || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    core::helpers::reportErrors([&] {
        if (!m_admin.SetPermission(field, item->checkState(0) == Qt::Checked))
            showRecord();
    });
}

void TfrmUsers::showRecord()
{
    // The rollback clears m_showing on every exit, including an exception.
    const QScopedValueRollback<bool> showing(m_showing, true);
    dbmanage::Table &users = m_admin.users();
    // There is a record to show when the table has rows, or when a new user is in edit in an empty
    // table.
    const bool has = users.isActive() && (!users.isEmpty() || users.isEditing());
    const bool editing = users.isEditing();
    m_ui->edUsername->setText(has ? users.fieldByName(field::Username)->asString() : QString());
    m_ui->edPilotId->setText(has ? users.fieldByName(field::Pilot_ID)->asString() : QString());
    // Leaving edit locks the box again. Only a double click (see eventFilter) unlocks it.
    if (!editing)
        m_ui->edPilotId->setReadOnly(true);
    const QString background = editing ? palette().color(QPalette::Base).name() : kBrowseColour.name();
    for (QTreeWidget *tree : m_inspectors) {
        tree->setEnabled(has);
        tree->setStyleSheet(u"QTreeWidget { background: %1; }"_s.arg(background));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString field = (*it)->data(0, FieldRole).toString();
            if (field.isEmpty())
                continue;
            if (auto *combo = qobject_cast<QComboBox *>(tree->itemWidget(*it, 1))) {
                const int index = has ? combo->findData(users.fieldByName(field)->asString()) : -1;
                // A letter matching none of the choices, or no record at all, selects index 2,
                // "(None)". For example, a blank field gives findData -1 and so "(None)".
                combo->setCurrentIndex(index < 0 ? 2 : index);
            } else {
                (*it)->setCheckState(0, has && users.fieldByName(field)->asBoolean() ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    m_ui->grdUsers->setStyleSheet(u"QTableView { background: %1; }"_s.arg(background));
    m_ui->btnPassword->setEnabled(has);
    updateActions();
}

void TfrmUsers::updateActions()
{
    dbmanage::Table &users = m_admin.users();
    const bool editing = users.isEditing();
    // Unlike showRecord, an empty table counts as having nothing here even while a new user is in
    // edit, so Edit and Delete stay disabled then.
    const bool has = users.isActive() && !users.isEmpty();
    m_ui->actEdit->setEnabled(has && !editing);
    m_ui->actPost->setEnabled(editing);
    m_ui->actCancel->setEnabled(editing);
    m_ui->actDelete->setEnabled(has);
    m_ui->actSaveDefaults->setEnabled(has && !editing);
    m_ui->actAssignDefaults->setEnabled(editing && m_admin.defaultsSet());
    m_ui->actClearDefaults->setEnabled(m_admin.defaultsSet());
    statusBar()->showMessage(editing ? u"Editing %1"_s.arg(users.fieldByName(field::Username)->asString())
                                     : u"Users: %1"_s.arg(users.isActive() ? users.recordCount() : 0));
}

bool TfrmUsers::eventFilter(QObject *watched, QEvent *event)
{
    // A double click puts the current user into edit and unlocks the box only when EditUser
    // succeeds. The event is consumed either way.
    if (watched == m_ui->edPilotId && event->type() == QEvent::MouseButtonDblClick) {
        core::helpers::reportErrors([&] {
            if (m_admin.EditUser())
                m_ui->edPilotId->setReadOnly(false);
        });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmUsers::closeEvent(QCloseEvent *event)
{
    // A user in edit is kept or dropped before the program ends, never left behind.
    const bool ok = core::helpers::reportErrors([&] {
        if (m_admin.users().isEditing()) {
            if (core::helpers::ask(
                    u"Save the changes to %1?"_s.arg(m_admin.users().fieldByName(field::Username)->asString())))
                m_admin.PostUser();
            else
                m_admin.CancelUser();
        }
    });
    if (ok && !m_admin.users().isEditing())
        event->accept();
    else
        event->ignore();
}

void TfrmUsers::NewUser()
{
    const std::optional<QString> name
        = core::helpers::prompter().inputLine(u"New User"_s, u"Enter a unique Username"_s);
    // Cancel, or a name of only spaces, adds nothing.
    if (!name || name->trimmed().isEmpty())
        return;
    // The defaults question is asked only when defaults exist.
    const bool assign = m_admin.defaultsSet() && core::helpers::ask(u"Assign default permissions to selected user?"_s);
    // The message uses the name returned by UsersAdmin, not the text as typed.
    if (const std::optional<QString> stored = m_admin.NewUser(*name, assign))
        core::helpers::inform(
            u"User %1 was added with the initial password: the character code of the name's first letter, that "
            u"letter, then the same for the second letter (for a user AB: 65A66B). Tell the user; the first login "
            u"asks for a password of the user's own."_s.arg(*stored));
}

void TfrmUsers::EditUser()
{
    m_admin.EditUser();
}

void TfrmUsers::PostUser()
{
    m_admin.PostUser();
}

void TfrmUsers::CancelUser()
{
    // cancelChanges asks for confirmation only when something is in edit.
    if (m_admin.users().isEditing() && core::helpers::cancelChanges())
        m_admin.CancelUser();
}

void TfrmUsers::DeleteUser()
{
    if (core::helpers::ask(u"You have chosen to erase %1. There will be no way to restore this record! "
                           u"Are you sure you want to erase it?"_s.arg(u"the selected User record."_s)))
        m_admin.DeleteUser();
}

void TfrmUsers::SetPassword()
{
    // Acts on the current user; btnPassword is enabled only when showRecord found a record.
    const QString user = m_admin.users().fieldByName(field::Username)->asString();
    if (const std::optional<QString> password = askNewPassword(u"Set New Password - User: %1"_s.arg(user), this)) {
        m_admin.SetPassword(*password);
        core::helpers::inform(u"Password successfully changed."_s);
    }
}

void TfrmUsers::AddPilots()
{
    if (!core::helpers::ask(u"Add pilots to user list?"_s))
        return;
    const bool assign = m_admin.defaultsSet() && core::helpers::ask(u"Assign default permissions to new users?"_s);
    const int added = m_admin.AddPilots(assign);
    // The count stays in the status bar for five seconds.
    statusBar()->showMessage(u"%1 pilots added to the user list."_s.arg(added), 5000);
}

void TfrmUsers::SaveDefaults()
{
    if (core::helpers::ask(u"Make the displayed permissions the default settings?"_s))
        m_admin.SaveDefaults();
    // Runs whatever the answer, because the defaults state decides the Assign and Clear actions.
    updateActions();
}

void TfrmUsers::AssignDefaults()
{
    if (core::helpers::ask(u"Assign default permissions to selected user?"_s))
        m_admin.AssignDefaults();
}

void TfrmUsers::ClearDefaults()
{
    if (core::helpers::ask(u"Clear the Default permissions settings?"_s))
        m_admin.ClearDefaults();
    updateActions();
}

void TfrmUsers::ChangeAdminPassword()
{
    core::loginwindow::TdlgChangePassword dialog(QString(), this);
    dialog.setWindowTitle(u"Change Administrator Password"_s);
    if (dialog.exec() != QDialog::Accepted) {
        // The entries are cleared on both paths, so typed passwords do not stay in the dialog's
        // boxes.
        dialog.clearEntries();
        return;
    }
    const QString oldPassword = dialog.oldPassword();
    const QString newPassword = dialog.newPassword();
    dialog.clearEntries();
    // change throws when the file cannot be written or the password cannot be hashed; the action's
    // reportErrors wrapper shows that error.
    if (m_key.change(oldPassword, newPassword) == AdminKey::Change::Changed)
        core::helpers::inform(u"Password successfully changed."_s);
    else
        core::helpers::warn(u"Old password does not verify."_s);
}

// The help pages ship beside the programs ("Help/"), shared with the main program.
void TfrmUsers::ShowHelpContents()
{
    // Created on first use, parented to this window and reused afterwards. The folder is read only
    // at creation, so calling setHelpFolder after the first call has no effect.
    if (!m_help) {
        const QString folder
            = m_helpFolder.isEmpty() ? QCoreApplication::applicationDirPath() + u"/Help/"_s : m_helpFolder;
        m_help = new core::helpers::HelpWindow(folder, this);
    }
    m_help->showPage(u"access.html"_s);
}

}  // namespace twq::access
