#pragma once

#include "flights/CrewCandidates.h"
#include "flights/NewFlights.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace twq::core {
class TdmOps;
enum class Tell;
}  // namespace twq::core
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::pilots::currency {
class TdmCurrency;
}

namespace Ui {
class TdlgNewLog;
}

namespace twq::flights::launch {

// "Launch A New Flight": four pages (aircraft, airports, crew, flight number and date) that
// collect a flight in a NewFlightPlan. Nothing is written here; after OK the caller creates the
// flight from legs() with NewFltLog. The rules are NewFlightPlan's; this class binds and shows.
class TdlgNewLog : public QDialog
{
    Q_OBJECT

public:
    TdlgNewLog(core::TdmOps &dm, core::options::OptionsRecord &options, pilots::currency::TdmCurrency *currency,
               QWidget *parent = nullptr);
    ~TdlgNewLog() override;

    // The add-airport dialog: given the typed identifier, returns the identifier of the airport
    // added, or empty when cancelled. Without one, unknown identifiers are refused with a message.
    void setAddAirport(std::function<QString(const QString &typed)> addAirport)
    {
        m_addAirport = std::move(addAirport);
    }

    // Whether the user may view the records of the pilot with this Pilot_ID, telling the user of
    // a refusal when asked to (Tell::User on the expand click, Tell::Quiet while the selection
    // moves). The crew page's block totals and 293 due dates need it; without one they stay shut.
    void setMayOpenPilot(std::function<bool(const QString &pilotId, core::Tell tell)> mayOpenPilot)
    {
        m_mayOpenPilot = std::move(mayOpenPilot);
    }

    const NewFlightPlan &plan() const { return m_plan; }
    const QList<NewLeg> &legs() const { return m_plan.legs(); }

    // For tests and the dispatcher's keys alike.
    int page() const;
    bool goNext();
    bool goPrev();
    bool chooseAircraft(const QString &acftId);
    bool addAirportTyped(const QString &typed);
    bool selectPilot(const QString &pilotNo);
    void selectLeg(int legIndex);
    bool assignSelectedPilot(int position);
    QString pilotTooltip(const QString &pilotNo, const QString &column) const;
    QColor pilotBackground(const QString &pilotNo, const QString &column) const;
    void setFlightNo(const QString &flightNo);
    void takeNextNumber();
    bool pressOk();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The workstation's settings of this window (section "dlgNewLog" of the settings file).
    void loadSettings();
    void saveSettings();
    void loadAircraft();
    void showAircraftDetails();
    void loadAirports();
    void searchAirport(const QString &text);
    void loadPilots();
    void showLegs();
    void showRoute();
    void updateButtons();
    void enterPage(int page);
    void loadStandardRoute();
    void removeSelectedAirports();
    void duplicateLeg();
    int currentLeg() const;
    QString selectedPilot() const;
    bool airportExists(const QString &id) const;
    QString pilotName(const QString &pilotNo) const;
    const CrewCandidate *candidate(const QString &pilotNo) const;
    // The two panels of the selected pilot (block totals, 293 due dates).
    void expandPanel(QToolButton *button, bool expand);
    void selectedPilotChanged();
    void showPanels();
    void showBlockTotals(const QString &pilotNo);
    void showDueDates(const QString &pilotNo);
    bool mayViewPilot(const QString &pilotNo, core::Tell tell) const;

    std::unique_ptr<Ui::TdlgNewLog> m_ui;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    pilots::currency::TdmCurrency *m_currency;
    std::function<QString(const QString &)> m_addAirport;
    std::function<bool(const QString &, core::Tell)> m_mayOpenPilot;
    NewFlightPlan m_plan;
    QList<LaunchAircraft> m_aircraftList;
    // The pilot list: the crew candidates for the chosen aircraft.
    QList<CrewCandidate> m_pilots;
    // The pilot the open panels show and whether the user may see that pilot's records.
    QString m_panelPilot;
    bool m_panelAllowed = false;
    bool m_closingOk = false;
    bool m_changingPage = false;
};

}  // namespace twq::flights::launch
