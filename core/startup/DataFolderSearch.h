#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace twq::core::startup {

// What finding the data folder asks of the user. The windows supply these; tests answer them.
struct DataFolderQuestions
{
    // The data folder dialog with the proposed folder: the folder it holds at OK, nothing when
    // cancelled.
    std::function<std::optional<QString>(const QString &prompt, const QString &proposed)> chooseFolder;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &question)> yesNo;
    // An error box.
    std::function<void(const QString &message)> error;
};

struct DataFolderSearch
{
    bool found = false;  // the data folder is usable; false after any refusal or failure
    QString dataFolder;  // with trailing '/': the folder found, or the last one tried
    bool localData = false;
};

// Finds the data folder through the alias TARNWICKQ of `aliasFile`. A folder is usable once it
// exists (a missing one is created after a Yes), has a database (a folder without one is made a
// working one from CoreData; "DB.ini" only when missing, existing files never overwritten) and
// has its Forms folder (with the CoreData "*.lgf" forms) and Updates folder. Without an alias,
// or when the alias names a folder that is not usable, the data folder dialog asks, proposing
// the user's data folder or the failed one; a folder typed there that is not usable is shown
// as refused and the dialog asks again. The alias is written only for a usable folder; Cancel
// leaves it as it was. Every refusal is shown through `questions.error`; `found` is false
// when no folder could be used. The program folder is never a data folder.
DataFolderSearch FindDataFolder(const QString &programFolder, const QString &aliasFile, const QString &title,
                                bool forceRemote, const DataFolderQuestions &questions);

// The data folder's sub-folders.
QString FormsPath(const QString &dataFolder);
QString UpdatePath(const QString &dataFolder);

}  // namespace twq::core::startup
