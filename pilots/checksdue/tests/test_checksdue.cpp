// The checks-due window shows what the scan listed, and says so when nothing is due.
#include "dbmanage/engine/Statement.h"
#include "pilots/checksdue/TfrmChecksDue.h"
#include "pilots/currency/TdmCurrency.h"
#include "testsupport/module/ModuleFixture.h"

#include <QBrush>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestChecksDue : public QObject
{
    Q_OBJECT

private slots:
    void listShown_data();
    void listShown();
};

void TestChecksDue::listShown_data()
{
    // Each entry is a check ride's due date as an offset in days from today; negative means
    // overdue.
    QTest::addColumn<QList<int>>("dueInDays");  // one check ride per entry
    QTest::addColumn<int>("rows");

    QTest::newRow("nothing due") << QList<int>{90} << 0;
    // The scan is expected to list the ride due in 10 days and the one 3 days overdue, but not the
    // one 90 days off, which gives 2 rows.
    QTest::newRow("one soon, one overdue, one far") << QList<int>{10, -3, 90} << 2;
}

void TestChecksDue::listShown()
{
    QFETCH(QList<int>, dueInDays);
    QFETCH(int, rows);
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    twq::testsupport::ModuleFixture fx(setup);
    QVERIFY(fx.isValid());
    const QDate today(2025, 2, 15);
    // Pins the fixture's local clock to 09:00 on a fixed day, so every run uses the same today.
    fx.localClock = [today] { return QDateTime(today, QTime(9, 0)); };
    twq::pilots::currency::TdmCurrency currency(fx.dm(), fx.options());
    twq::dbmanage::Connection &c = fx.dm().adcOps;
    // A single pilot P1 owns every check ride. Ride n gets key Kn and description "Check n", which
    // the row checks below rely on.
    c.execute(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name) VALUES ('P1', 'A', 'Able', 'Ann')"_s);
    int n = 0;
    for (int days : dueInDays) {
        twq::dbmanage::Statement st = c.prepare(
            u"INSERT INTO ChkRides (ChkRide_No, Pilot_No, Description, Check_Due) VALUES (?, 'P1', ?, ?)"_s);
        st.bindAll({u"K%1"_s.arg(++n), u"Check %1"_s.arg(n), today.addDays(days)});
        st.exec();
    }
    // The scan must run before the window is built, because the constructor binds and counts the
    // list it produced.
    QVERIFY(currency.RunChecksDue(today));

    twq::pilots::checksdue::TfrmChecksDue window(currency);
    window.show();
    QCOMPARE(window.rowCount(), rows);
    auto *grid = window.findChild<QTableView *>(u"grdChecks"_s);
    auto *heading = window.findChild<QLabel *>(u"lblHeading"_s);
    QVERIFY(grid && heading);
    QCOMPARE(heading->text().startsWith(u"No pilot checks are due"_s), rows == 0);
    if (rows > 0) {
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), u"What's Due"_s);
        // Soonest first: the overdue check heads the list.
        QCOMPARE(grid->model()->index(0, 3).data().toString(), u"Check 2"_s);
        // Overdue (within the month of grace): yellow; not due yet: the grid's own colours.
        QCOMPARE(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        // The second row, due in 10 days, is not yet due, so the proxy returns no background.
        QVERIFY(!grid->model()->index(1, 1).data(Qt::BackgroundRole).isValid());
    }
    // Nothing may have gone through the fixture's error reporting.
    QVERIFY(fx.errors.isEmpty());
}

QTEST_MAIN(TestChecksDue)
#include "test_checksdue.moc"
