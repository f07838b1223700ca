#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage
namespace twq::core {
class TdmOps;
}

namespace twq::aircraft::squawkwindows {

// What a dialog asks before a command: the permission test of the user session (it shows the
// refusal itself). Without one every command is refused.
using PermissionCheck = std::function<bool(int permissionCode)>;

// The three buttons of a record dialog over one dataset: "Edit", "New", "Close" while browsing,
// "Save", "Save && Close", "Cancel" while editing. Edit puts the record into edit with the
// retrying edit; Cancel asks first; closing while editing posts, and stays open when the post
// fails. A subclass says whether editing and inserting are allowed and how a record is added,
// and keeps its controls' colours itself (the field links do).
class RecordDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(RecordDialog)

public:
    RecordDialog(core::TdmOps &dm, dbmanage::Dataset &dataset, QWidget *parent);
    ~RecordDialog() override;

    dbmanage::Dataset &dataset() const { return *m_dataset; }
    // The commands, as the buttons run them. False when nothing happened.
    bool Edit();
    bool New();
    bool Save();
    bool Cancel();

protected:
    // The buttons of the form, left to right.
    void setButtons(QPushButton *first, QPushButton *second, QPushButton *third);
    // Asked before Edit and New; they say why not themselves.
    virtual bool mayEdit() = 0;
    virtual bool mayInsert() = 0;
    // Adds the record (left in insert state); false when refused.
    virtual bool insertRecord() = 0;
    // After every state change and move, once the buttons are set.
    virtual void updateState() {}
    // Binds every field-bound control of the form that names a field of `table` in its
    // property "dataField"; a refused value is said at once. Then the read-only unlocking and
    // the step keys.
    void bindControls(dbmanage::Table &table);
    // The red, bold line that says a deadline has passed.
    static void makeWarning(QLabel *label);

    // Also the way the window's close button and Escape go.
    void done(int result) override;

    core::TdmOps &m_dm;

private:
    void followState();
    void first();
    void second();
    void third();

    QPointer<dbmanage::Dataset> m_dataset;
    QPushButton *m_first = nullptr;
    QPushButton *m_second = nullptr;
    QPushButton *m_third = nullptr;
};

}  // namespace twq::aircraft::squawkwindows
