#pragma once

#include <QDialog>

#include <memory>

namespace twq::core {
class TdmOps;
}
namespace twq::core::login {
class UserSession;
}
namespace twq::core::options {
class OptionsRecord;
}

namespace twq::aircraft {
class AircraftOps;
}

namespace twq::aircraft::window {

namespace Ui {
class TdlgAcftLog;
}

// "Aircraft Log Entry: <tail number>": one entry of the airframe/engine log, on the log table's
// current record. Its three buttons read "Edit", "New", "Close" while browsing and "Save",
// "Save && Close", "Cancel" while editing. Only shop entries are edited here; entries written
// by closing a flight are shown read-only. Closing the dialog in edit saves first.
class TdlgAcftLog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgAcftLog)

public:
    TdlgAcftLog(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                core::login::UserSession &session, QWidget *parent = nullptr);
    ~TdlgAcftLog() override;

    // The background of the entry fields while a shop entry is shown (not edited).
    static QColor shopColour();

    QString buttonText(int button) const;  // 0..2
    bool buttonEnabled(int button) const;
    // The buttons, as a user presses them.
    void pressButton(int button);
    // "Add Comment" with the text of the comment box.
    void AddComment(const QString &comment);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void followState();
    bool save();
    void editOrSave();
    void newOrSaveAndClose();
    void cancelOrClose();

    std::unique_ptr<Ui::TdlgAcftLog> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    AircraftOps &m_ops;
    core::login::UserSession &m_session;
};

}  // namespace twq::aircraft::window
