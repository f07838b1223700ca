/*
 * Adds aircraft and flight records through the module's own tables. Each builder puts its key
 * field (tail or flight number) first, ahead of the caller's values. addRecord appends, sets the
 * fields in that order and posts, then returns the key field read back after the post. A caller's
 * value for the same field comes later, so it wins.
 */
#include "testsupport/module/RecordBuilders.h"

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Table.h"

using namespace Qt::StringLiterals;

namespace twq::testsupport {

namespace {

QString addRecord(dbmanage::Table &table, const QString &keyField, const FieldValues &values)
{
    table.append();
    for (const auto &[field, value] : values)
        table[field].setValue(value);
    table.post();
    // Read after post(), so the key is the one the table settled on.
    return table[keyField].asString();
}

}  // namespace

QString newAircraft(core::TdmOps &dm, const QString &tail, const FieldValues &values)
{
    FieldValues all{{u"Acft_ID"_s, tail}};
    all.append(values);
    return addRecord(*dm.table(u"tblAircraft"_s), u"Acft_No"_s, all);
}

QString newFlight(core::TdmOps &dm, const QString &flightNo, const FieldValues &values)
{
    FieldValues all{{u"Flight_No"_s, flightNo}};
    all.append(values);
    return addRecord(*dm.table(u"tblFltLog"_s), u"Log_No"_s, all);
}

}  // namespace twq::testsupport
