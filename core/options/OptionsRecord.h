#pragma once

#include "core/options/ProgramFormats.h"
#include "core/options/ProgramOptions.h"
#include "dbmanage/engine/Handlers.h"

#include <QObject>

#include <array>
#include <functional>
#include <vector>

namespace twq::dbmanage {
class Dataset;
class Table;
}  // namespace twq::dbmanage

namespace twq::core {
class TdmOps;
}

namespace twq::core::options {

// The rules of the options record (the data module's component tblOptions, one record of
// Options.ADT) and its copy in memory.
//
// Installed on a data module before its tables open. When tblOptions opens, a missing record
// is created with the defaults through the module's own insert operation (so the stamp and
// insert allowance apply), an empty grace setting is repaired when the record can be locked
// (2 attempts, no message: another workstation editing it keeps it as it is), and the record
// is loaded. Every post of the record loads it again. Loading applies the program-wide
// formats, the rounding scheme and the idle-post minutes, then asks for the next-day-off
// script to be reloaded.
//
// The zones (-23 to 23 hours), the rest cycle (2 to 365 days) and its warning (1 to 99 hours)
// are refused outside their ranges as they are written (EngineError 5027).
class OptionsRecord : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OptionsRecord)

public:
    // Adds its handlers to dm's tblOptions (those added before still run first); they go with
    // this object. The module must outlive it.
    explicit OptionsRecord(TdmOps &dm, QObject *parent = nullptr);
    ~OptionsRecord() override;

    // The in-memory options; the defaults until the table first opens.
    const ProgramOptions &current() const { return m_options; }
    // The formats and rounding scheme in force: the loaded options' (the initial ones until the
    // table first opens, and where the record's are not usable). Loading also sets the date and
    // time formats of the module's connections, which their fields follow.
    const ProgramFormats &formats() const { return m_formats; }

    // Steps 1 and 2 after the table opens (also run by its after-open handler). Engine errors
    // other than the record lock propagate.
    void EnsureRecord();
    // Copies the current record into memory and applies it; nothing when the table is closed
    // or empty.
    void Load();

signals:
    // The in-memory options changed (after each load).
    void loaded();
    // The next-day-off query must be loaded again with this "one day off in" count.
    void nextDayOffReloadWanted(int dayOffIn);

private:
    void apply();

    TdmOps &m_dm;
    dbmanage::Table *m_table = nullptr;
    ProgramOptions m_options;
    ProgramFormats m_formats;
    dbmanage::Subscriptions m_handlers;    // ours on the table, gone with this object
    dbmanage::Subscriptions m_fieldRules;  // on its fields, put on again at each open
};

}  // namespace twq::core::options
