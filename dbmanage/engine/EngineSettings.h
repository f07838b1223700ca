#pragma once

#include <QString>

namespace twq::dbmanage {

// Settings of one connection, which its datasets and fields follow. The program's data module
// sets those of its connections from the options; a connection nobody sets keeps the defaults.
class EngineSettings
{
public:
    // The settings of a connection nobody has set (and of a dataset without a connection).
    static const EngineSettings &defaults();

    // The date format in the engine's notation ("MM/DD/CCYY"); it drives the text of date fields
    // and date literals of filter expressions.
    QString dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &engineFormat);
    // The same format in Qt's notation ("MM/dd/yyyy").
    QString qtDateFormat() const { return m_qtDateFormat; }

    // The text form of time fields in Qt's notation ("hh:mm:ss", or "HH:mm" without seconds);
    // date-time fields show the date and this, separated by a blank.
    QString qtTimeFormat() const { return m_qtTimeFormat; }
    void setQtTimeFormat(const QString &format);
    QString qtDateTimeFormat() const { return m_qtDateFormat + QLatin1Char(' ') + m_qtTimeFormat; }

    // How long, at most, a dataset trusts its rows before it asks the database whether another
    // connection has committed changes (milliseconds; 0, the default, asks at every move). The
    // program's data module trusts them for 50 ms, far below what a person notices, so that a
    // routine walking many records does not pay a database round trip per record; editing
    // always re-reads the record under its lock.
    int freshnessIntervalMs() const { return m_freshnessMs; }
    void setFreshnessIntervalMs(int ms) { m_freshnessMs = ms < 0 ? 0 : ms; }

private:
    QString m_dateFormat = QStringLiteral("MM/DD/CCYY");
    QString m_qtDateFormat = QStringLiteral("MM/dd/yyyy");
    QString m_qtTimeFormat = QStringLiteral("hh:mm:ss");
    int m_freshnessMs = 0;
};

}  // namespace twq::dbmanage
