#include "apps/demodata/DemoSquawks.h"

#include "aircraft/MelRules.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"

#include <QHash>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps::demodata {

namespace {

using dbmanage::datafolder::DataFolderError;

struct DemoSquawk
{
    QString tail;
    int daysAgo;
    QString flightNo;  // empty: found in the shop
    int seqNo;
    QString category;
    int interval;  // 0: none
    QString unit;
    QString description;
    QString ata;
    int correctedDaysAgo;  // -1: still open
    QString action;
};

const QList<DemoSquawk> &demoSquawks()
{
    static const QList<DemoSquawk> squawks{
        {u"N241TW"_s, 26, QString(), 0, u"-"_s, 0, u"D"_s, u"Left nav light lens cracked."_s, u"33-40"_s, 24,
         u"Lens replaced, light checked serviceable."_s},
        {u"N241TW"_s, 5, u"1046"_s, 1, u"B"_s, 0, u"D"_s,
         u"Left wing ice inspection light inoperative. Placarded INOP."_s, u"33-40"_s, -1, QString()},
        {u"N241TW"_s, 2, u"1051"_s, 2, u"C"_s, 0, u"D"_s, u"Cabin reading light, seat 3, inoperative."_s, u"33-20"_s,
         -1, QString()},
        {u"N208TW"_s, 3, QString(), 0, u"A"_s, 25, u"H"_s,
         u"Cargo pod door latch stiff; lubricated, recheck within 25 hours."_s, u"52-30"_s, -1, QString()},
    };
    return squawks;
}

// The current aircraft of that tail; throws when the demo fleet lacks it.
dbmanage::Table &moveToAircraft(core::TdmOps &dm, const QString &tail)
{
    dbmanage::Table &aircraft = *dm.table(u"tblAircraft"_s);
    if (!aircraft.locate({u"Acft_ID"_s}, {tail}))
        throw DataFolderError(u"Demo data: aircraft %1 is missing for its squawks."_s.arg(tail));
    return aircraft;
}

dbmanage::Dataset &newRecord(core::TdmOps &dm, const QString &component)
{
    if (!dm.InsertRecord(component))
        throw DataFolderError(u"Demo data: a rule refused a new record in %1."_s.arg(component));
    return *dm.dataset(component);
}

}  // namespace

void WriteDemoSquawks(core::TdmOps &dm, QDate today)
{
    QHash<QString, int> numbers;  // tail -> last running number
    QString deferredSquawkNo;
    QDate deferredNoted, deferredDue;
    for (const DemoSquawk &d : demoSquawks()) {
        dbmanage::Table &plane = moveToAircraft(dm, d.tail);
        const double afHrs = plane[u"AF_Hrs"_s].asFloat();
        const QDate noted = today.addDays(-d.daysAgo);
        // The hours when reported: a few flying hours a day before today's total.
        const double hoursNoted = std::round((afHrs - d.daysAgo * 2.5) * 10.0) / 10.0;
        const aircraft::MelPreset preset = aircraft::melCategoryPreset(d.category);
        const std::optional<int> interval = preset.interval  ? preset.interval
                                            : d.interval > 0 ? std::optional<int>(d.interval)
                                                             : std::nullopt;
        const QChar unit = preset.interval ? preset.unit : d.unit.at(0);
        const aircraft::MelDeadline due = aircraft::melDeadline(noted, hoursNoted, interval, unit);

        dbmanage::Dataset &s = newRecord(dm, u"tblSquawk"_s);
        const auto put = [&s](const QString &field, const QVariant &value) { s[field].setValue(value); };
        put(u"Rec_No"_s, dm.NewRecordKey());
        put(u"Acft_No"_s, plane[u"Acft_No"_s].value());
        put(u"RecordNo"_s, ++numbers[d.tail]);
        const QString squawkNo = d.flightNo.isEmpty() ? u"Shop"_s : d.flightNo + u"-"_s + QString::number(d.seqNo);
        put(u"Squawk_No"_s, squawkNo);
        if (!d.flightNo.isEmpty()) {
            put(u"Flight_No"_s, d.flightNo);
            put(u"Seq_No"_s, d.seqNo);
            put(u"Leg"_s, 1);
        }
        put(u"Date_Noted"_s, noted);
        put(u"Hours_Noted"_s, hoursNoted);
        put(u"Description"_s, d.description);
        put(u"ATA"_s, d.ata);
        put(u"MEL_Category"_s, d.category);
        put(u"MEL_Interval"_s, interval ? QVariant(*interval) : QVariant());
        put(u"MEL_DH"_s, QString(unit));
        put(u"MEL_Due_Date"_s, due.dueDate.isValid() ? QVariant(due.dueDate) : QVariant());
        put(u"MEL_Due_Hrs"_s, due.dueHours ? QVariant(*due.dueHours) : QVariant());
        if (d.correctedDaysAgo >= 0) {
            put(u"Date_Corrected"_s, today.addDays(-d.correctedDaysAgo));
            put(u"Mechanic"_s, u"R. Okafor"_s);
            put(u"Action"_s, d.action);
        }
        s.post();
        if (d.category == u"C"_s) {
            deferredSquawkNo = squawkNo;
            deferredNoted = noted;
            deferredDue = due.dueDate;
        }
    }

    // The category C write-up also kept as a DMI, and a carry-over of the King Air.
    moveToAircraft(dm, u"N241TW"_s);
    const auto deferral = [&dm](const QString &component, const QString &type, const QString &number,
                                const QString &sheet, QDate reported, QDate due, const QString &text) {
        dbmanage::Dataset &r = newRecord(dm, component);
        r[u"Rec_No"_s].setValue(dm.NewRecordKey());
        r[u"Acft_No"_s].setValue((*dm.table(u"tblAircraft"_s))[u"Acft_No"_s].value());
        r[u"Record_Type"_s].setValue(type);
        r[u"Record_No"_s].setValue(number);
        r[u"Log_Sheet"_s].setValue(sheet);
        r[u"Date_Reported"_s].setValue(reported);
        r[u"Date_Due"_s].setValue(due);
        r[u"Description"_s].setValue(text);
        r.post();
    };
    deferral(u"tblDMI"_s, u"D"_s, u"DMI-07"_s, deferredSquawkNo, deferredNoted, deferredDue,
             u"Cabin reading light, seat 3, inoperative. Lamp assembly on order."_s);
    deferral(u"tblCarryOver"_s, u"C"_s, u"CO-12"_s, u"1049"_s, today.addDays(-9), today.addDays(21),
             u"Lavatory flush motor intermittent. Carried to next phase inspection."_s);
}

}  // namespace twq::apps::demodata
