/*
 * Shows the current maintenance item of a MaintItemRules in the three-button record dialog, with
 * its fields bound by name to the rules' item table. Computed and due values are read-only, and
 * they are repainted red from remainingOf() whenever the item's data changes. Each extra button is
 * wired through reportErrors and checks the edit state and a permission code before calling into
 * MaintItemRules. The rules' lastDoneLockChanged signal and updateState() decide whether the last
 * completed fields can be typed in or stay behind their reason prompt.
 */
#include "aircraft/itemwindows/TdlgMaintItem.h"
#include "aircraft/itemwindows/TdlgListEditor.h"
#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"

#include "aircraft/AircraftRules.h"
#include "aircraft/MaintItems.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLink.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/helpers/Messages.h"
#include "core/helpers/Prompter.h"
#include "core/login/Permissions.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Table.h"

#include "ui_TdlgMaintItem.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft::itemwindows {

namespace Permission = core::login::Permission;

namespace {

// Used for each remaining or due control whose limit is reached; an empty style sheet puts the
// control back to normal.
const QString dueStyle = u"background-color: red; color: white;"_s;

}  // namespace

TdlgMaintItem::TdlgMaintItem(MaintItemRules &rules, QWidget *parent)
    : RecordDialog(rules.dm(), rules.items(), parent),
      m_ui(std::make_unique<Ui::TdlgMaintItem>()),
      m_rules(rules),
      m_items(rules.items())
{
    m_ui->setupUi(this);
    // The system choices: each line is the name, a tab and the number.
    QStringList systems;
    // Each line holds the name, a tab and the number; for "X\t5", section 0 gives the text "X" and
    // section 1 gives the item data 5.
    AircraftRules::FillSystemList(systems);
    for (const QString &line : std::as_const(systems))
        m_ui->System->addItem(line.section(u'\t', 0, 0), line.section(u'\t', 1).toInt());
    // The choice is stored as the item data (the number), not the shown name; the same holds for
    // "M"/"D" on the interval unit.
    m_ui->System->setStoresItemData(true);
    m_ui->Interval_DM->addItem(tr("Months"), u"M"_s);
    m_ui->Interval_DM->addItem(tr("Days"), u"D"_s);
    m_ui->Interval_DM->setStoresItemData(true);

    // The ATA code is typed (codes finer than the list's chapters are common) or picked from
    // the list with the list editor.
    if (dbmanage::Dataset *actions = m_rules.dm().dataset(component::tblActionLU))
        m_ui->Action_Code->setLookup(actions, u"Action"_s, {u"Action"_s, u"Description"_s});

    // This binds every field link by its dataField property. The read-only pass below then locks
    // the values the rules compute, and Notes, which only grows through AddComment.
    bindControls(m_items);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->Due_Hours), static_cast<QWidget *>(m_ui->Due_Cycles),
                       static_cast<QWidget *>(m_ui->Due_Date), static_cast<QWidget *>(m_ui->Hours_Rem),
                       static_cast<QWidget *>(m_ui->Cycles_Rem), static_cast<QWidget *>(m_ui->Months_Rem),
                       static_cast<QWidget *>(m_ui->System_Hrs), static_cast<QWidget *>(m_ui->System_Cycles),
                       static_cast<QWidget *>(m_ui->Notes)})
        if (auto *editor = dynamic_cast<core::dataui::FieldEditor *>(w))
            editor->link()->setReadOnly(true);
    // Step keys only: a double-click must not open the computed values, nor the last completed
    // ones without their reason.
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    // This runs after the read-only pass, so locked controls never get step keys; swapping the two
    // steps would attach them to the computed fields as well.
    for (core::dataui::FieldLink *link : links) {
        if (!link->isReadOnly() && qobject_cast<QLineEdit *>(link->widget()))
            core::datamodule_ui::RecordControls::attachStepKeys(link, m_rules.dm());
    }

    // Each button runs its member action inside reportErrors, so an error raised by the action is
    // reported instead of leaving the click handler.
    const auto wire = [this](QPushButton *button, void (TdlgMaintItem::*action)()) {
        connect(button, &QPushButton::clicked, this,
                [this, action] { core::helpers::reportErrors([this, action] { (this->*action)(); }); });
    };
    wire(m_ui->duplicateButton, &TdlgMaintItem::Duplicate);
    wire(m_ui->recordButton, &TdlgMaintItem::RecordAction);
    wire(m_ui->workCardButton, &TdlgMaintItem::CreateWorkCard);
    wire(m_ui->lastDoneEdit, &TdlgMaintItem::EditLastDone);
    wire(m_ui->addCommentButton, &TdlgMaintItem::AddComment);
    connect(m_ui->ataPick, &QToolButton::clicked, this,
            [this] { core::helpers::reportErrors([this] { PickATACode(); }); });
    // Unlocking the last completed fields in the rules changes what can be edited, so the state is
    // refreshed.
    connect(&m_rules, &MaintItemRules::lastDoneLockChanged, this, [this] { followState(); });
    // Any change to the item's values repaints the due colours at once, without waiting for a
    // state change.
    connect(&m_items, &dbmanage::Dataset::dataChanged, this, &TdlgMaintItem::followData);
    // The button stays off until a work card creator is set and the state is refreshed.
    m_ui->workCardButton->setEnabled(false);
    // Called last, once every control is bound and locked.
    setButtons(m_ui->firstButton, m_ui->secondButton, m_ui->thirdButton);
}

TdlgMaintItem::~TdlgMaintItem() = default;

void TdlgMaintItem::setWorkCardCreator(WorkCardCreator creator)
{
    m_workCardCreator = std::move(creator);
    // updateState() enables the work card button only when a creator is set, so the state is
    // refreshed after the creator changes.
    followState();
}

bool TdlgMaintItem::allowed(int code) const
{
    // When no permission check is set, every command is allowed.
    return !m_permission || m_permission(code);
}

QString TdlgMaintItem::caption() const
{
    QString tail;
    // Without an active, positioned aircraft table the tail stays empty, and the caption ends
    // after the colon.
    if (dbmanage::Table *aircraft = m_rules.dm().table(component::tblAircraft);
        aircraft && aircraft->isActive() && aircraft->recNo() >= 0)
        tail = (*aircraft)[field::Acft_ID].asString();
    return tr("Maintenance Action Item: %1").arg(tail);
}

void TdlgMaintItem::updateState()
{
    const bool editing = m_items.isEditing();
    const bool hasItem = hasRecord();
    m_ui->duplicateButton->setEnabled(!editing && hasItem);
    m_ui->recordButton->setEnabled(hasItem);
    m_ui->workCardButton->setEnabled(!editing && hasItem && m_workCardCreator);
    // The last completed values: typed while new, else behind their "Edit" button.
    const bool writable = editing && m_rules.lastDoneWritable();
    m_ui->lastDoneEdit->setEnabled(editing && !writable);
    for (QWidget *w : {static_cast<QWidget *>(m_ui->Last_Hours), static_cast<QWidget *>(m_ui->Last_Cycles),
                       static_cast<QWidget *>(m_ui->Last_Date)})
        if (auto *editor = dynamic_cast<core::dataui::FieldEditor *>(w))
            editor->link()->setReadOnly(!writable);
    m_ui->addCommentButton->setEnabled(editing);
    m_ui->ataPick->setEnabled(editing);
    m_ui->commentEdit->setEnabled(editing);
    followData();
}

void TdlgMaintItem::followData()
{
    // With no current item, r stays default-constructed, and that value sets the styles.
    const bool hasItem = m_items.isActive() && m_items.recNo() >= 0;
    MaintRemaining r;
    if (hasItem)
        r = m_rules.remainingOf(m_items);
    m_ui->Hours_Rem->setStyleSheet(r.hoursDue ? dueStyle : QString());
    m_ui->Cycles_Rem->setStyleSheet(r.cyclesDue ? dueStyle : QString());
    m_ui->Months_Rem->setStyleSheet(r.monthsDue ? dueStyle : QString());
    // The due date shares the months flag, because the date limit comes from the months interval.
    m_ui->Due_Date->setStyleSheet(r.monthsDue ? dueStyle : QString());
}

bool TdlgMaintItem::mayEdit()
{
    return allowed(Permission::AIMod);
}

bool TdlgMaintItem::mayInsert()
{
    return allowed(Permission::AIIns);
}

bool TdlgMaintItem::insertRecord()
{
    return m_rules.NewMaintItem(MaintItemRules::Copy::None);
}

void TdlgMaintItem::Duplicate()
{
    // A copy is refused while editing, because Copy::Current copies the shown item.
    if (m_items.isEditing() || !allowed(Permission::AIIns))
        return;
    if (core::helpers::ask(tr("Duplicate displayed Inspection?")))
        m_rules.NewMaintItem(MaintItemRules::Copy::Current);
}

void TdlgMaintItem::RecordAction()
{
    if (!allowed(Permission::AIMod))
        return;
    if (!core::helpers::askOk(tr("The Last Completed fields will be set the current System values. This will "
                                 "effectively mark the item as being last performed today.")))
        return;
    // What was typed so far goes in first; the sign-off starts from the stored item.
    if (!Save())
        return;
    // This runs only after the user confirms and the pending changes are posted.
    m_rules.RecordAction();
}

void TdlgMaintItem::CreateWorkCard()
{
    if (!m_workCardCreator || m_items.isEditing())
        return;
    // The trim makes a field of blanks count as having no work card.
    if (!m_items[field::WCRec_No].asString().trimmed().isEmpty()) {
        core::helpers::error(tr("An open work card already exists for this item."));
        return;
    }
    if (!allowed(Permission::WCIns) || !core::helpers::ask(tr("Create work card for this item?")))
        return;
    // An empty id from the creator means no card was made, so nothing is shown.
    const QString id = m_workCardCreator();
    if (!id.isEmpty())
        core::helpers::inform(tr("Work card %1 has been created.").arg(id));
}

void TdlgMaintItem::EditLastDone()
{
    // This only works while editing and while the fields are still locked; once they are unlocked,
    // the button has nothing to do.
    if (!m_items.isEditing() || m_rules.lastDoneWritable())
        return;
    const auto reason = core::helpers::prompter().inputLine(
        tr("Direct Field Modification"), tr("Enter reason for modifying the Last Completed fields..."));
    // A cancelled prompt gives no value. The rules judge the reason, and the tests expect an empty
    // one to leave the fields locked.
    if (!reason || !m_rules.UnlockLastDone(*reason))
        return;
    followState();
    m_ui->Last_Hours->setFocus();
}

void TdlgMaintItem::PickATACode()
{
    if (!m_items.isEditing())
        return;
    // The editor opens in single-item pick mode, seeded with the current code. An empty choice at
    // OK leaves the field unchanged.
    TdlgListEditor list(m_rules.dm(), itGama, this);
    list.FSelecting = true;
    list.FSingleItem = true;
    list.FItemString = m_items[field::ATA_Code].asString();
    if (list.exec() == QDialog::Accepted && !list.itemString().isEmpty())
        m_items[field::ATA_Code].setValue(list.itemString());
}

void TdlgMaintItem::AddComment()
{
    const QString comment = m_ui->commentEdit->text().trimmed();
    if (!m_items.isEditing() || comment.isEmpty())
        return;
    const QString line
        = core::options::commentStamp(m_rules.options().formats(), m_rules.dm().userName, m_rules.dm().localNow())
          + u" -- "_s + comment;
    const QString notes = m_items[field::Notes].asString();
    // The newest line goes on top: with notes "A", the result is the stamp, " -- ", the comment, a
    // newline, then "A".
    m_items[field::Notes].setValue(notes.isEmpty() ? line : line + u'\n' + notes);
    // The input is cleared only after the line is stored; an empty or whitespace-only input
    // returns earlier and stays as it is.
    m_ui->commentEdit->clear();
}

}  // namespace twq::aircraft::itemwindows
