#include "core/datamodule/RecordChoices.h"

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core {

QList<RecordChoice> RecordChoices(TdmOps &dm, const QString &sql)
{
    QList<RecordChoice> rows;
    try {
        dbmanage::Query q(&dm.adcOps);
        q.setSql(sql);
        q.open();
        dbmanage::Field &recNo = q[u"Rec_No"_s];
        dbmanage::Field &description = q[u"Description"_s];
        for (q.first(); !q.eof(); q.next())
            rows.append({recNo.asString().trimmed().left(15), description.asString()});
    } catch (const twq::Error &) {
        return {};
    }
    return rows;
}

}  // namespace twq::core
