/*
 * Fills each aircraft's maintenance-item table with the same ten inspection and service items.
 * Each item's last completion is worked out backwards from the aircraft's present totals and
 * today's date. CalcMaintDue then gives its next due point from those values. The item is inserted
 * through the data module's InsertRecord, so the module's insert rules apply. Any refusal throws
 * DataFolderError to the caller.
 */
#include "apps/demodata/DemoMaintItems.h"

#include "aircraft/MaintItems.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps::demodata {

using dbmanage::datafolder::DataFolderError;

namespace {

// One item, its last completion given relative to now: hours (and cycles) before the system's
// present total, and months before today.
struct DemoItem
{
    QString name, id, ata, action;
    // A value of 1 reads the engine 1 totals (E1_Hrs, E1_Cycles). Any other value reads the
    // airframe totals (AF_Hrs, AF_Ldgs).
    int system;
    // These are stored unchanged as Interval_Hours, Interval_Cycles and Interval_Months. They also
    // go to CalcMaintDue, which reads intervalCount in the unit named by unit.
    int intervalHours, intervalCycles, intervalCount;
    QString unit;
    // These are offsets back from the system's present totals, not absolute values. This lets the
    // same item land at a similar point on every aircraft.
    double hoursAgo;
    int cyclesAgo;
    int monthsAgo;
    bool airworthiness;
    QString work;
};

const QList<DemoItem> &demoItems()
{
    // The list is built once, on the first call, and shared by every aircraft in the loop. Each
    // aircraft therefore gets all ten entries.
    static const QList<DemoItem> items{
        // 4 hours left: coming due.
        {u"100 Hour Inspection"_s, u"INSP-100"_s, u"05-20"_s, u"INS"_s, 0, 100, 0, 0, u"M"_s, 96.0, 60, 1, false,
         u"Inspect per the manufacturer's 100 hour checklist."_s},
        // Done eleven months ago: due at the end of next month.
        {u"Annual Inspection"_s, u"INSP-ANN"_s, u"05-10"_s, u"INS"_s, 0, 0, 0, 12, u"M"_s, 410.0, 300, 11, false,
         u"Annual inspection per 14 CFR 43 Appendix D."_s},
        {u"Phase 2 Inspection"_s, u"PH-2"_s, u"05-20"_s, u"INS"_s, 0, 200, 0, 0, u"M"_s, 82.5, 70, 3, false,
         u"Phase 2 items of the inspection program."_s},
        // Two years and a month ago: overdue.
        {u"ELT Battery Replacement"_s, u"ELT-BAT"_s, u"25-60"_s, u"RPL"_s, 0, 0, 0, 24, u"M"_s, 900.0, 700, 25, false,
         u"Replace the ELT battery pack; record the new expiry date on the unit."_s},
        {u"Pitot-Static and Transponder Check"_s, u"91.411/413"_s, u"34-10"_s, u"TST"_s, 0, 0, 0, 24, u"M"_s, 400.0,
         300, 10, false, u"Altimeter, static system and transponder tests."_s},
        {u"Landing Gear Lubrication"_s, u"LG-LUB"_s, u"32-00"_s, u"LUB"_s, 0, 300, 500, 0, u"M"_s, 120.0, 110, 4, false,
         u"Lubricate the landing gear per the maintenance manual."_s},
        // Two hours past its interval: overdue, nothing remains.
        {u"Engine Oil and Filter Change"_s, u"ENG1-OIL"_s, u"79-20"_s, u"SVC"_s, 1, 50, 0, 0, u"M"_s, 52.0, 40, 1,
         false, u"Drain oil, replace filter, inspect filter element."_s},
        {u"Fuel Nozzle Inspection"_s, u"ENG1-FN"_s, u"73-10"_s, u"INS"_s, 1, 400, 0, 0, u"M"_s, 150.0, 120, 5, false,
         u"Remove and flow-check the fuel nozzles."_s},
        {u"Propeller Overhaul"_s, u"PROP-OH"_s, u"61-10"_s, u"OVH"_s, 1, 3000, 0, 60, u"M"_s, 1200.0, 1000, 20, false,
         u"Overhaul at an approved propeller shop."_s},
        {u"AD 2023-12-04 Fuel Selector Inspection"_s, u"AD 2023-12-04"_s, u"28-20"_s, u"INS"_s, 0, 500, 0, 0, u"M"_s,
         310.0, 250, 6, true, u"Inspect the fuel selector valve detent per the AD."_s},
    };
    return items;
}

double number(const dbmanage::Field &f)
{
    // A null total counts as zero, so an aircraft with no recorded hours still gets items.
    return f.isNull() ? 0.0 : f.asFloat();
}

qint64 count(const dbmanage::Field &f)
{
    // This treats a null cycle or landing count as zero, just as number() does for hours.
    return f.isNull() ? 0 : f.asInteger();
}

}  // namespace

void writeDemoMaintItems(core::TdmOps &dm, const QDate &today)
{
    dbmanage::Table &planes = *dm.table(component::tblAircraft);
    dbmanage::Table &items = *dm.table(component::tblAcftMaint);
    for (planes.first(); !planes.eof(); planes.next()) {
        const QString acftNo = planes[field::Acft_No].asString();
        for (const DemoItem &d : demoItems()) {
            double systemHrs = number(planes[field::AF_Hrs]);
            qint64 systemCycles = count(planes[field::AF_Ldgs]);
            if (d.system == 1) {
                systemHrs = number(planes[field::E1_Hrs]);
                systemCycles = count(planes[field::E1_Cycles]);
            }
            // The result is rounded to tenths and kept non-negative. For example, 1234.56 hours
            // less 96.0 gives 1138.6. A system with only 50 hours and a 96-hour offset gives 0.
            const double lastHours = std::max(0.0, std::round((systemHrs - d.hoursAgo) * 10.0) / 10.0);
            // Cycles are clamped at zero the same way, so a young system never gets a negative
            // last count.
            const qint64 lastCycles = std::max<qint64>(0, systemCycles - d.cyclesAgo);
            const QDate lastDate = today.addMonths(-d.monthsAgo);
            const aircraft::MaintDue due = aircraft::CalcMaintDue(lastDate, lastHours, lastCycles, d.intervalHours,
                                                                  d.intervalCycles, d.intervalCount, d.unit);
            // A new record has to be open before any field is set. A refusal stops the whole run
            // here.
            if (!dm.InsertRecord(component::tblAcftMaint))
                throw DataFolderError(u"Demo data: a rule refused a new maintenance item."_s);
            // This writes into the record just opened by InsertRecord, until post() stores it.
            const auto put = [&items](const QString &field, const QVariant &value) { items[field].setValue(value); };
            // Each item gets its own key from the data module.
            put(field::Rec_No, dm.NewRecordKey());
            put(field::Acft_No, acftNo);
            put(field::Item_Name, d.name);
            put(field::Item_ID, d.id);
            put(field::ATA_Code, d.ata);
            put(field::Action_Code, d.action);
            put(field::AWItem, d.airworthiness);
            put(field::System, d.system);
            put(field::Interval_Hours, d.intervalHours);
            put(field::Interval_Cycles, d.intervalCycles);
            put(field::Interval_Months, d.intervalCount);
            put(field::Interval_DM, d.unit);
            put(field::Last_Date, lastDate);
            put(field::Last_Hours, lastHours);
            put(field::Last_Cycles, lastCycles);
            // The field is left null when CalcMaintDue returns no valid date. The two lines below
            // do the same for hours and cycles.
            put(field::Due_Date, due.date.isValid() ? QVariant(due.date) : QVariant());
            put(field::Due_Hours, due.hours ? QVariant(*due.hours) : QVariant());
            put(field::Due_Cycles, due.cycles ? QVariant(*due.cycles) : QVariant());
            // The totals that lastHours and lastCycles were derived from are stored with the item.
            put(field::System_Hrs, systemHrs);
            put(field::System_Cycles, systemCycles);
            put(field::Work_Description, d.work);
            items.post();
        }
    }
    // This moves the aircraft table back to its first record, since the loop leaves it past the
    // last one.
    planes.first();
}

}  // namespace twq::apps::demodata
