#include "core/timezones/TimeZoneTable.h"

#include "core/catalogue/Components.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/structure/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::core {

namespace {

const QString kDaylightSuffix = QStringLiteral(" Daylight");

// Seconds east of GMT become minutes to add to local time for GMT.
int adjustmentFor(int offsetSeconds)
{
    return -offsetSeconds / 60;
}

}  // namespace

QList<TimeZoneRow> SystemTimeZoneRows(int referenceYear)
{
    // Noon GMT in mid-winter and mid-summer of either hemisphere: far from any change date.
    const QDateTime january(QDate(referenceYear, 1, 15), QTime(12, 0), QTimeZone::utc());
    const QDateTime july(QDate(referenceYear, 7, 15), QTime(12, 0), QTimeZone::utc());

    QList<TimeZoneRow> rows;
    const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    for (const QByteArray &id : ids) {
        const QTimeZone zone(id);
        if (!zone.isValid())
            continue;  // listed but not loadable: skipped, as an unreadable zone would be
        const QString shortName = QString::fromUtf8(id);
        QString longName = zone.displayName(QTimeZone::GenericTime, QTimeZone::LongName, QLocale());
        if (longName.isEmpty())
            longName = shortName;
        const int winter = zone.offsetFromUtc(january);
        const int summer = zone.offsetFromUtc(july);
        // Both samples must agree that one of them is daylight time: a zone that merely moved
        // its base offset during the year has no daylight row. Ireland marks its winter as the
        // daylight period, so the smaller offset is taken as standard time either way.
        const bool daylight = (zone.isDaylightTime(january) || zone.isDaylightTime(july)) && winter != summer;
        rows.append({shortName, longName, adjustmentFor(daylight ? std::min(winter, summer) : winter)});
        if (daylight)
            rows.append({shortName + kDaylightSuffix, longName, adjustmentFor(std::max(winter, summer))});
    }
    return rows;
}

bool RefreshTimeZoneTable(TdmOps &dm, const DataModuleUi &ui, int referenceYear)
{
    dbmanage::Table *table = dm.table(component::tblTimeZone);
    if (!table)
        return false;
    if (referenceYear == 0)
        referenceYear = dm.utcNow().date().year();

    const bool wasOpen = table->isActive();
    const bool wasExclusive = table->exclusive;
    if (wasOpen)
        table->close();
    table->exclusive = true;

    // Back to the way the table was found, whatever happened in between.
    const auto restore = [&] {
        if (table->isActive())
            table->close();
        table->exclusive = wasExclusive;
        if (wasOpen) {
            try {
                table->open();
            } catch (const dbmanage::EngineError &) {
                // Someone took it exclusively meanwhile; windows open it again when they need it.
            }
        }
    };

    try {
        table->open();
    } catch (const dbmanage::EngineError &e) {
        restore();
        if (e.code() != dbmanage::ErrorCode::TableInUse)
            throw;
        if (ui.beep)
            ui.beep();
        if (ui.error)
            ui.error(QStringLiteral("Time zone table is in use. Try again later!"));
        return false;
    }

    bool refreshed = false;
    try {
        // Read the zone list before touching the table: the transaction stays short.
        const QList<TimeZoneRow> rows = SystemTimeZoneRows(referenceYear);
        dbmanage::UnitOfWork work(dm.adcOps);
        try {
            if (!table->isEmpty())
                table->emptyTable();
            for (const TimeZoneRow &row : rows) {
                table->append();
                (*table)[field::ShortName].setValue(row.shortName);
                (*table)[field::LongName].setValue(row.longName);
                (*table)[field::Adjustment].setValue(row.adjustment);
                table->post();
            }
            work.commit();
            refreshed = true;
        } catch (...) {
            if (table->isEditing())
                table->cancel();
            throw;  // the unit of work rolls everything back on the way out
        }
    } catch (const dbmanage::EngineError &e) {
        if (ui.error)
            ui.error(e.message());
    }
    restore();
    return refreshed;
}

}  // namespace twq::core
