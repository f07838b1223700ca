#pragma once

#include <QString>

namespace twq::core {
class TdmOps;
}

namespace twq::pilots {

class PilotRules;

// What "Copy" takes from the other pilot.
enum class CopyChoice { Checkrides = 0, Ratings = 1, Both = 2 };

// What a copy did: each part is done or not (a failed part was rolled back whole), and how many
// rows it added.
struct CopyOutcome
{
    bool checkRidesDone = true;
    bool ratingsDone = true;
    int checkRidesCopied = 0;
    int ratingsCopied = 0;
};

// Copies the check rides and/or ratings of one pilot to the current pilot of the pilot view:
// descriptions, ratings and validity periods, never dates. Each copy is a new row made by the
// pilot rules' insert operation (so it gets their defaults: today's check or issue date,
// January base months, the next sequence number), added after the pilot's rows; nothing of
// either pilot is changed or removed. The check rides and the ratings are each one transaction;
// a failure rolls back that part alone, with "Checkride copy failed. Try again later." or
// "Rating copy failed. Try again later.", and the other part still runs. Copying from the pilot
// shown copies nothing. The caller checks the permission and shows the working window.
class CheckCopy
{
public:
    CheckCopy(core::TdmOps &dm, PilotRules &pilots) : m_dm(dm), m_pilots(pilots) {}

    CopyOutcome CopyPilotChecks(const QString &fromPilotNo, CopyChoice choice);

    static const QString checkRideFailedMessage;
    static const QString ratingFailedMessage;

private:
    bool copyPart(const QString &fromPilotNo, bool checkRides, int &copied);

    core::TdmOps &m_dm;
    PilotRules &m_pilots;
};

}  // namespace twq::pilots
