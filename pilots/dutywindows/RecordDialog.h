#pragma once

#include "pilots/dutywindows/DutyDialogs.h"

#include <QDialog>

class QPushButton;

namespace twq::dbmanage {
class Table;
}

namespace twq::pilots::dutywindows {

// The base of the dialogs that edit the current row of a table in place. While the row is
// browsing the three buttons read "Edit", "New", "Close"; while editing "Save", "Save && Close",
// "Cancel". Edit needs the right to modify and the record lock; Cancel asks "Cancel changes?";
// closing posts a pending edit (a refused post keeps the dialog open with the row in edit).
// Keys: Ctrl+Enter posts (edits while browsing), Ctrl+PgUp/Ctrl+PgDn move, Ctrl+"-" saves and
// closes. Rows that may not be changed here (handEntered false) only browse.
class RecordDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(RecordDialog)

public:
    RecordDialog(const DutyContext &ctx, dbmanage::Table &table, QWidget *parent);
    ~RecordDialog() override;

    dbmanage::Table &table() const { return m_table; }

protected:
    // Called by the subclass once its form is set up: binds every control with a "dataField"
    // property, wires the buttons, the step keys and the read-only unlocking.
    void setUpForm(QPushButton *first, QPushButton *second, QPushButton *third);
    virtual bool insertNew() = 0;
    virtual bool handEntered() const { return true; }
    virtual QString caption() const = 0;
    // The control that takes the focus when the dialog shows and after Edit or New.
    virtual QWidget *firstControl() const = 0;

    void followState();
    bool mayModify() const;
    bool edit();
    bool post();
    bool cancelEdit();
    bool closeDialog();

    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

public slots:
    void reject() override;

private:
    void firstClicked();
    void secondClicked();
    void thirdClicked();
    void move(int direction);

    const DutyContext m_ctx;  // a copy: the caller's may be a temporary
    dbmanage::Table &m_table;
    QPushButton *m_first = nullptr;
    QPushButton *m_second = nullptr;
    QPushButton *m_third = nullptr;
};

}  // namespace twq::pilots::dutywindows
