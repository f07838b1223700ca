#pragma once

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Handlers.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::aircraft {

// The major systems of an aircraft, numbered as everywhere in the maintenance records.
enum MajorSystem { sysAirframe = 0, sysEngine1, sysEngine2, sysEngine3, sysEngine4, sysAPU, sysAC };
inline constexpr int SystemCount = 7;

// An aircraft's totals as they stood at a date (see AircraftTimeToDate).
struct AircraftTotals
{
    double afHrs = 0;
    qint64 afLdgs = 0;
    double engineHrs[4] = {0, 0, 0, 0};
    qint64 engineCycles[4] = {0, 0, 0, 0};
    double apuHrs = 0;
    qint64 apuCycles = 0;
    double acHrs = 0;
    qint64 acCycles = 0;
};

// The record rules of the aircraft tables of the data module: the aircraft (tblAircraft and its
// second cursor tblAircraftW), its airframe/engine log (tblAcftLog) and its engine records
// (tblAcftEngines).
//
// - Totals that follow from others are set as soon as a source field changes (engine times are
//   the airframe's shifted by the installation offset; APU and air-conditioner totals are the
//   time at installation plus the time since; the installation moments and a log entry's
//   EntryDateTime are date plus time), so a window shows them before the post.
// - Calculated fields: the VOR check's due date, the engines' time since installation and the
//   remaining life of engines, APU and air conditioner (empty when no limit is set).
// - A post of an edited aircraft writes the changes of its installation data into History,
//   newest block on top; a changed APU or air-conditioner installation moment makes the times
//   be rebuilt after the post, and every aircraft post brings its maintenance items up to date.
// - Log entries are added only through NewAircraftLogEntry (or the module's InsertRecord, as
//   flight closing does); a post that changes a time, a count, the date or Void, and a delete
//   of an entry that was not void, rebuild the aircraft's times, its maintenance items and its
//   MEL flight days, once per change. While an operation posts on its behalf (a flight being
//   closed: Intent::PostOnBehalf) neither starts the chain: the operation runs it once at its end.
//
// The rebuilds are stored scripts, each in its own transaction: a failing one is reported
// ("<script> failed! ADS/SQL ERROR: …"), leaves its tables as they were, and the chain goes on.
//
// Construct it before the aircraft tables open: dataset handlers go on at once, field handlers
// and the calculated fields when adcOps connects (at once when it already is). The module and
// the options must outlive it; its handlers go with it.
class AircraftRules : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AircraftRules)

public:
    AircraftRules(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent = nullptr);
    ~AircraftRules() override;

    // True when the aircraft list has no current record.
    bool GetAircraftIsEmpty() const;
    // The current totals of system 0..6 of the current aircraft (the air conditioner has no
    // cycles). False, with zeros, for another number or when there is no current aircraft.
    bool GetSystemTimes(int system, double &hours, qint64 &cycles) const;
    // "Airframe", "Engine 1" … "Engine 4", "APU", "A/C"; empty for another number.
    static QString GetSystemName(int system);
    // Seven lines, one per system: its name, a tab and its number.
    static void FillSystemList(QStringList &list);

    // The rebuilds. `acftNo` "~" means the current aircraft; UpdateMaintenance and
    // UpdateMELFlightDays without one (empty) work on every aircraft. False when the script
    // failed (after the message) or there was no aircraft to work on.
    bool UpdateAircraftTimes(const QString &acftNo = QStringLiteral("~"));
    bool UpdateMaintenance(const QString &acftNo = QString());
    bool UpdateMELFlightDays(const QString &acftNo = QString());
    // The aircraft's totals counting only its log entries dated up to `date`; nothing when the
    // aircraft is unknown or the script fails (after the message).
    std::optional<AircraftTotals> AircraftTimeToDate(const QString &acftNo, const QDate &date);

    // Adds a log entry to the current aircraft with the insert allowance set around the insert
    // (the only way besides flight closing); a hand-made entry (Shop::Yes) is marked as shop
    // work. The entry stays in insert state. False when refused (no current aircraft).
    enum class Shop { No, Yes };
    bool NewAircraftLogEntry(Shop shop);

    // The explanation the next History block of a system quotes: attached to E<n>_Inst_Date,
    // APU_Inst_Date or AC_Inst_Date (a system-change work card attaches "RE: W/O # <id>").
    // Cleared when the aircraft is posted or cancelled.
    void SetExplanation(const QString &installDateField, const QString &text);

    // Whether a post found an installation moment changed; cleared by the rebuild after it.
    bool installTSChanged() const { return m_installTSChanged; }

    // Stored script ids.
    static const QString scriptUpdAcftTime, scriptAcftTimeToDate, scriptUpdMaintAcft, scriptUpdMaintAll,
        scriptUpdFDaysAcft, scriptUpdFDaysAll;

signals:
    // Each stored script run, after it ran (also when it failed).
    void scriptRun(const QString &scriptId);
    // Status line for the working window while a rebuild runs.
    void workingStatus(const QString &text);

private:
    struct InstallSnapshot
    {
        bool taken = false;
        QHash<QString, QVariant> values;
    };
    struct LogSnapshot
    {
        QHash<QString, QVariant> values;
        QString acftNo;
        bool valid = false;
    };

    void installFields();
    void installAircraftRules(dbmanage::Table &aircraft);
    void installLogRules();
    void installEngineRules();
    void addCalculatedFields();
    void hook(dbmanage::Table &table, const QString &field, std::function<void(dbmanage::Dataset &)> rule);

    void aircraftDefaults(dbmanage::Dataset &ds);
    void aircraftCalcFields(dbmanage::Dataset &ds) const;
    void engineTotals(dbmanage::Dataset &ds);
    void apuTotals(dbmanage::Dataset &ds);
    void acTotals(dbmanage::Dataset &ds);
    void writeHistory(dbmanage::Dataset &ds);
    void afterAircraftPost(dbmanage::Dataset &ds);
    void logDefaults(dbmanage::Dataset &ds);
    LogSnapshot logSnapshot(const dbmanage::Dataset &ds) const;
    void afterLogPost(dbmanage::Dataset &ds);
    void runUpdateChain(const QString &acftNo);
    void backToEntry(const QVariant &entry, const QVariantList &entryKey);

    QString resolveAircraft(const QString &acftNo) const;
    bool runScript(const QString &scriptId, const QStringList &params, const QString &acftNo);
    void refreshIfOpen(const QString &component);
    QString stamp() const;

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    dbmanage::Table *m_aircraft = nullptr;
    dbmanage::Table *m_aircraftW = nullptr;
    dbmanage::Table *m_log = nullptr;
    dbmanage::Table *m_engines = nullptr;
    QHash<const dbmanage::Dataset *, InstallSnapshot> m_install;  // per aircraft cursor
    QHash<QString, QString> m_explanations;
    bool m_installTSChanged = false;
    LogSnapshot m_logSnapshot;
    QString m_logAcftNo;      // the entry's aircraft, remembered before post and delete
    QString m_shownAircraft;  // the aircraft the log was last moved for
    bool m_fieldsInstalled = false;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::aircraft
