/*
 * Copies another pilot's check rides and/or ratings onto the pilot current in the pilots table.
 * CopyPilotChecks screens the request, then runs copyPart for each part the choice asks for, while
 * the data module is marked busy. copyPart reads the source rows by query and adds each one
 * through the pilot rules' insert, all inside one unit of work. On failure copyPart refreshes the
 * target table, reports that part's message and returns false.
 */
#include "pilots/CheckCopy.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/PilotRules.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots {

// Public so callers and tests can match the exact reported texts.
const QString CheckCopy::checkRideFailedMessage = u"Checkride copy failed. Try again later."_s;
const QString CheckCopy::ratingFailedMessage = u"Rating copy failed. Try again later."_s;

// An empty pilot list, a blank source number, or a source equal to the current pilot's number
// gives a default outcome: both parts done, nothing copied.
CopyOutcome CheckCopy::CopyPilotChecks(const QString &fromPilotNo, CopyChoice choice)
{
    CopyOutcome r;
    dbmanage::Table *pilots = m_dm.table(component::tblPilots);
    if (m_pilots.PilotsIsEmpty() || fromPilotNo.trimmed().isEmpty()
        || (*pilots)[field::Pilot_No].asString() == fromPilotNo)
        return r;
    core::TdmOps::BusyScope busy(m_dm);
    // Checkrides and Both copy check rides; Ratings and Both copy ratings.
    if (choice != CopyChoice::Ratings)
        r.checkRidesDone = copyPart(fromPilotNo, true, r.checkRidesCopied);
    // A failed check-ride copy does not keep the ratings from being copied.
    if (choice != CopyChoice::Checkrides)
        r.ratingsDone = copyPart(fromPilotNo, false, r.ratingsCopied);
    return r;
}

bool CheckCopy::copyPart(const QString &fromPilotNo, bool checkRides, int &copied)
{
    const QString component = checkRides ? component::tblChkRides : component::tblRatings;
    const QStringList fields = checkRides ? QStringList{u"Description"_s, u"Valid_Count"_s, u"Valid_DM"_s}
                                          : QStringList{u"Category"_s, u"Class"_s, u"Type"_s, u"Valid_Count"_s};
    dbmanage::Table &target = *m_dm.table(component);
    // Reset before the attempt, so a caller never sees a count from an earlier call.
    copied = 0;
    const bool ok = guarded(
        [&] {
        // The source rows first, in the order the other pilot's list shows them.
        QList<QVariantList> rows;
        {
            dbmanage::Query q(&m_dm.adcOps);
            QStringList columns;
            for (const QString &f : fields)
                columns << u"\"%1\""_s.arg(f);
            q.setSql(u"SELECT %1 FROM %2 WHERE \"Pilot_No\" = :PilotNo ORDER BY %3"_s.arg(
                columns.join(u", "_s), target.tableName(),
                checkRides ? u"\"SeqNo\", \"ChkRide_No\""_s : u"\"Rating_No\""_s));
            q.setParam(u"PilotNo"_s, fromPilotNo, dbmanage::ParamType::String);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                QVariantList row;
                for (const QString &f : fields)
                    row << q[f].value();
                rows << row;
            }
        }
        // Leaves any pending edit before the rules insert the first new row.
        target.checkBrowseMode();
        dbmanage::UnitOfWork work(m_dm.adcOps);
        for (const QVariantList &row : rows) {
            // A refused insert throws, so the unit of work is left without commit and the part
            // fails.
            if (!(checkRides ? m_pilots.InsertCheckRide() : m_pilots.InsertRating()))
                throw core::DataModuleError(u"The copy was refused."_s);
            // Fields are copied by position, matching the order of the SELECT columns.
            for (qsizetype i = 0; i < fields.size(); ++i)
                target[fields.at(i)].setValue(row.at(i));
            target.post();
            ++copied;
        }
        work.commit();
        },
        [](const QString &) {});
    if (ok)
        return true;
    // The rolled-back rows are gone from the database; the list must forget them too.
    copied = 0;
    guarded(
        [&] {
        // Drops any half-made row before re-reading, so the table shows only what the database
        // holds.
        if (target.isEditing())
            target.cancel();
        target.refresh();
        },
        [](const QString &) {});
    m_dm.reportError(checkRides ? checkRideFailedMessage : ratingFailedMessage);
    return false;
}

}  // namespace twq::pilots
