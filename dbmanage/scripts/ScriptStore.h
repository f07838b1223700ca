#pragma once

#include "base/error/Error.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Schema.h"
#include "dbmanage/structure/DataVersion.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace twq::dbmanage::scripts {

// A script source file that cannot become a stored script. The text names the file and the
// fault, for the build log.
class ScriptSourceError : public twq::Error
{
public:
    static constexpr int Code = 8004;
    explicit ScriptSourceError(const QString &message) : Error(Code, message) {}
};

// One named script as it is kept in the store.
struct ScriptSource
{
    QString scriptId;  // at most 40 characters, unique in the store
    QString name;      // at most 40 characters
    QString sql;
    QStringList paramList;  // "Name=T" lines; T's first letter gives the parameter's type

    bool operator==(const ScriptSource &) const = default;
};

// A script's source file: header comment lines at the top, then the SQL.
//   -- ScriptID: dbUpdate13
//   -- Name: Upgrade to data version 13
//   -- Param: TargetDate=D        (one line per parameter, in order)
// Other comment lines of the header are kept out of the stored text. Throws
// ScriptSourceError when the id is missing or too long, the name is too long, a parameter line
// is not "Name=T", or there is no SQL.
ScriptSource parseScriptSource(const QString &text, const QString &fileName);
ScriptSource readScriptFile(const QString &path);

// The store's table in the program folder's database, and its fields.
QString scriptTableName();  // "SQL"
QList<FieldDef> scriptTableFields();

// Replaces the script table of the folder's database with these scripts, all in one
// transaction, so a failed build leaves the store as it was. The database is left in rollback
// journal mode: it ships as one self-contained file. Throws EngineError (among others the
// unique-key error 7057 for two scripts with one id).
void buildScriptStore(const QString &folder, const QList<ScriptSource> &scripts);

// The named SQL scripts of the program folder, read-only.
class ScriptStore
{
public:
    explicit ScriptStore(const QString &programFolder);
    ~ScriptStore();
    ScriptStore(const ScriptStore &) = delete;
    ScriptStore &operator=(const ScriptStore &) = delete;

    // True when the program folder has a database with the script table.
    bool isAvailable() const;

    // The script of that id; nothing when the store has none (or there is no store).
    std::optional<ScriptSource> find(const QString &scriptId) const;

    // Puts the script into the query: its SQL becomes the query's text and each parameter line
    // declares one parameter, typed by the first letter of its value ("D" date, "S" string,
    // "I" integer, "N" floating point; any other letter declares none). Parameters the query
    // had before are dropped. A missing script throws EngineError "SQL script [<id>] not
    // found." unless `optional` is set, when it returns false and leaves the query alone.
    bool load(Query &query, const QString &scriptId, bool optional = false) const;

    // The scripts' texts by id, as the data version upgrade looks them up. Valid while this
    // store lives.
    structure::ScriptLookup lookup() const;

private:
    Connection *connection() const;

    QString m_folder;
    mutable std::unique_ptr<Connection> m_connection;
};

}  // namespace twq::dbmanage::scripts
