#pragma once

#include "base/error/Error.h"

namespace twq::dbmanage {

// Numeric codes carried by EngineError. The record-lock and unique-key codes are the ones the
// rest of the system tests for; the others are ours and listed in docs/ARCHITECTURE.md.
namespace ErrorCode {
constexpr int ObjectExists = 2102;       // a script creates what exists or drops what does not
constexpr int Busy = 5001;               // the database stayed busy beyond the wait
constexpr int InvalidExpression = 5022;  // filter or key expression does not parse
constexpr int NotInEditMode = 5026;      // a field written while the dataset is browsing
constexpr int InvalidValue = 5027;       // text that is not a value of the field
constexpr int RecordLocked = 5035;       // another connection holds the record lock
constexpr int RecordDeleted = 5072;      // the record vanished under us (deleted elsewhere)
constexpr int TableInUse = 7008;         // exclusive open refused, or table held exclusively
constexpr int TableNotFound = 7041;      // no such table in the data folder
constexpr int UniqueKey = 7057;          // unique index violated
constexpr int ConnectFailed = 6420;      // data folder cannot be opened as a database
constexpr int SqlError = 7200;           // any other statement failure
constexpr int DiskFull = 7201;           // the disk holding the database is full
constexpr int ReadOnly = 7202;           // the data folder or database is read-only for this user
constexpr int InvalidOperation = 5004;   // the call does not fit the dataset's state
}  // namespace ErrorCode

// The errors of the engine: a code of the list above and a message for the user.
class EngineError : public Error
{
public:
    EngineError(int code, const QString &message) : Error(code, message) {}
};

}  // namespace twq::dbmanage
