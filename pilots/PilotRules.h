#pragma once

#include "core/datamodule/RecordChoices.h"
#include "core/datamodule/TdmOps.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::pilots {

// The logbook's three views: every entry, the entries flown in the system, the carried-forward
// totals.
enum class LogbookTag { ltAll, ltRecent, ltInitial };

// The record rules of the pilot tables of the data module: pilots (tblPilots), their ratings
// (tblRatings), check rides (tblChkRides), logbook (tblPilotLog), per-diem log (tblPDLog), and
// the insert guard of the duty shift, day-off and schedule tables. It installs the keys and
// defaults of new records, the insert guard of every detail table (rows come only through the
// operations below or the module's InsertRecord, and only under a pilot), the duplicate pilot
// ID message, the due-date computations of medicals, ratings and check rides, the logbook's
// Block_Time rule and aircraft copies; and it offers the pilot operations (new pilot, delete,
// reorder check rides, the open-flight test, archive and restore, locate by Pilot_ID).
//
// Construct it before the tables open, after the flight rules (the logbook's Day_Hrs/Nit_Hrs
// rule is theirs). Field handlers go on when adcOps connects. The module and the options must
// outlive it. Operations answer false when refused and say why through the module's ui.
class PilotRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PilotRules)

public:
    PilotRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent = nullptr);
    ~PilotRules() override;

    // --- pilots ------------------------------------------------------------------------------------
    // The pilot's calculated Name: the first name without surrounding blanks (characters below
    // code 33), a blank, the last name.
    static QString PilotName(const QString &firstName, const QString &lastName);
    // True when the pilot view has no current record.
    bool PilotsIsEmpty() const;
    // Makes a pilot with ID `pilotId` (upper-cased and trimmed; blank: nothing, false), a
    // 24-hour limit of 10 hours, two ratings (AIR/SEL, AIR/MEL) and the instrument (297) and
    // route (299) check rides, all in one transaction. The new pilot is current.
    bool NewPilot(const QString &pilotId);
    // Deletes the current pilot with every dependent row in one transaction. A pilot that any
    // flight leg names as crew (archived legs included) is refused and nothing is removed.
    bool DeletePilot();
    // True when no leg of an open flight names the pilot in any crew position.
    bool NoOpenFlights(const QString &pilotNo) const;
    // Moves the pilot's dependent rows to the archive tables and marks the pilot archived; the
    // other way back. Refused for an unknown key, and (archive) for a pilot on an open flight.
    bool ArchivePilot(const QString &pilotNo);
    bool RestorePilot(const QString &pilotNo);
    // The archived pilots a restore offers: key and "First Last", by name.
    QList<core::RecordChoice> ArchivedPilots() const;
    // Positions the pilot view on the pilot with this Pilot_ID (through index BYID, which is
    // given back afterwards). False when there is none.
    bool LocatePilotByID(const QString &pilotId);

    // The hook of the currency work: runs after every post of a rating, check ride, duty shift
    // or logbook entry, every post or delete of a day off, and after archive or restore.
    void InvalidatePilotCurrency();
    void SetCurrencyInvalidator(std::function<void()> invalidate) { m_invalidate = std::move(invalidate); }

    // --- detail records -----------------------------------------------------------------------------
    // The only ways to add a rating, check ride or logbook entry: each appends under the current
    // pilot with its defaults and leaves the new row in insert state. False when refused.
    bool InsertRating();
    bool InsertCheckRide();
    bool InsertLogbookEntry();
    // Swaps the current check ride's place with the previous (-1) or next (+1) one, in one
    // transaction; at either end a beep and false.
    bool MoveCheckRide(int direction);

    // The logbook view (a filter on InitializationRecord); setting the present one does nothing.
    void SetLogbookTag(LogbookTag tag);
    LogbookTag logbookTag() const { return m_logbookTag; }

    // --- the rules behind the fields, for whatever changes a date -----------------------------------
    void CalcMedicalExpDates(dbmanage::Dataset &pilot);
    void Calc293Due(dbmanage::Dataset &rating);
    void CalcChkRideDue(dbmanage::Dataset &checkRide);

    // Stored script ids used here.
    static const QString scriptArchive1, scriptArchive2, scriptRestore1, scriptRestore2;

    static const QString duplicateIdMessage;
    static const QString referencedMessage;
    static const QString openFlightsMessage;

signals:
    void currencyInvalidated();

private:
    void installFields();
    void installPilotRules();
    void installDetailGuards();
    void blockTimeChanged(dbmanage::Dataset &entry);
    void aircraftChanged(dbmanage::Dataset &entry);
    bool insertDetail(const QString &component);
    bool knownPilot(const QString &pilotNo) const;
    bool referencedByLegs(const QString &pilotNo) const;
    bool runScripts(const QString &first, int firstTargets, const QString &second, int secondTargets,
                    const QString &pilotNo);
    void refreshIfOpen(const QString &component);
    QDate today() const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    dbmanage::Table *m_pilots = nullptr;
    dbmanage::Table *m_ratings = nullptr;
    dbmanage::Table *m_checkRides = nullptr;
    dbmanage::Table *m_logbook = nullptr;
    LogbookTag m_logbookTag = LogbookTag::ltAll;
    int m_nextSeqNo = 1;  // SeqNo of the check ride being inserted
    bool m_fieldsInstalled = false;
    std::function<void()> m_invalidate;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::pilots
