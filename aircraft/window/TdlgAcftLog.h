#pragma once

#include "core/datamodule_ui/RecordDialog.h"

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
// current record, with the three buttons of a record dialog. Only shop entries are edited here
// (ALMod; New adds a shop entry under ALIns); entries written by closing a flight are shown
// read-only. Closing the dialog in edit saves first.
class TdlgAcftLog : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgAcftLog)

public:
    TdlgAcftLog(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                core::login::UserSession &session, QWidget *parent = nullptr);
    ~TdlgAcftLog() override;

    // The background of the entry fields while a shop entry is shown (not edited).
    static QColor shopColour();

    // "Add Comment" with the text of the comment box.
    void AddComment(const QString &comment);

protected:
    bool insertRecord() override;
    bool mayEdit() override;
    bool mayInsert() override;
    bool rowEditable() const override;
    void updateState() override;

private:
    std::unique_ptr<Ui::TdlgAcftLog> m_ui;
    core::options::OptionsRecord &m_options;
    AircraftOps &m_ops;
    core::login::UserSession &m_session;
};

}  // namespace twq::aircraft::window
