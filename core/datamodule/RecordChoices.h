#pragma once

#include <QList>
#include <QString>

namespace twq::core {

class TdmOps;

// One row a chooser offers: the record's key and the text the user picks it by.
struct RecordChoice
{
    QString recNo;
    QString description;

    friend bool operator==(const RecordChoice &, const RecordChoice &) = default;
};

// The rows of a statement with the columns Rec_No and Description, on the operations
// connection. The statement is the caller's own text (no user input); any error reads as no
// rows, since the choosers then say there is nothing to choose.
QList<RecordChoice> RecordChoices(TdmOps &dm, const QString &sql);

}  // namespace twq::core
