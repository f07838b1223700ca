#pragma once

#include "base/version/Version.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace twq::db {
class Dataset;
}

namespace twq::helpers {

// The program's version text ("5.01R"), from the version module.
using twq::versionText;

// The navigators' "Who" text for the current record: "Record last modified by <ModifiedBy> on
// <yyyy-MM-dd hh:mm> GMT.". Empty when the dataset has no ModifiedBy or no Modified field.
QString lastModifiedText(const db::Dataset &dataset);

// The stamp the add-comment buttons put into a comment: "[<local date and time> by <user>]",
// with "?" for the user when nobody is logged in.
QString commentStamp(const QString &userName, const QDateTime &now = QDateTime::currentDateTime());

// A date's short text, or "Null" for a date that is missing or not after 30 Dec 1899 (the
// day the stored day numbers count from).
QString dateAsText(const QDate &date);
// The same for a moment: short date and time.
QString dateTimeAsText(const QDateTime &moment);

} // namespace twq::helpers
