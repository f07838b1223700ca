/*
 * Moves one aircraft's records between the working tables and their archive copies by running a
 * pair of stored scripts, and moves them back again. ArchiveAircraft and RestoreAircraft follow
 * the same path. knownAircraft checks the key and the Archived flag, and archiving also needs no
 * open Flight row. postPending then posts any aircraft table left in edit, runScripts runs both
 * scripts in one unit of work, and refresh reloads the aircraft datasets. Refusals and script
 * failures are reported through m_dm.reportError, and the command returns false.
 */
#include "aircraft/AircraftArchive.h"

#include "core/catalogue/Components.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::aircraft {

const QString AircraftArchive::scriptArchive1 = u"aaArchiveAcft1"_s;
const QString AircraftArchive::scriptArchive2 = u"aaArchiveAcft2"_s;
const QString AircraftArchive::scriptRestore1 = u"aaRestoreAcft1"_s;
const QString AircraftArchive::scriptRestore2 = u"aaRestoreAcft2"_s;
const QString AircraftArchive::openFlightsMessage
    = u"Unable to archive! There are open Flight Logs for this Aircraft."_s;

namespace {

// The aircraft's own tables, details first, as they are posted before the scripts run.
const QStringList &aircraftComponents()
{
    // Only postPending reads this list, and it walks the tables in this order.
    static const QStringList names{component::tblAcftLog,  component::tblAcftMaint, component::tblSquawk,
                                   component::tblDMI,      component::tblCarryOver, component::tblAcftComp,
                                   component::tblAcftCR,   component::tblWCPart,    component::tblWorkCard,
                                   component::tblAircraft, component::tblAircraftW};
    return names;
}

}  // namespace

bool AircraftArchive::NoOpenFlights(const QString &acftNo) const
{
    dbmanage::Query q(&m_dm.adcOps);
    // IFNULL counts a row whose Closed is null as open, so a flight that was never closed blocks
    // the archive just as Closed = 0 does.
    q.setSql(u"SELECT COUNT(\"Log_No\") AS N FROM Flight WHERE IFNULL(\"Closed\", 0) = 0 AND \"Acft_No\" = :AcftNo"_s);
    q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
    q.open();
    return q[u"N"_s].asInteger() == 0;
}

bool AircraftArchive::knownAircraft(const QString &acftNo, Archived expected) const
{
    // A key made only of blanks is refused before any query runs.
    if (acftNo.trimmed().isEmpty()) {
        m_dm.reportError(u"No aircraft is selected."_s);
        return false;
    }
    dbmanage::Query q(&m_dm.adcOps);
    q.setSql(u"SELECT IFNULL(\"Archived\", 0) AS A FROM Aircraft WHERE \"Acft_No\" = :AcftNo"_s);
    q.setParam(u"AcftNo"_s, acftNo, dbmanage::ParamType::String);
    q.open();
    // No row means the key names no aircraft; a null Archived is read as 0, that is, not archived.
    if (q.isEmpty()) {
        m_dm.reportError(u"Aircraft %1 does not exist."_s.arg(acftNo.trimmed()));
        return false;
    }
    const bool archived = q[u"A"_s].asBoolean();
    if (archived != (expected == Archived::Yes)) {
        // Archiving twice would copy nothing and restoring a working aircraft would find nothing:
        // either is a mistake worth saying.
        m_dm.reportError(archived ? u"The aircraft is already archived."_s : u"The aircraft is not archived."_s);
        return false;
    }
    return true;
}

bool AircraftArchive::postPending()
{
    // A record left in edit would be written back over what the scripts moved.
    for (const QString &c : aircraftComponents()) {
        dbmanage::Dataset *ds = m_dm.dataset(c);
        // Missing datasets and datasets not in edit are skipped; ClearStickyEdit runs on each
        // edited dataset just before it is posted.
        if (ds && ds->isEditing()) {
            m_dm.ClearStickyEdit(*ds);
            ds->post();
        }
    }
    // Always true; neither caller looks at the result.
    return true;
}

bool AircraftArchive::runScripts(const QString &first, const QString &second, const QString &acftNo)
{
    core::TdmOps::BusyScope busy(m_dm);
    dbmanage::Query q(&m_dm.adcOps);
    dbmanage::UnitOfWork work(m_dm.adcOps);
    // The first script binds TargetAcft1 to TargetAcft9 and the second binds TargetAcft1 to
    // TargetAcft7, all to the same acftNo. The second script runs only after the first has
    // executed without an EngineError.
    for (const auto &[script, targets] : {std::pair{first, 9}, std::pair{second, 7}}) {
        try {
            m_dm.LoadScript(q, script);
            for (int i = 1; i <= targets; ++i)
                q.setParam(u"TargetAcft%1"_s.arg(i), acftNo);
            q.execSql();
        } catch (const dbmanage::EngineError &e) {
            m_dm.reportError(u"%1 failed! ADS/SQL ERROR: %2"_s.arg(script, e.message()));
            return false;  // the unit of work rolls both halves back
        }
    }
    // Reached only when both scripts ran, so the two halves commit together or not at all.
    work.commit();
    return true;
}

void AircraftArchive::refresh(const QString &locateAcftNo)
{
    // Absent or inactive datasets are skipped; a failing refresh is reported and the loop moves on
    // to the next table.
    for (const QString &c : {component::tblAircraft, component::tblAircraftW}) {
        dbmanage::Dataset *ds = m_dm.dataset(c);
        if (!ds || !ds->isActive())
            continue;
        guarded([ds] { ds->refresh(); }, [this](const QString &m) { m_dm.reportError(m); });
    }
    dbmanage::Dataset *aircraft = m_dm.dataset(component::tblAircraft);
    // An empty key means reload only, leaving the cursor wherever the refresh put it.
    if (!locateAcftNo.isEmpty() && aircraft && aircraft->isActive())
        guarded([&] { aircraft->locate({u"Acft_No"_s}, {locateAcftNo}); },
                [this](const QString &m) { m_dm.reportError(m); });
}

bool AircraftArchive::ArchiveAircraft(const QString &acftNo)
{
    bool ok = false;
    guarded(
        [&] {
        if (!knownAircraft(acftNo, Archived::No))
            return;
        if (!NoOpenFlights(acftNo)) {
            m_dm.reportError(openFlightsMessage);
            return;
        }
        postPending();
        ok = runScripts(scriptArchive1, scriptArchive2, acftNo);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // Runs after a refusal or failure as well, so the aircraft datasets are reloaded whatever the
    // outcome.
    refresh(QString());
    return ok;
}

bool AircraftArchive::RestoreAircraft(const QString &acftNo)
{
    bool ok = false;
    guarded(
        [&] {
        if (!knownAircraft(acftNo, Archived::Yes))
            return;
        postPending();
        ok = runScripts(scriptRestore1, scriptRestore2, acftNo);
        },
        [this](const QString &m) { m_dm.reportError(m); });
    // Only a successful restore moves the cursor to the restored aircraft; otherwise the datasets
    // are just reloaded.
    refresh(ok ? acftNo : QString());
    return ok;
}

}  // namespace twq::aircraft
