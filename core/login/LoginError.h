#pragma once

#include <QString>

#include <stdexcept>

namespace twq::core::login {

// A refusal of the login library whose text is for the user: a password that could not be
// hashed, a users file whose password field is too narrow, a user name that does not fit. The
// text never contains a password. Engine failures come as db::EngineError.
class LoginError : public std::runtime_error
{
public:
    explicit LoginError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace twq::core::login
