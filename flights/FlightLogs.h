#pragma once

#include "core/datamodule/TdmOps.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::flights {

class LegTimeRules;

// The list filter of the flight log window; the number is what the workstation settings keep.
enum FlightView { fvAll = 0, fvOpen = 1, fvClosed = 2 };

// The record rules of the flight tables of the data module: flights (tblFltLog), their legs
// (tblFltLeg), passengers (tblPassenger), flight squawks (tblFltSqk) and route templates
// (tblRoutes). It installs their dataset handlers (keys and defaults, the insert allowances,
// the close check, required fields, duplicate-key messages, renumbering), the flight's
// looked-up and calculated fields and the customer copy, and offers the flight operations
// (insert leg or squawk, delete, archive, restore, re-open, the list view).
//
// Construct it before the flight tables open: it adds fields to them when adcOps connects (at
// once when it already is). The module, the options and the leg time rules must outlive it.
// Its handlers run after those added before them (the stamp, sticky editing, the optional
// fields) and go with this object, whatever else goes first.
//
// Refusals raised inside handlers are DataModuleError with the text for the user (for example
// "Altering of closed Flight Logs is not permitted."); the operations below catch them, show
// them through the data module's ui and return false.
class FlightLogRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FlightLogRules)

public:
    FlightLogRules(core::TdmOps &dm, core::options::OptionsRecord &options, LegTimeRules &legTimes,
                   QObject *parent = nullptr);
    ~FlightLogRules() override;

    // Message boxes, beep and hourglass of the operations (the module's own ui is private to it).

    // --- operations ---------------------------------------------------------------------------
    // The only way to add a leg. legNumber 0: the last leg's number + 1 (1 for the first leg),
    // dated like the last leg; a given number, or the first leg, is dated today. An invalid
    // date takes that default. The new leg stays in insert state. False when refused (no
    // current flight, a closed flight — with the message — or a pending record that will not
    // post).
    bool InsertLeg(int legNumber = 0, const QDate &date = {});
    // Appends a flight squawk with its insert allowance; false when refused.
    bool InsertSquawk();
    // Raises DataModuleError "Altering of closed Flight Logs is not permitted." when the current
    // flight is closed.
    void CloseCheck() const;
    // True when the flight list holds no record (no current Log_No).
    bool FlightEmpty() const;
    // Deletes the current flight with its legs, squawks and passengers in one transaction; a
    // closed flight is refused with the close check's message.
    bool DeleteFlight();
    // Move a flight's legs, passengers and squawks to the archive tables and back, and set or
    // clear its Archived flag, all in one transaction. After a restore the flight is current.
    // These three refuse an empty key or one that names no flight, with a message, changing
    // nothing.
    bool ArchiveFlight(const QString &logNo);
    bool RestoreFlight(const QString &logNo);
    // Voids what closing the flight posted (logbook entries, duty shifts, per-diem rows, its
    // aircraft log entry) and opens it again; aircraft squawks stay. The tables closing writes
    // to are refreshed whatever the outcome.
    bool ReopenFlight(const QString &logNo);
    // Erases the weight-and-balance entries of the legs of flights dated before `before`.
    bool ClearWeightAndBalance(const QDate &before);
    // The keys of the closed flights having any leg dated before `before`, in key order.
    QStringList ClosedFlightsDatedBefore(const QDate &before);
    // Gives every later leg of the flight the current leg's crew, position by position; an empty
    // position of the current leg leaves the later legs' one alone. One transaction: a leg that
    // cannot be edited undoes the whole copy, quietly (false). The current leg stays current.
    bool CopyCrewToFollowingLegs();

    // The flight list's view; kept as "FltLogView" of the module's workstation settings and
    // written to the settings file at once when one is bound.
    void SetFlightView(FlightView view);
    FlightView flightView() const { return m_view; }
    // Applies the view the workstation settings hold (after they are bound).
    void LoadFlightView();
    static QString flightViewFilter(FlightView view);
    // The archived flights for the chooser of a restore: Rec_No (the key) and Description
    // (flight number "--" route), newest flight number first.
    static QString archivedFlightsStatement();

    // The crew name shown for a pilot: trimmed last name, ", ", first initial and ".".
    static QString LastFI(const QString &lastName, const QString &firstName);

    // Stored script ids used here.
    static const QString scriptArchive1, scriptArchive2, scriptRestore1, scriptRestore2;
    static const QString scriptOpenFlight, scriptClearWB;

signals:
    // Notifications for the flight log window, after the module's own handling.
    void flightStateChanged();
    void flightViewChanged();
    void legInserted();  // at the end of InsertLeg
    void legDeleted();   // after the remaining legs are renumbered
    void legStateChanged();
    void flightSquawkStateChanged();
    void passengerStateChanged();
    void routeStateChanged();
    // Status line for the working window while a long operation runs.
    void workingStatus(const QString &text);

private:
    void installFields();
    void addFlightFields();
    void addLegFields();
    void installFlightRules();
    void installLegRules();
    void installPassengerRules();
    void installSquawkRules();
    void installRouteRules();
    void connectNotifications();

    void flightCalcFields(dbmanage::Dataset &flight) const;
    void legCalcFields(dbmanage::Dataset &leg) const;
    void legDefaults(dbmanage::Dataset &leg);
    void checkRequiredLegFields(dbmanage::Dataset &leg) const;
    void squawkDefaults(dbmanage::Dataset &squawk);
    void customerChanged(dbmanage::Field &customerNo);
    void copyCustomerToLegs();
    dbmanage::ErrorAction duplicateKey(dbmanage::Dataset &ds, const dbmanage::EngineError &e, const QString &message);
    // Gives `numberField` the values 1, 2, … in the table's current order, in one transaction.
    bool renumber(dbmanage::Table &table, const QString &keyField, const QString &numberField);
    struct ScriptCall
    {
        QString scriptId;
        QStringList params;
        QVariant value;
    };
    // True when `logNo` names a flight record; otherwise says why not and answers false.
    bool knownFlight(const QString &logNo) const;
    bool postPending();
    bool runScripts(const QList<ScriptCall> &calls);
    void refreshIfOpen(const QString &component);

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    LegTimeRules &m_legTimes;
    dbmanage::Table *m_flights = nullptr;
    dbmanage::Table *m_legs = nullptr;
    dbmanage::Table *m_passengers = nullptr;
    dbmanage::Table *m_squawks = nullptr;
    dbmanage::Table *m_routes = nullptr;
    FlightView m_view = fvAll;
    bool m_fieldsInstalled = false;
    int m_nextRecordNo = 1;              // RecordNo of the squawk being inserted
    dbmanage::Subscriptions m_handlers;  // ours on the tables and fields, gone with this object
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace twq::flights
