#include "apps/demodata/DemoMaintItems.h"

#include "aircraft/MaintItems.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps::demodata {

using dbmanage::datafolder::DataFolderError;

namespace {

// One item, its last completion given relative to now: hours (and cycles) before the system's
// present total, and months before today.
struct DemoItem
{
    QString name, id, ata, action;
    int system;
    int intervalHours, intervalCycles, intervalCount;
    QString unit;
    double hoursAgo;
    int cyclesAgo;
    int monthsAgo;
    bool airworthiness;
    QString work;
};

const QList<DemoItem> &demoItems()
{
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
    return f.isNull() ? 0.0 : f.asFloat();
}

qint64 count(const dbmanage::Field &f)
{
    return f.isNull() ? 0 : f.asInteger();
}

}  // namespace

void writeDemoMaintItems(core::TdmOps &dm, const QDate &today)
{
    dbmanage::Table &planes = *dm.table(u"tblAircraft"_s);
    dbmanage::Table &items = *dm.table(u"tblAcftMaint"_s);
    for (planes.first(); !planes.eof(); planes.next()) {
        const QString acftNo = planes[u"Acft_No"_s].asString();
        for (const DemoItem &d : demoItems()) {
            double systemHrs = number(planes[u"AF_Hrs"_s]);
            qint64 systemCycles = count(planes[u"AF_Ldgs"_s]);
            if (d.system == 1) {
                systemHrs = number(planes[u"E1_Hrs"_s]);
                systemCycles = count(planes[u"E1_Cycles"_s]);
            }
            const double lastHours = std::max(0.0, std::round((systemHrs - d.hoursAgo) * 10.0) / 10.0);
            const qint64 lastCycles = std::max<qint64>(0, systemCycles - d.cyclesAgo);
            const QDate lastDate = today.addMonths(-d.monthsAgo);
            const aircraft::MaintDue due = aircraft::CalcMaintDue(lastDate, lastHours, lastCycles, d.intervalHours,
                                                                  d.intervalCycles, d.intervalCount, d.unit);
            if (!dm.InsertRecord(u"tblAcftMaint"_s))
                throw DataFolderError(u"Demo data: a rule refused a new maintenance item."_s);
            const auto put = [&items](const QString &field, const QVariant &value) { items[field].setValue(value); };
            put(u"Rec_No"_s, dm.NewRecordKey());
            put(u"Acft_No"_s, acftNo);
            put(u"Item_Name"_s, d.name);
            put(u"Item_ID"_s, d.id);
            put(u"ATA_Code"_s, d.ata);
            put(u"Action_Code"_s, d.action);
            put(u"AWItem"_s, d.airworthiness);
            put(u"System"_s, d.system);
            put(u"Interval_Hours"_s, d.intervalHours);
            put(u"Interval_Cycles"_s, d.intervalCycles);
            put(u"Interval_Months"_s, d.intervalCount);
            put(u"Interval_DM"_s, d.unit);
            put(u"Last_Date"_s, lastDate);
            put(u"Last_Hours"_s, lastHours);
            put(u"Last_Cycles"_s, lastCycles);
            put(u"Due_Date"_s, due.date.isValid() ? QVariant(due.date) : QVariant());
            put(u"Due_Hours"_s, due.hours ? QVariant(*due.hours) : QVariant());
            put(u"Due_Cycles"_s, due.cycles ? QVariant(*due.cycles) : QVariant());
            put(u"System_Hrs"_s, systemHrs);
            put(u"System_Cycles"_s, systemCycles);
            put(u"Work_Description"_s, d.work);
            items.post();
        }
    }
    planes.first();
}

}  // namespace twq::apps::demodata
