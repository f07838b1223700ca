#pragma once

#include "dbmanage/engine/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace twq::dbmanage {

// Finds the declared field behind an identifier of an expression (case-insensitive);
// nullopt when the table has no such field.
using FieldLookup = std::function<std::optional<FieldDef>(const QString &name)>;

struct ExpressionContext
{
    FieldLookup lookup;
    // Date format used by CTOD/CTOTS literals, in the engine's notation ("MM/DD/CCYY").
    QString dateFormat = QStringLiteral("MM/DD/CCYY");
    // When true every literal is written into the SQL text (quoted safely) instead of being
    // bound. Only for index definitions, which SQLite cannot parameterise; never for user text.
    bool inlineLiterals = false;
};

struct CompiledExpression
{
    QString sql;             // SQL condition or term; columns quoted as "Name"
    QVariantList binds;      // values for the positional '?' placeholders, in order
    QStringList fieldsUsed;  // declared names of the fields the expression reads
};

// Compiles an xBase-style filter ("Archived=false", "(Record_Type=\"D\") .and. !empty(Name)")
// into an SQL condition. Throws EngineError(ErrorCode::InvalidExpression) naming the
// expression when it does not parse or names an unknown field.
CompiledExpression compileFilter(const QString &expression, const ExpressionContext &context);

// Compiles an index key expression into its ordered SQL terms: "PILOT_NO;DEP_DATE" gives two
// terms, "UPPER(Name)" one. Literals are always inlined (see ExpressionContext).
QStringList compileKeyExpression(const QString &expression, const ExpressionContext &context);

}  // namespace twq::dbmanage
