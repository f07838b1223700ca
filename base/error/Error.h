#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

namespace twq {

// The base of every error the program raises: a numeric code and a message for the user.
// The engine's codes are listed in dbmanage::ErrorCode; each error class outside the engine carries
// one code of its own (its `Code`). Catch this at a place where a user action enters, through
// guarded() below.
class Error : public std::runtime_error
{
public:
    Error(int code, const QString &message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
    {}
    int code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// Thrown by a handler to stop an operation quietly (an insert not made through the program's
// own insert command, a post the user called off). It is not an Error on purpose: it has no
// message, the user has already been told or asked, and a `catch (const Error &)` that shows
// messages must never show anything for it. guarded() swallows it.
class AbortError : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

// The one catch of a place where a user action enters the program (a Qt slot, an event
// handler, a timer tick): runs `action`; an Error goes to `report` with its message, an
// AbortError is swallowed, and anything else is reported too, so nothing reaches the event
// loop. Returns whether the action ran to its end.
template <typename Action, typename Report>
bool guarded(Action &&action, Report &&report) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const AbortError &) {
    } catch (const Error &e) {
        report(e.message());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

}  // namespace twq
