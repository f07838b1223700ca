/*
 * Turns script source files (a comment header, then SQL) into rows of the "SQL" table of a
 * folder's database, and reads them back for queries and for the data version upgrade.
 * parseScriptSource reads header lines up to the first line that is not a comment, and the rest
 * becomes the SQL. buildScriptStore replaces the whole table in one unit of work. ScriptStore
 * opens the program folder's database read-only on first use and keeps that connection. load and
 * lookup both go through find, so a missing database or table reads as "no such script" rather
 * than as an error.
 */
#include "dbmanage/scripts/ScriptStore.h"
#include "base/files/FileHelpers.h"

#include "dbmanage/engine/EngineError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace twq::dbmanage::scripts {

namespace {

// These limits are used both by the parser and as the Character widths of the table fields, so
// changing one changes both what is accepted and what can be stored.
constexpr int kIdLength = 40;
constexpr int kNameLength = 40;

const QString kTable = QStringLiteral("SQL");

// The match is case-sensitive: "Date" and "D" give Date, but "d" gives nothing. Empty text returns
// before at(0) is read.
std::optional<ParamType> paramTypeOf(const QString &typeText)
{
    // Only the first letter counts, as the store has always been read.
    if (typeText.isEmpty())
        return std::nullopt;
    switch (typeText.at(0).unicode()) {
    case 'D': return ParamType::Date;
    case 'S': return ParamType::String;
    case 'I': return ParamType::Integer;
    case 'N': return ParamType::Float;
    default: return std::nullopt;
    }
}

}  // namespace

ScriptSource parseScriptSource(const QString &text, const QString &fileName)
{
    // Each call throws, so the parse ends there. The message starts with the file name, for
    // example "a.sql: no SQL after the header".
    auto fail = [&](const QString &why) { throw ScriptSourceError(fileName + QStringLiteral(": ") + why); };
    // The key matches in any case. Capture 2 is everything after the colon, so "-- Name:" gives an
    // empty value.
    static const QRegularExpression header(QStringLiteral("^--\\s*(ScriptID|Name|Param)\\s*:(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // This runs after spaces are removed, so "Target Date = D" becomes "TargetDate=D" and matches,
    // while "=D" or "TargetDate" fails.
    static const QRegularExpression paramLine(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*=\\S+$"));

    ScriptSource script;
    // Files with CRLF, CR or LF line endings parse the same.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // After the loop this is the index of the first non-blank line that is not a comment, or
    // lines.size() when there is none.
    qsizetype body = 0;
    for (; body < lines.size(); ++body) {
        const QString line = lines.at(body).trimmed();
        if (line.isEmpty())
            continue;
        // The first line not starting with "--" ends the header. Later "--" lines stay in the SQL.
        if (!line.startsWith(QStringLiteral("--")))
            break;
        const QRegularExpressionMatch m = header.match(line);
        if (!m.hasMatch())
            continue;  // a comment of the header
        const QString key = m.captured(1).toLower();
        const QString value = m.captured(2).trimmed();
        // A repeated ScriptID or Name line replaces the earlier value, while Param lines add up in
        // their order.
        if (key == QStringLiteral("scriptid")) {
            script.scriptId = value;
        } else if (key == QStringLiteral("name")) {
            script.name = value;
        } else {
            QString param = value;
            param.remove(QLatin1Char(' '));
            if (!paramLine.match(param).hasMatch())
                fail(QStringLiteral("parameter line \"%1\" is not Name=Type").arg(value));
            script.paramList << param;
        }
    }
    if (script.scriptId.isEmpty())
        fail(QStringLiteral("no \"-- ScriptID:\" line"));
    // The checks run only after the whole header is read, so a long id fails even when a later
    // line would have replaced it.
    if (script.scriptId.size() > kIdLength)
        fail(QStringLiteral("script id \"%1\" is longer than %2 characters").arg(script.scriptId).arg(kIdLength));
    if (script.name.size() > kNameLength)
        fail(QStringLiteral("name is longer than %1 characters").arg(kNameLength));
    // Rejoining with "\n" turns CR and CRLF endings into LF inside the stored SQL.
    script.sql = lines.mid(body).join(QLatin1Char('\n')).trimmed();
    if (script.sql.isEmpty())
        fail(QStringLiteral("no SQL after the header"));
    return script;
}

ScriptSource readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptSourceError(path + QStringLiteral(": cannot be read"));
    return parseScriptSource(QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
}

QString scriptTableName()
{
    return kTable;
}

QList<FieldDef> scriptTableFields()
{
    return {
        {QStringLiteral("ScriptID"), FieldType::Character, kIdLength, 0},
        {QStringLiteral("Name"), FieldType::Character, kNameLength, 0},
        {QStringLiteral("SQL"), FieldType::Memo, 9, 0},
        {QStringLiteral("ParamList"), FieldType::Memo, 9, 0},
    };
}

void buildScriptStore(const QString &folder, const QList<ScriptSource> &scripts)
{
    Connection connection;
    connection.open(files::withTrailingSlash(folder));
    {
        UnitOfWork work(connection);
        if (connection.tableExists(kTable))
            connection.dropTable(kTable);
        // The unique BYID tag on SCRIPTID makes a second script with the same id fail its insert,
        // and with it the whole build.
        connection.createTable(kTable, scriptTableFields());
        connection.createTag(kTable,
                             IndexTag{QStringLiteral("BYID"), QStringLiteral("SCRIPTID"), QString(), TagUnique});
        const QString insert = QStringLiteral("INSERT INTO %1 (ScriptID, Name, SQL, ParamList) VALUES (?, ?, ?, ?)")
                                   .arg(quoteIdentifier(kTable));
        for (const ScriptSource &s : scripts)
            connection.execute(insert, {s.scriptId, s.name, s.sql, s.paramList.join(QStringLiteral("\r\n"))});
        work.commit();
    }
    // The store ships as one file; a WAL file beside it would be left behind or missed.
    connection.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    connection.close();
}

ScriptStore::ScriptStore(const QString &programFolder) : m_folder(files::withTrailingSlash(programFolder))
{}

ScriptStore::~ScriptStore() = default;

Connection *ScriptStore::connection() const
{
    // A missing database file or a failed open returns nullptr without keeping anything, so the
    // next call tries again. Only a successful open is cached.
    if (!m_connection) {
        if (!QFileInfo::exists(m_folder + Connection::databaseFileName()))
            return nullptr;
        auto connection = std::make_unique<Connection>();
        ConnectOptions options;
        options.createIfMissing = false;
        // The program folder may be read-only once installed.
        options.readOnly = true;
        try {
            connection->open(m_folder, options);
        } catch (const EngineError &) {
            return nullptr;
        }
        m_connection = std::move(connection);
    }
    return m_connection.get();
}

bool ScriptStore::isAvailable() const
{
    Connection *c = connection();
    // The table check runs on every call, so a database without the "SQL" table counts as no
    // store.
    return c && c->tableExists(kTable);
}

std::optional<ScriptSource> ScriptStore::find(const QString &scriptId) const
{
    if (!isAvailable())
        return std::nullopt;
    Statement st
        = connection()->prepare(QStringLiteral("SELECT ScriptID, Name, SQL, ParamList FROM %1 WHERE ScriptID = ?")
                                    .arg(quoteIdentifier(kTable)));
    st.bind(1, scriptId);
    // Only the first row is read; the unique tag keeps at most one row per id.
    if (!st.step())
        return std::nullopt;
    ScriptSource s;
    s.scriptId = st.column(0).toString();
    s.name = st.column(1).toString();
    s.sql = st.column(2).toString();
    const QStringList lines
        = st.column(3).toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            s.paramList << line.trimmed();
    }
    return s;
}

bool ScriptStore::load(Query &query, const QString &scriptId, bool optional) const
{
    const std::optional<ScriptSource> script = find(scriptId);
    if (!script) {
        // Both outcomes return or throw before the query is touched.
        if (optional)
            return false;
        throw EngineError(ErrorCode::InvalidOperation, QStringLiteral("SQL script [%1] not found.").arg(scriptId));
    }
    query.setSql(script->sql);
    query.clearParams();
    for (const QString &line : script->paramList) {
        // eq <= 0 skips lines without "=" and lines with no name before it. For example,
        // "TargetDate = D" declares TargetDate as Date, while "Count=X" declares nothing.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const std::optional<ParamType> type = paramTypeOf(line.mid(eq + 1).trimmed());
        if (type)
            query.addParam(line.left(eq).trimmed(), *type);
    }
    return true;
}

structure::ScriptLookup ScriptStore::lookup() const
{
    // Each call runs find, so every lookup reads the database through the cached connection.
    return [this](const QString &name) -> std::optional<QString> {
        const std::optional<ScriptSource> s = find(name);
        return s ? std::optional<QString>(s->sql) : std::nullopt;
    };
}

}  // namespace twq::dbmanage::scripts
