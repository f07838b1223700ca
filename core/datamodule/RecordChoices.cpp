/*
 * Runs a caller-supplied statement on the operations connection and turns each result row into a
 * key and description pair. It returns an empty list if opening or reading fails.
 */
#include "core/datamodule/RecordChoices.h"

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/structure/Schema.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::core {

QList<RecordChoice> RecordChoices(TdmOps &dm, const QString &sql)
{
    QList<RecordChoice> rows;
    try {
        dbmanage::Query q(&dm.adcOps);
        q.setSql(sql);
        q.open();
        dbmanage::Field &recNo = q[field::Rec_No];
        dbmanage::Field &description = q[field::Description];
        for (q.first(); !q.eof(); q.next())
            rows.append({recNo.asString().trimmed().left(15), description.asString()});
    } catch (const twq::Error &) {
        return {};
    }
    return rows;
}

}  // namespace twq::core
