/*
 * Drives a duration edit control bound to an integer minutes field through simulated typing, arrow
 * keys and the mouse wheel. It checks what the control shows, what it writes to the dataset and
 * when it refuses. Each test builds a fresh Bench: an in-memory table of four legs, the control
 * bound to one field, and a second control to take the focus away. Writes are counted from the
 * dataset's dataChanged signal, keeping only the bound field. Limits, wrap, display form, starting
 * value and dataset state are all set before the spy is created, so only the action under test
 * counts.
 */
#include "core/dataui/TOvcETField.h"
#include "core/fieldtypes/TETField.h"
#include "dbmanage/engine/MemTable.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;
using twq::calc::DurationLimits;
using twq::calc::ETimeFormat;
using twq::calc::SpinDirection;
using twq::core::dataui::TOvcETField;

namespace {

// How a step is given: an arrow key, one full wheel notch, or two half notches that together must
// make exactly one step.
enum class Device { Key, Wheel, HalfNotches };
// Where the step is tried. Of these, only BrowsingWithAutoEdit expects a write.
enum class Situation { Browsing, BrowsingWithAutoEdit, FieldReadOnly, ControlReadOnly, WheelWithoutFocus };

// Legs with their block time in minutes: 1:30, none, a negative correction and zero. The
// duration control sits in a window with another control to move the focus to.
struct Bench
{
    // Block holds minutes as an integer. Hours is a double, on which a duration control must not
    // work.
    MemTable legs{parseFieldList(u"Leg_No,CHARACTER,15,0;Block,INTEGER,4,0;Hours,DOUBLE,8,1;"_s)};
    QWidget window;
    // Reparented to the window when the layout takes it, so Bench never deletes it itself.
    TOvcETField *edit;
    QLineEdit *elsewhere;

    explicit Bench(const QString &fieldName = u"Block"_s)
    {
        legs.open();
        // Row order matters: showsTheField reaches the legs by record number 0 to 3 in this order.
        add(u"L1"_s, 90, 1.5);
        // Empty variants leave both fields null.
        add(u"L2"_s, {}, {});
        add(u"L3"_s, -45, -0.7);
        add(u"L4"_s, 0, 0.0);
        // Starts on L1, so the control first shows 1:30.
        legs.first();
        edit = new TOvcETField(&legs, fieldName);
        elsewhere = new QLineEdit;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(elsewhere);
        // Key clicks and focus changes only reach the control in a shown, active window. The tests
        // also wait for qWaitForWindowActive before typing.
        window.show();
        window.activateWindow();
    }

    void add(const QString &legNo, const QVariant &block, const QVariant &hours)
    {
        legs.append();
        legs[u"Leg_No"_s].setValue(legNo);
        legs[u"Block"_s].setValue(block);
        legs[u"Hours"_s].setValue(hours);
        legs.post();
    }

    Field &block() { return legs[u"Block"_s]; }
    void leave() { elsewhere->setFocus(); }

    // Replaces the text as a user does; Return finishes the edit when asked.
    void type(const QString &input, bool finish)
    {
        edit->setFocus();
        // Ctrl+A selects the whole text, so the typed input replaces it instead of being added to
        // it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // An empty input is given as Backspace over the selection, which leaves the control blank.
        if (input.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, input);
        if (finish)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    void wheel(int angle)
    {
        // A point inside the control, given both locally and mapped to global coordinates, as
        // QWheelEvent takes both.
        const QPointF at(5, 5);
        // The angle goes into the vertical angle delta with no pixel delta; 120 units is one
        // standard wheel notch.
        QWheelEvent event(at, edit->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit, &event);
    }

    // Wheel events go to the control whether it has the focus or not; keys need it.
    void spin(Device device, SpinDirection direction)
    {
        // Positive wheel angles step up, negative ones down.
        const int sign = direction == SpinDirection::Up ? 1 : -1;
        switch (device) {
        case Device::Key:
            edit->setFocus();
            QTest::keyClick(edit, direction == SpinDirection::Up ? Qt::Key_Up : Qt::Key_Down);
            break;
        case Device::Wheel: wheel(sign * 120); break;
        // Two 60-unit events: the control must add up partial deltas and step once at the full
        // notch, neither twice nor not at all.
        case Device::HalfNotches:
            wheel(sign * 60);
            wheel(sign * 60);
            break;
        }
    }
};

// Writes of one field among the dataset's change notifications.
int writesOf(const QSignalSpy &spy, const Field *field)
{
    int n = 0;
    // The first argument of each emission is the written Field, and writes to other fields are
    // skipped. Example: writes to Block and then Leg_No count as 1 for Block.
    for (const QList<QVariant> &args : spy)
        n += args.at(0).value<Field *>() == field ? 1 : 0;
    return n;
}

QVariant minutes(int n)
{
    // Expected stored minutes are given as qint64, the type the tests compare the field's value
    // against.
    return QVariant(qint64(n));
}

}  // namespace

// Registering these enums lets them serve as data columns for addColumn and QFETCH.
Q_DECLARE_METATYPE(ETimeFormat)
Q_DECLARE_METATYPE(SpinDirection)
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(Situation)

class TestDurationEdit : public QObject
{
    Q_OBJECT

private slots:

    // The control's own form decides, not the text of the field, which here says the other one.
    void showsTheField_data()
    {
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");

        QTest::newRow("minutes") << twq::calc::etfMinutes << 0 << u"1:30"_s;
        QTest::newRow("null") << twq::calc::etfMinutes << 1 << QString();
        QTest::newRow("negative") << twq::calc::etfMinutes << 2 << u"(0:45)"_s;
        QTest::newRow("zero") << twq::calc::etfMinutes << 3 << QString();
        QTest::newRow("tenths") << twq::calc::etfTenths << 0 << u"1.5"_s;
        QTest::newRow("tenths negative") << twq::calc::etfTenths << 2 << u"(0.7)"_s;
        QTest::newRow("tenths zero") << twq::calc::etfTenths << 3 << QString();
    }

    void showsTheField()
    {
        QFETCH(ETimeFormat, form);
        QFETCH(int, row);
        QFETCH(QString, shown);
        Bench b;
        // Gives the field the other form, so a control that copied the field's text would fail
        // every row.
        twq::core::fieldtypes::TETField duration(&b.block(), form == twq::calc::etfMinutes ? twq::calc::etfTenths
                                                                                           : twq::calc::etfMinutes);
        b.edit->setETimeFormat(form);
        // Row 0 holds 90 minutes, row 1 null, row 2 -45 and row 3 zero. Null and zero both show
        // blank.
        b.legs.setRecNo(row);
        QCOMPARE(b.edit->text(), shown);
        // One step is a minute in minutes form and six minutes, a tenth of an hour, in tenths
        // form.
        QCOMPARE(b.edit->spinStep(), form == twq::calc::etfMinutes ? 1 : 6);
    }

    // Typed into the first leg (1:30) while it is in edit, within -10:00 to 24:00.
    void writesOncePerFinishedEdit_data()
    {
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("refused");

        const auto m = twq::calc::etfMinutes;
        const auto t = twq::calc::etfTenths;
        // 2:05 is 2×60+5 = 125. In minutes form, 2.5 is still read as hours: 150. In tenths, 2.1
        // is 126. 24:01 is 1441, past 1440, so it is refused and 90 stays.
        QTest::newRow("hours and minutes") << m << u"2:05"_s << minutes(125) << 1 << false;
        QTest::newRow("tenths typed in minutes form") << m << u"2.5"_s << minutes(150) << 1 << false;
        QTest::newRow("tenths") << t << u"2.1"_s << minutes(126) << 1 << false;
        QTest::newRow("negative") << m << u"(0:45)"_s << minutes(-45) << 1 << false;
        QTest::newRow("cleared stores zero") << m << QString() << minutes(0) << 1 << false;
        // The control drops the minus and the x as they are typed, so the text becomes 2:15, which
        // is 135 minutes.
        QTest::newRow("other characters are not typed") << m << u"-2:x15"_s << minutes(135) << 1 << false;
        // Retyping the stored value must count no write at all.
        QTest::newRow("the same value") << m << u"1:30"_s << minutes(90) << 0 << false;
        QTest::newRow("the same value in tenths") << t << u"1.5"_s << minutes(90) << 0 << false;
        QTest::newRow("above the upper limit") << m << u"24:01"_s << minutes(90) << 0 << true;
        QTest::newRow("below the lower limit") << m << u"(10:01)"_s << minutes(90) << 0 << true;
    }

    void writesOncePerFinishedEdit()
    {
        QFETCH(ETimeFormat, form);
        QFETCH(QString, input);
        QFETCH(QVariant, stored);
        QFETCH(int, writes);
        QFETCH(bool, refused);
        Bench b;
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.edit->setETimeFormat(form);
        // -600 to 1440 minutes is -10:00 to 24:00.
        b.edit->setLimits({-600, 1440});
        // Edit state is entered before the spies exist, so it is counted by neither.
        b.legs.edit();
        QSignalSpy written(&b.legs, &Dataset::dataChanged);
        QSignalSpy refusals(b.edit->link(), &twq::core::dataui::FieldLink::writeRefused);
        // Return finishes the edit. That is the one moment a write or a refusal is expected.
        b.type(input, true);
        // Coming back and leaving again, with nothing typed, writes nothing more.
        b.leave();
        b.edit->setFocus();
        b.leave();
        QCOMPARE(writesOf(written, &b.block()), writes);
        QCOMPARE(b.block().value(), stored);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        // After a refusal the text falls back to the stored value, formatted as the control
        // formats it, with zero shown blank.
        QCOMPARE(b.edit->text(), twq::calc::formatDuration(stored.toInt(), form, twq::calc::RoundingScheme::DecimalB,
                                                           twq::calc::ZeroDisplay::AsBlank));
        // Neither a write nor a refusal posts or cancels the record.
        QCOMPARE(b.legs.state(), DatasetState::Edit);
    }

    // One step on a record in edit, within -10:00 to 10:00; the new value is stored at once.
    void stepsWithinTheLimits_data()
    {
        QTest::addColumn<ETimeFormat>("form");
        QTest::addColumn<Device>("device");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QString>("typed");  // typed, not finished, before the step
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<SpinDirection>("direction");
        QTest::addColumn<int>("result");

        const auto m = twq::calc::etfMinutes;
        const auto t = twq::calc::etfTenths;
        const auto up = SpinDirection::Up;
        const auto down = SpinDirection::Down;
        QTest::newRow("minute up by key") << m << Device::Key << minutes(90) << QString() << false << up << 91;
        QTest::newRow("minute down by key") << m << Device::Key << minutes(90) << QString() << false << down << 89;
        QTest::newRow("minute up by wheel") << m << Device::Wheel << minutes(90) << QString() << false << up << 91;
        // A tenth step is 6 minutes: 90+6 = 96 and 90-6 = 84.
        QTest::newRow("tenth up by key") << t << Device::Key << minutes(90) << QString() << false << up << 96;
        QTest::newRow("tenth down by wheel") << t << Device::Wheel << minutes(90) << QString() << false << down << 84;
        QTest::newRow("two half notches are one step")
            << m << Device::HalfNotches << minutes(90) << QString() << false << up << 91;
        // A null value steps as if it were zero: 0+1 = 1.
        QTest::newRow("from null") << m << Device::Key << QVariant() << QString() << false << up << 1;
        // The step starts from the unfinished text 2:00 (120), not from the stored 90, and gives
        // 121.
        QTest::newRow("from the typed text") << m << Device::Key << minutes(90) << u"2:00"_s << false << up << 121;
        QTest::newRow("stops at the upper limit")
            << m << Device::Key << minutes(600) << QString() << false << up << 600;
        QTest::newRow("wraps past the upper limit")
            << m << Device::Key << minutes(600) << QString() << true << up << -600;
        QTest::newRow("stops at the lower limit")
            << m << Device::Wheel << minutes(-600) << QString() << false << down << -600;
        QTest::newRow("wraps past the lower limit")
            << m << Device::Wheel << minutes(-600) << QString() << true << down << 600;
        // 597+6 = 603 passes 600. Without wrap it stops on 600; with wrap it goes to the lower
        // limit, -600.
        QTest::newRow("a tenth too far stops on the limit")
            << t << Device::Key << minutes(597) << QString() << false << up << 600;
        QTest::newRow("a tenth too far wraps") << t << Device::Key << minutes(597) << QString() << true << up << -600;
    }

    void stepsWithinTheLimits()
    {
        QFETCH(ETimeFormat, form);
        QFETCH(Device, device);
        QFETCH(QVariant, start);
        QFETCH(QString, typed);
        QFETCH(bool, wrap);
        QFETCH(SpinDirection, direction);
        QFETCH(int, result);
        Bench b;
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        b.edit->setETimeFormat(form);
        // The control must put the limits in order, giving -600 to 600 minutes.
        b.edit->setLimits({600, -600});  // given upside down on purpose
        b.edit->setWrap(wrap);
        b.legs.edit();
        // Set before the spy, so only the step's own write is counted.
        b.block().setValue(start);
        if (!typed.isEmpty())
            b.type(typed, false);
        QSignalSpy written(&b.legs, &Dataset::dataChanged);
        b.edit->setFocus();
        b.spin(device, direction);
        // A step held on its limit leaves the value as it was and must write nothing. Any other
        // step writes exactly once.
        const bool changed = start != minutes(result);
        QCOMPARE(writesOf(written, &b.block()), changed ? 1 : 0);
        QCOMPARE(b.block().value(), changed ? minutes(result) : start);
        QCOMPARE(b.edit->text(), twq::calc::formatDuration(result, form, twq::calc::RoundingScheme::DecimalB,
                                                           twq::calc::ZeroDisplay::AsBlank));
        // Leaving after the step must not write again, since the step has already stored its
        // value.
        b.leave();
        QCOMPARE(writesOf(written, &b.block()), changed ? 1 : 0);
    }

    void stepsOnlyWhereWritable_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Device>("device");
        QTest::addColumn<bool>("steps");

        for (const Device device : {Device::Key, Device::Wheel}) {
            const char *by = device == Device::Key ? "key" : "wheel";
            // Browsing without auto edit refuses the step; it does not put the dataset into edit.
            QTest::addRow("browsing, %s", by) << Situation::Browsing << device << false;
            // With auto edit, the step itself puts the dataset into edit and writes.
            QTest::addRow("browsing with auto edit, %s", by) << Situation::BrowsingWithAutoEdit << device << true;
            QTest::addRow("field read-only, %s", by) << Situation::FieldReadOnly << device << false;
            QTest::addRow("control read-only, %s", by) << Situation::ControlReadOnly << device << false;
        }
        QTest::newRow("wheel without the focus") << Situation::WheelWithoutFocus << Device::Wheel << false;
    }

    void stepsOnlyWhereWritable()
    {
        QFETCH(Situation, situation);
        QFETCH(Device, device);
        QFETCH(bool, steps);
        Bench b;
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        switch (situation) {
        case Situation::Browsing: break;
        case Situation::BrowsingWithAutoEdit: b.edit->link()->setAutoEdit(true); break;
        case Situation::FieldReadOnly:
            b.legs.edit();
            b.block().readOnly = true;
            // refresh makes the link pick up the field's new read-only flag.
            b.edit->link()->refresh();
            break;
        case Situation::ControlReadOnly:
            b.legs.edit();
            b.edit->link()->setReadOnly(true);
            break;
        case Situation::WheelWithoutFocus:
            b.legs.edit();
            // The focus leaves before the wheel turns. The control still receives the event but
            // must ignore it.
            b.leave();
            break;
        }
        // A refused step must leave the dataset in the state it was found, browse or edit.
        const DatasetState before = b.legs.state();
        QSignalSpy written(&b.legs, &Dataset::dataChanged);
        if (situation != Situation::WheelWithoutFocus)
            b.edit->setFocus();
        b.spin(device, SpinDirection::Up);
        QCOMPARE(writesOf(written, &b.block()), steps ? 1 : 0);
        QCOMPARE(b.block().value(), minutes(steps ? 91 : 90));
        QCOMPARE(b.edit->text(), steps ? u"1:31"_s : u"1:30"_s);
        QCOMPARE(b.legs.state(), steps ? DatasetState::Edit : before);
    }

    // Minutes written into decimal hours would be sixty times too many.
    void onlyOnIntegerFields()
    {
        // Bound to the double Hours field instead of Block.
        Bench b(u"Hours"_s);
        b.legs.edit();
        QCOMPARE(b.edit->text(), QString());
        QVERIFY(b.edit->isReadOnly());
        // step reports false when nothing could be stepped.
        QVERIFY(!b.edit->step(SpinDirection::Up));
        QCOMPARE(b.legs[u"Hours"_s].value(), QVariant(1.5));
    }
};

QTEST_MAIN(TestDurationEdit)
#include "test_durationedit.moc"
