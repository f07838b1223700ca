#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace twq::core {
class TdmOps;
}
namespace twq::aircraft {
class AircraftRules;
}

namespace twq::apps::demodata {

// A few years of an aircraft's airframe/engine log before the demo's own flights: its trips as
// the log keeps them (one entry per trip day), an engine ground run now and then, and one shop
// entry that was voided as a duplicate.
struct DemoLogEntry
{
    QDate date;
    QTime time;  // zulu
    QString flightNo;
    double hours = 0;
    int landings = 0;
    bool shop = false;
    bool voided = false;
    QString remarks;
};

struct DemoLogHistory
{
    QList<DemoLogEntry> entries;  // oldest first
    double hours = 0;             // of the entries that count (not voided)
    int landings = 0;
};

// The history from `from` up to the day before `to`, about `hoursPerMonth` a month; the same
// for the same arguments on every run.
DemoLogHistory demoLogHistory(QDate from, QDate to, double hoursPerMonth, int firstFlightNo, quint32 seed);

// Appends the entries to the current aircraft's log (the module's own insert, with the update
// chain held until the end, as flight closing does), then rebuilds its times once. With a Hobbs
// meter the readings run on from `hobbsAtStart`.
void writeDemoLogHistory(core::TdmOps &dm, aircraft::AircraftRules &rules, const QString &acftNo,
                         const DemoLogHistory &history, std::optional<double> hobbsAtStart);

}  // namespace twq::apps::demodata
