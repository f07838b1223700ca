/*
 * Runs the query's SQL text against its connection, splitting it into statements and binding named
 * parameters by case-insensitive name. execSql runs every statement in turn. Opening runs all but
 * the last statement for effect and buffers every row of the last one in a row store. Values are
 * read from that store and converted by the field type. Field definitions come from preparing the
 * last statement and stepping it once. Any write through the dataset is refused as read-only.
 */
#include "dbmanage/engine/Query.h"

#include <sqlite3.h>

namespace twq::dbmanage {

namespace {

// Splits the text into its statements where SQLite itself sees them end (quotes, comments and
// trigger bodies count), without preparing any: a later statement may name what an earlier
// one creates.
QStringList splitStatements(const QString &sql)
{
    QStringList parts;
    const QByteArray utf8 = sql.toUtf8();
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != ';')
            continue;
        const QByteArray piece = utf8.mid(start, i - start + 1);
        // A ';' inside a quote, comment or trigger body leaves the piece incomplete for
        // sqlite3_complete, so scanning goes on and the piece grows to the next ';'.
        if (!sqlite3_complete(piece.constData()))
            continue;
        // Pieces holding only a ';' and whitespace, as in "; ;", are dropped, but start still
        // moves past them.
        if (!piece.trimmed().chopped(1).trimmed().isEmpty())
            parts << QString::fromUtf8(piece);
        start = i + 1;
    }
    // Text after the last complete statement, such as a final statement without ';', is kept as
    // its own part.
    const QByteArray rest = utf8.mid(start).trimmed();
    if (!rest.isEmpty())
        parts << QString::fromUtf8(rest);
    return parts;
}

}  // namespace

Query::Query(Connection *connection, QObject *parent) : Dataset(parent), m_connection(connection)
{}

Query::~Query()
{
    // A destructor must not throw, so a failure while closing is swallowed here.
    try {
        close();
    } catch (...) {
    }
}

void Query::readOnlyError() const
{
    invalidOperation(QStringLiteral("%1: a query result is read-only.").arg(objectName()));
}

void Query::requireConnection() const
{
    if (!m_connection || !m_connection->isConnected())
        throw EngineError(ErrorCode::InvalidOperation,
                          QStringLiteral("Error 5004: %1 has no open connection.").arg(objectName()));
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

void Query::addParam(const QString &name, ParamType type)
{
    // Names match case-insensitively, so declaring "id" after "ID" only changes the type and keeps
    // any value already set.
    for (Param &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.type = type;
            return;
        }
    }
    m_params << Param{name, type, {}, false};
}

void Query::setParam(const QString &name, const QVariant &value, ParamType type)
{
    addParam(name, type);
    setParam(name, value);
}

void Query::setParam(const QString &name, const QVariant &value)
{
    for (Param &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            p.assigned = true;
            return;
        }
    }
    // Setting an undeclared name declares it as a String parameter holding the value.
    m_params << Param{name, ParamType::String, value, true};
}

void Query::clearParams()
{
    m_params.clear();
}

bool Query::hasParam(const QString &name) const
{
    for (const Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const Param &p : m_params)
        names << p.name;
    return names;
}

QVariant Query::storageOf(const Param &p) const
{
    // An invalid or null value binds SQL NULL, whatever the declared type.
    if (!p.value.isValid() || p.value.isNull())
        return {};
    switch (p.type) {
    case ParamType::Date: return toStorage(FieldType::Date, p.value);
    case ParamType::Integer: return toStorage(FieldType::Integer, p.value);
    case ParamType::Float: return toStorage(FieldType::Double, p.value);
    case ParamType::String: return p.value.toString();
    }
    return {};
}

void Query::bindParams(Statement &st) const
{
    sqlite3_stmt *s = st.handle();
    if (!s)
        return;
    const int n = sqlite3_bind_parameter_count(s);
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(s, i);
        // SQLite reports the name with its prefix character, as in ":Name", which mid(1) strips;
        // an anonymous '?' has no name and is reported by its position instead.
        const QString name = raw ? QString::fromUtf8(raw).mid(1) : QString();
        const Param *found = nullptr;
        for (const Param &p : m_params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &p;
        // A placeholder with no assigned parameter aborts before its statement runs, although
        // statements earlier in the text may already have executed.
        if (!found || !found->assigned)
            throw EngineError(ErrorCode::SqlError, QStringLiteral("Error 7200: Parameter %1 has no value.")
                                                       .arg(name.isEmpty() ? QString::number(i) : name));
        st.bind(i, storageOf(*found));
    }
}

int Query::execSql()
{
    requireConnection();
    close();
    int changed = 0;
    try {
        for (const QString &part : splitStatements(m_sql)) {
            Statement st = m_connection->prepare(part);
            bindParams(st);
            // Only the count of the last statement is kept: for "UPDATE ...; DELETE ..." the
            // result is the number of rows the DELETE changed.
            changed = st.exec();
        }
    } catch (const EngineError &e) {
        // The message is stored on the connection before the rethrow, so it can be read from there
        // as well.
        m_connection->setLastError(e.message());
        throw;
    }
    // Reached only when every statement has succeeded.
    m_connection->noteLocalWrite();
    return changed;
}

QList<FieldDef> Query::backendFieldDefs()
{
    requireConnection();
    m_defs.clear();
    const QStringList parts = splitStatements(m_sql);
    if (parts.isEmpty())
        return m_defs;
    // Only the last statement describes the result columns, and the statements before it are not
    // run here.
    Statement st = m_connection->prepare(parts.last());
    bindParams(st);
    sqlite3_stmt *s = st.handle();
    const int columns = st.columnCount();
    // One row is stepped so that columns without a declared type can be typed from their first
    // value; a statement with no columns is never stepped.
    const bool hasRow = columns > 0 && st.step();
    for (int c = 0; c < columns; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
        const char *decl = sqlite3_column_decltype(s, c);
        if (decl) {
            m_defs << fieldDefFromDeclaredType(name, QString::fromUtf8(decl));
            continue;
        }
        // With no declared type and no row, a column counts as text and becomes Memo, and a NULL
        // first value gives Double. For example, SELECT count(*) always yields a row, so its
        // column becomes Integer with size 4.
        switch (hasRow ? sqlite3_column_type(s, c) : SQLITE_TEXT) {
        case SQLITE_INTEGER: m_defs << FieldDef{name, FieldType::Integer, 4, 0}; break;
        case SQLITE_FLOAT:
        case SQLITE_NULL: m_defs << FieldDef{name, FieldType::Double, 8, 0}; break;
        case SQLITE_BLOB: m_defs << FieldDef{name, FieldType::Binary, 9, 0}; break;
        default: m_defs << FieldDef{name, FieldType::Memo, 9, 0};
        }
    }
    return m_defs;
}

void Query::backendOpen()
{
    requireConnection();
    // The store is sized from m_defs, the definitions that backendFieldDefs last built.
    m_rows.reset(int(m_defs.size()));
    try {
        const QStringList parts = splitStatements(m_sql);
        for (int i = 0; i < parts.size(); ++i) {
            Statement st = m_connection->prepare(parts.at(i));
            bindParams(st);
            // Every statement except the last runs only for its effect; the rows of the last one
            // alone are kept.
            if (i + 1 < parts.size()) {
                st.exec();
                continue;
            }
            qint64 ordinal = 0;
            // Ordinals count from 1, in the order SQLite returns the rows.
            while (st.step())
                m_rows.appendFromStatement(st.handle(), 0, ++ordinal);
        }
    } catch (const EngineError &e) {
        m_connection->setLastError(e.message());
        throw;
    }
}

void Query::backendClose()
{
    m_rows.reset(0);
}

QVariant Query::backendValue(int row, int dataField) const
{
    // A row out of range gives an invalid QVariant instead of throwing.
    if (row < 0 || row >= m_rows.rows())
        return {};
    return fromStorage(m_defs.at(dataField).type, m_rows.stored(row, dataField));
}

void Query::backendRefresh()
{
    // A refresh re-runs the whole text, including any statements before the last.
    backendOpen();
}

}  // namespace twq::dbmanage
