#include "core/startup/DataFolderSearch.h"

#include "base/files/FileHelpers.h"
#include "base/ini/IniFile.h"
#include "core/startup/StartupFolders.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/AliasFile.h"
#include "dbmanage/structure/StructureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
namespace structure = twq::dbmanage::structure;

namespace twq::core::startup {

namespace {

const QString aliasName = u"TARNWICKQ"_s;

// A refusal that ends the search; its text has been or will be shown.
struct SearchFailure
{
    QString message;
};

bool hasDatabase(const QString &folder)
{
    return QFileInfo::exists(folder + dbmanage::Connection::databaseFileName());
}

void makeFolderFilled(const QString &folder, const QString &coreData, const QString &mask, const QString &failure)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw SearchFailure{failure.arg(QDir::toNativeSeparators(folder))};
    if (!mask.isEmpty())
        files::copyByMask(coreData, folder, mask, false);
}

void tell(const DataFolderQuestions &questions, const QString &message)
{
    if (questions.error)
        questions.error(message);
}

// A folder as typed into the dialog: native or '/' separators, "~" for the home folder; made
// absolute, so the alias never depends on the folder the program was started from.
QString typedFolder(const QString &typed)
{
    QString path = QDir::fromNativeSeparators(typed.trimmed());
    if (path == u"~"_s || path.startsWith(u"~/"_s))
        path = QDir::homePath() + path.mid(1);
    return files::withTrailingSlash(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Makes the folder a working data folder (see FindDataFolder); false after a refusal, which
// has been shown.
bool prepareFolder(const QString &program, const QString &folder, bool forceRemote,
                   const DataFolderQuestions &questions, DataFolderSearch &result)
{
    const QString coreData = program + u"CoreData/"_s;
    try {
        // The program folder's database is the script store; data there would mix with it.
        if (sameFolder(folder, program))
            throw SearchFailure{u"Data cannot be stored in the program folder. Choose another path."_s};
        if (!QFileInfo(folder).isDir()) {
            const bool create = questions.yesNo
                                && questions.yesNo(u"Data folder [%1] does not exist. Create it?"_s.arg(
                                    QDir::toNativeSeparators(folder)));
            if (!create || !QDir().mkpath(folder))
                throw SearchFailure{u"Unable to access data folder [%1]."_s.arg(QDir::toNativeSeparators(folder))};
        }
        // A folder without a database gets the tables and code lists of CoreData; one that has
        // a database only gets what is missing of its settings file.
        if (!QFileInfo::exists(folder + u"DB.ini"_s) && hasDatabase(folder))
            QFile::copy(coreData + u"DB.ini"_s, folder + u"DB.ini"_s);
        if (!hasDatabase(folder))
            twq::dbmanage::datafolder::CreateDataFolderFromCoreData(coreData, folder, program + u"tarnwickq.ads"_s);
        makeFolderFilled(FormsPath(folder), coreData, u"*.lgf"_s, u"Unable to create Forms folder [%1]."_s);
        makeFolderFilled(UpdatePath(folder), coreData, QString(), u"Unable to create Updates folder [%1]."_s);
        result.localData = IsLocalData(folder, forceRemote);
        result.found = true;
    } catch (const SearchFailure &f) {
        tell(questions, f.message);
    } catch (const twq::dbmanage::datafolder::DataFolderError &e) {
        tell(questions, e.message());
    } catch (const twq::dbmanage::EngineError &e) {
        tell(questions, e.message());
    } catch (const structure::StructureError &e) {
        tell(questions, e.message());
    }
    return result.found;
}

}  // namespace

QString FormsPath(const QString &dataFolder)
{
    return files::withTrailingSlash(dataFolder) + u"Forms/"_s;
}

QString UpdatePath(const QString &dataFolder)
{
    return files::withTrailingSlash(dataFolder) + u"Updates/"_s;
}

DataFolderSearch FindDataFolder(const QString &programFolder, const QString &aliasFile, const QString &title,
                                bool forceRemote, const DataFolderQuestions &questions)
{
    DataFolderSearch result;
    const QString program = files::withTrailingSlash(programFolder);

    QString folder;
    structure::TableType type = structure::TableType::Adt;
    QString proposed;
    if (structure::ReadAliasFolder(aliasFile, aliasName, folder, type) && !folder.isEmpty()) {
        result.dataFolder = files::withTrailingSlash(folder);
        if (prepareFolder(program, result.dataFolder, forceRemote, questions, result))
            return result;
        // The alias names a folder that cannot be used: another one may be chosen at once.
        proposed = result.dataFolder;
    } else {
        proposed = DefaultDataFolder();
    }

    // Asked until a folder is usable or the dialog is cancelled. The alias names a folder only
    // once it is usable, so a mistyped path never locks later starts out.
    const QString prompt = u"Enter or select the Data Folder path for %1."_s.arg(title);
    while (questions.chooseFolder) {
        const std::optional<QString> chosen = questions.chooseFolder(prompt, proposed);
        if (!chosen || chosen->trimmed().isEmpty())
            return result;  // cancelled: nothing changes
        const QString typed = typedFolder(*chosen);
        result.dataFolder = typed;
        if (prepareFolder(program, typed, forceRemote, questions, result)) {
            try {
                structure::WriteAlias(aliasFile, aliasName, typed, structure::TableType::Adt);
            } catch (const ini::IniFileError &e) {
                // The folder is still usable for this session; the next start asks again.
                tell(questions, e.message());
            }
            return result;
        }
        proposed = typed;
    }
    return result;
}

}  // namespace twq::core::startup
