// libFuzzer target: the filter compiler reads expressions that users type and that records
// and the structure file hold. Whatever the text, it must either refuse it with its one error
// (EngineError) or give SQL that SQLite accepts, with exactly one bound value per placeholder
// (or none, when literals are written inline). Nothing else may escape or crash.
//
// The first byte chooses the compiler: a filter with bound literals, a filter with inline
// literals (partial indexes), or an index key expression.
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/FilterCompiler.h"
#include "dbmanage/engine/Schema.h"

#include <QString>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;

namespace {

// One field of every storage kind, as a table of the structure file declares them.
const QList<FieldDef> &fields()
{
    static const QList<FieldDef> all{
        {u"Id"_s, FieldType::AutoInc, 4, 0},      {u"Name"_s, FieldType::Character, 30, 0},
        {u"Code"_s, FieldType::Varchar, 10, 0},   {u"Notes"_s, FieldType::Memo, 9, 0},
        {u"Closed"_s, FieldType::Logical, 1, 0},  {u"Dep_Date"_s, FieldType::Date, 4, 0},
        {u"Due"_s, FieldType::CompactDate, 4, 0}, {u"On_Duty"_s, FieldType::Timestamp, 8, 0},
        {u"Start"_s, FieldType::Time, 4, 0},      {u"Hrs"_s, FieldType::Double, 8, 2},
        {u"Cycles"_s, FieldType::Integer, 4, 0},  {u"Short"_s, FieldType::ShortInt, 2, 0},
        {u"Amount"_s, FieldType::Money, 8, 2},    {u"Rate"_s, FieldType::Numeric, 8, 2},
        {u"Price"_s, FieldType::CurDouble, 8, 2}, {u"Photo"_s, FieldType::Binary, 9, 0},
        {u"Raw_Data"_s, FieldType::Raw, 9, 0},
    };
    return all;
}

ExpressionContext context(bool inlineLiterals)
{
    ExpressionContext c;
    c.lookup = [](const QString &name) -> std::optional<FieldDef> {
        for (const FieldDef &f : fields()) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        return std::nullopt;
    };
    c.inlineLiterals = inlineLiterals;
    return c;
}

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK)
            std::abort();
        QString create = u"CREATE TABLE T ("_s;
        for (const FieldDef &f : fields())
            create += u"\"%1\", "_s.arg(f.name);
        create.chop(2);
        create += u')';
        if (sqlite3_exec(opened, create.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return opened;
    }();
    return db;
}

// The statement must prepare, and take `binds` values.
void mustPrepare(const QString &sql, qsizetype binds, const QString &expression)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(database(), text.constData(), int(text.size()), &statement, nullptr);
    const int parameters = statement ? sqlite3_bind_parameter_count(statement) : -1;
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK || parameters != binds) {
        std::fprintf(stderr, "expression: %s\nSQL: %s\nSQLite: %s, %d placeholders for %d values\n",
                     expression.toUtf8().constData(), text.constData(), sqlite3_errmsg(database()), parameters,
                     int(binds));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const QString expression = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        if (mode == 2) {
            const QStringList terms = compileKeyExpression(expression, context(true));
            if (terms.isEmpty())
                std::abort();
            mustPrepare(u"SELECT 1 FROM T ORDER BY "_s + terms.join(u", "_s), 0, expression);
        } else {
            const bool inlined = mode == 1;
            const CompiledExpression compiled = compileFilter(expression, context(inlined));
            if (inlined && !compiled.binds.isEmpty())
                std::abort();
            mustPrepare(u"SELECT 1 FROM T WHERE ("_s + compiled.sql + u')', compiled.binds.size(), expression);
        }
    } catch (const EngineError &e) {
        if (e.code() != ErrorCode::InvalidExpression)
            std::abort();
    }
    return 0;
}
