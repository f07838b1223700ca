/*
 * Connects one editor widget to one field of a dataset. The link follows the dataset's moves,
 * state changes and data changes. It asks the FieldEditor to show the field or nothing, and to
 * lock and shade itself. User input goes back through edit and then setText or setValue, and
 * refusals are reported through writeRefused. While a write runs, m_writing stops the dataset's
 * signals from re-showing the control, and one refresh follows the write.
 */
#include "core/dataui/FieldLink.h"

#include "core/dataui/FieldAccess.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Storage.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QtDebug>
#include <QWidget>

namespace twq::core::dataui {

using dbmanage::Dataset;
using dbmanage::Field;

FieldLink::FieldLink(QWidget *widget, FieldEditor *editor) : QObject(widget), m_widget(widget), m_editor(editor)
{
    // The filter turns focus loss into a commit and reports key presses and double-clicks.
    widget->installEventFilter(this);
}

FieldLink::~FieldLink() = default;

void FieldLink::bind(Dataset *dataset, const QString &fieldName)
{
    // Rebinding first drops every connection to the previous dataset, so a link follows at most
    // one dataset.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_fieldName = fieldName;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::scrolled, this, &FieldLink::followDataset)
                      << connect(dataset, &Dataset::recordsChanged, this, &FieldLink::followDataset)
                      << connect(dataset, &Dataset::stateChanged, this, &FieldLink::followDataset)
                      << connect(dataset, &Dataset::dataChanged, this, &FieldLink::followData)
                      << connect(dataset, &QObject::destroyed, this, &FieldLink::refresh);
        // The warning is given only for an active dataset, since an inactive one may not know its
        // fields yet.
        if (dataset->isActive() && !field())
            qWarning("FieldLink: %s has no field %s", qPrintable(dataset->objectName()), qPrintable(fieldName));
    }
    refresh();
}

Field *FieldLink::field() const
{
    if (!m_dataset || m_fieldName.isEmpty())
        return nullptr;
    // A table not opened yet may not be able to name its fields.
    try {
        return m_dataset->findField(m_fieldName);
    } catch (const dbmanage::EngineError &) {
        return nullptr;
    }
}

void FieldLink::setReadOnly(bool on)
{
    m_readOnly = on;
    applyState();
}

void FieldLink::setAutoEdit(bool on)
{
    m_autoEdit = on;
    applyState();
}

bool FieldLink::mayEverWrite() const
{
    const Field *f = field();
    // A field can be written only on a record: the dataset is editing or recNo is at least 0.
    return f && !m_readOnly && fieldTakesEdits(*f) && m_dataset->isActive()
           && (m_dataset->isEditing() || m_dataset->recNo() >= 0);
}

bool FieldLink::isWritable() const
{
    // Browsing records are writable only with autoEdit, in which case write calls edit first.
    return mayEverWrite() && (m_dataset->isEditing() || m_autoEdit);
}

FieldShade FieldLink::shade() const
{
    if (!mayEverWrite())
        return FieldShade::ReadOnly;
    return m_dataset->isEditing() ? FieldShade::Editing : FieldShade::Browsing;
}

void FieldLink::refresh()
{
    const Field *f = field();
    // The same record test as mayEverWrite but without edit rights, so read-only controls still
    // show values.
    const bool hasRecord = f && m_dataset->isActive() && (m_dataset->isEditing() || m_dataset->recNo() >= 0);
    // Called from the dataset's signals: a failing text hook must not break the dataset's move.
    try {
        m_editor->showField(hasRecord ? f : nullptr);
    } catch (const std::exception &e) {
        qWarning("FieldLink: %s: %s", qPrintable(m_fieldName), e.what());
        // After a failing text hook the control shows nothing, as if there were no record.
        m_editor->showField(nullptr);
    }
    applyState();
}

void FieldLink::applyState()
{
    m_editor->setEditorReadOnly(!isWritable());
    m_editor->applyShade(shadeColour(shade(), m_widget));
}

void FieldLink::followDataset()
{
    // Skipped during the link's own write; write refreshes once at its end.
    if (!m_writing)
        refresh();
}

void FieldLink::followData(Field *changed)
{
    if (m_writing)
        return;
    // Another field's change leaves a control alone, so a half-typed value is not replaced;
    // calculated and looked-up values may depend on any field.
    const Field *f = field();
    // Refreshes for an unnamed change, a missing field, this field's own change, or when this
    // field is not a data field. For example, a change to Qty refreshes a calculated Total but
    // leaves a half-typed Name alone.
    if (!changed || !f || changed == f || f->kind() != dbmanage::FieldKind::Data)
        refresh();
}

void FieldLink::commit()
{
    m_editor->commitPending();
}

void FieldLink::commitAll(QWidget *root)
{
    if (!root)
        return;
    // findChildren searches the whole tree below root, so links in nested widgets are committed
    // too.
    const QList<FieldLink *> links = root->findChildren<FieldLink *>();
    for (FieldLink *link : links)
        link->commit();
}

bool FieldLink::writeText(const QString &text)
{
    const Field *f = field();
    // Text equal to what the field already shows is not written, so an unchanged value never puts
    // the record in edit; the refresh restores the shown text.
    if (f && text == f->text()) {
        refresh();
        return false;
    }
    // Text is checked only when it could be written; otherwise write just refreshes and returns
    // false without a message.
    if (f && isWritable()) {
        const QString refusal = checkFieldText(*f, text);
        if (!refusal.isEmpty()) {
            refuseInput(refusal);
            return false;
        }
    }
    return write([&text](Field &target) { target.setText(text); });
}

bool FieldLink::writeValue(const QVariant &value)
{
    const Field *f = field();
    // The value is normalized to the field's type first, so a value that equals the stored one is
    // not written.
    if (f && dbmanage::normalizeValue(f->type(), value) == f->value()) {
        refresh();
        return false;
    }
    return write([&value](Field &target) { target.setValue(value); });
}

bool FieldLink::write(const std::function<void(Field &)> &assign)
{
    if (!isWritable()) {
        refresh();
        return false;
    }
    Field *f = field();
    bool written = false;
    QString refusal;
    {
        // The rollback restores m_writing when the block ends, however guarded returns.
        QScopedValueRollback guard(m_writing, true);
        written = guarded(
            [&] {
            // A browsing record reaches this only with autoEdit, and edit puts it in edit before
            // the assignment.
            if (!m_dataset->isEditing())
                m_dataset->edit();
            assign(*f);
            },
            [&](const QString &message) { refusal = message; });
    }
    // This single refresh covers the dataset signals that were skipped during the write.
    refresh();
    // The signal comes after the refresh, so its handlers see the control showing the stored
    // value.
    if (!refusal.isEmpty())
        emit writeRefused(refusal);
    return written;
}

void FieldLink::refuseInput(const QString &message)
{
    refresh();
    emit writeRefused(message);
}

void FieldLink::watchEvents(QWidget *widget)
{
    // For extra widgets only double-clicks are reported; focus and key handling check for the main
    // widget.
    widget->installEventFilter(this);
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: emit doubleClicked(); break;
    case QEvent::FocusOut:
        // A pop-up (a combo's list, a context menu) takes the focus only for a moment; some
        // platforms report that as a change of the active window.
        if (watched == m_widget && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
            && !QApplication::activePopupWidget()) {
            // The commit runs before left, so handlers of left see the value already written.
            commit();
            emit left();
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_widget) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The key is ignored before keyPressed, so a handler claims it by accepting it. A
            // claimed key is swallowed; any other key is accepted again and goes on to the widget.
            key->ignore();
            emit keyPressed(key);
            if (key->isAccepted())
                return true;
            key->accept();
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

FieldEditor::FieldEditor(QWidget *widget) : m_link(new FieldLink(widget, this))
{}

FieldEditor::~FieldEditor()
{
    // The widget's own destructor may still send it a focus-out; the link must not pass that
    // on to an editor that is gone.
    delete m_link;
}

void FieldEditor::applyShade(const QColor &colour)
{
    // Only Base is set; the combo override also sets Button, which most styles use for the face.
    QWidget *w = m_link->widget();
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, colour);
    w->setPalette(palette);
}

}  // namespace twq::core::dataui
