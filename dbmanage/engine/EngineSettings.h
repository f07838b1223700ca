#pragma once

#include <QString>

namespace twq::db {

// Settings applied once per process to every connection and dataset.
namespace EngineSettings {

// The date format in the engine's notation ("MM/DD/CCYY"); it drives the text of date fields
// and date literals of filter expressions.
QString dateFormat();
void setDateFormat(const QString &engineFormat);
// The same format in Qt's notation ("MM/dd/yyyy").
QString qtDateFormat();

// How long, at most, a dataset trusts its rows before it asks the database whether another
// connection has committed changes (milliseconds; 0 asks at every move).
int freshnessIntervalMs();
void setFreshnessIntervalMs(int ms);

} // namespace EngineSettings

} // namespace twq::db
