/*
 * Checks the duration type attached to a dataset field. While it lives, the field's text and float
 * reading and writing go through it, showing minutes as hours and minutes or as tenths of an hour.
 * Each test builds a Leg: a one-row in-memory table left in edit, with 77 minutes in both integer
 * fields. It then attaches a TETField and reads or assigns. Refusals are caught as EngineError
 * codes, and the field must then still hold 77. The type is accepted only on integer fields. Once
 * the type is destroyed, or the table goes first, the field is left with plain integer behaviour
 * or nothing to touch.
 */
#include "core/fieldtypes/TETField.h"
#include "dbmanage/engine/MemTable.h"

#include <QtTest>

#include <limits>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using twq::calc::ETimeFormat;
using twq::calc::RoundingScheme;
using twq::core::fieldtypes::TETField;

// Registered so these types, including the assignment callback, can serve as test data columns.
Q_DECLARE_METATYPE(twq::calc::ETimeFormat)
Q_DECLARE_METATYPE(twq::calc::RoundingScheme)
Q_DECLARE_METATYPE(std::function<void(twq::dbmanage::Field &)>)

namespace {

// One leg with its block time as INTEGER minutes and its night time as SHORTINT minutes, and
// fields of other types a duration must not be put on.
struct Leg
{
    // The other field types are here only to show that the duration refuses them.
    MemTable table{parseFieldList(u"Leg_No,CHARACTER,15,0;Block,INTEGER,4,0;Night,SHORTINT,2,0;Hours,DOUBLE,8,1;"
                                  "Dep_Date,DATE,4,0;Out_TS,TIMESTAMP,8,0;Seq,AUTOINC,4,0;"_s)};

    Leg()
    {
        table.open();
        table.append();
        table[u"Leg_No"_s].setValue(u"L1"_s);
        table[u"Block"_s].setValue(77);
        table[u"Night"_s].setValue(77);
        table.post();
        // Left in edit, so every test can assign without entering edit first.
        table.edit();
    }

    Field &field(const QString &name) { return table[name]; }
};

// Reads the outcome of an assignment the duration may refuse.
int errorCodeOf(const std::function<void()> &assign)
{
    // Gives the EngineError code, or 0 when the assignment goes through. Any other exception
    // passes on.
    try {
        assign();
    } catch (const EngineError &e) {
        return e.code();
    }
    return 0;
}

}  // namespace

class TestFieldTypes : public QObject
{
    Q_OBJECT

private slots:

    // Minutes shown in each form, and the text read back: the minutes form keeps every minute,
    // the tenths form keeps what it shows.
    void textBothWays_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("readBack");

        const auto minutes = twq::calc::etfMinutes;
        const auto tenths = twq::calc::etfTenths;
        // 125 minutes is 2:05. Negatives are shown in parentheses instead of with a minus sign.
        QTest::newRow("hours and minutes") << u"Block"_s << minutes << QVariant(125) << u"2:05"_s << 125;
        QTest::newRow("under an hour") << u"Block"_s << minutes << QVariant(7) << u"0:07"_s << 7;
        QTest::newRow("long duty") << u"Block"_s << minutes << QVariant(1439) << u"23:59"_s << 1439;
        QTest::newRow("negative in parentheses") << u"Block"_s << minutes << QVariant(-45) << u"(0:45)"_s << -45;
        QTest::newRow("zero is blank") << u"Block"_s << minutes << QVariant(0) << QString() << 0;
        // Blank text written back stores zero, so a null field reads back as 0, not as null.
        QTest::newRow("null is blank, reads back as zero") << u"Block"_s << minutes << QVariant() << QString() << 0;
        QTest::newRow("short integer") << u"Night"_s << minutes << QVariant(90) << u"1:30"_s << 90;
        // The tenths form keeps only what it shows. 125 minutes shows 2.1, read back as 126. 59
        // carries to 1.0, read back as 60. 3 shows 0.0, read back as 0. -45 shows (0.7), read back
        // as -42.
        QTest::newRow("tenths") << u"Block"_s << tenths << QVariant(125) << u"2.1"_s << 126;
        QTest::newRow("tenths carry into the hour") << u"Block"_s << tenths << QVariant(59) << u"1.0"_s << 60;
        QTest::newRow("tenths below the first threshold") << u"Block"_s << tenths << QVariant(3) << u"0.0"_s << 0;
        QTest::newRow("tenths negative") << u"Block"_s << tenths << QVariant(-45) << u"(0.7)"_s << -42;
        QTest::newRow("tenths zero is blank") << u"Block"_s << tenths << QVariant(0) << QString() << 0;
        QTest::newRow("tenths short integer") << u"Night"_s << tenths << QVariant(90) << u"1.5"_s << 90;
    }

    void textBothWays()
    {
        QFETCH(QString, fieldName);
        QFETCH(ETimeFormat, form);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(int, readBack);
        Leg leg;
        Field &f = leg.field(fieldName);
        TETField duration(&f, form);
        f.setValue(stored);
        QCOMPARE(f.text(), text);
        // Writes the shown text back, so the tenths rows lose whatever the text dropped.
        f.setText(f.text());
        QCOMPARE(f.value(), QVariant(qint64(readBack)));
    }

    // What a user may type, whatever the form shown. The field held 77 minutes before.
    void assignedText_data()
    {
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");

        for (const auto form : {twq::calc::etfMinutes, twq::calc::etfTenths}) {
            const char *name = form == twq::calc::etfMinutes ? "minutes form" : "tenths form";
            QTest::addRow("%s: hours colon minutes", name) << form << u"1:30"_s << 90;
            QTest::addRow("%s: hours and tenths", name) << form << u"1.5"_s << 90;
            // 1.05 hours is exactly 63 minutes. A bare 90 is ninety hours, which is 5400 minutes.
            QTest::addRow("%s: fraction rounded to the minute", name) << form << u"1.05"_s << 63;
            QTest::addRow("%s: plus as separator", name) << form << u"1+30"_s << 90;
            QTest::addRow("%s: a bare number is hours", name) << form << u"90"_s << 5400;
            QTest::addRow("%s: parentheses", name) << form << u"(0:45)"_s << -45;
            QTest::addRow("%s: blanks around", name) << form << u" 2:05 "_s << 125;
            QTest::addRow("%s: empty", name) << form << QString() << 0;
            // Unreadable text stores zero, replacing the 77, instead of being refused.
            QTest::addRow("%s: unreadable", name) << form << u"abc"_s << 0;
        }
    }

    void assignedText()
    {
        QFETCH(ETimeFormat, form);
        QFETCH(QString, text);
        QFETCH(int, minutes);
        Leg leg;
        Field &f = leg.field(u"Block"_s);
        TETField duration(&f, form);
        f.setText(text);
        QCOMPARE(f.value(), QVariant(qint64(minutes)));
        // minutes() must give the same count the field holds.
        QCOMPARE(duration.minutes(), minutes);
    }

    void floatReadsRoundedHours_data()
    {
        QTest::addColumn<RoundingScheme>("scheme");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("hours");

        QTest::newRow("whole tenth") << RoundingScheme::DecimalB << QVariant(78) << 1.3;
        // 80 minutes is 1.33 hours and still reads 1.3. 118 is 1.97 and reads 2.0. -58 reads -1.0,
        // keeping its sign.
        QTest::newRow("between tenths") << RoundingScheme::DecimalB << QVariant(80) << 1.3;
        QTest::newRow("below the first threshold") << RoundingScheme::DecimalB << QVariant(3) << 0.0;
        QTest::newRow("up to the next hour") << RoundingScheme::DecimalB << QVariant(118) << 2.0;
        QTest::newRow("negative keeps its sign") << RoundingScheme::DecimalB << QVariant(-58) << -1.0;
        QTest::newRow("null") << RoundingScheme::DecimalB << QVariant() << 0.0;
        // Under UsArmy a single minute already reads 0.1, while under DecimalB 3 minutes still
        // read 0.0.
        QTest::newRow("scheme of the field") << RoundingScheme::UsArmy << QVariant(1) << 0.1;
    }

    void floatReadsRoundedHours()
    {
        QFETCH(RoundingScheme, scheme);
        QFETCH(QVariant, stored);
        QFETCH(double, hours);
        Leg leg;
        Field &f = leg.field(u"Block"_s);
        TETField duration(&f);
        f.setValue(stored);
        // The scheme is set after the value and still governs the next float read.
        duration.setRoundingScheme(scheme);
        QCOMPARE(f.asFloat(), hours);
    }

    // Hours are stored to the nearest minute, not to the tenths table.
    void floatStoresNearestMinute_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("minutes");

        QTest::newRow("tenth") << 1.3 << 78;
        QTest::newRow("half hour") << 1.5 << 90;
        // 0.05 hours is 3 minutes, which lies off the tenths. 0.025 hours is 1.5 minutes and
        // rounds away from zero to 2; -1.5 rounds to -2.
        QTest::newRow("off the tenths") << 0.05 << 3;
        QTest::newRow("half a minute rounds away from zero") << 0.025 << 2;
        QTest::newRow("negative") << -0.75 << -45;
        QTest::newRow("negative half minute") << -0.025 << -2;
        QTest::newRow("zero") << 0.0 << 0;
    }

    void floatStoresNearestMinute()
    {
        QFETCH(double, hours);
        QFETCH(int, minutes);
        Leg leg;
        Field &f = leg.field(u"Block"_s);
        TETField duration(&f);
        f.setAsFloat(hours);
        QCOMPARE(f.value(), QVariant(qint64(minutes)));
    }

    // A duration the field cannot hold is refused as a bad value, and the field keeps its 77.
    void valuesTheFieldCannotHold_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<std::function<void(Field &)>>("assign");
        QTest::addColumn<int>("code");

        using Assign = std::function<void(Field &)>;
        const auto text = [](const QString &t) { return Assign([t](Field &f) { f.setText(t); }); };
        const auto hours = [](double h) { return Assign([h](Field &f) { f.setAsFloat(h); }); };
        // Night holds a 16-bit count. 546×60+7 = 32767 fits and 32768 does not. On the negative
        // side, -32768 fits and -32769 does not.
        QTest::newRow("short integer, largest") << u"Night"_s << text(u"546:07"_s) << 0;
        QTest::newRow("short integer, one minute more") << u"Night"_s << text(u"546:08"_s) << ErrorCode::InvalidValue;
        QTest::newRow("short integer, smallest") << u"Night"_s << text(u"(546:08)"_s) << 0;
        QTest::newRow("short integer, one minute less") << u"Night"_s << text(u"(546:09)"_s) << ErrorCode::InvalidValue;
        // 600 hours is 36000 minutes, too many for Night. 1000 hours, 60000 minutes, fits Block.
        QTest::newRow("short integer, hours") << u"Night"_s << hours(600.0) << ErrorCode::InvalidValue;
        QTest::newRow("integer, a thousand hours") << u"Block"_s << hours(1000.0) << 0;
        QTest::newRow("not a number") << u"Block"_s << hours(std::numeric_limits<double>::quiet_NaN())
                                      << ErrorCode::InvalidValue;
        QTest::newRow("infinite") << u"Block"_s << hours(-std::numeric_limits<double>::infinity())
                                  << ErrorCode::InvalidValue;
        // NaN, infinity and 1e12 hours give no storable minute count and are refused, even on
        // Block.
        QTest::newRow("beyond any duration") << u"Block"_s << hours(1e12) << ErrorCode::InvalidValue;
    }

    void valuesTheFieldCannotHold()
    {
        QFETCH(QString, fieldName);
        QFETCH(std::function<void(Field &)>, assign);
        QFETCH(int, code);
        Leg leg;
        Field &f = leg.field(fieldName);
        TETField duration(&f);
        QCOMPARE(errorCodeOf([&] { assign(f); }), code);
        // A refusal must keep the 77, and an accepted assignment must replace it.
        if (code != 0)
            QCOMPARE(f.value(), QVariant(qint64(77)));
        else
            QVERIFY(f.value() != QVariant(qint64(77)));
    }

    void formIsAProperty()
    {
        Leg leg;
        Field &f = leg.field(u"Block"_s);
        f.setValue(90);
        TETField duration(&f, twq::calc::etfMinutes);
        QCOMPARE(f.text(), u"1:30"_s);
        // displayFormat follows the form. setDisplayWidth widens the hours part until the whole
        // pattern is 6 characters long.
        QCOMPARE(duration.displayFormat(), u"#:##"_s);
        duration.setETimeFormat(twq::calc::etfTenths);
        QCOMPARE(f.text(), u"1.5"_s);
        QCOMPARE(duration.displayFormat(), u"#.#"_s);
        duration.setDisplayWidth(6);
        QCOMPARE(duration.displayFormat(), u"####.#"_s);
    }

    void onlyOnIntegerFields_data()
    {
        QTest::addColumn<QString>("fieldName");
        for (const char *name : {"Leg_No", "Hours", "Dep_Date", "Out_TS", "Seq"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void onlyOnIntegerFields()
    {
        QFETCH(QString, fieldName);
        Leg leg;
        Field &f = leg.field(fieldName);
        // The constructor throws InvalidOperation and leaves none of the field's four hooks set. A
        // null field is refused the same way.
        QCOMPARE(errorCodeOf([&] { TETField duration(&f); }), ErrorCode::InvalidOperation);
        QVERIFY(!f.onGetText && !f.onSetText && !f.onGetFloat && !f.onSetFloat);
        QCOMPARE(errorCodeOf([] { TETField duration(nullptr); }), ErrorCode::InvalidOperation);
    }

    void hooksGoWithTheDuration()
    {
        Leg leg;
        Field &f = leg.field(u"Block"_s);
        f.setValue(90);
        {
            TETField duration(&f);
            QCOMPARE(f.text(), u"1:30"_s);
            QCOMPARE(f.asFloat(), 1.5);
        }
        // Back to plain integers: text 90 and float 90.0. Duration text is refused, and the float
        // 2.0 is stored as 2.
        QCOMPARE(f.text(), u"90"_s);
        QCOMPARE(f.asFloat(), 90.0);
        QCOMPARE(errorCodeOf([&] { f.setText(u"1:30"_s); }), ErrorCode::InvalidValue);
        f.setAsFloat(2.0);
        QCOMPARE(f.value(), QVariant(qint64(2)));
    }

    void datasetGoneFirst()
    {
        auto leg = std::make_unique<Leg>();
        TETField duration(&leg->field(u"Block"_s));
        QVERIFY(duration.field());
        // Destroying the table must clear the duration's field pointer. After that, minutes()
        // gives 0.
        leg.reset();
        QCOMPARE(duration.field(), nullptr);
        QCOMPARE(duration.minutes(), 0);
        // Destroying the duration now must not touch the field that went with the table.
    }
};

QTEST_GUILESS_MAIN(TestFieldTypes)
#include "test_fieldtypes.moc"
