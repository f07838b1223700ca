#pragma once

#include "base/error/Error.h"

#include <QString>

#include <stdexcept>

namespace twq::core::login {

// A refusal of the login library whose text is for the user: a password that could not be
// hashed, a users file whose password field is too narrow, a user name that does not fit. The
// text never contains a password. Engine failures come as dbmanage::EngineError.
class LoginError : public twq::Error
{
public:
    static constexpr int Code = 8002;
    explicit LoginError(const QString &message) : Error(Code, message) {}
};

}  // namespace twq::core::login
