#pragma once

#include "core/login/LoginError.h"

#include <QString>

namespace twq::core::login {

// Passwords are kept only as salted, deliberately slow hashes (Argon2id at the library's
// "interactive" limits), never in the clear. Passwords are upper case: the typed text is
// upper-cased before it is hashed or checked, as the upper-case boxes show it.
namespace PasswordHash {

// The longest hash text (the users file's password field is at least this wide).
constexpr int MaxLength = 127;

// A new hash of the typed password (a fresh salt each time). Throws LoginError.
QString hash(const QString &typed);
// True when `stored` is a hash of the typed password. Anything that is not a hash (an empty
// field, a password left in the clear by older data) never verifies.
bool verify(const QString &stored, const QString &typed);
// Whether the text has the form of a hash this program makes.
bool isHash(const QString &stored);

}  // namespace PasswordHash

}  // namespace twq::core::login
