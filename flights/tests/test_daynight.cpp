// Day and night of takeoffs and landings, checked against a reference written here from the
// published steps of the sunrise/sunset method (not the program's own sun computation), for
// places far from Greenwich, near the date line and inside the polar circles.

#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using twq::core::DataModuleUi;
using twq::core::TdmOps;
using twq::core::options::OptionsRecord;
using twq::flights::LegTimeRules;
namespace db = twq::dbmanage;

namespace reference {

constexpr double pi = 3.14159265358979323846;

double normalise(double x)
{
    double r = x - 2 * pi * std::trunc(x / (2 * pi));
    if (r < 0)
        r += 2 * pi;
    return r;
}

int dayOfYear(QDate date)
{
    const int y = date.year();
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = date.day();
    for (int m = 1; m < date.month(); ++m)
        n += monthDays[m - 1];
    return n;
}

// cos H of the rising or setting: beyond ±1 the sun does not cross the horizon that day.
double eventCosH(double latitude, QDate date, double longitude, bool rising);

// Whether the sun rises and sets on that date (no polar day or night), steps 1 to 12.
bool risesAndSets(double latitude, double longitude, QDate date)
{
    return std::fabs(eventCosH(latitude, date, longitude, true)) <= 1
           && std::fabs(eventCosH(latitude, date, longitude, false)) <= 1;
}

double eventCosH(double latitude, QDate date, double longitude, bool rising)
{
    const double phi = latitude * pi / 180;
    const double lambda = longitude * pi / 180;
    const double t = dayOfYear(date) + ((rising ? pi / 2 : 3 * pi / 2) + lambda) / (2 * pi);
    const double m = 0.017202 * t - 0.0574039;
    const double l = normalise(m + 0.0334405 * std::sin(m) + 0.000349066 * std::sin(2 * m) + 4.93289);
    const double delta = std::asin(0.39782 * std::sin(l));
    return (-0.0145439 - std::sin(delta) * std::sin(phi)) / (std::cos(delta) * std::cos(phi));
}

// Seconds past GMT midnight of the rising or setting, steps 1 to 13.
int eventSeconds(double latitude, double longitude, QDate date, bool rising)
{
    const double phi = latitude * pi / 180;
    const double lambda = longitude * pi / 180;
    const double z = 0;
    const int n = dayOfYear(date);
    const double h0 = rising ? pi / 2 : 3 * pi / 2;
    const double t = n + (h0 + lambda) / (2 * pi);
    const double m = 0.017202 * t - 0.0574039;
    double l = normalise(m + 0.0334405 * std::sin(m) + 0.000349066 * std::sin(2 * m) + 4.93289);
    const double quarters = 2 * l / pi;
    if (quarters - std::floor(quarters) == 0)
        l += 4.84814e-6;
    double ra = std::atan(0.91746 * std::tan(l));
    if (l > pi / 2 && l <= 3 * pi / 2)
        ra += pi;
    else if (l > 3 * pi / 2)
        ra += 2 * pi;
    const double delta = std::asin(0.39782 * std::sin(l));
    const double cosH = (-0.0145439 - std::sin(delta) * std::sin(phi)) / (std::cos(delta) * std::cos(phi));
    double hoursOfDay = 0;
    if (std::fabs(cosH) <= 1) {
        const double h = rising ? 2 * pi - std::acos(cosH) : std::acos(cosH);
        hoursOfDay = normalise(h + ra - t * 2 * pi / 365.2425 - 1.73364 + lambda - z) * 24 / (2 * pi);
    }
    const double x = hoursOfDay + 1.0 / 120;
    const int hours = int(std::trunc(x));
    const int minutes = int(std::trunc((x - hours) * 60));
    const int seconds = int(std::trunc(((x - hours) * 60 - minutes) * 60 + 0.5));
    return ((hours % 24) * 3600 + minutes * 60 + seconds) % 86400;
}

struct Window
{
    QDateTime early;
    QDateTime late;
    bool holds(const QDateTime &t) const { return early <= t && t <= late; }
};

// One hour before sunrise to one hour after sunset, for one GMT date.
Window window(double latitude, double longitude, QDate date)
{
    const int r = eventSeconds(latitude, longitude, date, true);
    const int s = eventSeconds(latitude, longitude, date, false);
    const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
    int early = r - 3600;
    int earlyDays = 0;
    if (early < 0) {
        early += 86400;
        earlyDays = -1;
    }
    const int late = (s + 3600) % 86400;
    int lateDays = 0;
    if (late < s)
        ++lateDays;  // the hour after the setting crosses midnight
    if (s < r)
        ++lateDays;  // the setting itself falls on the next GMT day
    return {midnight.addDays(earlyDays).addSecs(early), midnight.addDays(lateDays).addSecs(late)};
}

// Windows of the GMT dates around the moment: a local day far from Greenwich straddles two
// GMT dates, so its window may be the one of the date before or after.
QList<Window> windowsAround(double latitude, double longitude, const QDateTime &t)
{
    QList<Window> w;
    for (int d : {0, -1, 1})
        w << window(latitude, longitude, t.date().addDays(d));
    return w;
}

bool isDay(double latitude, double longitude, const QDateTime &t)
{
    for (const Window &w : windowsAround(latitude, longitude, t))
        if (w.holds(t))
            return true;
    return false;
}

// The window a leg stores: the one holding the moment, else the moment's own GMT date's.
Window storedWindow(double latitude, double longitude, const QDateTime &t)
{
    const QList<Window> w = windowsAround(latitude, longitude, t);
    for (const Window &candidate : w)
        if (candidate.holds(t))
            return candidate;
    return w.first();
}

// Seconds from the moment to the nearest bound of any window around it.
qint64 secondsToNearestBound(double latitude, double longitude, const QDateTime &t)
{
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (const Window &w : windowsAround(latitude, longitude, t))
        nearest = std::min({nearest, std::abs(w.early.secsTo(t)), std::abs(w.late.secsTo(t))});
    return nearest;
}

}  // namespace reference

// The real sky, from the low-precision solar coordinates of the astronomical almanac (good to
// about a hundredth of a degree): the sun's elevation in degrees, without refraction, at a GMT
// moment. Nothing here shares a step with the sunrise/sunset method above.
namespace sky {

constexpr double degrees = 180.0 / reference::pi;

double elevation(double latitude, double longitudeWest, const QDateTime &utc)
{
    const double d = double(utc.toMSecsSinceEpoch()) / 86400000.0 + 2440587.5 - 2451545.0;
    const double g = (357.529 + 0.98560028 * d) / degrees;
    const double q = 280.459 + 0.98564736 * d;
    const double l = (q + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) / degrees;
    const double e = (23.439 - 0.00000036 * d) / degrees;
    const double ra = std::atan2(std::cos(e) * std::sin(l), std::cos(l)) * degrees;
    const double dec = std::asin(std::sin(e) * std::sin(l));
    const double gmst = std::fmod(18.697374558 + 24.06570982441908 * d, 24.0);
    const double hourAngle = (gmst * 15.0 - longitudeWest - ra) / degrees;
    const double phi = latitude / degrees;
    return std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hourAngle)) * degrees;
}

// Clearly day: the sun is up. Clearly night: it stays well below the horizon for longer than
// the hour of twilight the window adds on either side. Anything between proves nothing.
enum class Verdict { Day, Night, Unclear };

Verdict verdict(double latitude, double longitudeWest, const QDateTime &utc)
{
    if (elevation(latitude, longitudeWest, utc) > 0.5)
        return Verdict::Day;
    for (int minutes = -90; minutes <= 90; minutes += 5) {
        if (elevation(latitude, longitudeWest, utc.addSecs(minutes * 60)) > -1.5)
            return Verdict::Unclear;
    }
    return Verdict::Night;
}

}  // namespace sky

namespace {

struct Place
{
    const char *id;
    double latitude;   // north positive
    double longitude;  // west positive, as the airport table keeps it
};

// Near a bound the two computations may differ by the rounding of a second; such moments
// prove nothing and are left out.
constexpr qint64 BoundMarginSecs = 5 * 60;

}  // namespace

class TestDayNight : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void classificationMatchesReference_data();
    void classificationMatchesReference();
    void plainDayAndNight_data();
    void plainDayAndNight();
    void highLatitudesFollowTheSky_data();
    void highLatitudesFollowTheSky();

private:
    void addAirport(const QString &id, double lat, double lon);
    void fly(const QString &from, const QString &to, QDate date, QTime out, QTime in, int zone);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    TdmOps *m_dm = nullptr;
    OptionsRecord *m_options = nullptr;
    std::unique_ptr<LegTimeRules> m_rules;
    QStringList m_errors;
};

void TestDayNight::initTestCase()
{
    twq::testsupport::ModuleFixture::Setup setup;
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    QVERIFY(m_fx->isValid());
    m_dm = &m_fx->dm();
    m_options = &m_fx->options();
    m_rules = std::make_unique<LegTimeRules>(*m_dm, *m_options);
    QVERIFY2(m_dm->OpenOpsTables(), qPrintable(m_errors.join(u'\n')));

    const Place places[] = {
        {"EGLL", 51.4775, 0.4614},      // London
        {"KJFK", 40.6398, 73.7789},     // New York
        {"KLAX", 33.9425, 118.4081},    // Los Angeles: local evenings fall on the next GMT date
        {"PHNL", 21.3187, 157.9225},    // Honolulu: far west
        {"PMDY", 28.2017, 177.3808},    // Midway: just west of the date line
        {"NFFN", -17.7554, -177.4434},  // Nadi: just east of it
        {"NZAA", -37.0081, -174.7917},  // Auckland
        {"RJTT", 35.5523, -139.7800},   // Tokyo: local mornings fall on the GMT date before
        {"ENSB", 78.2461, -15.4656},    // Svalbard: polar day and night
        {"PABR", 71.2854, 156.7660},    // Utqiagvik: polar, far west
        {"SAWH", -54.8433, 68.2958},    // Ushuaia: far south
        {"FAOR", -26.1392, -28.2460},   // Johannesburg
        {"BIAR", 65.6600, 18.0727},     // Akureyri: just south of the polar circle
        {"PAFA", 64.8151, 147.8564},    // Fairbanks: the same, far west
        {"ENTC", 69.6833, -18.9189},    // Tromsø
    };
    for (const Place &p : places)
        addAirport(QString::fromLatin1(p.id), p.latitude, p.longitude);

    QVERIFY(m_dm->InsertRecord(u"tblFltLog"_s));
    db::Table &flights = *m_dm->table(u"tblFltLog"_s);
    flights[u"Log_No"_s].setValue(m_dm->NewRecordKey());
    flights[u"Flight_No"_s].setValue(u"1"_s);
    flights[u"Archived"_s].setValue(false);
    flights.post();
    QVERIFY(m_dm->InsertRecord(u"tblFltLeg"_s));
    db::Table &leg = *m_dm->table(u"tblFltLeg"_s);
    leg[u"Leg_No"_s].setValue(m_dm->NewRecordKey());
    leg[u"Leg"_s].setValue(1);
    leg.post();
}

void TestDayNight::cleanupTestCase()
{
    m_rules.reset();
    m_options = nullptr;
    m_dm = nullptr;
    m_fx.reset();
}

void TestDayNight::addAirport(const QString &id, double lat, double lon)
{
    m_dm->adcOps.execute(u"INSERT INTO AIRPORTS (Arpt_No, ID, Lat, Long) VALUES (?, ?, ?, ?)"_s,
                         {m_dm->NewRecordKey(), id, lat, lon});
}

// Types a leg as a user would: airports first, then the date, zone and times.
void TestDayNight::fly(const QString &from, const QString &to, QDate date, QTime out, QTime in, int zone)
{
    db::Table &leg = *m_dm->table(u"tblFltLeg"_s);
    if (!leg.isEditing())
        QVERIFY(m_dm->TryEdit(&leg, 1, twq::core::Tell::Quiet));
    for (const QString &f : {u"Time_Out"_s, u"Time_Off"_s, u"Time_On"_s, u"Time_In"_s})
        leg[f].clear();
    leg[u"From"_s].setValue(from);
    leg[u"To"_s].setValue(to);
    leg[u"Zone"_s].setValue(zone);
    leg[u"Dep_Date"_s].setValue(date);
    leg[u"Time_Out"_s].setValue(out);
    leg[u"Time_In"_s].setValue(in);
}

void TestDayNight::classificationMatchesReference_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QDate>("date");

    const Place places[] = {
        {"EGLL", 51.4775, 0.4614},     {"KJFK", 40.6398, 73.7789},   {"KLAX", 33.9425, 118.4081},
        {"PHNL", 21.3187, 157.9225},   {"PMDY", 28.2017, 177.3808},  {"NFFN", -17.7554, -177.4434},
        {"NZAA", -37.0081, -174.7917}, {"RJTT", 35.5523, -139.7800}, {"ENSB", 78.2461, -15.4656},
        {"PABR", 71.2854, 156.7660},   {"SAWH", -54.8433, 68.2958},  {"FAOR", -26.1392, -28.2460},
    };
    const QDate dates[] = {QDate(2026, 3, 20),  QDate(2026, 6, 21), QDate(2026, 9, 22),
                           QDate(2026, 12, 21), QDate(2028, 2, 29), QDate(2026, 1, 1)};
    for (const Place &p : places) {
        for (const QDate &d : dates) {
            // Polar days and nights have no window to compare with; they are checked against
            // the sky itself below.
            bool plain = true;
            for (int days : {-1, 0, 1})
                plain = plain && reference::risesAndSets(p.latitude, p.longitude, d.addDays(days));
            if (!plain)
                continue;
            QTest::addRow("%s %s", p.id, qPrintable(d.toString(Qt::ISODate)))
                << QString::fromLatin1(p.id) << p.latitude << p.longitude << d;
        }
    }
}

// Every hour and a half of a GMT day, as the takeoff and as the landing of a leg.
void TestDayNight::classificationMatchesReference()
{
    QFETCH(QString, id);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QDate, date);
    db::Table &leg = *m_dm->table(u"tblFltLeg"_s);

    int compared = 0;
    for (int minute = 0; minute < 24 * 60; minute += 90) {
        const QTime outTime = QTime(0, 0).addSecs(minute * 60);
        const QTime inTime = outTime.addSecs(45 * 60);
        const QDateTime out(date, outTime, Qt::UTC);
        const QDateTime in = out.addSecs(45 * 60);
        fly(id, id, date, outTime, inTime, 0);
        QCOMPARE(leg[u"Out_TS"_s].asDateTime(), out);
        QCOMPARE(leg[u"In_TS"_s].asDateTime(), in);

        const struct
        {
            QDateTime moment;
            const char *flag;
            const char *early;
            const char *late;
        } events[] = {{out, "Takeoff", "Dep_SR", "Dep_SS"}, {in, "Landing", "Arr_SR", "Arr_SS"}};
        for (const auto &e : events) {
            if (reference::secondsToNearestBound(latitude, longitude, e.moment) < BoundMarginSecs)
                continue;
            ++compared;
            const QString where = u"%1 %2 at %3"_s.arg(QLatin1String(e.flag), id, e.moment.toString(Qt::ISODate));
            const QString expected = reference::isDay(latitude, longitude, e.moment) ? u"D"_s : u"N"_s;
            QVERIFY2(leg[QLatin1String(e.flag)].asString() == expected, qPrintable(where + u" expected "_s + expected));
            const reference::Window w = reference::storedWindow(latitude, longitude, e.moment);
            const QDateTime early = leg[QLatin1String(e.early)].asDateTime();
            const QDateTime late = leg[QLatin1String(e.late)].asDateTime();
            QVERIFY2(std::abs(early.secsTo(w.early)) <= 2,
                     qPrintable(where + u": early bound "_s + early.toString(Qt::ISODate) + u" vs "_s
                                + w.early.toString(Qt::ISODate)));
            QVERIFY2(std::abs(late.secsTo(w.late)) <= 2,
                     qPrintable(where + u": late bound "_s + late.toString(Qt::ISODate) + u" vs "_s
                                + w.late.toString(Qt::ISODate)));
        }
    }
    // Most moments of a day lie well away from the four bounds around them.
    QVERIFY(compared >= 24);
}

void TestDayNight::plainDayAndNight_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("local");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QString>("expected");

    // Local clock times hours away from sunrise and sunset (almanac values), in each place's
    // zone number: they must come out the same whatever GMT date they fall on.
    QTest::newRow("Los Angeles, 6 pm in July (next GMT date)")
        << u"KLAX"_s << QDate(2026, 7, 1) << QTime(18, 0) << 7 << u"D"_s;
    QTest::newRow("Los Angeles, 2 am in July") << u"KLAX"_s << QDate(2026, 7, 1) << QTime(2, 0) << 7 << u"N"_s;
    QTest::newRow("Honolulu, 3 pm (next GMT date)") << u"PHNL"_s << QDate(2026, 2, 10) << QTime(15, 0) << 10 << u"D"_s;
    QTest::newRow("Honolulu, 11 pm") << u"PHNL"_s << QDate(2026, 2, 10) << QTime(23, 0) << 10 << u"N"_s;
    QTest::newRow("Midway, 4 pm (next GMT date)") << u"PMDY"_s << QDate(2026, 10, 5) << QTime(16, 0) << 11 << u"D"_s;
    QTest::newRow("Tokyo, 8 am") << u"RJTT"_s << QDate(2026, 4, 15) << QTime(8, 0) << -9 << u"D"_s;
    QTest::newRow("Tokyo, noon (window of the GMT date before)")
        << u"RJTT"_s << QDate(2026, 4, 15) << QTime(12, 0) << -9 << u"D"_s;
    QTest::newRow("Tokyo, 11 pm") << u"RJTT"_s << QDate(2026, 4, 15) << QTime(23, 0) << -9 << u"N"_s;
    QTest::newRow("Auckland, 2 pm in June (window of the GMT date before)")
        << u"NZAA"_s << QDate(2026, 6, 10) << QTime(14, 0) << -12 << u"D"_s;
    QTest::newRow("Nadi, 1 pm (window of the GMT date before)")
        << u"NFFN"_s << QDate(2026, 8, 1) << QTime(13, 0) << -12 << u"D"_s;
    QTest::newRow("Nadi, 1 am") << u"NFFN"_s << QDate(2026, 8, 1) << QTime(1, 0) << -12 << u"N"_s;
    QTest::newRow("New York, 8 pm in June (next GMT date)")
        << u"KJFK"_s << QDate(2026, 6, 15) << QTime(20, 0) << 4 << u"D"_s;
    QTest::newRow("New York, 3 am in January") << u"KJFK"_s << QDate(2026, 1, 15) << QTime(3, 0) << 5 << u"N"_s;
    QTest::newRow("Svalbard, noon in polar night") << u"ENSB"_s << QDate(2026, 12, 21) << QTime(12, 0) << -1 << u"N"_s;
}

void TestDayNight::plainDayAndNight()
{
    QFETCH(QString, id);
    QFETCH(QDate, date);
    QFETCH(QTime, local);
    QFETCH(int, zone);
    QFETCH(QString, expected);
    db::Table &leg = *m_dm->table(u"tblFltLeg"_s);
    fly(id, id, date, local, local.addSecs(10 * 60), zone);
    QCOMPARE(leg[u"Takeoff"_s].asString(), expected);
    QCOMPARE(leg[u"Landing"_s].asString(), expected);
}

void TestDayNight::highLatitudesFollowTheSky_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("allDay");  // "D" or "N" when every moment of the GMT date is so

    struct Row
    {
        Place place;
        QDate date;
        const char *allDay;
    };
    const Place svalbard{"ENSB", 78.2461, -15.4656};
    const Place utqiagvik{"PABR", 71.2854, 156.7660};
    const Place tromso{"ENTC", 69.6833, -18.9189};
    const Place akureyri{"BIAR", 65.6600, 18.0727};
    const Place fairbanks{"PAFA", 64.8151, 147.8564};
    const Row rows[] = {
        {svalbard, QDate(2026, 6, 1), "D"},   {svalbard, QDate(2026, 6, 21), "D"},
        {svalbard, QDate(2026, 7, 15), "D"},  {svalbard, QDate(2026, 12, 1), "N"},
        {svalbard, QDate(2026, 12, 21), "N"}, {svalbard, QDate(2027, 1, 15), "N"},
        {utqiagvik, QDate(2026, 6, 1), "D"},  {utqiagvik, QDate(2026, 6, 21), "D"},
        {utqiagvik, QDate(2026, 12, 1), "N"}, {utqiagvik, QDate(2026, 12, 21), "N"},
        {tromso, QDate(2026, 6, 21), "D"},    {tromso, QDate(2026, 12, 21), "N"},
        {akureyri, QDate(2026, 6, 18), ""},   {akureyri, QDate(2026, 6, 21), ""},
        {akureyri, QDate(2026, 6, 24), ""},   {akureyri, QDate(2026, 12, 18), ""},
        {akureyri, QDate(2026, 12, 21), ""},  {akureyri, QDate(2026, 12, 24), ""},
        {fairbanks, QDate(2026, 6, 18), ""},  {fairbanks, QDate(2026, 6, 21), ""},
        {fairbanks, QDate(2026, 6, 24), ""},  {fairbanks, QDate(2026, 12, 18), ""},
        {fairbanks, QDate(2026, 12, 21), ""}, {fairbanks, QDate(2026, 12, 24), ""},
    };
    for (const Row &r : rows)
        QTest::addRow("%s %s", r.place.id, qPrintable(r.date.toString(Qt::ISODate)))
            << QString::fromLatin1(r.place.id) << r.place.latitude << r.place.longitude << r.date
            << QString::fromLatin1(r.allDay);
}

// Every 20 minutes of a GMT date, as the takeoff and as the landing: wherever the sky leaves
// no doubt, the leg says what the sky says. Under the midnight sun that is day around the
// clock, in polar night night around the clock, GMT midnight included.
void TestDayNight::highLatitudesFollowTheSky()
{
    QFETCH(QString, id);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QDate, date);
    QFETCH(QString, allDay);
    db::Table &leg = *m_dm->table(u"tblFltLeg"_s);

    int compared = 0;
    for (int minute = 0; minute < 24 * 60; minute += 20) {
        const QDateTime out(date, QTime(0, 0).addSecs(minute * 60), Qt::UTC);
        const QDateTime in = out.addSecs(10 * 60);
        fly(id, id, date, out.time(), in.time(), 0);
        const struct
        {
            QDateTime moment;
            const char *flag;
        } events[] = {{out, "Takeoff"}, {in, "Landing"}};
        for (const auto &e : events) {
            const sky::Verdict v = sky::verdict(latitude, longitude, e.moment);
            const QString where
                = u"%1 %2 at %3 (sun at %4°)"_s.arg(QLatin1String(e.flag), id, e.moment.toString(Qt::ISODate))
                      .arg(sky::elevation(latitude, longitude, e.moment), 0, 'f', 1);
            if (!allDay.isEmpty())
                QVERIFY2(v == (allDay == u"D"_s ? sky::Verdict::Day : sky::Verdict::Night),
                         qPrintable(where + u": not what the row says"_s));
            if (v == sky::Verdict::Unclear)
                continue;
            ++compared;
            const QString expected = v == sky::Verdict::Day ? u"D"_s : u"N"_s;
            QVERIFY2(leg[QLatin1String(e.flag)].asString() == expected, qPrintable(where + u" expected "_s + expected));
        }
    }
    QVERIFY(compared >= 24);
}

QTEST_GUILESS_MAIN(TestDayNight)
#include "test_daynight.moc"
