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
namespace structure = twq::db::structure;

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
    return QFileInfo::exists(folder + db::Connection::databaseFileName());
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

} // namespace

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
    const QString coreData = program + u"CoreData/"_s;

    QString folder;
    structure::TableType type = structure::TableType::Adt;
    if (!structure::ReadAliasFolder(aliasFile, aliasName, folder, type) || folder.isEmpty()) {
        const QString proposed = DefaultDataFolder(program);
        std::optional<QString> chosen;
        if (questions.chooseFolder)
            chosen = questions.chooseFolder(u"Enter or select the Data Folder path for %1."_s.arg(title), proposed);
        folder = chosen && !chosen->trimmed().isEmpty() ? chosen->trimmed() : proposed;
        folder = files::withTrailingSlash(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
        try {
            structure::WriteAlias(aliasFile, aliasName, folder, structure::TableType::Adt);
        } catch (const ini::IniFileError &e) {
            // The folder is still usable for this session; the next start asks again.
            if (questions.error)
                questions.error(e.message());
        }
    }
    folder = files::withTrailingSlash(folder);
    result.dataFolder = folder;

    try {
        if (!QFileInfo(folder).isDir()) {
            const bool create = questions.yesNo
                                && questions.yesNo(u"Data folder [%1] does not exist. Create it?"_s.arg(QDir::toNativeSeparators(folder)));
            if (!create || !QDir().mkpath(folder))
                throw SearchFailure{u"Unable to access data folder [%1]."_s.arg(QDir::toNativeSeparators(folder))};
        }
        // A folder without a database gets the tables and code lists of CoreData; one that has
        // a database only gets what is missing of its settings file.
        if (!QFileInfo::exists(folder + u"DB.ini"_s) && hasDatabase(folder))
            QFile::copy(coreData + u"DB.ini"_s, folder + u"DB.ini"_s);
        if (!hasDatabase(folder))
            twq::datafolder::CreateDataFolderFromCoreData(coreData, folder, program + u"tarnwickq.ads"_s);
        makeFolderFilled(FormsPath(folder), coreData, u"*.lgf"_s, u"Unable to create Forms folder [%1]."_s);
        makeFolderFilled(UpdatePath(folder), coreData, QString(), u"Unable to create Updates folder [%1]."_s);
        result.localData = IsLocalData(folder, forceRemote);
        result.found = true;
    } catch (const SearchFailure &f) {
        if (questions.error)
            questions.error(f.message);
    } catch (const twq::datafolder::DataFolderError &e) {
        if (questions.error)
            questions.error(e.message());
    } catch (const twq::db::EngineError &e) {
        if (questions.error)
            questions.error(e.message());
    } catch (const structure::StructureError &e) {
        if (questions.error)
            questions.error(e.message());
    }
    return result;
}

} // namespace twq::core::startup
