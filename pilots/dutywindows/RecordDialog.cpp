/*
 * A base dialog that edits the current row of a table in place through three buttons, whose roles
 * follow the table's state: Edit/New/Close while browsing, Save/Save && Close/Cancel while
 * editing. setUpForm must run once the form's buttons and controls exist. It wires the buttons,
 * binds every FieldLink that carries a "dataField" property to the table, and re-runs followState
 * whenever the table changes state, scrolls or reloads. handEntered decides whether a row may be
 * changed, and insertNew, caption and firstControl fill in the rest. Every way out (Close, Save &&
 * Close, Ctrl+-, Escape, the window's close button) first posts a pending edit and stays open if
 * that post fails.
 */
#include "pilots/dutywindows/RecordDialog.h"

#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace twq::pilots::dutywindows {

RecordDialog::RecordDialog(const DutyContext &ctx, dbmanage::Table &table, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_table(table)
{}

RecordDialog::~RecordDialog() = default;

void RecordDialog::setUpForm(QPushButton *first, QPushButton *second, QPushButton *third)
{
    m_first = first;
    m_second = second;
    m_third = third;
    // Buttons never act as default, so Return reaches keyPressEvent, which swallows it instead of
    // pressing a button.
    for (QPushButton *b : {first, second, third})
        b->setAutoDefault(false);
    // An error thrown while a button's action runs is reported to the user instead of leaving the
    // slot.
    connect(first, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { firstClicked(); }); });
    connect(second, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { secondClicked(); }); });
    connect(third, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { thirdClicked(); }); });

    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        // A control without a "dataField" property stays unbound but still reports refused writes.
        const QString field = link->widget()->property("dataField").toString();
        if (!field.isEmpty())
            link->bind(&m_table, field);
        // A value the rules refuse is said at once; the control shows the stored one and the
        // record stays in edit.
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
    core::datamodule_ui::RecordControls::attachToAll(this, m_ctx.dm);
    connect(&m_table, &dbmanage::Dataset::stateChanged, this, &RecordDialog::followState);
    connect(&m_table, &dbmanage::Dataset::scrolled, this, &RecordDialog::followState);
    connect(&m_table, &dbmanage::Dataset::recordsChanged, this, &RecordDialog::followState);
    // Sets the labels and enabled states once, before the table emits any signal.
    followState();
}

void RecordDialog::followState()
{
    // Until setUpForm has stored the buttons, there is nothing to update.
    if (!m_first)
        return;
    const bool editing = m_table.isEditing();
    const bool own = handEntered();
    m_first->setText(editing ? tr("&Save") : tr("&Edit"));
    m_second->setText(editing ? tr("Save && C&lose") : tr("&New"));
    m_third->setText(editing ? tr("&Cancel") : tr("&Close"));
    // An inserted row counts as a row even when the table is otherwise empty. For example, an
    // active, empty table that is only being browsed has no row: Edit is disabled and New stays
    // enabled.
    const bool hasRow = m_table.isActive() && (editing || !m_table.isEmpty());
    m_first->setEnabled(hasRow && (editing || own));
    // New is enabled whenever there is no row, even if the current pilot's rows are not hand
    // entered.
    m_second->setEnabled(editing || own || !hasRow);
    // Rows another part of the program wrote are shown, never changed here.
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links)
        link->setReadOnly(!own);
    setWindowTitle(caption());
}

bool RecordDialog::mayModify() const
{
    // An empty check means modifying is allowed. The check shows its own refusal.
    return !m_ctx.mayModify || m_ctx.mayModify();
}

bool RecordDialog::edit()
{
    // Editing is refused when already in edit, when the row was not hand entered, or when
    // modifying is not allowed.
    if (m_table.isEditing() || !handEntered() || !mayModify())
        return false;
    // The module's edit attempt tells the user itself when it fails.
    if (!m_ctx.dm.TryEdit(&m_table, 2, core::Tell::User))
        return false;
    if (QWidget *w = firstControl())
        w->setFocus();
    return true;
}

bool RecordDialog::post()
{
    if (!m_table.isEditing())
        return true;
    // Values still being typed in the controls are written to the table before posting.
    core::dataui::FieldLink::commitAll(this);
    // Success needs both no error and the table out of edit state, so a post that leaves the
    // record editing counts as a failure.
    return core::helpers::reportErrors([this] { m_table.post(); }) && !m_table.isEditing();
}

bool RecordDialog::cancelEdit()
{
    if (!m_table.isEditing())
        return true;
    // The user is asked whether to discard the changes. Declining keeps the edit.
    if (!core::helpers::cancelChanges())
        return false;
    return core::helpers::reportErrors([this] { m_table.cancel(); });
}

bool RecordDialog::closeDialog()
{
    // A failed post keeps the dialog open with the record still in edit.
    if (!post())
        return false;
    accept();
    return true;
}

void RecordDialog::firstClicked()
{
    if (m_table.isEditing())
        post();
    else
        edit();
}

void RecordDialog::secondClicked()
{
    if (m_table.isEditing()) {
        closeDialog();
        return;
    }
    if (!mayModify())
        return;
    // Focus moves only when a new row was actually inserted.
    if (insertNew()) {
        if (QWidget *w = firstControl())
            w->setFocus();
    }
}

void RecordDialog::thirdClicked()
{
    if (m_table.isEditing())
        cancelEdit();
    else
        closeDialog();
}

void RecordDialog::move(int direction)
{
    // Scrolling happens only after a successful post, so a failed post keeps the current record.
    if (!post())
        return;
    if (direction < 0)
        m_table.prior();
    else
        m_table.next();
}

void RecordDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        bool handled = true;
        switch (event->key()) {
        case Qt::Key_Return:
        // Ctrl+Enter works like the first button: Save while editing, Edit while browsing.
        case Qt::Key_Enter: core::helpers::reportErrors([this] { firstClicked(); }); break;
        case Qt::Key_PageUp: core::helpers::reportErrors([this] { move(-1); }); break;
        case Qt::Key_PageDown: core::helpers::reportErrors([this] { move(1); }); break;
        case Qt::Key_Minus:
            // Ctrl+- saves and closes only while editing. While browsing it is consumed and does
            // nothing.
            if (m_table.isEditing())
                core::helpers::reportErrors([this] { closeDialog(); });
            break;
        default: handled = false;
        }
        if (handled) {
            event->accept();
            return;
        }
    }
    // Return alone does not close the dialog: it finishes the field being typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RecordDialog::reject()
{
    // Escape and the window's close button post a pending edit, as Close does.
    core::helpers::reportErrors([this] {
        // The dialog stays open when the post fails.
        if (post())
            QDialog::reject();
    });
}

void RecordDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window while editing is ignored if the post fails.
    if (m_table.isEditing() && !post()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RecordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once the dialog is shown, focus goes to its first control.
    if (QWidget *w = firstControl())
        w->setFocus();
}

}  // namespace twq::pilots::dutywindows
