#pragma once

#include "dbmanage/engine/Dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QColor;
class QKeyEvent;
class QWidget;

namespace twq::core::dataui {

class FieldEditor;
enum class FieldShade;

// The binding of one edit widget to one field of a dataset: everything field-bound widgets
// have in common.
//
// The link shows the field whenever the dataset scrolls, reloads, changes state or changes the
// field. The widget is writable only while the record is in edit or insert (with autoEdit, also
// while browsing a record, which goes into edit on the first write) and the field, its dataset
// and the control's own read-only flag allow it; its background follows FieldShade.
//
// A user edit is written once, when the widget finishes it (leaving it, Return, a toggle, a
// choice); a value equal to the stored one is not written. While the link writes, the dataset's
// notifications do not reach the widget, so what the user typed survives the record going
// into edit; afterwards the widget shows the stored value. A failed write shows the stored
// value again and reports the message of whatever error refused it by writeRefused (an
// AbortError is quiet); nothing it throws leaves the link.
//
// Hooks for the data module: doubleClicked (unlocking a read-only control with setReadOnly),
// left (the focus left the control, after its edit was written), keyPressed (a receiver that
// accepts the event consumes the key, as the plus and minus steps do).
class FieldLink : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldLink)

public:
    FieldLink(QWidget *widget, FieldEditor *editor);
    ~FieldLink() override;

    // A missing field or a dataset whose fields cannot be read yet shows nothing, read-only.
    void bind(dbmanage::Dataset *dataset, const QString &fieldName);
    dbmanage::Dataset *dataset() const { return m_dataset; }
    QString fieldName() const { return m_fieldName; }
    dbmanage::Field *field() const;
    QWidget *widget() const { return m_widget; }

    // The control's own read-only flag, on top of the field's and the dataset's.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on);

    bool isWritable() const;
    FieldShade shade() const;

    // Shows the field again and re-applies read-only and colour, after something the dataset
    // does not signal (a field's readOnly flag, its text hooks).
    void refresh();

    // Writes a user change the widget has not finished yet. A post from a shortcut leaves the
    // focus where it is, so windows call commitAll on themselves before posting.
    void commit();
    static void commitAll(QWidget *root);

    // For the widgets: a finished user edit, as text (checked, then through Field::setText and
    // its hooks) or as a value. Returns whether the field was written.
    bool writeText(const QString &text);
    bool writeValue(const QVariant &value);
    // A user edit that is not a value of the field: the stored value is shown again.
    void refuseInput(const QString &message);

    // Mouse events of a scroll area arrive at its viewport; such widgets add it here.
    void watchEvents(QWidget *widget);

signals:
    void doubleClicked();
    void left();
    void keyPressed(QKeyEvent *event);
    void writeRefused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool write(const std::function<void(dbmanage::Field &)> &assign);
    bool mayEverWrite() const;
    void applyState();
    void followDataset();
    void followData(dbmanage::Field *changed);

    QWidget *m_widget;
    FieldEditor *m_editor;
    QPointer<dbmanage::Dataset> m_dataset;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_autoEdit = false;
    bool m_writing = false;  // the re-entry guard: the link's own write is under way
};

// The side of a field-bound widget that its link drives. A widget derives from its Qt class first
// and from this, and owns its link.
class FieldEditor
{
public:
    virtual ~FieldEditor();
    FieldLink *link() const { return m_link; }

protected:
    explicit FieldEditor(QWidget *widget);

    // field is null when there is nothing to show (unbound, closed, no record).
    virtual void showField(const dbmanage::Field *field) = 0;
    virtual void setEditorReadOnly(bool readOnly) = 0;
    // Hands an unfinished user change to the link; nothing when there is none.
    virtual void commitPending() {}
    // The background: the base colour by default.
    virtual void applyShade(const QColor &colour);

private:
    friend class FieldLink;
    Q_DISABLE_COPY(FieldEditor)
    FieldLink *m_link;
};

}  // namespace twq::core::dataui
