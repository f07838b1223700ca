/*
 * Writes the demo fleet's squawk records, then one DMI and one carry-over record, all through the
 * module's insert operation. A fixed list of write-ups drives the loop. For each entry it moves
 * the aircraft table onto that tail and derives the noted date and hours from `today` and the
 * airframe total. It then works out the MEL interval and deadline with the MelRules helpers and
 * posts one squawk record. The aircraft table's current record is shared state: the squawk and the
 * deferral records both take Acft_No from wherever that table stands. The loop must run before the
 * deferrals, because the category C squawk's number and dates feed the DMI.
 */
#include "apps/demodata/DemoSquawks.h"

#include "aircraft/MelRules.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QHash>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::apps::demodata {

namespace {

using dbmanage::datafolder::DataFolderError;

// One write-up of the demo list, in the field order used by the brace initialisers below.
struct DemoSquawk
{
    // Matched against the aircraft table's Acft_ID field.
    QString tail;
    // Days before `today` the item was noted; it also sets how many hours are taken off the
    // airframe total.
    int daysAgo;
    QString flightNo;  // empty: found in the shop
    // Used only with a flight number, forming the squawk number, e.g. "1046" and 1 give "1046-1".
    int seqNo;
    // Passed to melCategoryPreset, and compared with "C" to pick the entry that becomes the DMI.
    QString category;
    // Used only when the category's preset has no interval of its own.
    int interval;  // 0: none
    // Only its first character is used, and only when the preset has no interval.
    QString unit;
    QString description;
    QString ata;
    int correctedDaysAgo;  // -1: still open
    QString action;
};

// Built once, on first call. Its order is the writing order, so it also sets each tail's running
// numbers (N241TW gets 1, 2, 3; N208TW gets 1).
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
    // locate repositions the table's current record, so callers read that aircraft's fields
    // through the returned reference.
    dbmanage::Table &aircraft = *dm.table(component::tblAircraft);
    if (!aircraft.locate({u"Acft_ID"_s}, {tail}))
        throw DataFolderError(u"Demo data: aircraft %1 is missing for its squawks."_s.arg(tail));
    return aircraft;
}

dbmanage::Dataset &newRecord(core::TdmOps &dm, const QString &component)
{
    // A false result from InsertRecord means a rule refused the insert, so nothing is written to
    // the dataset.
    if (!dm.InsertRecord(component))
        throw DataFolderError(u"Demo data: a rule refused a new record in %1."_s.arg(component));
    // The dataset now stands on the fresh record; the caller fills it and posts it.
    return *dm.dataset(component);
}

}  // namespace

void WriteDemoSquawks(core::TdmOps &dm, QDate today)
{
    // operator[] inserts 0 for an unseen tail, so the pre-increment below gives each tail's first
    // squawk the number 1.
    QHash<QString, int> numbers;  // tail -> last running number
    QString deferredSquawkNo;
    QDate deferredNoted, deferredDue;
    for (const DemoSquawk &d : demoSquawks()) {
        dbmanage::Table &plane = moveToAircraft(dm, d.tail);
        const double afHrs = plane[field::AF_Hrs].asFloat();
        const QDate noted = today.addDays(-d.daysAgo);
        // The hours when reported: a few flying hours a day before today's total.
        const double hoursNoted = std::round((afHrs - d.daysAgo * 2.5) * 10.0) / 10.0;
        const aircraft::MelPreset preset = aircraft::melCategoryPreset(d.category);
        // The preset's interval wins; otherwise the entry's own positive interval is used;
        // otherwise there is none. For the category A entry, 25 applies only if the A preset
        // carries no interval.
        const std::optional<int> interval = preset.interval  ? preset.interval
                                            : d.interval > 0 ? std::optional<int>(d.interval)
                                                             : std::nullopt;
        // The unit follows the same choice as the interval, so the two always come from one
        // source.
        const QChar unit = preset.interval ? preset.unit : d.unit.at(0);
        const aircraft::MelDeadline due = aircraft::melDeadline(noted, hoursNoted, interval, unit);

        dbmanage::Dataset &s = newRecord(dm, component::tblSquawk);
        const auto put = [&s](const QString &field, const QVariant &value) { s[field].setValue(value); };
        // The key comes from the module, not from the list.
        put(field::Rec_No, dm.NewRecordKey());
        put(field::Acft_No, plane[field::Acft_No].value());
        put(field::RecordNo, ++numbers[d.tail]);
        // Shop squawks are all numbered "Shop"; the others combine flight and sequence, e.g.
        // "1051-2".
        const QString squawkNo = d.flightNo.isEmpty() ? u"Shop"_s : d.flightNo + u"-"_s + QString::number(d.seqNo);
        put(field::Squawk_No, squawkNo);
        // A shop squawk leaves the flight number, sequence and leg empty.
        if (!d.flightNo.isEmpty()) {
            put(field::Flight_No, d.flightNo);
            put(field::Seq_No, d.seqNo);
            put(field::Leg, 1);
        }
        put(field::Date_Noted, noted);
        put(field::Hours_Noted, hoursNoted);
        put(field::Description, d.description);
        put(field::ATA, d.ata);
        put(field::MEL_Category, d.category);
        // An empty QVariant stores no value when there is no interval, deadline date or deadline
        // hours.
        put(field::MEL_Interval, interval ? QVariant(*interval) : QVariant());
        put(field::MEL_DH, QString(unit));
        put(field::MEL_Due_Date, due.dueDate.isValid() ? QVariant(due.dueDate) : QVariant());
        put(field::MEL_Due_Hrs, due.dueHours ? QVariant(*due.dueHours) : QVariant());
        // Only corrected entries get a correction date, mechanic and action; -1 leaves all three
        // empty.
        if (d.correctedDaysAgo >= 0) {
            put(field::Date_Corrected, today.addDays(-d.correctedDaysAgo));
            put(field::Mechanic, u"R. Okafor"_s);
            put(field::Action, d.action);
        }
        // The record is posted before the next entry moves the aircraft table.
        s.post();
        // Were there several category C entries, the last one would win; the list holds one.
        if (d.category == u"C"_s) {
            deferredSquawkNo = squawkNo;
            deferredNoted = noted;
            deferredDue = due.dueDate;
        }
    }

    // The category C write-up also kept as a DMI, and a carry-over of the King Air.
    moveToAircraft(dm, u"N241TW"_s);
    // Writes one record of the same shape into either the DMI or the carry-over table.
    const auto deferral = [&dm](const QString &component, const QString &type, const QString &number,
                                const QString &sheet, QDate reported, QDate due, const QString &text) {
        dbmanage::Dataset &r = newRecord(dm, component);
        r[field::Rec_No].setValue(dm.NewRecordKey());
        // Reads the aircraft table's current record, which is why the move above must come first.
        r[field::Acft_No].setValue((*dm.table(component::tblAircraft))[field::Acft_No].value());
        r[field::Record_Type].setValue(type);
        r[field::Record_No].setValue(number);
        r[field::Log_Sheet].setValue(sheet);
        r[field::Date_Reported].setValue(reported);
        r[field::Date_Due].setValue(due);
        r[field::Description].setValue(text);
        r.post();
    };
    // The DMI's log sheet is the category C squawk's number, and its reported and due dates are
    // that squawk's.
    deferral(component::tblDMI, u"D"_s, u"DMI-07"_s, deferredSquawkNo, deferredNoted, deferredDue,
             u"Cabin reading light, seat 3, inoperative. Lamp assembly on order."_s);
    // The carry-over stands apart from the squawks: reported 9 days ago, due in 21.
    deferral(component::tblCarryOver, u"C"_s, u"CO-12"_s, u"1049"_s, today.addDays(-9), today.addDays(21),
             u"Lavatory flush motor intermittent. Carried to next phase inspection."_s);
}

}  // namespace twq::apps::demodata
