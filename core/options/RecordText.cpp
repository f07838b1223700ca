#include "core/options/RecordText.h"

#include "calc/Moment.h"
#include "core/options/ProgramFormats.h"
#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Field.h"
#include "dbmanage/structure/Schema.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::core::options {

using core::options::ProgramFormats;

QString lastModifiedText(const dbmanage::Dataset &dataset)
{
    const dbmanage::Field *by = nullptr;
    const dbmanage::Field *when = nullptr;
    try {
        by = dataset.findField(field::ModifiedBy);
        when = dataset.findField(field::Modified);
    } catch (const dbmanage::EngineError &) {
        return {};  // a table not opened yet cannot name its fields
    }
    if (!by || !when)
        return {};
    // Stamps are kept in GMT terms already, so the wall-clock text is shown as it is.
    return u"Record last modified by %1 on %2 GMT."_s.arg(by->asString().trimmed(),
                                                          when->asDateTime().toString(u"yyyy-MM-dd hh:mm"_s));
}

QString commentStamp(const ProgramFormats &formats, const QString &userName, const QDateTime &now)
{
    return u"[%1 by %2]"_s.arg(dateTimeAsText(formats, now), userName.isEmpty() ? u"?"_s : userName);
}

// Day zero and before were never real dates in the data.
QString dateAsText(const ProgramFormats &formats, const QDate &date)
{
    if (!date.isValid() || date <= calc::dayZero())
        return u"Null"_s;
    return date.toString(formats.qtShortDateFormat());
}

QString dateTimeAsText(const ProgramFormats &formats, const QDateTime &moment)
{
    const QDate zero = calc::dayZero();
    if (!moment.isValid() || moment.date() < zero || (moment.date() == zero && moment.time() == QTime(0, 0)))
        return u"Null"_s;
    return moment.toString(formats.qtDateTimeFormat());
}

}  // namespace twq::core::options
