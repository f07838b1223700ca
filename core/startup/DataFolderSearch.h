#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace twq::core::startup {

// What finding the data folder asks of the user. The windows supply these; tests answer them.
struct DataFolderQuestions
{
    // The data folder dialog with the proposed folder: the folder it holds when closed, nothing
    // when cancelled (the proposal is then taken).
    std::function<std::optional<QString>(const QString &prompt, const QString &proposed)> chooseFolder;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &question)> yesNo;
    // An error box.
    std::function<void(const QString &message)> error;
};

struct DataFolderSearch
{
    bool found = false;  // the data folder is usable; false after any refusal or failure
    QString dataFolder;  // with trailing '/'; set as soon as the alias or the dialog named it
    bool localData = false;
};

// Finds the data folder through the alias TARNWICKQ of `aliasFile`, asking for one (and writing
// the alias) when there is none; offers to create a missing folder; makes a folder without a
// database a working one from CoreData ("DB.ini" only when missing, existing files never
// overwritten); makes the Forms folder (with the CoreData "*.lgf" forms) and the Updates folder
// when missing. Every failure is shown through `questions.error` and leaves `found` false.
DataFolderSearch FindDataFolder(const QString &programFolder, const QString &aliasFile, const QString &title,
                                bool forceRemote, const DataFolderQuestions &questions);

// The data folder's sub-folders.
QString FormsPath(const QString &dataFolder);
QString UpdatePath(const QString &dataFolder);

} // namespace twq::core::startup
