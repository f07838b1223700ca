/*
 * Counts, for each watched dataset, the timer ticks during which it stays in edit, and posts it
 * once the count reaches the idle limit. The constructor ties each existing source's data-change
 * signal to a count reset, and setLookupEditorSource adds one more source while the lookup editor
 * is open. Tick walks the fixed sources and then the lookup editor, posting with the module's
 * postingByTimer flag set.
 */
#include "core/datamodule/InactivityMonitor.h"

#include "base/error/Error.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/EngineError.h"

#include <QScopedValueRollback>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace component = twq::core::component;

namespace twq::core {

InactivityMonitor::InactivityMonitor(TdmOps &dm) : m_dm(dm)
{
    // Sources missing from the module are skipped here and are never connected later.
    for (const QString &name : inactivitySources()) {
        dbmanage::Dataset *ds = m_dm.dataset(name);
        if (!ds)
            continue;
        // What the timer's own post writes (the stamp) is no activity: a refused post keeps its
        // count at the limit and is tried again at the next tick.
        m_sourceResets.append(QObject::connect(ds, &dbmanage::Dataset::dataChanged, &m_dm,
                                               [this, ds](dbmanage::Field *) {
            if (!m_dm.postingByTimer)
                ResetInactivityFlag(*ds);
        }));
    }
}

InactivityMonitor::~InactivityMonitor()
{
    // The connections are removed explicitly because their context object is the module, which
    // outlives this monitor.
    for (const QMetaObject::Connection &c : std::as_const(m_sourceResets))
        QObject::disconnect(c);
    QObject::disconnect(m_lookupEditorReset);
}

const QStringList &InactivityMonitor::inactivitySources()
{
    static const QStringList sources{component::tblPilots,    component::tblRatings,  component::tblShiftLog,
                                     component::tblPilotLog,  component::tblChkRides, component::tblFltLog,
                                     component::tblPassenger, component::tblFltLeg,   component::tblFltSqk,
                                     component::tblAircraft,  component::tblAcftLog,  component::tblAcftMaint,
                                     component::tblAcftComp,  component::tblSquawk,   component::tblWorkCard,
                                     component::tblInventory, component::tblAirports};
    return sources;
}

int InactivityMonitor::idleTickLimit() const
{
    // Ticks are five seconds, so twelve make a minute: 10 minutes gives 120 ticks, and any setting
    // below 5, including 0 or a negative one, gives 60.
    return std::max(5, m_idleMinutes) * 12;
}

void InactivityMonitor::ResetInactivityFlag(dbmanage::Dataset &ds)
{
    m_counts[ds.objectName()] = 0;
}

int InactivityMonitor::inactivityCount(const QString &component) const
{
    return m_counts.value(component);
}

void InactivityMonitor::setLookupEditorSource(dbmanage::Dataset *ds)
{
    // The previous editor's connection goes first, so at most one is live; its count entry stays
    // in the hash.
    QObject::disconnect(m_lookupEditorReset);
    m_lookupEditor = ds;
    if (ds) {
        // A newly set editor starts from 0 rather than inheriting an old count under the same
        // name.
        m_counts[ds->objectName()] = 0;
        m_lookupEditorReset = QObject::connect(ds, &dbmanage::Dataset::dataChanged, &m_dm,
                                               [this, ds](dbmanage::Field *) { ResetInactivityFlag(*ds); });
    }
}

void InactivityMonitor::Tick()
{
    if (m_dm.runningAs(core::Intent::Batch))
        return;
    const int limit = idleTickLimit();
    bool posted = false;
    QList<QPair<QString, dbmanage::Dataset *>> sources;
    for (const QString &name : inactivitySources())
        sources.append({name, m_dm.dataset(name)});
    if (m_lookupEditor)
        sources.append({m_lookupEditor->objectName(), m_lookupEditor.data()});
    for (const auto &[name, ds] : sources) {
        if (!ds || !ds->isEditing())
            continue;
        int &count = m_counts[name];
        // The count stops at the limit, so a source whose post keeps failing stays due on every
        // tick without growing further.
        if (count < limit)
            ++count;
        if (count < limit)
            continue;
        // A refusal is shown and the record stays in edit; after a quiet abort the count stays
        // and the next tick tries again. The message comes after the timer's post, as any other.
        QString refusal;
        bool ok = false;
        {
            // The flag is restored on every exit, including a throw that passes through guarded.
            QScopedValueRollback<bool> byTimer(m_dm.postingByTimer, true);
            ok = guarded(
                [&] {
                // The record stops being sticky before the timer posts it.
                m_dm.ClearStickyEdit(*ds);
                ds->post();
                },
                [&refusal](const QString &message) { refusal = message; });
        }
        if (!ok) {
            if (!refusal.isEmpty())
                m_dm.reportError(refusal);
            // A failure ends the whole pass: later sources go uncounted this tick and no beep
            // sounds, even for sources already posted.
            return;
        }
        count = 0;
        posted = true;
    }
    if (posted)
        m_dm.beep();
}

}  // namespace twq::core
