/*
 * Reads the pick lists for launching and logging flights from the database: working aircraft,
 * standard routes, airports and customer numbers. Each function opens a dbmanage::Rows query,
 * looks up its column handles once, then steps through the rows with next() and copies each row
 * into a plain value. The lists keep the order given by each query's ORDER BY clause. The
 * existence checks only ask whether a single row comes back.
 */
#include "flights/LaunchLists.h"

#include "dbmanage/engine/Rows.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace twq::flights {

namespace {

// The one column of every row, trimmed.
QStringList firstColumn(const dbmanage::Connection &connection, const QString &sql, const QString &column)
{
    // The column handle is looked up once before the loop, and each row's text is trimmed as it is
    // read.
    QStringList values;
    dbmanage::Rows rows(connection, sql);
    const auto value = rows.column(column);
    while (rows.next())
        values << rows.text(value).trimmed();
    return values;
}

}  // namespace

QList<LaunchAircraft> LaunchAircraftList(const dbmanage::Connection &connection)
{
    QList<LaunchAircraft> list;
    // "Archived IS NOT 1" also keeps rows whose Archived value is NULL, which plain "<> 1" would
    // drop.
    dbmanage::Rows rows(connection, u"SELECT Acft_No, Acft_ID, Acft_Type, Category, Class, Rating_Req, Req_Crew, "
                                    u"Hobbs_Current, Status FROM Aircraft WHERE Archived IS NOT 1 ORDER BY Acft_ID"_s);
    const auto no = rows.column(u"Acft_No"_s), id = rows.column(u"Acft_ID"_s), type = rows.column(u"Acft_Type"_s),
               category = rows.column(u"Category"_s), clazz = rows.column(u"Class"_s),
               rating = rows.column(u"Rating_Req"_s), crew = rows.column(u"Req_Crew"_s),
               hobbs = rows.column(u"Hobbs_Current"_s), status = rows.column(u"Status"_s);
    while (rows.next()) {
        LaunchAircraft a;
        a.acftNo = rows.text(no);
        a.acftId = rows.text(id);
        a.type = rows.text(type);
        a.category = rows.text(category);
        a.acftClass = rows.text(clazz);
        a.ratingRequired = rows.flag(rating);
        // A stored crew count of 0 or less becomes 1, so a launch always asks for at least one
        // crew member.
        a.requiredCrew = std::max<int>(1, int(rows.integer(crew)));
        a.hobbsCurrent = rows.number(hobbs);
        a.status = int(rows.integer(status));
        list << a;
    }
    return list;
}

QString aircraftStatusText(int status)
{
    static const QStringList texts{u"Airworthy"_s, u"MEL"_s, u"Grounded"_s};
    // An index outside 0..2 returns an empty string from QStringList::value instead of failing;
    // for example, 3 and -1 both give "".
    return texts.value(status);
}

bool HasStandardRoutes(const dbmanage::Connection &connection)
{
    // LIMIT 1 stops at the first row, so the answer is true as soon as any route exists.
    return dbmanage::scalar(connection, u"SELECT 1 FROM Routes LIMIT 1"_s).isValid();
}

QList<StandardRoute> StandardRoutes(const dbmanage::Connection &connection)
{
    QList<StandardRoute> routes;
    dbmanage::Rows rows(connection, u"SELECT Route_No, Route, Acft_No, Captain, FirstOfficer, ACM1, ACM2, Customer_No "
                                    u"FROM Routes ORDER BY Route_No"_s);
    const auto no = rows.column(u"Route_No"_s), route = rows.column(u"Route"_s), acft = rows.column(u"Acft_No"_s),
               customer = rows.column(u"Customer_No"_s);
    // These handles are in the same order as StandardRoute::crew: Captain, FirstOfficer, ACM1,
    // ACM2.
    const dbmanage::Rows::Column crew[4]
        = {rows.column(u"Captain"_s), rows.column(u"FirstOfficer"_s), rows.column(u"ACM1"_s), rows.column(u"ACM2"_s)};
    while (rows.next()) {
        StandardRoute r;
        r.routeNo = rows.text(no);
        r.route = rows.text(route);
        r.acftNo = rows.text(acft);
        r.customerNo = rows.text(customer);
        for (int i = 0; i < 4; ++i)
            r.crew[size_t(i)] = rows.text(crew[i]);
        routes << r;
    }
    return routes;
}

QList<AirportRow> AirportList(const dbmanage::Connection &connection, AirportOrder order)
{
    // The column comes from this fixed list, never from typed text.
    static const char *const columns[] = {"ID", "Name", "City", "State"};
    // The enum value indexes the array directly; for example, ByCity is 2 and gives "City".
    const QString column = QString::fromLatin1(columns[int(order)]);
    QList<AirportRow> list;
    // "%1 IS NULL" is 0 for filled values and 1 for NULLs, so rows with an empty sort column come
    // last. The sort ignores case, and ID breaks ties.
    dbmanage::Rows rows(connection, u"SELECT ID, Name, City, State FROM AIRPORTS WHERE ID IS NOT NULL "
                                    u"ORDER BY %1 IS NULL, %1 COLLATE NOCASE, ID"_s.arg(column));
    const auto id = rows.column(u"ID"_s), name = rows.column(u"Name"_s), city = rows.column(u"City"_s),
               state = rows.column(u"State"_s);
    while (rows.next())
        list << AirportRow{rows.text(id), rows.text(name), rows.text(city), rows.text(state)};
    return list;
}

bool AirportExists(const dbmanage::Connection &connection, const QString &id)
{
    // The identifier is passed as a bound parameter and must match exactly; it is not trimmed
    // here.
    return dbmanage::scalar(connection, u"SELECT 1 FROM AIRPORTS WHERE ID=?"_s, {id}).isValid();
}

QStringList AirportIds(const dbmanage::Connection &connection)
{
    // NULL identifiers are left out, and the rest are trimmed by firstColumn.
    return firstColumn(connection, u"SELECT ID FROM AIRPORTS WHERE ID IS NOT NULL ORDER BY ID"_s, u"ID"_s);
}

QStringList CustomerNumbers(const dbmanage::Connection &connection)
{
    return firstColumn(connection,
                       u"SELECT Customer_No FROM Customers WHERE Customer_No IS NOT NULL ORDER BY Customer_No"_s,
                       u"Customer_No"_s);
}

}  // namespace twq::flights
