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
// connection has committed changes (milliseconds; 0 asks at every move). The default, 50 ms,
// is far below what a person notices and keeps a routine walking many records from paying a
// database round trip per record; editing always re-reads the record under its lock.
int freshnessIntervalMs();
void setFreshnessIntervalMs(int ms);

} // namespace EngineSettings

} // namespace twq::db
