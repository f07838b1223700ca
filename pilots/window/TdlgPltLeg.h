#pragma once

#include <QDialog>

#include <memory>

namespace twq::core {
class TdmOps;
}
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

// The logbook entry dialog: the current logbook row, edited in place. While browsing its
// buttons read Edit, New, Close; while editing Save, Save && Close, Cancel. Only typed entries
// can be edited; an entry a flight log wrote is shown read-only.
class TdlgPltLeg : public QDialog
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
    void FirstButton();   // Edit / Save
    void SecondButton();  // New / Save && Close
    void ThirdButton();   // Close / Cancel

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Ctrl with keypad "+" in an hours field fills it with the block time; Ctrl with keypad "-"
    // clears it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followState();
    bool postEntry();
    bool mayModify() const;
    bool typedEntry() const;
    void checkAirport(const QString &fieldName);
    void chooseAircraft();

    std::unique_ptr<Ui::TdlgPltLeg> m_ui;
    core::TdmOps &m_dm;
    PilotRules &m_rules;
    const core::login::UserSession &m_session;
    dbmanage::Table *m_log;
    bool m_initial;
    bool m_adding = false;  // the quick dialog of an airport or aircraft is open
};

}  // namespace twq::pilots::window
