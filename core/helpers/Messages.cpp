/*
 * Standard boxes built on the prompter: two private helpers turn Yes/No and OK/Cancel boxes into
 * booleans, and the public wrappers choose the kind and the text. The erase and typed
 * confirmations chain several questions and stop at the first refusal.
 */
#include "core/helpers/Messages.h"

#include "core/helpers/Prompter.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::helpers {

namespace {

// True only for Yes; No, Escape or closing the box give false.
bool yes(MessageKind kind, const QString &text)
{
    return prompter().message(kind, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool ok(MessageKind kind, const QString &text)
{
    return prompter().message(kind, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace

bool ask(const QString &text)
{
    return yes(MessageKind::Confirmation, text);
}

bool askOk(const QString &text)
{
    return ok(MessageKind::Confirmation, text);
}

bool warnOk(const QString &text)
{
    return ok(MessageKind::Warning, text);
}

void warn(const QString &text)
{
    // The beep comes before the box, which blocks until it is closed.
    prompter().beep();
    prompter().message(MessageKind::Warning, text, QMessageBox::Ok);
}

void error(const QString &text)
{
    prompter().message(MessageKind::Error, text, QMessageBox::Ok);
}

void inform(const QString &text)
{
    prompter().message(MessageKind::Information, text, QMessageBox::Ok);
}

bool cancelChanges()
{
    return ask(u"Cancel changes?"_s);
}

void statementFailure(const QString &operation, const QString &engineMessage)
{
    error(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(operation, engineMessage));
}

bool confirmErase(const QString &what, EraseScope scope, TypedYes typing)
{
    prompter().beep();
    // Each later step runs only if the earlier ones agreed: answering No here skips both the typed
    // "Yes" and the details warning.
    bool agreed
        = yes(MessageKind::Warning, u"You have chosen to erase %1. There will be no way to restore this record! "
                                    "Are you sure you want to erase it?"_s.arg(what));
    if (agreed && typing == TypedYes::Asked)
        agreed = confirmTyped(u"Erase %1."_s.arg(what), QString());
    if (agreed && scope == EraseScope::WithDetails) {
        prompter().beep();
        agreed = yes(MessageKind::Warning,
                     u"ALL information associated with this %1 will also be erased! Proceed?"_s.arg(what));
    }
    return agreed;
}

bool confirmTyped(const QString &caption, const QString &text)
{
    prompter().beep();
    // A cancelled input gives nullopt, and so false.
    const auto typed = prompter().inputLine(caption, text + u" Please confirm by typing \"Yes\", then click OK"_s);
    // Exact apart from case: a stray blank means the user was not typing the word deliberately.
    return typed && typed->compare(u"Yes"_s, Qt::CaseInsensitive) == 0;
}

std::optional<QString> explanationPrompt(const QString &caption, const QString &prompt)
{
    const auto typed = prompter().inputText(caption, prompt);
    if (!typed)
        return std::nullopt;
    // Trimming drops blanks and line breaks at both ends: "  late delivery\n" yields "late
    // delivery".
    const QString explanation = typed->trimmed();
    if (explanation.isEmpty()) {
        // An all-blank answer is reported here, so callers only ever see nullopt for it.
        error(u"You must enter an explanation!"_s);
        return std::nullopt;
    }
    return explanation;
}

}  // namespace twq::core::helpers
