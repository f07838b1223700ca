#pragma once

#include "core/datamodule/TdmOps.h"

#include <QString>

namespace twq::aircraft {

// Archiving and restoring a whole aircraft: its airframe/engine log, maintenance items,
// squawks, DMIs and carry-overs, components, condition reports, work cards and their part
// changes move into the archive twins (Arc<Table>) and back; the aircraft row stays, marked
// archived. Both halves of a move ("aaArchiveAcft1/2", "aaRestoreAcft1/2") run in one
// transaction, so a failure leaves every row where it was. Confirmations are the window's.
class AircraftArchive
{
public:
    explicit AircraftArchive(core::TdmOps &dm) : m_dm(dm) {}

    // True when no flight of the aircraft is still open (archived flights included).
    bool NoOpenFlights(const QString &acftNo) const;
    // Refused (with the message, false) for an empty or unknown key and, when archiving, for an
    // aircraft with an open flight or one already archived; restoring an aircraft that is not
    // archived is refused too. Pending edits of the aircraft tables are posted first. After a
    // restore the aircraft is current.
    bool ArchiveAircraft(const QString &acftNo);
    bool RestoreAircraft(const QString &acftNo);

    static const QString scriptArchive1, scriptArchive2, scriptRestore1, scriptRestore2;
    static const QString openFlightsMessage;

private:
    enum class Archived { No, Yes };
    bool knownAircraft(const QString &acftNo, Archived expected) const;
    bool postPending();
    bool runScripts(const QString &first, const QString &second, const QString &acftNo);
    void refresh(const QString &locateAcftNo);

    core::TdmOps &m_dm;
};

}  // namespace twq::aircraft
