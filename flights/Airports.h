#pragma once

#include "dbmanage/engine/Handlers.h"

#include <QString>

namespace twq::core {
class TdmOps;
}

namespace twq::flights {

// The record rules of the airport list (tblAirports) as the airports window edits it: a new
// airport gets its key; the identifier is required, stored upper case with blanks as "_", and
// unique ("ID is already in the Airport List."). The latitude and longitude follow their degree, minute,
// second and hemisphere fields through the leg time rules. Construct after the module; the
// handlers go with this object.
class AirportRules
{
public:
    explicit AirportRules(core::TdmOps &dm);
    ~AirportRules();
    AirportRules(const AirportRules &) = delete;
    AirportRules &operator=(const AirportRules &) = delete;

    static const QString duplicateIdMessage;
    static const QString missingIdMessage;

private:
    core::TdmOps &m_dm;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::flights
