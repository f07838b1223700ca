#include "apps/demodata/DemoDuty.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/DutyRules.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps::demodata {

namespace {

using dbmanage::datafolder::DataFolderError;

void require(bool done, const QString &what)
{
    if (!done)
        throw DataFolderError(u"Demo data: a rule refused %1."_s.arg(what));
}

// A schedule pattern per pilot: days on duty of a month, in a rotation that starts on a
// different day for each pilot.
QList<int> rotation(QDate month, int pilotIndex)
{
    QList<int> days;
    for (int d = 1; d <= month.daysInMonth(); ++d)
        if ((d + pilotIndex * 2) % 7 < 4)  // four on, three off
            days << d;
    return days;
}

}  // namespace

void writeDemoDuty(core::TdmOps &dm, pilots::DutyRules &duty, QDate today)
{
    dbmanage::Table &pilots = *dm.table(component::tblPilots);
    dbmanage::Table &shifts = *dm.table(component::tblShiftLog);
    dbmanage::Table &daysOff = *dm.table(component::tblDayOff);
    dbmanage::Table &schedules = *dm.table(component::tblSchedule);
    const QDateTime nowUtc = dm.utcNow();

    QStringList pilotNos;
    for (pilots.first(); !pilots.eof(); pilots.next())
        pilotNos << pilots[field::Pilot_No].asString();

    for (int i = 0; i < pilotNos.size(); ++i) {
        require(duty.SelectPilot(pilotNos.at(i)), u"choosing a pilot"_s);
        // Shifts of the last two weeks on the days the rotation has the pilot on duty; every
        // third one a late shift that ends after midnight.
        for (int back = 14; back >= 1; --back) {
            const QDate day = today.addDays(-back);
            if ((day.day() + i * 2) % 7 >= 4)
                continue;
            const bool late = (back + i) % 3 == 0;
            require(duty.tblShiftLogInsert(), u"a duty shift"_s);
            shifts[field::On_Date].setValue(day);
            shifts[field::On_Time].setValue(late ? QTime(15, 0) : QTime(6, 30));
            shifts[field::Off_Date].setValue(day);
            shifts[field::Off_Time].setValue(late ? QTime(1, 15) : QTime(16, 45));
            shifts[field::Type_Of_Duty].setValue(back % 5 == 0 ? u"TR"_s : u"FL"_s);
            if (late)
                shifts[field::Notes].setValue(u"Late freight run, off after midnight."_s);
            shifts.post();
        }
        // Two days off: the last one a rest cycle ago less a few hours for the second pilot, so
        // that the next one is due within the warning.
        const int cycle = duty.dayOffIn();
        const QList<QDateTime> starts
            = i == 1 ? QList<QDateTime>{nowUtc.addDays(-2 * cycle), nowUtc.addDays(-cycle).addSecs(2 * 3600)}
                     : QList<QDateTime>{nowUtc.addDays(-9 - i), nowUtc.addDays(-3 - i % 3)};
        for (const QDateTime &zulu : starts) {
            require(duty.tblDayOffInsert(std::nullopt), u"a day off"_s);
            // Days off begin at local midnight, except the one that shows the warning.
            const int zone = int(daysOff[field::Zone].asInteger());
            const QDateTime local = zulu.addSecs(-zone * 3600);
            daysOff[field::DayOff_Date].setValue(local.date());
            daysOff[field::DayOff_Time].setValue(i == 1 ? QTime(local.time().hour(), 0) : QTime(0, 0));
            daysOff[field::DayOff_Type].setValue(1);
            daysOff.post();
        }
        // Schedules for this month and the next.
        for (const QDate &month : {pilots::firstOfMonth(today), pilots::firstOfMonth(today).addMonths(1)}) {
            require(duty.NewScheduleMonth(month), u"a duty schedule"_s);
            schedules[field::Scheduled_Days].setValue(pilots::scheduleText(month, rotation(month, i)));
            schedules.post();
        }
    }

    // A ground-school morning for every pilot, posted as one batch.
    QList<pilots::BatchPilot> all;
    for (const QString &p : std::as_const(pilotNos))
        all << pilots::BatchPilot{p, u"GS"_s};
    const QDate school = today.addDays(-15);
    require(duty.PostBatchShifts({school, QTime(8, 0), school, QTime(12, 0), duty.defaultZone(),
                                  u"Recurrent ground school: hazardous materials."_s, true, QString()},
                                 all),
            u"the ground-school batch"_s);

    // The chief pilot is on duty now.
    if (!pilotNos.isEmpty()) {
        require(duty.ClockIn(pilotNos.first()), u"clocking in"_s);
        shifts.post();
    }
}

}  // namespace twq::apps::demodata
