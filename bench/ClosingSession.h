#pragma once

#include "apps/ruleset/RuleSet.h"
#include "core/datamodule/TdmOps.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace twq::bench {

// The data module with the program's rule set (the closing of flights among it) on a data
// folder; for the closing benchmark and its crash trials. The program folder (`binFolder`) holds
// the script store. The user may do anything; the module's messages are kept in `errors` (and
// echoed to stderr with Echo::On).
struct ClosingSession
{
    enum class Echo { Off, On };

    QStringList errors;
    std::unique_ptr<core::TdmOps> dm;
    std::unique_ptr<core::options::OptionsRecord> options;
    std::unique_ptr<core::login::UserSession> user;
    std::unique_ptr<apps::ruleset::RuleSet> rules;

    ClosingSession(const QString &binFolder, const QString &dataFolder, Echo echo)
    {
        core::DataModuleUi ui;
        ui.error = [this, echo](const QString &m) {
            errors << m;
            if (echo == Echo::On)
                std::fprintf(stderr, "%s\n", qPrintable(m));
        };
        core::TdmOptions hooks;
        hooks.retryDelayMs = 1;
        dm = std::make_unique<core::TdmOps>(ui, hooks);
        dm->ConnectHome(binFolder);
        options = std::make_unique<core::options::OptionsRecord>(*dm);
        user = std::make_unique<core::login::UserSession>(ui);
        user->setUnrestricted();
        rules = std::make_unique<apps::ruleset::RuleSet>(*dm, *options, *user);
        dm->ConnectOps(dataFolder);
        if (!dm->OpenOpsTables())
            throw std::runtime_error("the tables could not be opened");
    }

    // Makes the flight current in the flight list; false when it is not there.
    bool locate(const QString &logNo)
    {
        dbmanage::Table &f = *dm->table(QStringLiteral("tblFltLog"));
        f.refresh();
        return f.locate({QStringLiteral("Log_No")}, {logNo});
    }
};

}  // namespace twq::bench
