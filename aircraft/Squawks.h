#pragma once

#include "aircraft/MaintView.h"
#include "aircraft/MelRules.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Handlers.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::aircraft {

class AircraftRules;

// DMIs (deferred maintenance items) and carry-overs share one table, told apart by
// Record_Type "D" or "C".
enum class DeferralKind { DMI, Carryover };

// A line of an aircraft's squawk history as lists show it: the squawk number
// (SquawkRules::SquawkNumberFor), reported and resolved dates, description and action in one line.
struct SquawkLine
{
    QString number;
    QDate reported;
    QString description;
    QDate resolved;
    QString action;
};
// The aircraft's squawks, newest report first. Throws EngineError.
QList<SquawkLine> AircraftSquawkLines(const dbmanage::Connection &connection, const QString &acftNo);

// The record rules of an aircraft's squawks (tblSquawk) and of its DMIs and carry-overs
// (tblDMI, tblCarryOver), and their operations.
//
// - Squawks, DMIs and carry-overs are added only through NewSquawk, NewDMI and NewCarryover
//   (and, for squawks, PostFlightSquawk while a flight is being closed); any other insert is
//   called off quietly, as is one without a current aircraft.
// - A new squawk takes the next running number of its aircraft (RecordNo: one more than the
//   highest of all its squawks, whatever the list shows), the aircraft's airframe hours and
//   today's date; category "-", unit "D". A squawk posted without a squawk number gets
//   "<flight number>-<sequence>", or "Shop" when it came from no flight.
// - The category and deadline rules of MelRules apply to its MEL fields.
// - After a squawk deferred in flight days is posted, the aircraft's flight days are counted
//   again (AircraftRules::UpdateMELFlightDays): a flight day is a date on which the aircraft
//   log holds a non-void entry made by flight posting (not shop work), after the day the
//   squawk was reported.
// - Calculated Status of all three: "Resolved", "Scheduled" (a work card is open) or "Pending".
//
// Construct it after the aircraft rules and before the aircraft tables open. The module, the
// options and the aircraft rules must outlive it; its handlers go with it.
class SquawkRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SquawkRules)

public:
    SquawkRules(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &aircraft,
                QObject *parent = nullptr);
    ~SquawkRules() override;

    // --- adding -------------------------------------------------------------------------------
    // Appends to the current aircraft's list; the record stays in insert state. False when
    // refused (no current aircraft, the list closed, a pending record that will not post), after
    // the message where there is one.
    bool NewSquawk();
    bool NewDMI() { return NewDeferral(DeferralKind::DMI); }
    bool NewCarryover() { return NewDeferral(DeferralKind::Carryover); }
    bool NewDeferral(DeferralKind kind);
    // A DMI or carry-over made from the current squawk: its log sheet is the squawk number,
    // reported and due dates, and description are the squawk's. Left in insert state for the
    // dialog. False when there is no squawk or the insert was refused.
    bool CreateDeferralFromSquawk(DeferralKind kind);

    // Flight closing: appends the aircraft squawk made from a flight squawk (the current
    // record of `flightSquawk`) of aircraft `acftNo` on flight `flightNo` with the flight's
    // airframe hours, posts it, and marks the flight squawk posted. Meant for the closing
    // transaction: it throws (EngineError, DataModuleError) on any failure so that the caller
    // rolls everything back, and starts no flight-day count (closing runs the update chain
    // once at its end).
    void PostFlightSquawk(dbmanage::Dataset &flightSquawk, const QString &acftNo, const QString &flightNo,
                          std::optional<double> airframeHours);

    // --- resolving ----------------------------------------------------------------------------
    // On a record in edit (work-card recording calls them): sets the date of correction (or
    // closing) and puts "<stamp> -- Squawk Resolved - <text>" ("<stamp> -- DMI Resolved - …",
    // "… Carryover Resolved - …") on top of the corrective action. ResolveSquawk also clears the
    // squawk's open work card. False (nothing changed) when the record is not in edit or the
    // date is invalid.
    bool ResolveSquawk(const QString &text, const QDate &date);
    bool ResolveDMICO(dbmanage::Table &table, const QString &text, const QDate &date);

    // --- numbering ----------------------------------------------------------------------------
    // The running number the next squawk of `acftNo` gets: one more than the highest, over all of
    // its squawks.
    int NextSquawkNumber(const QString &acftNo) const;
    // "<flight number>-<sequence>" for a squawk that came from a flight; "Shop" when both are
    // empty.
    static QString SquawkNumberFor(const QString &flightNo, const QString &seqNo);
    // Gives the current aircraft's squawks the running numbers 1, 2, 3 … in the order they were
    // made, whatever the list shows, in one transaction: a squawk that cannot be locked leaves
    // every number as it was (with the lock message). The list keeps its view and record.
    bool RenumberSquawks();

    // --- views --------------------------------------------------------------------------------
    // Kept as "SquawkView", "DMIView" and "CarryoverView" of the workstation settings.
    void SetSquawkView(TMaintView view);
    void SetDMIView(TMaintView view) { SetDeferralView(DeferralKind::DMI, view); }
    void SetCarryoverView(TMaintView view) { SetDeferralView(DeferralKind::Carryover, view); }
    void SetDeferralView(DeferralKind kind, TMaintView view);
    TMaintView squawkView() const { return m_squawkView; }
    TMaintView deferralView(DeferralKind kind) const;
    static QString squawkViewFilter(TMaintView view);
    static QString deferralViewFilter(DeferralKind kind, TMaintView view);

    // --- state of a listed row -----------------------------------------------------------------
    // Whether the squawk of that row of a squawk list has reached its MEL deadline (against
    // today and the current aircraft's airframe hours), and likewise for a DMI or carry-over
    // list's due date. False for a row that is not there.
    bool SquawkOverdueAt(const dbmanage::Dataset &squawks, int row) const;
    bool DeferralOverdueAt(const dbmanage::Dataset &deferrals, int row) const;

    dbmanage::Table &squawks() const { return *m_squawks; }
    dbmanage::Table &deferrals(DeferralKind kind) const;
    static QString deferralComponent(DeferralKind kind);
    // "DMI" or "Carryover", as messages and captions name them.
    static QString deferralName(DeferralKind kind);

private:
    void installFields();
    void installSquawkRules();
    void installDeferralRules(dbmanage::Table &table, DeferralKind kind);
    void squawkDefaults(dbmanage::Dataset &ds);
    void afterSquawkPost(dbmanage::Dataset &ds);
    bool noAircraft() const;
    QString currentAircraft() const;
    QString stamp() const;
    void applyView(dbmanage::Table &table, const QString &filter);

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    AircraftRules &m_aircraftRules;
    dbmanage::Table *m_aircraft = nullptr;
    dbmanage::Table *m_squawks = nullptr;
    dbmanage::Table *m_dmis = nullptr;
    dbmanage::Table *m_carryovers = nullptr;
    TMaintView m_squawkView = mvAll;
    TMaintView m_dmiView = mvAll;
    TMaintView m_carryoverView = mvAll;
    bool m_fieldsInstalled = false;
    bool m_postedFlightDays = false;  // the squawk being posted is deferred in flight days
    QString m_postedAcftNo;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::aircraft
