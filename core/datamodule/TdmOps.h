#pragma once

#include "base/error/Error.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

#include "core/datamodule/InactivityMonitor.h"
#include "core/datamodule/WorkstationSettings.h"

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

namespace twq::dbmanage::scripts {
class ScriptStore;
}

namespace twq::core {

// What the data module needs from the user interface. The module builds without QtWidgets, so
// the program (or a test) hands these in; an empty callback is skipped.
struct DataModuleUi
{
    std::function<void(const QString &)> error;    // an error box
    std::function<void(const QString &)> info;     // an information box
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

// Whether a refusal of a lock-retrying operation is shown to the user or only answered.
enum class Tell { Quiet, User };

// Hooks of the data module that tests replace; the program takes the defaults.
struct TdmOptions
{
    std::function<QDateTime()> localClock;  // current local time; empty: the system clock
    std::function<QDateTime()> utcClock;    // current GMT; empty: the system clock
    int retryDelayMs = 1000;                // between attempts of TryEdit / TryDelete
    // How long the module's datasets trust their rows before asking whether another workstation
    // committed (EngineSettings::freshnessIntervalMs); tests ask at every move (0).
    int freshnessIntervalMs = 50;
};

// The user's editing toggles of the main window, handed to the module as one value.
struct EditingToggles
{
    bool multiRecordEditing = true;  // sticky edit: a record reached by scrolling goes into edit
    bool verifyRequiredFields
        = false;                // required-field checks before a post (the main window's toggle is off at first)
    bool verifyDeletes = true;  // an erase is confirmed by typing "Yes" as well
    bool allowFuelPriceEditing = false;
    bool abbreviatedCurrency = false;  // the short launch currency
};

// The throw of every look-up of a component the module does not have.
[[noreturn]] void throwNotAComponent(const QString &component);

// What a running operation asks of the rules, whichever subsystem they belong to. An operation
// states it for its own scope with an OperationScope; rules and windows ask the module
// (`TdmOps::runningAs`).
enum class Intent : unsigned {
    // The operation writes the records itself: fields a rule writes start no further rules,
    // rules neither ask nor tell the user, and the idle post and the idle logout wait.
    Batch = 0x1,
    // Records are posted on behalf of an operation that brings what follows from them up to
    // date once, at its end: rules that would recompute or rebuild after each post stand still,
    // and the windows showing the records stay open until it ends.
    PostOnBehalf = 0x2,
};
Q_DECLARE_FLAGS(Intents, Intent)
Q_DECLARE_OPERATORS_FOR_FLAGS(Intents)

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
    explicit TdmOps(DataModuleUi ui = {}, TdmOptions options = {}, QObject *parent = nullptr);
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
    dbmanage::Connection adcOps;
    dbmanage::Connection adcHome;
    dbmanage::Connection adcSession;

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
    // while not connected) and its Forms folder.
    QString dataFolder() const;
    QString GetFormsPath() const;

    // --- workstation settings -----------------------------------------------------------------
    // The workstation's settings file ("TarnwickQ.ini" of the temporary folder); the view
    // settings are written back when the module is destroyed.
    WorkstationSettings &workstation() { return m_workstation; }
    const WorkstationSettings &workstation() const { return m_workstation; }

    // This machine's number: stable per machine, different between machines.
    static quint32 WorkstationNumber();
    // "<data folder>/<workstation number>.~~~"; empty while adcOps is not connected.
    QString PresenceMarkerPath() const;

    // --- components ---------------------------------------------------------------------------
    // The table or query component of that name ("tblPilots", "qryOps"); nullptr when the module
    // has none (in-memory tables are not built here yet).
    dbmanage::Dataset *dataset(const QString &component) const;
    // The same, throwing DataModuleError "<name> is not a component of the data module." when
    // there is none.
    dbmanage::Dataset &component(const QString &component) const;
    dbmanage::Table *table(const QString &component) const;
    dbmanage::Query *query(const QString &component) const;
    dbmanage::Query &qryOps() const { return *query(QStringLiteral("qryOps")); }

    // The component names OpenOpsTables opens, in that order, and those CloseOpsTables closes,
    // in that order.
    static const QStringList &opsOpenOrder();
    static const QStringList &opsCloseOrder();

    // Opens the operational tables in order; true only when every one is open. The first
    // failure closes what this call opened, reports the engine's message through ui.error and
    // returns false.
    bool OpenOpsTables();
    // Closes them in the closing order (queries closed and emptied); edits left open are cancelled.
    void CloseOpsTables();

    // --- record keys and stamps ---------------------------------------------------------------
    // A 15-character key from the local clock, unique within this process (waits for the clock
    // to move when it has not).
    QString NewRecordKey();
    // The key text of one moment given as a day count since 30 Dec 1899 with the time as
    // fraction: at most 15 significant digits, first "." removed, padded with "0" to 15.
    static QString RecordKeyText(double dayCount);
    // Writes Modified (GMT moment) and ModifiedBy (user name or "(null)") where the dataset has
    // them. The first before-post handler of every table; the rules' own run after it.
    void SetModifiedBy(dbmanage::Dataset &dataset);

    // Now, from the clocks of the module's options.
    QDateTime localNow() const { return m_options.localClock(); }
    QDateTime utcNow() const { return m_options.utcClock(); }
    QString userName;  // the logged-in user; empty when none

    // --- editing with lock retries ------------------------------------------------------------
    // Puts the record into edit (or deletes it), retrying the engine's record-lock error
    // the options' retry delay apart; attempts 0 counts as 1. False after the last failed
    // attempt, with "Record is locked by another user. Try again later." when Tell::User. Other engine errors
    // propagate; a dataset that is not a table throws DataModuleError "DataSet is not an ADS
    // Table!".
    bool TryEdit(dbmanage::Dataset *dataset, int attempts, Tell tell);
    bool TryDelete(dbmanage::Dataset *dataset, int attempts, Tell tell);

    // Sticky edit of multi-record editing: a window marks its dataset once the user has put a
    // record into edit, so that the next record reached goes into edit too. Posting the sticky
    // record or the idle post clears the mark; a dataset that is destroyed loses it.
    void MarkStickyEdit(dbmanage::Dataset &dataset);
    void ClearStickyEdit(dbmanage::Dataset &dataset);
    bool IsStickyEdit(const dbmanage::Dataset &dataset) const;
    // After-scroll handler of every table: with the sticky mark, multi-record editing on and
    // sticky edit not suspended, the record reached goes into edit (try-edit, 2 attempts, with
    // the message).
    void CheckStickyEdit(dbmanage::Dataset &dataset);
    // Clears the sticky mark and posts. The before-close variant also sets the posting-sticky
    // flag meanwhile and cancels the changes when the post fails (false then).
    void PostStickyRecord(dbmanage::Dataset &dataset);
    bool PostStickyRecordBeforeClose(dbmanage::Dataset &dataset);

    // --- the user's toggles and the state of running operations -------------------------------
    // The main window hands its toggles over as one value whenever one changes.
    const EditingToggles &editing() const { return m_editing; }
    void SetEditingToggles(const EditingToggles &toggles) { m_editing = toggles; }
    // The intent of the operation running now (OperationScope): true when any of `intents`
    // is stated.
    bool runningAs(Intents intents) const { return m_intents.testAnyFlags(intents); }
    // What is running now, set for a scope (QScopedValueRollback) by the operation that runs:
    // the idle post, the post of a sticky record before its table closes, sticky edit held still
    // by an operation that walks records.
    bool postingByTimer = false;
    bool postingStickyRecord = false;
    bool stickyEditSuspended = false;
    // Required-field checks run only when asked for and not while the timer posts.
    bool requiredFieldsChecked() const { return m_editing.verifyRequiredFields && !postingByTimer; }
    // Insert allowance of a table component: set only around the program's own insert operation.
    bool insertAllowed(const QString &component) const { return m_insertAllowed.value(component); }
    void setInsertAllowed(const QString &component, bool allowed) { m_insertAllowed[component] = allowed; }
    // The program's own insert operation: appends a record to the component with its insert
    // allowance set for the duration (before-insert rules refuse inserts made any other way),
    // then signals recordInserted. False when a rule called the insert off.
    bool InsertRecord(const QString &component);

    // --- inactivity auto-post -----------------------------------------------------------------
    InactivityMonitor &inactivity() { return *m_inactivity; }
    const InactivityMonitor &inactivity() const { return *m_inactivity; }

    // --- plus and minus keys ------------------------------------------------------------------
    // The "+"/"-" key on a control bound to `field`: other keys pass (false); with the control
    // key held the key is taken but steps nothing. A browsing record is put into edit first with
    // AutoEdit::On, else nothing happens.
    enum class AutoEdit { Off, On };
    bool StepFieldByKey(dbmanage::Field &field, QChar key, Qt::KeyboardModifiers modifiers, AutoEdit autoEdit);
    // One step: date ± days, floating point ± tenths, time of day ± minutes, integers ± 1,
    // anything else beeps. Nothing while the record is browsing.
    void IncDecField(dbmanage::Field &field, int step);
    // Hours and minutes of a time field plus `minutes`, wrapping below 00:00 to 23:59 and from
    // 24:00 to 00:00; seconds and milliseconds stay.
    void IncDecTimeField(dbmanage::Field &field, int minutes);

    // Result of the pop-up calculator of a numeric edit: when the edit is writable and the record
    // is in edit or insert state, the field takes the value, or 0 for CalcButton::Clear.
    enum class CalcButton { Value, Clear };
    void CalcClick(dbmanage::Field &field, bool editWritable, CalcButton button, double value);

    // --- optional fields ----------------------------------------------------------------------
    // Fields with a positive tag are optional; their visibility is shared by all workstations
    // through the data folder's DB.ini (section = component name, key = field name, default
    // shown). Run after tblFltLeg opens; windows call the setter when a label is clicked.
    void LoadOptionalFields(dbmanage::Dataset &dataset);
    void SetOptionalFieldVisible(dbmanage::Field &field, bool visible);
    void ToggleOptionalField(dbmanage::Field &field) { SetOptionalFieldVisible(field, !field.visible); }

    // --- ordered lists, deletes, statements, scripts ------------------------------------------
    // Swaps the sequence values of the current record and its neighbour (+1 next, -1 previous)
    // in one transaction. No neighbour: a beep. False when nothing moved.
    bool MoveRecord(dbmanage::Table &table, const QString &sequenceField, int direction);
    // Deletes the details (one bound DELETE per detail table on `keyField`) and then the master's
    // current record, in one transaction; on any failure everything is rolled back and
    // "Record deletion failed. Try again later." is shown.
    bool CascadeDelete(dbmanage::Table &master, const QString &keyField, const QStringList &detailTables);
    // Runs a statement on the query; an engine error shows "<query> failed! ADS/SQL ERROR: …".
    bool ExecSql(dbmanage::Query &query, const QString &sql);
    // The integer of column EXPR of the first row of the statement with its bound values, 0
    // without a row (throws EngineError, also for a statement without EXPR). Rows of a statement
    // are read with dbmanage::Rows (dbmanage/engine/Rows.h).
    qint64 ScalarQuery(const QString &sql, const QVariantList &binds = {});
    // Loads the stored script into the query (see ScriptStore::load). A missing required script
    // throws EngineError; a missing optional one answers false.
    enum class Script { Required, Optional };
    bool LoadScript(dbmanage::Query &query, const QString &scriptId, Script need = Script::Required);

    // Shows a refusal or failure of a rule to the user (an error box in the program).
    void reportError(const QString &message) const;

signals:
    // After the program's own insert operation of a table component.
    void recordInserted(const QString &component);

private:
    void buildComponents();
    bool tryLocked(dbmanage::Dataset *dataset, int attempts, Tell tell, const std::function<void()> &operation);
    void beep() const;
    friend class InactivityMonitor;

    DataModuleUi m_ui;
    TdmOptions m_options;
    EditingToggles m_editing;
    friend class OperationScope;
    Intents m_intents;
    std::vector<std::unique_ptr<dbmanage::Dataset>> m_owned;
    QHash<QString, dbmanage::Dataset *> m_components;
    dbmanage::Subscriptions m_handlers;  // the module's own handlers on its datasets
    QHash<QString, bool> m_insertAllowed;
    std::unique_ptr<InactivityMonitor> m_inactivity;
    QList<QPointer<dbmanage::Dataset>> m_sticky;
    QString m_lastKey;
    QString m_markerPath;
    WorkstationSettings m_workstation;
    std::unique_ptr<dbmanage::scripts::ScriptStore> m_scripts;
};

// States an operation's intent on the module for the life of the object, on top of what the
// operations around it stated; what the module had comes back when it ends, whatever happens
// meanwhile.
class OperationScope
{
public:
    OperationScope(TdmOps &dm, Intents intents) : m_dm(dm), m_before(dm.m_intents) { m_dm.m_intents |= intents; }
    ~OperationScope() { m_dm.m_intents = m_before; }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    TdmOps &m_dm;
    Intents m_before;
};

}  // namespace twq::core
