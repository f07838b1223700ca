#pragma once

#include "dbmanage/engine/Dataset.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace twq::core {
class TdmOps;
}

namespace twq::core::datamodule_ui {

// The base of the dialogs that edit the current row of a dataset in place.
//
// Three buttons: "Edit", "New", "Close" while the row browses; "Save", "Save && Close", "Cancel"
// while it is in edit or insert. Edit uses the data module's retrying edit; Cancel asks "Cancel
// changes?"; Close, Escape and the window's close button post a pending edit first, and a
// refused post keeps the dialog open with the row in edit and what was typed.
// Keys: Ctrl+Enter saves (edits while browsing), Ctrl+PgUp/Ctrl+PgDn save and move to the row
// before/after, Ctrl+"-" saves and closes. Return alone finishes the field, never the dialog.
//
// A subclass says how a row is added (insertRecord), may refuse the commands (a modify check,
// or mayEdit and mayInsert apart: they say why themselves), may mark rows that only browse here
// (rowEditable: a row another part of the program wrote) and adjusts its own controls in
// updateState.
class RecordDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(RecordDialog)

public:
    enum class ButtonTexts { Mnemonics, Plain };

    RecordDialog(core::TdmOps &dm, dbmanage::Dataset &dataset, QWidget *parent);
    ~RecordDialog() override;

    dbmanage::Dataset &dataset() const { return *m_dataset; }
    core::TdmOps &dm() const { return m_dm; }

    // The commands as the buttons run them. Edit and New: false when refused. Save: true when
    // nothing is left in edit (a refused post is said and keeps the edit). Cancel: false when
    // nothing was cancelled. Errors of Save are reported here; the others' reach the caller.
    bool Edit();
    bool New();
    bool Save();
    bool SaveAndClose();
    bool Cancel();

    // The three buttons by position (0..2): their text, whether enabled, and a press as the
    // user makes it (errors reported, nothing thrown).
    QString buttonText(int button) const;
    bool buttonEnabled(int button) const;
    void pressButton(int button);

protected:
    // The buttons of the form, left to right; their texts with or without the underlined
    // letters. Call once the form's controls are set up.
    void setButtons(QPushButton *first, QPushButton *second, QPushButton *third,
                    ButtonTexts texts = ButtonTexts::Mnemonics);
    // Binds every field-bound control below the dialog whose property "dataField" names a field
    // of `dataset`; a value the rules refuse is said at once.
    void bindControls(dbmanage::Dataset &dataset);
    // The read-only unlocking and the step keys on every control (RecordControls::attachToAll):
    // call after locking the form's designed read-only controls.
    void attachRecordControls();
    // The whole set-up of a plain form: bindControls on the dialog's dataset,
    // attachRecordControls, setButtons. A form that locks controls of its own uses the parts.
    void setUpForm(QPushButton *first, QPushButton *second, QPushButton *third,
                   ButtonTexts texts = ButtonTexts::Mnemonics);
    // Rows that only browse make every field-bound control read-only (by default off).
    void setLockControlsOnForeignRows(bool on) { m_lockForeignRows = on; }
    // Buttons and controls again, after something the dataset does not signal.
    void followState();
    // The red, bold line that says a deadline has passed.
    static void makeWarning(QLabel *label);

    // The right to change rows here, asked before Edit and New unless a dialog needs a different
    // right for each (mayEdit, mayInsert); it tells the user why not itself. Empty: allowed.
    void setModifyCheck(std::function<bool()> check) { m_modifyCheck = std::move(check); }
    bool mayModify() const { return !m_modifyCheck || m_modifyCheck(); }

    // Adds the row (left in insert); false when refused.
    virtual bool insertRecord() = 0;
    // Asked before Edit and New; they tell the user why not themselves.
    virtual bool mayEdit() { return mayModify(); }
    virtual bool mayInsert() { return mayModify(); }
    // False for a row that may only be looked at here.
    virtual bool rowEditable() const { return true; }
    // The window title; empty leaves the title alone.
    virtual QString caption() const { return {}; }
    // The control that takes the focus when the dialog shows and after Edit or New.
    virtual QWidget *firstControl() const { return nullptr; }
    // After every state change and move, once the buttons are set.
    virtual void updateState() {}

    bool hasRecord() const;

    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void first();
    void second();
    void third();
    void move(int direction);
    void focusFirstControl();
    QPushButton *button(int index) const;

    core::TdmOps &m_dm;
    QPointer<dbmanage::Dataset> m_dataset;
    QPushButton *m_first = nullptr;
    QPushButton *m_second = nullptr;
    QPushButton *m_third = nullptr;
    ButtonTexts m_texts = ButtonTexts::Mnemonics;
    bool m_lockForeignRows = false;
    std::function<bool()> m_modifyCheck;
};

}  // namespace twq::core::datamodule_ui
