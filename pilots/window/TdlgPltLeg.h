#pragma once

#include "core/datamodule_ui/RecordDialog.h"

#include <memory>

namespace twq::core {
class TdmOps;
enum class Tell;
}  // namespace twq::core
namespace twq::core::login {
class UserSession;
}
namespace twq::dbmanage {
class Table;
}

namespace twq::pilots {
class PilotRules;
}

namespace twq::pilots::window {

namespace Ui {
class TdlgPltLeg;
}

// The logbook entry dialog: the current logbook row, edited in place with the three buttons of a
// record dialog. Only typed entries can be edited; an entry a flight log wrote is shown
// read-only.
class TdlgPltLeg : public core::datamodule_ui::RecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgPltLeg)

public:
    TdlgPltLeg(core::TdmOps &dm, PilotRules &rules, const core::login::UserSession &session, QWidget *parent = nullptr);
    ~TdlgPltLeg() override;

    // Edit needs a typed entry (no flight log behind it), a browsing record and the right to
    // modify the pilot.
    bool editAvailable() const;

    // The buttons, as the user presses them.
    void FirstButton() { pressButton(0); }   // Edit / Save
    void SecondButton() { pressButton(1); }  // New / Save && Close
    void ThirdButton() { pressButton(2); }   // Close / Cancel

protected:
    bool insertRecord() override;
    bool rowEditable() const override;
    QString caption() const override;
    void updateState() override;
    // Ctrl with keypad "+" in an hours field fills it with the block time; Ctrl with keypad "-"
    // clears it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayModifyPilot(core::Tell tell) const;
    bool typedEntry() const;
    void checkAirport(const QString &fieldName);
    void chooseAircraft();

    std::unique_ptr<Ui::TdlgPltLeg> m_ui;
    PilotRules &m_rules;
    const core::login::UserSession &m_session;
    dbmanage::Table *m_log;
    bool m_initial;
    bool m_adding = false;  // the quick dialog of an airport or aircraft is open
};

}  // namespace twq::pilots::window
