#pragma once

#include "dbmanage/engine/Handlers.h"
#include "flights/LegTimesCalc.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace twq::dbmanage {
class Dataset;
class Field;
class Table;
}  // namespace twq::dbmanage

namespace twq::core {
class TdmOps;
namespace options {
class OptionsRecord;
}
}  // namespace twq::core

namespace twq::flights {

// The time rules of flight legs (tblFltLeg) and pilot logbook entries (tblPilotLog), and the
// APU and A/C meter rules of the aircraft log (tblAcftLog): as the user types, each leg or
// entry gets the dates of its events across midnight, block and flight time in tenths, zulu
// times, the sun windows and distance of its airports, day or night for takeoff and landing,
// night or day hours, meter differences and the airframe and engine figures.
//
// The rules are field-change handlers of those tables. Each stands still while an operation runs
// as a batch or posts on behalf (core::Intent; so a routine that writes many fields starts no
// rules), except
// the airframe/engine figures and the commercial-time flag, which follow their sources always.
// A rule that writes fields which would start further rules runs as a batch while it writes
// them; block, flight and zulu times are written outside it on purpose, so that the flight
// time feeds the airframe figures and the zulu in time the day/night rule.
//
// The leg table's dataset handlers belong to the flight log rules; they call
// PostLegWithFollowingLegs before a leg is posted and ChainFollowingLegs after.
//
// Airport records get their decimal coordinates here too (CalcDecLat, CalcDecLong).
//
// The handlers are installed on the tables' fields when adcOps is connected (at once when it
// already is); fields keep them across reconnects. The data module and the options must outlive
// this object, which removes its handlers when destroyed.
// The main window's three auto-adjust toggles: what a posted leg carries to the legs after it.
struct LegChaining
{
    bool dates = true;     // the in date (and a following out before it moves on by days)
    bool airports = true;  // the arrival airport becomes the next departure airport
    bool meters = true;    // Hobbs, APU and airframe readings in become the next readings out
};

class LegTimeRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(LegTimeRules)

public:
    LegTimeRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent = nullptr);
    ~LegTimeRules() override;

    // The rules, on the current record of a leg or logbook dataset (a leg is told by its
    // Leg_No field). The field handlers call them; they may be called directly as well.
    void CalcOutInBlockFlight(dbmanage::Dataset &ds);
    // The same for a change of `changed`; when that is Dep_Date, Time_Out or Time_In and is now
    // empty, the block, flight and zulu times computed from it are cleared.
    void CalcOutInBlockFlight(dbmanage::Field &changed);
    void AdjustFltLegDates(dbmanage::Dataset &ds);
    void DutyChange(dbmanage::Dataset &ds);
    void CalcSunRiseSetDistPD(dbmanage::Dataset &ds);
    void CalcHobbsFlightTime(dbmanage::Dataset &ds);
    void CalcAPUHrs(dbmanage::Dataset &ds);
    void CalcACHours(dbmanage::Dataset &ds);
    void SetAcftFields(dbmanage::Dataset &ds);
    void Type_Of_TimeChange(dbmanage::Dataset &ds);
    // `changed` is Day_Hrs or Nit_Hrs of a logbook entry.
    void DayNitAdjust(dbmanage::Field &changed);
    // Airport records: Lat (Long) from the degree, minute and second fields and the hemisphere
    // letter; cleared while none of the three numbers is entered.
    void CalcDecLat(dbmanage::Dataset &ds);
    void CalcDecLong(dbmanage::Dataset &ds);

    // After a leg is posted: carries its in date, arrival airport and meter readings forward to
    // the following legs of the flight (as the three auto-adjust toggles ask), in one
    // transaction. A following leg that cannot be locked (2 attempts, no message) or posted
    // abandons the chaining and rolls it back whole, silently; the leg table then stands on the
    // leg it stood on before. Nothing happens with every toggle off, in batch mode, while a
    // flight is being closed or the timer posts, or while a chaining runs.
    void ChainFollowingLegs();
    bool isChaining() const { return m_chaining; }
    // The auto-adjust toggles, set by the program from the main window whenever one changes.
    const LegChaining &chaining() const { return m_chainingToggles; }
    void SetChaining(const LegChaining &toggles) { m_chainingToggles = toggles; }

    // For the leg table's before-post handler (its last step): when the post is one that
    // chains, writes the leg and chains the following legs in one transaction and settles the
    // post itself, so that a crash leaves the leg and its followers in step — both written or
    // neither. The chaining keeps its own savepoint after the leg's write: a following leg
    // that is locked rolls back the chaining alone, silently, and the leg stays posted. When
    // no chaining would run it does nothing and the post goes on as usual.
    void PostLegWithFollowingLegs(dbmanage::Dataset &leg);

    // The overnight rate the departure airport gives a leg dated `depDate`; nothing when the
    // airport is not in the airport table.
    std::optional<double> OvernightRateAt(const QString &airportId, QDate depDate) const;

private:
    struct Airport
    {
        double latitude = 0;
        double longitude = 0;
        bool hasCoordinates = false;
        AirportSeasons seasons;
    };

    void install();
    void uninstall();
    void hook(dbmanage::Table *table, const QString &fieldName, std::function<void(dbmanage::Field &)> handler);
    bool standingStill() const;
    std::optional<Airport> lookupAirport(const QString &id) const;
    int engineCount(const QString &logNo) const;
    void meterRule(dbmanage::Dataset &ds, const QString &meter);
    bool chainingWanted() const;
    bool chainFrom(dbmanage::Table &legs);
    void chainDate(dbmanage::Dataset &leg, QDate previousDateIn, calc::Moment previousInTs);

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    dbmanage::Subscriptions m_hooked;  // our handlers on the tables' fields
    LegChaining m_chainingToggles;
    bool m_chaining = false;
    bool m_postingLeg = false;
};

}  // namespace twq::flights
