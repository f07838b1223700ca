#pragma once

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace twq::dbmanage {
class Dataset;
}

namespace twq::core {

class TdmOps;

// The idle post of the data module: the 5-second timer of the main window ticks it; sources
// left in edit for the idle limit are posted. A change of a source's data sets its count back.
class InactivityMonitor
{
    Q_DISABLE_COPY(InactivityMonitor)

public:
    // Connects to the data changes of the module's sources.
    explicit InactivityMonitor(TdmOps &dm);
    ~InactivityMonitor();

    // One 5-second tick: counts ticks of sources left in edit and posts those idle for
    // DBIdleMins (at least 5) × 12 ticks; beeps after a pass that posted. Nothing in batch mode.
    void Tick();
    void setIdleMinutes(int minutes) { m_idleMinutes = minutes; }
    int idleTickLimit() const;
    // Data-change handler of the sources: the source's counter back to 0.
    void ResetInactivityFlag(dbmanage::Dataset &dataset);
    int inactivityCount(const QString &component) const;
    static const QStringList &inactivitySources();
    // The lookup-list editor's dataset while that window is open (nullptr when closed): counted
    // after the sources above.
    void setLookupEditorSource(dbmanage::Dataset *dataset);

private:
    TdmOps &m_dm;
    QHash<QString, int> m_counts;
    int m_idleMinutes = 5;
    QPointer<dbmanage::Dataset> m_lookupEditor;
    QMetaObject::Connection m_lookupEditorReset;
    QList<QMetaObject::Connection> m_sourceResets;
};

}  // namespace twq::core
