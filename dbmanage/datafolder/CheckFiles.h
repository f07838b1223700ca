#pragma once

#include "dbmanage/structure/VerifyDatabase.h"

#include <QString>

#include <functional>

namespace twq::dbmanage::datafolder {

enum class CheckFilesOutcome {
    Passed,  // every table verified and the data at the current version
    Busy,    // workstations are connected (presence markers): nothing was touched
    Failed   // something is wrong; the error line says what
};

struct CheckFilesResult
{
    CheckFilesOutcome outcome = CheckFilesOutcome::Failed;
    QString error;  // for the user; empty when passed
};

struct CheckFilesOptions
{
    // Make the data folder when it does not exist (from the command line only with "--create":
    // a mistyped path must not become a new, empty data folder).
    bool createFolder = false;
    // Asked when a table rebuild would cut or change stored values; empty refuses. The window
    // asks the user; the command line accepts only with "--allow-truncate".
    twq::dbmanage::structure::LossConsent consentToLoss;
    // The caller's own busy marker, "<workstation number>.~~~" (the data module's number), held
    // in the data folder while Check Files runs.
    QString busyMarkerName = QStringLiteral("CheckFiles.~~~");
};

// The database manager's "Check Files" without its window:
//   - refuses an empty path, a folder that does not exist (unless createFolder), and a data
//     folder or database this user may only read;
//   - refuses (Busy) while any presence marker "*.~~~" is in the data folder or another
//     maintenance runs ("DM.TXT"), before anything is touched; holds "DM.TXT" while it runs; holds its own busy marker
//     (options.busyMarkerName) while it runs, and looks again once it holds it, so two workstations starting at once
//     never both go on;
//   - refuses a data folder that is the program folder, and a program folder that lacks the
//     structure file, the CoreData folder or the script store;
//   - makes the folder's missing parts from the program's CoreData (folder, DB.ini, tables,
//     day-one code lists) and verifies every table in update mode;
//   - reads the data version and, when it is older than the current one, runs the upgrade
//     scripts of the program folder's script store.
// Status lines (the verification's among them) go to `status`. Script failures are part of
// the error text. `applicationTitle` fills the busy message.
CheckFilesResult CheckFiles(const QString &dataFolder, const QString &programFolder, const QString &applicationTitle,
                            const std::function<void(const QString &line)> &status,
                            const CheckFilesOptions &options = {});

// The presence markers of connected workstations in the folder: files ending in ".~~~".
bool HasPresenceMarkers(const QString &folder);

}  // namespace twq::dbmanage::datafolder
