#include "core/options/OptionsRecord.h"

#include "calc/ElapsedTime.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/FieldRules.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/ProgramFormats.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::core::options {

namespace {

// Values outside these ranges are typing errors that would break the rules reading them (a zone
// of a day or more cannot be converted; a rest cycle needs at least two days). Refused as they
// are written, so they never reach the record.
dbmanage::Subscriptions installRangeRules(dbmanage::Table &table)
{
    dbmanage::Subscriptions rules;
    for (const QString &name : {u"Zone"_s, u"ZoneR"_s, u"ZoneL"_s})
        rules << table[name].onValidate.add(refuseInvalidZone);

    // A format the program cannot write and read back would leave every date or time without
    // a usable text; refused at the field, so the formats in force never become one.
    rules << table[field::DateFmt].onValidate.add([](dbmanage::Field &, QVariant &value) {
        if (!ProgramFormats::isValidDateFormat(value.toString()))
            throw dbmanage::EngineError(
                dbmanage::ErrorCode::InvalidValue,
                u"\"%1\" is not a date format (day, month and year, for example mm/dd/yyyy)."_s.arg(
                    value.toString().trimmed()));
    });
    rules << table[field::TimeFmt].onValidate.add([](dbmanage::Field &, QVariant &value) {
        if (!ProgramFormats::isValidTimeFormat(value.toString()))
            throw dbmanage::EngineError(dbmanage::ErrorCode::InvalidValue,
                                        u"\"%1\" is not a time format (hours and minutes, for example hh:mm)."_s.arg(
                                            value.toString().trimmed()));
    });

    struct Range
    {
        QString field;
        int lowest;
        int highest;
        QString what;
    };
    const QList<Range> ranges{
        {u"F121Sup_DayOffIn"_s, 2, 365, u"The rest cycle (one day off in so many days)"_s},
        {u"F121Sup_DayOffWarning"_s, 1, 99, u"The day-off warning (hours remaining)"_s},
    };
    for (const Range &r : ranges) {
        rules << table[r.field].onValidate.add([r](dbmanage::Field &, QVariant &value) {
            if (value.isNull())
                return;
            const qint64 v = value.toLongLong();
            if (v < r.lowest || v > r.highest)
                throw dbmanage::EngineError(dbmanage::ErrorCode::InvalidValue,
                                            u"%1 must be from %2 to %3."_s.arg(r.what).arg(r.lowest).arg(r.highest));
        });
    }
    return rules;
}

}  // namespace

OptionsRecord::OptionsRecord(TdmOps &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_table(dm.table(component::tblOptions))
{
    if (!m_table)
        throwNotAComponent(component::tblOptions);
    // Only the program's own insert operation may add the options record.
    m_handlers << m_table->beforeInsert.add([this](dbmanage::Dataset &) {
        if (!m_dm.insertAllowed(component::tblOptions))
            throw AbortError();
    });
    m_handlers << m_table->afterInsert.add([](dbmanage::Dataset &ds) { writeDefaults(ds); });
    // The field rules go on when the table opens: its fields exist only once a data folder is
    // connected, and the record is made at start-up before that.
    m_handlers << m_table->afterOpen.add([this](dbmanage::Dataset &) {
        m_fieldRules = installRangeRules(*m_table);
        EnsureRecord();
        Load();
    });
    m_handlers << m_table->afterPost.add([this](dbmanage::Dataset &) { Load(); });
}

OptionsRecord::~OptionsRecord() = default;

void OptionsRecord::EnsureRecord()
{
    if (!m_table->isActive())
        return;
    if (m_table->isEmpty()) {
        if (!m_dm.InsertRecord(component::tblOptions))
            return;
        m_table->post();
    }
    m_table->first();
    const bool graceEmpty = m_table->fieldByName(field::FARGrace_Cnt)->isNull()
                            || m_table->fieldByName(field::FARGrace_DM)->asString().trimmed().isEmpty();
    if (!graceEmpty || m_table->isEditing())
        return;
    // Another workstation editing the options leaves the repair to the next opening.
    if (!m_dm.TryEdit(m_table, 2, Tell::Quiet))
        return;
    m_table->fieldByName(field::FARGrace_Cnt)->setValue(1);
    m_table->fieldByName(field::FARGrace_DM)->setValue(u"M"_s);
    m_table->post();
}

void OptionsRecord::Load()
{
    if (!m_table->isActive() || m_table->isEmpty())
        return;
    m_options.load(*m_table);
    apply();
    emit loaded();
    emit nextDayOffReloadWanted(m_options.f121SupDayOffIn);
}

void OptionsRecord::apply()
{
    // A format that cannot be used (empty, or written by an older program without the field
    // rule) would leave every date without text; the formats in force stay then.
    if (ProgramFormats::isValidDateFormat(m_options.dateFmt) && ProgramFormats::isValidTimeFormat(m_options.timeFmt))
        m_formats.setFormats(m_options.dateFmt.trimmed(), m_options.timeFmt.trimmed());
    // The module's connections show dates and times in them.
    for (dbmanage::Connection *c : {&m_dm.adcOps, &m_dm.adcSession}) {
        c->settings().setDateFormat(ProgramFormats::engineDateFormat(m_formats.shortDateFormat()));
        c->settings().setQtTimeFormat(m_formats.qtLongTimeFormat());
    }
    // An unknown scheme number keeps the scheme in force (the calculations stay defined).
    if (const auto scheme = calc::roundingSchemeFromIndex(m_options.roundingFactor))
        m_formats.setRoundingScheme(*scheme);
    m_dm.inactivity().setIdleMinutes(m_options.dbIdleMins);
}

}  // namespace twq::core::options
