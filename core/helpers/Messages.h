#pragma once

#include "base/error/Error.h"

#include <QString>

#include <optional>
#include <utility>

namespace twq::core::helpers {

// The standard boxes, so the whole program asks and warns with one voice. Where a choice is
// offered the result is true for the affirmative button (Yes or OK).
bool ask(const QString &text);     // confirmation, Yes/No
bool askOk(const QString &text);   // confirmation, OK/Cancel
bool warnOk(const QString &text);  // warning, OK/Cancel
void warn(const QString &text);    // beep, then a warning with OK
void error(const QString &text);   // error, OK
void inform(const QString &text);  // information, OK
bool cancelChanges();              // "Cancel changes?", Yes/No
// Runs a user action (a slot, an event handler, a timer tick) so that nothing it throws goes
// further: an error's message is shown with error(), a quiet abort shows nothing. Returns
// whether the action ran to its end.
template <typename Action>
bool reportErrors(Action &&action)
{
    return guarded(std::forward<Action>(action), [](const QString &message) { error(message); });
}
// "<operation> failed! ADS/SQL ERROR: <engine message>"
void statementFailure(const QString &operation, const QString &engineMessage);

// What an erase takes with it, and whether it asks for the typed "Yes" — asked when the main
// window's "Verify Deletes" toggle (TdmOps::editing().verifyDeletes) is on and the erase does
// not skip it.
enum class EraseScope { RecordOnly, WithDetails };
enum class TypedYes { Asked, Skipped };

// The erase confirmation for the record described by `what`: the first question, then (when
// asked) the typed "Yes", then (with the details) the warning that everything associated goes
// too. True only when every step agreed.
bool confirmErase(const QString &what, EraseScope scope, TypedYes typing);

// A one-line box asking to type "Yes" under `text`; true only for OK with "Yes" in any case
// and nothing else around it.
bool confirmTyped(const QString &caption, const QString &text);

// Asks for a multi-line explanation. nullopt on Cancel, and on OK with nothing but blanks
// (after saying it must be entered); otherwise the trimmed text.
std::optional<QString> explanationPrompt(const QString &caption, const QString &prompt);

}  // namespace twq::core::helpers
