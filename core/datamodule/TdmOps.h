#pragma once

#include "base/error/Error.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace twq::db::scripts {
class ScriptStore;
}

namespace twq::core {

// What the data module needs from the user interface. The module builds without QtWidgets, so
// the program (or a test) hands these in; an empty callback is skipped.
struct DataModuleUi
{
    std::function<void(const QString &)> error;  // an error box
    std::function<void(const QString &)> info;   // an information box
    std::function<void(const QString &)> warning;  // a warning box (a refused right, for one)
    std::function<void()> beep;
    std::function<void(bool)> busy;  // true: hourglass on; false: restore the cursor
};

// A refusal of the data module whose text is for the user (for example the presence marker's
// [1000] message or "DataSet is not an ADS Table!").
class DataModuleError : public twq::Error
{
public:
    static constexpr int Code = 8001;
    explicit DataModuleError(const QString &message) : Error(Code, message) {}
};

// The operations data module: owns the connections and every operational table and query, and
// carries the record conventions (keys, stamps, lock retries, inactivity post, stepping keys,
// row moves, cascade deletes, statements and stored scripts). Windows bind to its datasets and
// call its operations; they never run SQL.
//
// One instance per program, owned by the program; a test creates one on a temporary data
// folder and destroys it.
class TdmOps : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TdmOps)

public:
    explicit TdmOps(DataModuleUi ui = {}, QObject *parent = nullptr);
    ~TdmOps() override;

    // The callbacks the program handed in; the rules of every subsystem report through them.
    const DataModuleUi &ui() const { return m_ui; }
    // The hourglass for the lifetime of the object, whatever happens meanwhile.
    class BusyScope
    {
    public:
        explicit BusyScope(const TdmOps &dm) : m_ui(dm.m_ui)
        {
            if (m_ui.busy)
                m_ui.busy(true);
        }
        ~BusyScope()
        {
            if (m_ui.busy)
                m_ui.busy(false);
        }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        const DataModuleUi &m_ui;
    };

    // Connections: the data folder, the program folder (script store), the temporary folder.
    db::Connection adcOps;
    db::Connection adcHome;
    db::Connection adcSession;

    // --- connecting ---------------------------------------------------------------------------
    // Opens adcOps on the data folder and creates this workstation's presence marker there.
    // Throws DataModuleError "[1000] …" (and stays disconnected) when the marker cannot be made;
    // EngineError when the folder cannot be opened.
    void ConnectOps(const QString &dataFolder);
    // Closes the operational tables, removes the presence marker and closes adcOps.
    void DisconnectOps();
    // Opens adcHome (read-only) and the script store on the program folder.
    void ConnectHome(const QString &programFolder);
    void ConnectSession(const QString &tempFolder);

    // The folders the module works with, each ending with '/': the connected data folder (empty
    // while not connected), its Forms and Updates folders, the program folder's CoreData.
    QString dataFolder() const;
    QString GetFormsPath() const;
    QString GetUpdatePath() const;
    QString GetCoreDataPath() const;

    // --- workstation settings -----------------------------------------------------------------
    // Binds the workstation's settings file ("TarnwickQ.ini" of the temporary folder): reads
    // "ADS"/"ForceADSRemote" and the list-view settings of section "dmOps"; the view settings
    // are written back when the module is destroyed.
    void BindWorkstationSettings(const QString &iniPath);
    QString workstationSettingsPath() const { return m_workstationIni; }
    bool forceAdsRemote = false;
    static const QStringList &viewSettingKeys();  // "AcftMaintView", … "FltLogView"
    int viewSetting(const QString &key) const { return m_viewSettings.value(key); }
    void setViewSetting(const QString &key, int value) { m_viewSettings[key] = value; }
    void SaveWorkstationSettings() const;

    // This machine's number: stable per machine, different between machines.
    static quint32 WorkstationNumber();
    // "<data folder>/<workstation number>.~~~"; empty while adcOps is not connected.
    QString PresenceMarkerPath() const;

    // --- components ---------------------------------------------------------------------------
    // The table or query component of that name ("tblPilots", "qryOps"); nullptr when the module
    // has none (in-memory tables are not built here yet).
    db::Dataset *dataset(const QString &component) const;
    db::Table *table(const QString &component) const;
    db::Query *query(const QString &component) const;
    db::Query &qryOps() const { return *query(QStringLiteral("qryOps")); }

    // The component names OpenOpsTables(true) opens, in that order, and those OpenOpsTables(false)
    // closes, in that order.
    static const QStringList &opsOpenOrder();
    static const QStringList &opsCloseOrder();

    // true: opens the operational tables in order; true only when every one is open. The first
    // failure closes what this call opened, reports the engine's message through ui.error and
    // returns false. false: closes them in the closing order (queries closed and emptied) and
    // returns true.
    bool OpenOpsTables(bool open);

    // --- record keys and stamps ---------------------------------------------------------------
    // A 15-character key from the local clock, unique within this process (waits for the clock
    // to move when it has not).
    QString NewRecordKey();
    // The key text of one moment given as a day count since 30 Dec 1899 with the time as
    // fraction: at most 15 significant digits, first "." removed, padded with "0" to 15.
    static QString RecordKeyText(double dayCount);
    // Writes Modified (GMT moment) and ModifiedBy (user name or "(null)") where the dataset has
    // them. The first before-post handler of every table; the rules' own run after it.
    void SetModifiedBy(db::Dataset &dataset);

    std::function<QDateTime()> localClock;  // current local time; replaceable in tests
    std::function<QDateTime()> utcClock;    // current GMT; replaceable in tests
    QString userName;                       // the logged-in user; empty when none

    // --- editing with lock retries ------------------------------------------------------------
    // Puts the record into edit (or deletes it), retrying the engine's record-lock error
    // retryDelayMs apart; attempts 0 counts as 1. False after the last failed attempt, with
    // "Record is locked by another user. Try again later." when `tell`. Other engine errors
    // propagate; a dataset that is not a table throws DataModuleError "DataSet is not an ADS
    // Table!".
    bool TryEdit(db::Dataset *dataset, int attempts, bool tell);
    bool TryDelete(db::Dataset *dataset, int attempts, bool tell);
    int retryDelayMs = 1000;

    // After-scroll handler of every table: with the sticky flag set and multi-record editing on,
    // the record reached goes into edit (try-edit, 2 attempts, with the message).
    void CheckStickyEdit(db::Dataset &dataset);
    // Clears the sticky flag and posts. The before-close variant also sets the posting-sticky
    // flag meanwhile and cancels the changes when the post fails (false then).
    void PostStickyRecord(db::Dataset &dataset);
    bool PostStickyRecordBeforeClose(db::Dataset &dataset);

    // --- flags shared by the rules ------------------------------------------------------------
    bool batchMode = false;
    bool closingFlight = false;
    bool postingByTimer = false;
    bool postingStickyRecord = false;
    bool multiRecordEditing = true;
    bool verifyRequiredFields = false;  // as the main window's toggle "Verify Required Fields"
    // Main-window toggles copied here at once: chaining of the following legs after a post, fuel
    // price entry, the short launch currency.
    bool autoAdjustLegDates = true;
    bool autoAdjustLegAirports = true;
    bool autoAdjustLegMeters = true;
    bool allowFuelPriceEditing = false;
    bool abbreviatedCurrency = false;
    // Required-field checks run only when asked for and not while the timer posts.
    bool requiredFieldsChecked() const { return verifyRequiredFields && !postingByTimer; }
    // Insert allowance of a table component: set only around the program's own insert operation.
    bool insertAllowed(const QString &component) const { return m_insertAllowed.value(component); }
    void setInsertAllowed(const QString &component, bool allowed) { m_insertAllowed[component] = allowed; }
    // The program's own insert operation: appends a record to the component with its insert
    // allowance set for the duration (before-insert rules refuse inserts made any other way),
    // then signals recordInserted. False when a rule called the insert off.
    bool InsertRecord(const QString &component);

    // --- inactivity auto-post -----------------------------------------------------------------
    // One 5-second tick: counts ticks of sources left in edit and posts those idle for
    // DBIdleMins (at least 5) × 12 ticks; beeps after a pass that posted.
    void InactivityTick();
    void setIdleMinutes(int minutes) { m_idleMinutes = minutes; }
    int idleTickLimit() const;
    // Data-change handler of the sources: the source's counter back to 0.
    void ResetInactivityFlag(db::Dataset &dataset);
    int inactivityCount(const QString &component) const;
    static const QStringList &inactivitySources();
    // The lookup-list editor's dataset while that window is open (nullptr when closed): counted
    // after the sources above.
    void setLookupEditorSource(db::Dataset *dataset);

    // --- plus and minus keys ------------------------------------------------------------------
    // The "+"/"-" key on a control bound to `field`: other keys and the control key pass (false).
    // A browsing record is put into edit first when `autoEdit`, else nothing happens.
    bool StepFieldByKey(db::Field &field, QChar key, bool controlHeld, bool autoEdit);
    // One step: date ± days, floating point ± tenths, time of day ± minutes, integers ± 1,
    // anything else beeps. Nothing while the record is browsing.
    void IncDecField(db::Field &field, int step);
    // Hours and minutes of a time field plus `minutes`, wrapping below 00:00 to 23:59 and from
    // 24:00 to 00:00; seconds and milliseconds stay.
    void IncDecTimeField(db::Field &field, int minutes);

    // Result of the pop-up calculator of a numeric edit: when the edit is writable and the record
    // is in edit or insert state, the field takes 0 when `clear`, else the value.
    void CalcClick(db::Field &field, bool editWritable, bool clear, double value);

    // --- optional fields ----------------------------------------------------------------------
    // Fields with a positive tag are optional; their visibility is shared by all workstations
    // through the data folder's DB.ini (section = component name, key = field name, default
    // shown). Run after tblFltLeg opens; windows call the setter when a label is clicked.
    void LoadOptionalFields(db::Dataset &dataset);
    void SetOptionalFieldVisible(db::Field &field, bool visible);
    void ToggleOptionalField(db::Field &field) { SetOptionalFieldVisible(field, !field.visible); }

    // --- ordered lists, deletes, statements, scripts ------------------------------------------
    // Swaps the sequence values of the current record and its neighbour (+1 next, -1 previous)
    // in one transaction. No neighbour: a beep. False when nothing moved.
    bool MoveRecord(db::Table &table, const QString &sequenceField, int direction);
    // Deletes the details (one bound DELETE per detail table on `keyField`) and then the master's
    // current record, in one transaction; on any failure everything is rolled back and
    // "Record deletion failed. Try again later." is shown.
    bool CascadeDelete(db::Table &master, const QString &keyField, const QStringList &detailTables);
    // Runs a statement on the query; an engine error shows "<query> failed! ADS/SQL ERROR: …".
    bool ExecSql(db::Query &query, const QString &sql);
    // The integer of column EXPR of the first row of the statement on qryOps (throws
    // EngineError); the query is closed and cleared afterwards.
    qint64 ScalarQuery(const QString &sql);
    // Loads the stored script into the query (see ScriptStore::load). Throws EngineError for a
    // missing script unless `optional`.
    bool LoadScript(db::Query &query, const QString &scriptId, bool optional = false);

signals:
    // After the program's own insert operation of a table component.
    void recordInserted(const QString &component);

private:
    void buildComponents();
    bool tryLocked(db::Dataset *dataset, int attempts, bool tell, const std::function<void()> &operation);
    void reportError(const QString &message) const;
    void beep() const;

    DataModuleUi m_ui;
    std::vector<std::unique_ptr<db::Dataset>> m_owned;
    QHash<QString, db::Dataset *> m_components;
    db::Subscriptions m_handlers;  // the module's own handlers on its datasets
    QHash<QString, bool> m_insertAllowed;
    QHash<QString, int> m_inactivity;
    int m_idleMinutes = 5;
    QPointer<db::Dataset> m_lookupEditor;
    QMetaObject::Connection m_lookupEditorReset;
    QString m_lastKey;
    QString m_markerPath;
    QString m_programFolder;
    QString m_workstationIni;
    QHash<QString, int> m_viewSettings;
    std::unique_ptr<db::scripts::ScriptStore> m_scripts;
};

} // namespace twq::core
