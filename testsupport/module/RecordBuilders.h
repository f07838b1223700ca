#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace twq::core {
class TdmOps;
}

namespace twq::testsupport {

// Values of the fields of a record a test adds, set in the order given (a field's change rule
// may read one set before it).
using FieldValues = QList<std::pair<QString, QVariant>>;

// Records added through the module's own tables, as a user adds them: appended, the values set,
// posted, so every rule hung on the table runs. Each returns the new record's key. The rule
// objects of the subsystem are made by the test before (they go on when the tables open).
QString newAircraft(core::TdmOps &dm, const QString &tail, const FieldValues &values = {});
QString newFlight(core::TdmOps &dm, const QString &flightNo, const FieldValues &values = {});

}  // namespace twq::testsupport
