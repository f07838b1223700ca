#pragma once

#include "flights/NewFlights.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace twq::dbmanage {
class Connection;
}

namespace twq::flights {

// What the launch wizard and the flight log window offer to choose from, read with bound values
// through dbmanage::Rows. Each throws EngineError.

// The working aircraft (not archived), by tail number.
QList<LaunchAircraft> LaunchAircraftList(const dbmanage::Connection &connection);
// "Airworthy", "MEL", "Grounded" for an aircraft's Status.
QString aircraftStatusText(int status);

// A standard route: its airports, aircraft, four crew keys and customer.
struct StandardRoute
{
    QString routeNo, route, acftNo, customerNo;
    std::array<QString, 4> crew;  // Captain, FirstOfficer, ACM1, ACM2
};
bool HasStandardRoutes(const dbmanage::Connection &connection);
QList<StandardRoute> StandardRoutes(const dbmanage::Connection &connection);

// The orders of the wizard's airport list: by identifier, name, city or state, each with the
// identifier after it; empty values last.
enum class AirportOrder { ById, ByName, ByCity, ByState };
struct AirportRow
{
    QString id, name, city, state;
};
QList<AirportRow> AirportList(const dbmanage::Connection &connection, AirportOrder order);
bool AirportExists(const dbmanage::Connection &connection, const QString &id);
// The identifiers and customer numbers the flight log's completers offer, in order.
QStringList AirportIds(const dbmanage::Connection &connection);
QStringList CustomerNumbers(const dbmanage::Connection &connection);

}  // namespace twq::flights
