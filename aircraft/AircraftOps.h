#pragma once

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Handlers.h"
#include "dbmanage/engine/MemTable.h"
#include "dbmanage/engine/Query.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

#include <functional>
#include <memory>

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::aircraft {

class AircraftRules;

// What the New Aircraft wizard edits before anything is written: one in-memory record with the
// aircraft's identity, its installation data, whether it has a Hobbs meter, an APU and an air
// conditioner, and the baseline totals from which its log starts.
//
// Setting Mfg_Date copies it into every installation date. The record is open with its one row
// in edit from construction on, with the defaults set.
class NewAircraftRecord
{
public:
    enum class Page { Description, Installation, Baseline };

    NewAircraftRecord();
    ~NewAircraftRecord();
    NewAircraftRecord(const NewAircraftRecord &) = delete;
    NewAircraftRecord &operator=(const NewAircraftRecord &) = delete;

    dbmanage::MemTable &record() { return *m_record; }
    const dbmanage::MemTable &record() const { return *m_record; }
    // The required fields of the page that are still missing, in the order of the page.
    QStringList missingFields(Page page) const;
    bool hasHobbs() const;
    bool hasAPU() const;
    bool hasAC() const;
    int engineCount() const;  // 0 while not a number from 1 to 4
    // Where the number of engines of a type comes from: choosing a type then takes it.
    void setEnginesOfType(std::function<int(const QString &)> lookup) { m_enginesOfType = std::move(lookup); }

private:
    std::function<int(const QString &)> m_enginesOfType;
    std::unique_ptr<dbmanage::MemTable> m_record;
    dbmanage::Subscriptions m_handlers;
};

// The commands that act on a whole aircraft or on its airframe/engine log: creating an aircraft
// with its baseline entry, recalculating its totals, voiding, restoring and deleting shop entries,
// and deleting an aircraft with everything recorded for it. The permission tests and the
// questions to the user stay with the caller; refusals and failures are reported through the
// module's DataModuleUi.
//
// Construct it after the AircraftRules and before the aircraft tables open (its field rules go
// on when adcOps connects, at once when it already is).
class AircraftOps : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AircraftOps)

public:
    AircraftOps(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftRules &rules,
                QObject *parent = nullptr);
    ~AircraftOps() override;

    AircraftRules &rules() const { return m_rules; }

    // Writes the aircraft of the wizard and its baseline log entry in one transaction and makes
    // the aircraft current; the times are then rebuilt from the log. On any failure nothing is
    // kept, the message says why, and the answer is empty; else the new Acft_No.
    QString NewAircraft(const NewAircraftRecord &wizard);

    // The current log entry: whether there is one, whether it is a shop entry, whether void.
    bool HasLogEntry() const;
    bool LogEntryIsShop() const;
    bool LogEntryIsVoid() const;
    // "Void" or "Restore": what VoidRestoreLogEntry does to the current entry.
    QString VoidActionOfLogEntry() const;
    // Voids a shop entry, or restores a void one, with the reason as the top line of its remarks.
    // Refused for entries of flights ("Only "Shop" entries can be voided/restored.").
    bool VoidRestoreLogEntry(const QString &reason);
    // Deletes the current shop entry (retrying a locked record).
    bool DeleteLogEntry();
    // Adds a shop entry to the current aircraft; it stays in insert for the caller to fill.
    bool NewShopEntry();

    // Rebuilds the current aircraft's times and then its maintenance items.
    bool RecalculateTotals();

    // Whether any pilot logbook entry or flight log names the aircraft.
    bool AircraftIsReferenced(const QString &acftNo) const;
    // Deletes the current aircraft and every record kept for it, in one transaction. Refused
    // ("Item is referenced elsewhere in the database. Unable to erase") when referenced.
    bool DeleteAircraft();

    // The look-up lists of the aircraft record (code and description), opened on first use.
    dbmanage::Query &categories();
    dbmanage::Query &classes();
    dbmanage::Query &types();
    // Reads the look-up lists again (after they were edited).
    void RefreshLists();
    // The archived aircraft, each as its Acft_No and "(<Acft_SN or ->) <tail number>".
    QList<std::pair<QString, QString>> ArchivedAircraft() const;
    // The number of engines of a type of the list; 0 when the type is not there.
    int EnginesOfType(const QString &type) const;

    static const QString referencedMessage;
    static const QString shopOnlyVoidMessage;
    static const QString shopOnlyDeleteMessage;

private:
    void installFields();
    dbmanage::Query &lookup(std::unique_ptr<dbmanage::Query> &query, const QString &sql);
    QString stamp() const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    AircraftRules &m_rules;
    dbmanage::Table *m_aircraft = nullptr;
    dbmanage::Table *m_log = nullptr;
    std::unique_ptr<dbmanage::Query> m_categories, m_classes, m_types;
    bool m_fieldsInstalled = false;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::aircraft
