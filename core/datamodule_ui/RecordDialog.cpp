#include "core/datamodule_ui/RecordDialog.h"

#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Dataset.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace twq::core::datamodule_ui {

RecordDialog::RecordDialog(core::TdmOps &dm, dbmanage::Dataset &dataset, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_dataset(&dataset)
{
    // Only while the dialog lives: its own connections go with it.
    connect(&dataset, &dbmanage::Dataset::stateChanged, this, &RecordDialog::followState);
    connect(&dataset, &dbmanage::Dataset::scrolled, this, &RecordDialog::followState);
    connect(&dataset, &dbmanage::Dataset::recordsChanged, this, &RecordDialog::followState);
}

RecordDialog::~RecordDialog()
{
    // The buttons go with the widget tree after this: nothing may follow the dataset then.
    if (m_dataset)
        m_dataset->disconnect(this);
    m_first = m_second = m_third = nullptr;
}

void RecordDialog::setButtons(QPushButton *first, QPushButton *second, QPushButton *third, ButtonTexts texts)
{
    m_first = first;
    m_second = second;
    m_third = third;
    m_texts = texts;
    // Return in a field finishes the field, not the dialog.
    for (QPushButton *b : {first, second, third}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(first, &QPushButton::clicked, this, [this] { pressButton(0); });
    connect(second, &QPushButton::clicked, this, [this] { pressButton(1); });
    connect(third, &QPushButton::clicked, this, [this] { pressButton(2); });
    followState();
}

void RecordDialog::setUpForm(QPushButton *first, QPushButton *second, QPushButton *third, ButtonTexts texts)
{
    if (m_dataset)
        bindControls(*m_dataset);
    attachRecordControls();
    setButtons(first, second, third, texts);
}

void RecordDialog::bindControls(dbmanage::Dataset &dataset)
{
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->widget()->property("dataField").toString();
        // A control naming a field this dataset lacks (a box only some kinds of row have) stays
        // unbound.
        if (!field.isEmpty() && dataset.findField(field))
            link->bind(&dataset, field);
        // A value the rules refuse is said at once; the control shows the stored one and the
        // record stays in edit.
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
}

void RecordDialog::attachRecordControls()
{
    RecordControls::attachToAll(this, m_dm);
}

void RecordDialog::makeWarning(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
}

bool RecordDialog::hasRecord() const
{
    return m_dataset && m_dataset->isActive() && !m_dataset->isEmpty() && m_dataset->recNo() >= 0;
}

void RecordDialog::followState()
{
    if (!m_first)
        return;
    const bool editing = m_dataset && m_dataset->isEditing();
    const bool plain = m_texts == ButtonTexts::Plain;
    m_first->setText(editing ? (plain ? tr("Save") : tr("&Save")) : (plain ? tr("Edit") : tr("&Edit")));
    m_second->setText(editing ? (plain ? tr("Save && Close") : tr("Save && C&lose"))
                              : (plain ? tr("New") : tr("&New")));
    m_third->setText(editing ? (plain ? tr("Cancel") : tr("&Cancel")) : (plain ? tr("Close") : tr("&Close")));
    const bool editable = rowEditable();
    m_first->setEnabled(editing || (hasRecord() && editable));
    // Rows another part of the program wrote are shown, never changed here.
    if (m_lockForeignRows) {
        const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
        for (core::dataui::FieldLink *link : links)
            link->setReadOnly(!editable);
    }
    if (const QString title = caption(); !title.isEmpty())
        setWindowTitle(title);
    updateState();
}

bool RecordDialog::Edit()
{
    if (!m_dataset || m_dataset->isEditing() || !hasRecord() || !rowEditable() || !mayEdit())
        return false;
    if (!m_dm.TryEdit(m_dataset, 2, core::Tell::User))
        return false;
    focusFirstControl();
    return true;
}

bool RecordDialog::New()
{
    if (!m_dataset || m_dataset->isEditing() || !mayInsert() || !insertRecord())
        return false;
    focusFirstControl();
    return true;
}

bool RecordDialog::Save()
{
    // What the focused control holds goes in first: a shortcut leaves the focus where it is.
    core::dataui::FieldLink::commitAll(this);
    if (!m_dataset || !m_dataset->isEditing())
        return true;
    // A refused post keeps the record in edit with what was typed, and says why.
    return core::helpers::reportErrors([this] { m_dataset->post(); }) && !m_dataset->isEditing();
}

bool RecordDialog::SaveAndClose()
{
    if (!Save())
        return false;
    accept();
    return true;
}

bool RecordDialog::Cancel()
{
    if (!m_dataset || !m_dataset->isEditing() || !core::helpers::cancelChanges())
        return false;
    m_dataset->cancel();
    return true;
}

QPushButton *RecordDialog::button(int index) const
{
    switch (index) {
    case 0: return m_first;
    case 1: return m_second;
    case 2: return m_third;
    default: return nullptr;
    }
}

QString RecordDialog::buttonText(int index) const
{
    const QPushButton *b = button(index);
    return b ? b->text() : QString();
}

bool RecordDialog::buttonEnabled(int index) const
{
    const QPushButton *b = button(index);
    return b && b->isEnabled();
}

void RecordDialog::pressButton(int index)
{
    core::helpers::reportErrors([&] {
        switch (index) {
        case 0: first(); break;
        case 1: second(); break;
        case 2: third(); break;
        default: break;
        }
    });
}

void RecordDialog::first()
{
    if (m_dataset && m_dataset->isEditing())
        Save();
    else
        Edit();
}

void RecordDialog::second()
{
    if (m_dataset && m_dataset->isEditing())
        SaveAndClose();
    else
        New();
}

void RecordDialog::third()
{
    if (m_dataset && m_dataset->isEditing())
        Cancel();
    else
        accept();
}

void RecordDialog::move(int direction)
{
    if (!m_dataset || !Save())
        return;
    if (direction < 0)
        m_dataset->prior();
    else
        m_dataset->next();
}

void RecordDialog::focusFirstControl()
{
    if (QWidget *w = firstControl())
        w->setFocus();
}

void RecordDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        bool handled = true;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: pressButton(0); break;
        case Qt::Key_PageUp: core::helpers::reportErrors([this] { move(-1); }); break;
        case Qt::Key_PageDown: core::helpers::reportErrors([this] { move(1); }); break;
        case Qt::Key_Minus:
            if (m_dataset && m_dataset->isEditing())
                core::helpers::reportErrors([this] { SaveAndClose(); });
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

void RecordDialog::done(int result)
{
    // Leaving the dialog keeps what was typed: the record is posted first, and a refused post
    // keeps the dialog open.
    if (m_dataset && m_dataset->isEditing() && !Save())
        return;
    QDialog::done(result);
}

void RecordDialog::closeEvent(QCloseEvent *event)
{
    // Also for a dialog that is not shown, where QDialog would accept without asking done().
    if (m_dataset && m_dataset->isEditing() && !Save()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void RecordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    followState();
    focusFirstControl();
}

}  // namespace twq::core::datamodule_ui
