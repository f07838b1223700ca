#pragma once

#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "testsupport/TempFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace twq::testsupport {

// Module options under which datasets see another connection's commits at their next move.
core::TdmOptions freshAtEveryMove();

// The set-up most tests of the rules share: a fresh data folder in a temporary folder, the data
// module connected to it, and the options record on the module. The rules of a subsystem are
// made by the test after it (they go on before the tables open); the tables are not opened.
//
// The module reports through the fixture's lists unless the test hands in its own callbacks,
// and reads the fixture's clocks when the test sets them. Tests ask isValid() (QVERIFY) first.
class ModuleFixture
{
public:
    struct Setup
    {
        core::DataModuleUi ui;      // empty: collected into errors / infos / warnings / beeps
        int retryDelayMs = 1;       // lock retries are only ever waited for in tests of them
        bool connectHome = false;   // the program folder (script store) as well
        QString workstationIni;     // bound when given
        bool optionsRecord = true;  // the options record on the module (tests of the module alone: false)
    };

    explicit ModuleFixture(Setup setup);
    ModuleFixture() : ModuleFixture(Setup{}) {}
    ~ModuleFixture();
    Q_DISABLE_COPY_MOVE(ModuleFixture)

    // The data folder was made and the module connected to it.
    bool isValid() const { return m_valid; }
    QString dataFolder() const { return m_folder.path(); }
    const TempFolder &folder() const { return m_folder; }

    core::TdmOps &dm() { return *m_dm; }
    core::options::OptionsRecord &options() { return *m_options; }
    // Ends the options record alone; the module stays (a test of what another owner's handlers
    // do when this one goes first).
    void dropOptions() { m_options.reset(); }
    // Ends the options record and the module (the folder stays), as a program ends.
    void closeModule();
    // A new module and options record on the same data folder, as the next start of a program
    // makes them (bound to `workstationIni` when given). False when it could not connect.
    bool reopenModule(const QString &workstationIni = {});

    // A test's own statements on the module's connection (set-up rows, planted triggers, the
    // checks of what a rule wrote), values bound; both throw EngineError. The scalar is the
    // first column of the first row as dbmanage::Rows reads it (invalid without a row or null).
    void exec(const QString &sql, const QVariantList &binds = {});
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    // The module's messages, when the set-up gave no callbacks of its own.
    QStringList errors;
    QStringList infos;
    QStringList warnings;
    int beeps = 0;

    // The module's clocks while set; the system clock otherwise.
    std::function<QDateTime()> localClock;
    std::function<QDateTime()> utcClock;

private:
    bool makeModule();

    Setup m_setup;
    TempFolder m_folder;
    std::unique_ptr<core::TdmOps> m_dm;
    std::unique_ptr<core::options::OptionsRecord> m_options;
    bool m_valid = false;
};

}  // namespace twq::testsupport
