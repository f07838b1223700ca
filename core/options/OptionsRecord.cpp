#include "core/options/OptionsRecord.h"

#include "calc/ElapsedTime.h"
#include "core/datamodule/FieldRules.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/ProgramFormats.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Table.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::options {

namespace {
const QString component = u"tblOptions"_s;

// Values outside these ranges are typing errors that would break the rules reading them (a zone
// of a day or more cannot be converted; a rest cycle needs at least two days). Refused as they
// are written, so they never reach the record.
db::Subscriptions installRangeRules(db::Table &table)
{
    db::Subscriptions rules;
    for (const QString &name : {u"Zone"_s, u"ZoneR"_s, u"ZoneL"_s})
        rules << table[name].onValidate.add(refuseInvalidZone);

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
        rules << table[r.field].onValidate.add([r](db::Field &, QVariant &value) {
            if (value.isNull())
                return;
            const qint64 v = value.toLongLong();
            if (v < r.lowest || v > r.highest)
                throw db::EngineError(db::ErrorCode::InvalidValue,
                                      u"%1 must be from %2 to %3."_s.arg(r.what).arg(r.lowest).arg(r.highest));
        });
    }
    return rules;
}

} // namespace

OptionsRecord::OptionsRecord(TdmOps &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_table(dm.table(component))
{
    if (!m_table)
        throw DataModuleError(u"%1 is not a component of the data module."_s.arg(component));
    // Only the program's own insert operation may add the options record.
    m_handlers << m_table->beforeInsert.add([this](db::Dataset &) {
        if (!m_dm.insertAllowed(component))
            throw db::AbortError();
    });
    m_handlers << m_table->afterInsert.add([](db::Dataset &ds) { writeDefaults(ds); });
    // The field rules go on when the table opens: its fields exist only once a data folder is
    // connected, and the record is made at start-up before that.
    m_handlers << m_table->afterOpen.add([this](db::Dataset &) {
        m_fieldRules = installRangeRules(*m_table);
        EnsureRecord();
        Load();
    });
    m_handlers << m_table->afterPost.add([this](db::Dataset &) { Load(); });
}

OptionsRecord::~OptionsRecord() = default;

void OptionsRecord::EnsureRecord()
{
    if (!m_table->isActive())
        return;
    if (m_table->isEmpty()) {
        if (!m_dm.InsertRecord(component))
            return;
        m_table->post();
    }
    m_table->first();
    const bool graceEmpty = m_table->fieldByName(u"FARGrace_Cnt"_s)->isNull()
        || m_table->fieldByName(u"FARGrace_DM"_s)->asString().trimmed().isEmpty();
    if (!graceEmpty || m_table->isEditing())
        return;
    // Another workstation editing the options leaves the repair to the next opening.
    if (!m_dm.TryEdit(m_table, 2, false))
        return;
    m_table->fieldByName(u"FARGrace_Cnt"_s)->setValue(1);
    m_table->fieldByName(u"FARGrace_DM"_s)->setValue(u"M"_s);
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
    // An empty format would leave every date without text; the formats in force stay then.
    if (!m_options.dateFmt.trimmed().isEmpty() && !m_options.timeFmt.trimmed().isEmpty()) {
        ProgramFormats::setFormats(m_options.dateFmt.trimmed(), m_options.timeFmt.trimmed());
        db::EngineSettings::setDateFormat(ProgramFormats::engineDateFormat(ProgramFormats::shortDateFormat()));
    }
    // An unknown scheme number keeps the scheme in force (the calculations stay defined).
    calc::setRoundingSchemeIndex(m_options.roundingFactor);
    m_dm.setIdleMinutes(m_options.dbIdleMins);
}

} // namespace twq::core::options
