/*
 * Closes the older open flights of each aircraft through the flight closing, then confirms each
 * one actually closed. One query lists the open flights whose trip date falls on or before the
 * cutoff, ordered by aircraft and then by the first leg's departure. Each aircraft's list
 * collapses to its latest qualifying flight, and BatchClose is called once per aircraft with that
 * flight. A follow-up count then checks that the flight really closed.
 */
#include "apps/demodata/DemoClosing.h"

#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Storage.h"
#include "dbmanage/structure/Schema.h"
#include "flights/closing/FlightClosing.h"

#include <QList>
#include <QPair>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::apps::demodata {

using dbmanage::datafolder::DataFolderError;

void CloseOlderDemoFlights(core::TdmOps &dm, flights::closing::FlightClosing &closing, const QString &programFolder,
                           int olderThanDays, const std::function<void(const QString &)> &say)
{
    // The home connection supplies the stored scripts of the closing's update chain, so it is made
    // first if it is not already up.
    if (!dm.adcHome.isConnected())
        dm.ConnectHome(programFolder);

    // Per aircraft, the newest flight old enough to close: the batch closes it and every open
    // flight of that aircraft before it.
    dbmanage::Query q(&dm.adcOps);
    q.setSql(u"SELECT f.Acft_No AS Acft_No, f.Log_No AS Log_No FROM Flight f, FltLeg l "
             u"WHERE l.Log_No = f.Log_No AND l.Leg = 1 AND COALESCE(f.Closed, 0) = 0 AND f.Trip_Date <= :Before "
             u"ORDER BY f.Acft_No, l.Dep_Date"_s);
    // Example: on the 10th with olderThanDays 4, only trips dated the 6th or earlier qualify.
    q.setParam(u"Before"_s, dm.localNow().date().addDays(-olderThanDays), dbmanage::ParamType::Date);
    q.open();
    QList<QPair<QString, QString>> lastOfAircraft;
    for (q.first(); !q.eof(); q.next()) {
        const QString acftNo = q[field::Acft_No].asString().trimmed();
        const QString logNo = q[field::Log_No].asString().trimmed();
        // Rows come grouped by aircraft, so comparing with the last pair is enough; later rows of
        // the same aircraft overwrite its log number, leaving the latest departure.
        if (!lastOfAircraft.isEmpty() && lastOfAircraft.last().first == acftNo)
            lastOfAircraft.last().second = logNo;
        else
            lastOfAircraft.append({acftNo, logNo});
    }
    q.close();

    for (const auto &[acftNo, logNo] : std::as_const(lastOfAircraft)) {
        if (say)
            say(u"Closing the older flights of aircraft %1..."_s.arg(acftNo));
        closing.BatchClose(acftNo, logNo);
        dbmanage::Query left(&dm.adcOps);
        left.setSql(u"SELECT COUNT(*) AS Open FROM Flight WHERE Log_No = :LogNo AND COALESCE(Closed, 0) = 0"_s);
        left.setParam(u"LogNo"_s, logNo, dbmanage::ParamType::String);
        left.open();
        // A flight still open after BatchClose aborts the whole run with an error.
        if (left[u"Open"_s].asInteger() != 0)
            throw DataFolderError(u"Demo data: flight %1 could not be closed."_s.arg(logNo));
    }
}

}  // namespace twq::apps::demodata
