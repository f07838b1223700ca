#include "core/helpers/RecordText.h"

#include "dbmanage/engine/Dataset.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Field.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace twq::helpers {

namespace {

// Day numbers count from here; zero and below were never real dates in the data.
const QDate kDayZero(1899, 12, 30);

} // namespace

QString lastModifiedText(const db::Dataset &dataset)
{
    const db::Field *by = nullptr;
    const db::Field *when = nullptr;
    try {
        by = dataset.findField(u"ModifiedBy"_s);
        when = dataset.findField(u"Modified"_s);
    } catch (const db::EngineError &) {
        return {};  // a table not opened yet cannot name its fields
    }
    if (!by || !when)
        return {};
    // Stamps are kept in GMT terms already, so the wall-clock text is shown as it is.
    return u"Record last modified by %1 on %2 GMT."_s.arg(by->asString().trimmed(),
                                                         when->asDateTime().toString(u"yyyy-MM-dd hh:mm"_s));
}

QString commentStamp(const QString &userName, const QDateTime &now)
{
    return u"[%1 by %2]"_s.arg(dateTimeAsText(now), userName.isEmpty() ? u"?"_s : userName);
}

QString dateAsText(const QDate &date)
{
    if (!date.isValid() || date <= kDayZero)
        return u"Null"_s;
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString dateTimeAsText(const QDateTime &moment)
{
    if (!moment.isValid() || moment.date() < kDayZero || (moment.date() == kDayZero && moment.time() == QTime(0, 0)))
        return u"Null"_s;
    return QLocale().toString(moment, QLocale::ShortFormat);
}

} // namespace twq::helpers
