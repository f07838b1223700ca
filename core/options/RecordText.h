#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace twq::dbmanage {
class Dataset;
}
namespace twq::core::options {

class ProgramFormats;

// The navigators' "Who" text for the current record: "Record last modified by <ModifiedBy> on
// <yyyy-MM-dd hh:mm> GMT.". Empty when the dataset has no ModifiedBy or no Modified field.
QString lastModifiedText(const dbmanage::Dataset &dataset);

// The stamp the add-comment buttons put into a comment: "[<local date and time> by <user>]",
// with "?" for the user when nobody is logged in; the date and time in the program's formats.
QString commentStamp(const ProgramFormats &formats, const QString &userName,
                     const QDateTime &now = QDateTime::currentDateTime());

// A date in the program's short date format, or "Null" for a date that is missing or not
// after day zero (30 Dec 1899, the day the stored day numbers count from).
QString dateAsText(const ProgramFormats &formats, const QDate &date);
// The same for a moment: short date and long time.
QString dateTimeAsText(const ProgramFormats &formats, const QDateTime &moment);

}  // namespace twq::core::options
