/*
 * Generates a repeatable, seeded aircraft log history for demo data and writes it into the
 * aircraft log table. demoLogHistory builds the entries and their totals over non-voided entries
 * without touching the database; writeDemoLogHistory then inserts them under one operation scope,
 * optionally chaining Hobbs meter readings, and afterwards asks the aircraft rules to recompute
 * the aircraft's times, maintenance and MEL flight days.
 */
#include "apps/demodata/DemoAircraftLog.h"

#include "aircraft/AircraftRules.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QRandomGenerator>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps::demodata {

namespace {

// Rounds to one decimal place: 1.26 becomes 1.3.
double tenths(double hours)
{
    return std::round(hours * 10.0) / 10.0;
}

}  // namespace

DemoLogHistory demoLogHistory(QDate from, QDate to, double hoursPerMonth, int firstFlightNo, quint32 seed)
{
    // The same seed and arguments give the same history.
    QRandomGenerator random(seed);
    DemoLogHistory history;
    int flightNo = firstFlightNo;
    int day = 0;
    // A trip every few days, busier in summer; the hours per trip bring the month to its figure.
    const double tripsPerMonth = 8.0;
    // With 30 hours a month, each trip starts from a base of 3.75 hours.
    const double hoursPerTrip = hoursPerMonth / tripsPerMonth;
    // The first trip falls 1 to 3 days after from, later trips 2 to 5 days apart; day counts
    // trips, not calendar days.
    for (QDate date = from.addDays(int(random.bounded(3)) + 1); date < to;
         date = date.addDays(int(random.bounded(4)) + 2), ++day) {
        DemoLogEntry e;
        e.date = date;
        // Start times range from 13:00 to 20:55 in five-minute steps.
        e.time = QTime(13 + int(random.bounded(8)), int(random.bounded(12)) * 5);
        const double summer = (date.month() >= 5 && date.month() <= 9) ? 1.25 : 0.85;
        // Base 3.75 in summer gives 4.6875 times a factor from 0.6 to below 1.4, about 2.8 to 6.6
        // hours; no trip is shorter than 0.5.
        e.hours = tenths(qMax(0.5, hoursPerTrip * summer * (0.6 + random.generateDouble() * 0.8)));
        e.landings = 1 + int(random.bounded(3));
        e.flightNo = QString::number(flightNo++);
        history.entries.append(e);
        // An engine ground run after maintenance, every few months.
        if (day % 23 == 11) {
            DemoLogEntry run;
            run.date = date.addDays(1);
            run.time = QTime(15, 30);
            run.hours = 0.4;
            run.shop = true;
            run.remarks = u"Ground run after scheduled maintenance."_s;
            history.entries.append(run);
        }
    }
    // A correction entered twice; the second copy was voided.
    if (history.entries.size() > 20) {
        DemoLogEntry twice = history.entries.at(history.entries.size() / 2);
        twice.shop = true;
        twice.voided = true;
        twice.flightNo.clear();
        twice.time = twice.time.addSecs(600);
        twice.remarks = u"Entered twice by mistake -- Entry Voided - duplicate of flight entry."_s;
        history.entries.insert(history.entries.size() / 2 + 1, twice);
    }
    for (const DemoLogEntry &e : std::as_const(history.entries)) {
        if (e.voided)
            continue;
        history.hours += e.hours;
        history.landings += e.landings;
    }
    // Hours are summed unrounded and rounded once at the end.
    history.hours = tenths(history.hours);
    return history;
}

void writeDemoLogHistory(core::TdmOps &dm, aircraft::AircraftRules &rules, const QString &acftNo,
                         const DemoLogHistory &history, std::optional<double> hobbsAtStart)
{
    dbmanage::Table &log = *dm.table(component::tblAcftLog);
    std::optional<double> hobbs = hobbsAtStart;
    {
        // One rebuild at the end rather than three scripts for each of hundreds of entries.
        const core::OperationScope hold(dm, core::Intent::PostOnBehalf);
        for (const DemoLogEntry &e : history.entries) {
            // A refused insert stops the whole write with DataFolderError.
            if (!dm.InsertRecord(component::tblAcftLog))
                throw dbmanage::datafolder::DataFolderError(u"Demo data: an aircraft log entry was refused."_s);
            log[field::Date].setValue(e.date);
            log[field::Time].setValue(e.time);
            log[field::AF_Hrs].setValue(e.hours);
            log[field::AF_Ldgs].setValue(e.landings);
            log[field::Shop].setValue(e.shop);
            log[field::Void].setValue(e.voided);
            // Shop entries get no flight number or flight hours; flight hours are 85% of airframe
            // hours, so 2.0 becomes 1.7.
            if (!e.shop) {
                log[field::Flight_No].setValue(e.flightNo);
                log[field::Flight_Hrs].setValue(tenths(e.hours * 0.85));
            }
            // From a start reading of 1200.0, an entry of 1.5 hours gets out 1200.0 and in 1201.5;
            // voided entries leave the meter where it is.
            if (hobbs && !e.voided) {
                log[field::Hobbs_Out].setValue(*hobbs);
                *hobbs = tenths(*hobbs + e.hours);
                log[field::Hobbs_In].setValue(*hobbs);
            }
            if (!e.remarks.isEmpty())
                log[field::Remarks].setValue(e.remarks);
            // Each entry is posted before the next insert.
            log.post();
        }
    }
    rules.UpdateAircraftTimes(acftNo);
    rules.UpdateMaintenance(acftNo);
    rules.UpdateMELFlightDays(acftNo);
}

}  // namespace twq::apps::demodata
