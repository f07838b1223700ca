// The launch wizard on a small data folder: page rules, crew refusals and columns, rebuilding
// legs when the route changes, the flight number, the duplicate check and the warning colours.
#include "base/ini/IniFile.h"
#include "core/datamodule/TdmOps.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "flights/FlightLogs.h"
#include "flights/launch/TdlgNewLog.h"
#include "flights/LegTimes.h"
#include "flights/NewFlights.h"
#include "pilots/currency/TdmCurrency.h"
#include "testsupport/module/ModuleFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <utility>

using namespace Qt::StringLiterals;
using namespace twq::flights;
using twq::flights::launch::TdlgNewLog;

// Qt Test fixture for the launch wizard: init() builds a fresh data folder before every test
// function and cleanup() tears it down, so no test sees another's rows, settings file or options.
// Tests drive the wizard through its public step methods, then read its widgets by object name to
// check what the user would see.
class TestNewLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesNeedTheirChoices();
    void tabsCannotBeClicked();
    void crewColumnsAndRefusals_data();
    void crewColumnsAndRefusals();
    void routeChangeDropsCrew();
    void pilotListFilter_data();
    void pilotListFilter();
    void recentBlockWarning_data();
    void recentBlockWarning();
    void warningReasonFromTheCurrencyBuild();
    void nextNumberIsNumeric();
    void takenNumberKeepsWizardOpen();
    void launchCreatesTheFlight();
    void unknownAirportOffersTheAddForm();
    void settingsKeptPerWorkstation();
    void panelsNeedTheRightToView_data();
    void panelsNeedTheRightToView();
    void panelsFollowTheSelection();
    void openPanelsRemembered();
    void dueDatesInExpiryColours();
    void blockTotalColours_data();
    void blockTotalColours();
    void airportOrderGoesWithTheSearchKey_data();
    void airportOrderGoesWithTheSearchKey();

private:
    void addPilotStatus(const QString &no, const QString &last, const QString &type, double b7d, double bm);
    // No currency module is passed, so no currency build runs and the pilot figures come only from
    // the PilotStatus rows inserted in init(). The wizard is shown because a child grid or label
    // only reports isVisible() as true once its window is on screen.
    std::unique_ptr<TdlgNewLog> openWizard()
    {
        auto w = std::make_unique<TdlgNewLog>(m_fx->dm(), m_fx->options(), nullptr);
        w->show();
        return w;
    }
    // findChild returns null when no child carries that object name, so these names must match the
    // widget names of the dialog's form exactly.
    QTableWidget *grid(TdlgNewLog &w, const char *name)
    {
        return w.findChild<QTableWidget *>(QString::fromLatin1(name));
    }
    QPushButton *button(TdlgNewLog &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QToolButton *toolButton(TdlgNewLog &w, const char *name)
    {
        return w.findChild<QToolButton *>(QString::fromLatin1(name));
    }
    // Used for the refusal labels, whose visibility is checked rather than their contents.
    QWidget *widget(TdlgNewLog &w, const char *name) { return w.findChild<QWidget *>(QString::fromLatin1(name)); }
    void setOption(const QString &field, const QVariant &value);
    // Aircraft and airports chosen; on the crew page.
    void toCrewPage(TdlgNewLog &w, const QString &tail, const QStringList &route);

    // Rebuilt by init() for every test function; the two rule objects below are built on its data
    // module and options.
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    std::unique_ptr<LegTimeRules> m_legTimes;
    // Takes m_legTimes by reference, which is why cleanup() releases it before m_legTimes and both
    // before the fixture.
    std::unique_ptr<FlightLogRules> m_rules;
};

void TestNewLog::init()
{
    twq::testsupport::ModuleFixture::Setup setup;
    setup.connectHome = true;
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    // A failed check in init() fails the test function and Qt Test skips its body.
    QVERIFY(m_fx->isValid());
    m_legTimes = std::make_unique<LegTimeRules>(m_fx->dm(), m_fx->options());
    m_rules = std::make_unique<FlightLogRules>(m_fx->dm(), m_fx->options(), *m_legTimes);
    // The operations tables must be open before the rows below are inserted.
    QVERIFY(m_fx->dm().OpenOpsTables());
    // Columns are Acft_No, Acft_ID (the tail the tests choose by), type, Req_Crew, Rating_Req and
    // category-class. N1TQ needs one pilot and no type rating, N2TQ two pilots and a rating, and
    // N3TQ is archived, so only two rows are offered.
    const char *aircraft[][6] = {{"A1", "N1TQ", "C208", "1", "0", "ASEL"},
                                 {"A2", "N2TQ", "BE20", "2", "1", "AMEL"},
                                 {"A3", "N3TQ", "OLD", "1", "0", "ASEL"}};
    // The Class column takes the last three letters of the last field, e.g. "AMEL" becomes "MEL";
    // only A3 is stored with Archived = 1. Every aircraft starts with Hobbs 812.4, which the
    // launched flight copies.
    for (const auto &a : aircraft)
        m_fx->exec(u"INSERT INTO Aircraft (Acft_No, Acft_ID, Acft_Type, Req_Crew, Rating_Req, Category, Class, "
                   u"Hobbs_Current, MATOGW, Status, Archived) VALUES (?, ?, ?, ?, ?, 'AIR', ?, 812.4, 12500, 0, ?)"_s,
                   {QString::fromLatin1(a[0]), QString::fromLatin1(a[1]), QString::fromLatin1(a[2]),
                    QString::fromLatin1(a[3]).toInt(), QString::fromLatin1(a[4]).toInt(),
                    QString::fromLatin1(a[5]).right(3), QString::fromLatin1(a[0]) == u"A3"_s ? 1 : 0});
    // Identifier and number are the same; airportOrderGoesWithTheSearchKey later adds names,
    // cities and states.
    for (const char *id : {"KBOS", "KJFK", "KPHL", "PHNL"})
        m_fx->exec(u"INSERT INTO AIRPORTS (Arpt_No, ID, Name) VALUES (?, ?, ?)"_s,
                   {QString::fromLatin1(id), QString::fromLatin1(id), u"Airport "_s + QString::fromLatin1(id)});
    // P1 has flown nothing, P2 30 h in 7 days and in the month, P4 exactly the default 34 h limit;
    // P3 has only a BE20 type row and so appears only where that type rating is asked for.
    addPilotStatus(u"P1"_s, u"Able"_s, u"(all)"_s, 0, 0);
    addPilotStatus(u"P2"_s, u"Baker"_s, u"(all)"_s, 30, 30);
    addPilotStatus(u"P3"_s, u"Carter"_s, u"BE20"_s, 0, 0);
    addPilotStatus(u"P4"_s, u"Dunn"_s, u"(all)"_s, 34, 34);
}

// Reverse order of creation: the rules reference the leg time rules and both use the fixture's
// data module.
void TestNewLog::cleanup()
{
    m_rules.reset();
    m_legTimes.reset();
    m_fx.reset();
}

// The same BM value fills BM, BCQ, B2Q and BYR. Every row gets DayCurrent 1, NightCurrent 0 and a
// medical due in 2030, so the night column always shows a refusal colour while the medical never
// warns.
void TestNewLog::addPilotStatus(const QString &no, const QString &last, const QString &type, double b7d, double bm)
{
    // Category/class rows carry Type "(all)"; a type row its type. Both classes are listed for
    // the "(all)" pilots so that either aircraft shows them.
    for (const QString &cls : type == u"(all)"_s ? QStringList{u"SEL"_s, u"MEL"_s} : QStringList{u"MEL"_s})
        m_fx->exec(
            u"INSERT INTO PilotStatus (Pilot_No, Last_Name, First_Name, Category, Class, Type, B7D, BM, BCQ, "
            u"B2Q, BYR, DayCurrent, NightCurrent, Med_Due_A) VALUES (?, ?, 'Pat', 'AIR', ?, ?, ?, ?, ?, ?, ?, 1, 0, "
            u"?)"_s,
            {no, last, cls, type, b7d, bm, bm, bm, bm, QDate(2030, 1, 1)});
}

// A failed check here returns only from this helper; Qt Test has then marked the test failed, but
// the caller carries on.
void TestNewLog::toCrewPage(TdlgNewLog &w, const QString &tail, const QStringList &route)
{
    QVERIFY(w.chooseAircraft(tail));
    QVERIFY(w.goNext());
    for (const QString &id : route)
        QVERIFY(w.addAirportTyped(id));
    QVERIFY(w.goNext());
    QCOMPARE(w.page(), int(NewFlightPlan::pgCrew));
}

// Walks all four pages and checks which choice each one needs before Next, and then OK, is
// allowed.
void TestNewLog::pagesNeedTheirChoices()
{
    auto w = openWizard();
    QCOMPARE(w->page(), int(NewFlightPlan::pgAircraft));
    // Archived aircraft are not offered.
    QCOMPARE(grid(*w, "grdAircraft")->rowCount(), 2);
    // N3TQ is archived, so it is not in the list and choosing it fails; Next stays disabled with
    // no aircraft chosen.
    QVERIFY(!w->chooseAircraft(u"N3TQ"_s));
    QVERIFY(!button(*w, "btnNext")->isEnabled());
    QVERIFY(!w->goNext());
    QVERIFY(w->chooseAircraft(u"N1TQ"_s));
    QVERIFY(button(*w, "btnNext")->isEnabled());
    QVERIFY(w->goNext());
    // One airport is no route; "BOS" completes to KBOS.
    QVERIFY(w->addAirportTyped(u"bos"_s));
    // A route of one airport makes no leg, so the airports page refuses to go on.
    QVERIFY(!w->goNext());
    QVERIFY(w->addAirportTyped(u"JFK"_s));
    QCOMPARE(w->plan().route(), (QStringList{u"KBOS"_s, u"KJFK"_s}));
    QVERIFY(w->goNext());
    // The crew page always lets on; the last page needs a number for OK.
    QVERIFY(w->goNext());
    QCOMPARE(w->page(), int(NewFlightPlan::pgFlightNo));
    // No flight number yet: OK is disabled and pressOk() refuses too.
    QVERIFY(!button(*w, "btnOk")->isEnabled());
    QVERIFY(!w->pressOk());
    w->setFlightNo(u"77"_s);
    QVERIFY(button(*w, "btnOk")->isEnabled());
    // Prev from the flight number page returns to the crew page.
    QVERIFY(w->goPrev());
    QCOMPARE(w->page(), int(NewFlightPlan::pgCrew));
}

// Clicking the third tab must not change the page; the wizard only tells the user to use the
// buttons, caught by the fixture's info messages.
void TestNewLog::tabsCannotBeClicked()
{
    auto w = openWizard();
    QVERIFY(w->chooseAircraft(u"N1TQ"_s));
    auto *tabs = w->findChild<QTabWidget *>(u"tabPages"_s);
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(w->page(), int(NewFlightPlan::pgAircraft));
    QCOMPARE(m_fx->infos, QStringList{u"Use Prev/Next buttons below."_s});
}

void TestNewLog::crewColumnsAndRefusals_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("pilot");
    QTest::addColumn<QString>("name");
    // One flag per crew position index, in the order assignSelectedPilot takes them.
    QTest::addColumn<QList<bool>>("accepted");  // Ctrl+1 … Ctrl+6
    QTest::newRow("crew of one") << u"N1TQ"_s << u"P1"_s << u"Able, P."_s
                                 << QList<bool>{true, false, false, false, false, false};
    QTest::newRow("crew of two") << u"N2TQ"_s << u"P3"_s << u"Carter, P."_s
                                 << QList<bool>{true, true, false, false, false, false};
}

void TestNewLog::crewColumnsAndRefusals()
{
    QFETCH(QString, tail);
    QFETCH(QString, pilot);
    QFETCH(QString, name);
    QFETCH(QList<bool>, accepted);
    auto w = openWizard();
    toCrewPage(*w, tail, {u"KBOS"_s, u"KJFK"_s});
    QTableWidget *legs = grid(*w, "grdLegs");
    QVERIFY(w->selectPilot(pilot));
    w->selectLeg(0);
    // A refused position leaves that crew slot empty. The legs grid shows positions 0 to 3 in
    // columns 3 to 6, each hidden unless the aircraft's crew includes that position; positions 4
    // and 5 have no column checked here.
    for (int p = 0; p < CrewPositionCount; ++p) {
        QCOMPARE(w->assignSelectedPilot(p), accepted.at(p));
        QCOMPARE(w->legs().at(0).crew[p], accepted.at(p) ? pilot : QString());
        if (p < 4)
            QCOMPARE(!legs->isColumnHidden(3 + p), accepted.at(p));
    }
    // The captain cell shows last name, comma and first initial, not the pilot number.
    QCOMPARE(legs->item(0, 3)->text(), name);
}

// A route of KBOS, KJFK, KBOS gives two legs, the second from KJFK back to KBOS.
void TestNewLog::routeChangeDropsCrew()
{
    auto w = openWizard();
    toCrewPage(*w, u"N2TQ"_s, {u"KBOS"_s, u"KJFK"_s, u"KBOS"_s});
    QCOMPARE(w->legs().size(), 2);
    QCOMPARE(w->legs().at(1).from, u"KJFK"_s);
    QCOMPARE(w->legs().at(1).to, u"KBOS"_s);
    QVERIFY(w->selectPilot(u"P3"_s));
    w->selectLeg(1);
    QVERIFY(w->assignSelectedPilot(cpCaptain));
    // Back and forth without a change keeps the crew.
    QVERIFY(w->goPrev());
    QVERIFY(w->goNext());
    // Going back and forward with the same route keeps the legs and their crew.
    QCOMPARE(w->legs().at(1).crew[cpCaptain], u"P3"_s);
    // Adding an airport rebuilds the legs without crew.
    QVERIFY(w->goPrev());
    QVERIFY(w->addAirportTyped(u"KPHL"_s));
    QVERIFY(w->goNext());
    // Four airports make three legs; the rebuilt legs carry no crew and the grid follows with
    // three rows.
    QCOMPARE(w->legs().size(), 3);
    for (const NewLeg &l : w->legs())
        QVERIFY(l.crew[cpCaptain].isEmpty());
    QCOMPARE(grid(*w, "grdLegs")->rowCount(), 3);
}

void TestNewLog::pilotListFilter_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("ratedOnly");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pilots");
    // N1TQ needs no type rating, so the list shows the category-class rows (P1, P2, P4). For N2TQ,
    // rated-only shows just P3's BE20 type row; unchecked, it falls back to the AIR-MEL class rows
    // of P1, P2 and P4.
    QTest::newRow("no rating required: class rows") << u"N1TQ"_s << true << u"Pilot List (Rating= AIR-SEL)"_s << 3;
    QTest::newRow("rating required, rated only") << u"N2TQ"_s << true << u"Pilot List (Rating= BE20)"_s << 1;
    QTest::newRow("rating required, all") << u"N2TQ"_s << false << u"Pilot List (Rating= AIR-MEL)"_s << 3;
}

void TestNewLog::pilotListFilter()
{
    QFETCH(QString, tail);
    QFETCH(bool, ratedOnly);
    QFETCH(QString, caption);
    QFETCH(int, pilots);
    auto w = openWizard();
    // Set before reaching the crew page, so the pilot list is first built under this filter.
    w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->setChecked(ratedOnly);
    toCrewPage(*w, tail, {u"KBOS"_s, u"KJFK"_s});
    QCOMPARE(w->findChild<QLabel *>(u"lblPilotList"_s)->text(), caption);
    QCOMPARE(grid(*w, "grdPilots")->rowCount(), pilots);
}

void TestNewLog::recentBlockWarning_data()
{
    QTest::addColumn<QString>("pilot");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("tooltip");
    // Default limits (34 h in 7 days), warning at 80 %: below 6.8 h is yellow.
    QTest::newRow("30 h in 7 days") << u"P2"_s << u"4.0"_s << QColor(Qt::yellow)
                                    << u"4.0 h block time remaining (7D), warning below 6.8 h"_s;
    // P4 has 34 − 34 = 0.0 h left: red.
    QTest::newRow("at the limit") << u"P4"_s << u"0.0"_s << QColor(Qt::red)
                                  << u"0.0 h block time remaining (7D), warning below 6.8 h"_s;
    // P1 has 34.0 h left, above 6.8, so no colour and no tooltip.
    QTest::newRow("nothing flown") << u"P1"_s << u"34.0"_s << QColor() << QString();
}

void TestNewLog::recentBlockWarning()
{
    QFETCH(QString, pilot);
    QFETCH(QString, remaining);
    QFETCH(QColor, colour);
    QFETCH(QString, tooltip);
    auto w = openWizard();
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->selectPilot(pilot));
    QTableWidget *pilots = grid(*w, "grdPilots");
    // Column 13 of the pilot grid holds the remaining block time; pilotBackground and pilotTooltip
    // name the same column by its caption "Other Rem".
    const int row = pilots->currentRow();
    QCOMPARE(pilots->item(row, 13)->text(), remaining);
    QCOMPARE(w->pilotBackground(pilot, u"Other Rem"_s), colour);
    QCOMPARE(w->pilotTooltip(pilot, u"Other Rem"_s), tooltip);
    QCOMPARE(pilots->item(row, 13)->toolTip(), tooltip);
    // "Nit" is "No" for all of them: red with white text.
    QCOMPARE(pilots->item(row, 9)->background().color(), QColor(Qt::red));
    QCOMPARE(pilots->item(row, 9)->foreground().color(), QColor(Qt::white));
    // The assigned crew member carries the colour and the reason into the leg.
    w->selectLeg(0);
    QVERIFY(w->assignSelectedPilot(cpCaptain));
    // Assigning the pilot copies the same warning text to the pilot's cell in the legs grid.
    QCOMPARE(grid(*w, "grdLegs")->item(0, 3)->toolTip(), tooltip);
}

// The whole way: logbook entries, the currency build the wizard starts, the colour and the
// reason the build gives for it.
void TestNewLog::warningReasonFromTheCurrencyBuild()
{
    // The fixture clock is fixed at 09:00 on this date, so "the last 7 days" is the same on every
    // run.
    const QDate today(2025, 1, 12);
    m_fx->localClock = [today] { return QDateTime(today, QTime(9, 0)); };
    // The pilot record and a C208 rating let the currency build list PW for N1TQ.
    m_fx->exec(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Max24H, Archived) "
               u"VALUES ('PW', 'W', 'Wade', 'Kim', 10, 0)"_s);
    m_fx->exec(u"INSERT INTO Ratings (Rating_No, Pilot_No, Category, Class, Type) VALUES ('RW', 'PW', 'AIR', 'SEL', "
               u"'C208')"_s);
    // 30 hours within the last 7 days: 6 days of 5 hours.
    for (int day = 6; day <= 11; ++day) {
        // Days 6 to 11 at 08:00 UTC, 5 h each: six entries, 30 h, all before the 12th and within 7
        // days of it.
        const QDateTime out(QDate(2025, 1, day), QTime(8, 0), Qt::UTC);
        m_fx->exec(u"INSERT INTO PilotLog (Entry_No, Pilot_No, Acft_No, Dep_Date, Out_TS, In_TS, Block_Time, "
                   u"Type_Of_Time) VALUES (?, 'PW', 'A1', ?, ?, ?, 5.0, '135')"_s,
                   {u"E%1"_s.arg(day), out.date(), out, out.addSecs(5 * 3600)});
    }
    // A real currency module this time, so the figures come from PilotLog and not from hand-made
    // PilotStatus rows.
    twq::pilots::currency::TdmCurrency currency(m_fx->dm(), m_fx->options());
    TdlgNewLog w(m_fx->dm(), m_fx->options(), &currency);
    w.show();
    // The build has already run by the time the wizard is shown; the basis it leaves behind is
    // checked before reaching the crew page.
    QVERIFY(currency.Basis().isValid());
    QVERIFY(currency.Basis().abbreviated);
    toCrewPage(w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w.selectPilot(u"PW"_s));
    // 34 − 30 = 4.0 h left, under 6.8 h, so the same yellow as P2 in recentBlockWarning.
    QCOMPARE(w.pilotBackground(u"PW"_s, u"Other Rem"_s), QColor(Qt::yellow));
    // The "Pilot" column's tooltip opens with the warning line and then adds the build's own
    // reason, which names the 7-day total and its limit.
    const QString tip = w.pilotTooltip(u"PW"_s, u"Pilot"_s);
    QVERIFY2(tip.startsWith(u"4.0 h block time remaining (7D), warning below 6.8 h\n"_s), qPrintable(tip));
    QVERIFY2(tip.contains(u"B7D 30.0 of 34.0 h"_s), qPrintable(tip));
}

void TestNewLog::nextNumberIsNumeric()
{
    // Flight numbers 9 and 10 are numeric and X1 is not; the highest numeric one is 10, so the
    // next is 11.
    for (const char *no : {"9", "10", "X1"})
        m_fx->exec(u"INSERT INTO Flight (Log_No, Flight_No, Archived, Closed) VALUES (?, ?, 0, 0)"_s,
                   {u"L"_s + QString::fromLatin1(no), QString::fromLatin1(no)});
    auto w = openWizard();
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->goNext());
    auto *number = w->findChild<QLineEdit *>(u"edtFlightNo"_s);
    QTest::mouseClick(button(*w, "btnNextNumber"), Qt::LeftButton);
    QCOMPARE(number->text(), u"11"_s);
    // "+" typed in the field does the same.
    number->clear();
    QTest::keyClicks(number, u"+"_s);
    QCOMPARE(number->text(), u"11"_s);
    QCOMPARE(w->plan().flightNo, u"11"_s);
}

void TestNewLog::takenNumberKeepsWizardOpen()
{
    // Flight number 1040 is already in use by an open, unarchived flight.
    m_fx->exec(u"INSERT INTO Flight (Log_No, Flight_No, Archived, Closed) VALUES ('L1', '1040', 0, 0)"_s);
    auto w = openWizard();
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->goNext());
    w->setFlightNo(u"1040"_s);
    // The duplicate check runs on OK: one error message, one beep, the dialog stays open and OK is
    // disabled.
    QVERIFY(!w->pressOk());
    QCOMPARE(m_fx->errors, QStringList{u"Flight # 1040 has already been assigned. Please try again."_s});
    QCOMPARE(m_fx->beeps, 1);
    QVERIFY(w->isVisible());
    QVERIFY(!button(*w, "btnOk")->isEnabled());
    // A new number enables OK again.
    w->setFlightNo(u"1041"_s);
    QVERIFY(button(*w, "btnOk")->isEnabled());
    QVERIFY(w->pressOk());
    QCOMPARE(w->result(), int(QDialog::Accepted));
}

// From wizard to database: crew on the first leg only, then NewFltLog writes the flight from
// legs().
void TestNewLog::launchCreatesTheFlight()
{
    auto w = openWizard();
    toCrewPage(*w, u"N2TQ"_s, {u"KBOS"_s, u"KJFK"_s, u"KBOS"_s});
    // The rated pilot as captain, then from the class list a first officer.
    QVERIFY(w->selectPilot(u"P3"_s));
    w->selectLeg(0);
    QVERIFY(w->assignSelectedPilot(cpCaptain));
    // Unchecking rated-only rebuilds the pilot list from the class rows, which is where P1 is
    // found.
    w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->setChecked(false);
    QVERIFY(w->selectPilot(u"P1"_s));
    QVERIFY(w->assignSelectedPilot(cpFirstOfficer));
    QVERIFY(w->goNext());
    w->setFlightNo(u"501"_s);
    QVERIFY(w->pressOk());
    // OK stamps every leg with the flight number and the data module's local date.
    for (const NewLeg &l : w->legs()) {
        QCOMPARE(l.flightNo, u"501"_s);
        QCOMPARE(l.depDate, m_fx->dm().localNow().date());
    }
    // Returns the new flight's log number; on failure it is empty and the fixture holds the errors
    // shown below.
    const QString logNo = NewFltLog(m_fx->dm(), *m_rules, w->legs());
    QVERIFY2(!logNo.isEmpty(), qPrintable(m_fx->errors.join(u'\n')));
    twq::dbmanage::Query q(&m_fx->dm().adcOps);
    q.setSql(u"SELECT Leg, Captain, FirstOfficer, Hobbs_Out FROM FltLeg WHERE Log_No=:P1 ORDER BY Leg"_s);
    q.setParam(u"P1"_s, logNo, twq::dbmanage::ParamType::String);
    q.open();
    QCOMPARE(q.recordCount(), 2);
    q.first();
    QCOMPARE(q.fields().at(1)->asString(), u"P3"_s);
    QCOMPARE(q.fields().at(2)->asString(), u"P1"_s);
    // Hobbs_Out is the aircraft's Hobbs_Current from init().
    QCOMPARE(q.fields().at(3)->asFloat(), 812.4);
    q.next();
    // The second leg had no captain assigned; an empty slot may be stored as null or as an empty
    // string.
    QVERIFY(q.fields().at(1)->isNull() || q.fields().at(1)->asString().isEmpty());
}

void TestNewLog::unknownAirportOffersTheAddForm()
{
    auto w = openWizard();
    QVERIFY(w->chooseAircraft(u"N1TQ"_s));
    QVERIFY(w->goNext());
    QStringList offered;
    QString answer;
    // Records what the add-airport form was offered and returns the current answer; an empty
    // answer stands for a cancelled form.
    w->setAddAirport([&](const QString &typed) {
        offered << typed;
        return answer;
    });
    // Completion finds PHNL from HNL without the form.
    QVERIFY(w->addAirportTyped(u"hnl"_s));
    QVERIFY(offered.isEmpty());
    // Cancelled form: nothing added.
    QVERIFY(!w->addAirportTyped(u"x y"_s));
    QCOMPARE(offered, QStringList{u"X_Y"_s});
    // Accepted form: its airport is appended.
    answer = u"KXYZ"_s;
    QVERIFY(w->addAirportTyped(u"xyz"_s));
    // Only the completed PHNL and the form's KXYZ are in the route; the cancelled attempt left no
    // trace.
    QCOMPARE(w->plan().route(), (QStringList{u"PHNL"_s, u"KXYZ"_s}));
}

// Binding the workstation settings file lets size, filter and search key be written on closing and
// read back on the next opening.
void TestNewLog::settingsKeptPerWorkstation()
{
    m_fx->dm().workstation().Bind(m_fx->folder().path() + u"/TarnwickQ.ini"_s);
    {
        auto w = openWizard();
        // The first opening shows the whole pilot list as far as the screen allows.
        QCOMPARE(w->size(), QSize(1100, 560).boundedTo(w->screen()->availableSize()).expandedTo(QSize(815, 500)));
        QVERIFY(w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->isChecked());
        w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->setChecked(false);
        // Index 2 of the search key list is City, as the check on reopening shows.
        w->findChild<QComboBox *>(u"cboSearchKey"_s)->setCurrentIndex(2);
        w->resize(815, 560);
        // reject() goes through the dialog's done() override; the scope then destroys this wizard
        // before the next one reads the settings.
        w->reject();
    }
    auto w = openWizard();
    QCOMPARE(w->size(), QSize(815, 560));
    QVERIFY(!w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->isChecked());
    QCOMPARE(w->findChild<QComboBox *>(u"cboSearchKey"_s)->currentText(), u"City"_s);
    // Never smaller than the least size.
    w->resize(300, 200);
    w->reject();
    QCOMPARE(openWizard()->size(), QSize(815, 500));
}

// Writes one field of options record 1 through the table, posts it and reloads the options, so a
// wizard opened afterwards sees the new value.
void TestNewLog::setOption(const QString &field, const QVariant &value)
{
    twq::dbmanage::Table *t = m_fx->dm().table(u"tblOptions"_s);
    QVERIFY(m_fx->dm().TryEdit(t, 1, twq::core::Tell::User));
    (*t)[field].setValue(value);
    t->post();
    m_fx->options().Load();
}

using Check = std::pair<QString, twq::core::Tell>;

void TestNewLog::panelsNeedTheRightToView_data()
{
    // With rights 0 no callback is set; 1 refuses every pilot and 2 grants every pilot.
    QTest::addColumn<int>("rights");  // 0 no check given, 1 refused, 2 granted
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QList<Check>>("asked");
    // Each expand click should ask once, aloud, for P2 by its Pilot_ID.
    const QList<Check> aloud{{u"BAKER"_s, twq::core::Tell::User}};
    QTest::newRow("no check given: stays shut") << 0 << false << QList<Check>{};
    QTest::newRow("refused: stays shut") << 1 << false << aloud;
    QTest::newRow("granted: opens with the figures") << 2 << true << aloud;
}

// Expanding asks aloud for the selected pilot, by the pilot's ID.
void TestNewLog::panelsNeedTheRightToView()
{
    QFETCH(int, rights);
    QFETCH(bool, expanded);
    QFETCH(QList<Check>, asked);
    // Gives P2 the Pilot_ID BAKER, which is what the callback is asked for.
    m_fx->exec(
        u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Archived) VALUES ('P2', 'BAKER', 'Baker', "
        u"'Pat', 0)"_s);
    auto w = openWizard();
    QList<Check> checks;
    // Only rights 1 and 2 install a callback; without one the panels stay shut and nothing can be
    // asked.
    if (rights > 0)
        w->setMayOpenPilot([&](const QString &pilotId, twq::core::Tell tell) {
            checks << Check{pilotId, tell};
            return rights == 2;
        });
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->selectPilot(u"P2"_s));
    // Each button is clicked on its own, with the recorded checks cleared before the click.
    for (const char *name : {"btnBlockTotals", "btnDueDates"}) {
        QVERIFY(!toolButton(*w, name)->isChecked());
        checks.clear();
        toolButton(*w, name)->click();
        QCOMPARE(toolButton(*w, name)->isChecked(), expanded);
        QCOMPARE(checks, asked);
    }
    auto *totals = grid(*w, "grdBlockTotals");
    QCOMPARE(totals->isVisible(), expanded);
    // A refusal on the click itself shows no note; the button just stays unchecked.
    QCOMPARE(widget(*w, "lblBlockRefused")->isVisible(), false);
    QCOMPARE(toolButton(*w, "btnBlockTotals")->text(), expanded ? u"Block Totals: Baker, P."_s : u"Block Totals"_s);
    if (!expanded)
        return;
    // Baker: 30 h in the last 7 days and this month (and quarter, two quarters, year).
    QStringList figures;
    for (int c = 0; c < totals->columnCount(); ++c)
        figures << totals->item(0, c)->text();
    // The first five figures are 30.0 because init() puts 30 into B7D and the same BM value into
    // BM, BCQ, B2Q and BYR.
    QCOMPARE(figures, (QStringList{u"30.0 of 34"_s, u"30.0 of 120"_s, u"30.0 of 500"_s, u"30.0 of 800"_s,
                                   u"30.0 of 1200"_s, u"0.0 of 120"_s, u"0.0 of 500"_s, u"0.0 of 1200"_s}));
    QCOMPARE(totals->horizontalHeaderItem(0)->text(), u"7 Days"_s);
    // 30 h of 34 is above 80 % (27.2 h) but under the limit: yellow.
    QCOMPARE(totals->item(0, 0)->background().color(), QColor(Qt::yellow));
    QCOMPARE(totals->item(0, 0)->toolTip(), u"30.0 of 34.0 h"_s);
    // A class row carries no 293 checks.
    QVERIFY(!grid(*w, "grdDueDates")->isVisible());
    QCOMPARE(w->findChild<QLabel *>(u"lblDueRefused"_s)->text(), u"293 due dates: no C208 type rating"_s);
}

// While open, the panels follow the selection and ask quietly; a refused pilot shows a note.
void TestNewLog::panelsFollowTheSelection()
{
    // This runs before Carter's class row is inserted, so only his BE20 type row gets the due
    // dates.
    m_fx->exec(
        u"UPDATE PilotStatus SET Due_Date_B=?, Due_Date_A1=?, Due_Date_A23=?, Due_Date_A48=? WHERE Pilot_No='P3'"_s,
        {QDate(2030, 5, 31), QDate(2030, 6, 30), QDate(2030, 7, 31), QDate(2030, 8, 31)});
    m_fx->exec(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Archived) VALUES ('P3', 'CARTER', "
               u"'Carter', 'Pat', 0)"_s);
    // Carter's class row lists him with the others; his 293 checks are on his type row.
    m_fx->exec(
        u"INSERT INTO PilotStatus (Pilot_No, Last_Name, First_Name, Category, Class, Type) VALUES ('P3', 'Carter', "
        u"'Pat', 'AIR', 'MEL', '(all)')"_s);
    auto w = openWizard();
    QList<Check> checks;
    // Grants only CARTER, so every other selection is refused.
    w->setMayOpenPilot([&](const QString &pilotId, twq::core::Tell tell) {
        checks << Check{pilotId, tell};
        return pilotId == u"CARTER"_s;
    });
    w->findChild<QCheckBox *>(u"chkRatedOnly"_s)->setChecked(false);
    toCrewPage(*w, u"N2TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->selectPilot(u"P3"_s));
    toolButton(*w, "btnBlockTotals")->click();
    toolButton(*w, "btnDueDates")->click();
    QVERIFY(grid(*w, "grdDueDates")->isVisible());
    QStringList dues;
    for (int c = 0; c < 4; ++c)
        dues << grid(*w, "grdDueDates")->item(0, c)->text();
    QCOMPARE(dues, (QStringList{u"05/31/2030"_s, u"06/30/2030"_s, u"07/31/2030"_s, u"08/31/2030"_s}));

    checks.clear();
    // P1 has no Pilots row, so the check is asked with an empty ID, quietly. It is refused: the
    // buttons stay checked but both grids hide and the refusal note shows.
    QVERIFY(w->selectPilot(u"P1"_s));
    QCOMPARE(checks, (QList<Check>{{QString(), twq::core::Tell::Quiet}}));
    for (const char *name : {"btnBlockTotals", "btnDueDates"})
        QVERIFY(toolButton(*w, name)->isChecked());
    QVERIFY(!grid(*w, "grdBlockTotals")->isVisible());
    QVERIFY(!grid(*w, "grdDueDates")->isVisible());
    QCOMPARE(w->findChild<QLabel *>(u"lblBlockRefused"_s)->text(), u"Block totals: not permitted"_s);
    QVERIFY(widget(*w, "lblBlockRefused")->isVisible());

    checks.clear();
    // Back on P3 the quiet check is granted and both grids show again.
    QVERIFY(w->selectPilot(u"P3"_s));
    QCOMPARE(checks, (QList<Check>{{u"CARTER"_s, twq::core::Tell::Quiet}}));
    QVERIFY(grid(*w, "grdBlockTotals")->isVisible());
    QVERIFY(grid(*w, "grdDueDates")->isVisible());
    QVERIFY(!widget(*w, "lblBlockRefused")->isVisible());

    // Collapsed, the selection asks nothing.
    toolButton(*w, "btnBlockTotals")->click();
    toolButton(*w, "btnDueDates")->click();
    checks.clear();
    QVERIFY(w->selectPilot(u"P1"_s));
    QVERIFY(checks.isEmpty());
    QVERIFY(!grid(*w, "grdBlockTotals")->isVisible());
    QVERIFY(!widget(*w, "lblBlockRefused")->isVisible());
}

// Open panels are open again next time, but show nothing without the right to view.
void TestNewLog::openPanelsRemembered()
{
    // Without a bound settings file the open panels would not carry over to the next opening.
    m_fx->dm().workstation().Bind(m_fx->folder().path() + u"/TarnwickQ.ini"_s);
    const auto granted = [](const QString &, twq::core::Tell) { return true; };
    {
        auto w = openWizard();
        w->setMayOpenPilot(granted);
        toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
        // Only the block totals panel is opened before closing; the due dates panel stays shut.
        toolButton(*w, "btnBlockTotals")->click();
        w->reject();
    }
    {
        auto w = openWizard();
        w->setMayOpenPilot(granted);
        toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
        QVERIFY(toolButton(*w, "btnBlockTotals")->isChecked());
        QVERIFY(!toolButton(*w, "btnDueDates")->isChecked());
        QVERIFY(grid(*w, "grdBlockTotals")->isVisible());
        // The reopened panel shows figures at once, with no click.
        QCOMPARE(grid(*w, "grdBlockTotals")->item(0, 0)->text(), u"0.0 of 34"_s);
        w->reject();
    }
    // Third opening without a callback: the remembered open state is not shown, the button is
    // unchecked and the grid hidden.
    auto w = openWizard();
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(!toolButton(*w, "btnBlockTotals")->isChecked());
    QVERIFY(!grid(*w, "grdBlockTotals")->isVisible());
}

// The whole way: the rating's due dates, the currency build, the panel in the expiry colours
// (a month's grace: yellow within it, red after it).
void TestNewLog::dueDatesInExpiryColours()
{
    // With today at 2025-01-12, 2024-12-31 plus a month is 2025-01-31, still ahead, so yellow;
    // 2024-11-30 plus a month is 2024-12-30, already past, so red; 2025-06-30 has not come and is
    // uncoloured.
    m_fx->localClock = [] { return QDateTime(QDate(2025, 1, 12), QTime(9, 0)); };
    m_fx->exec(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name, First_Name, Max24H, Archived) "
               u"VALUES ('PW', 'W', 'Wade', 'Kim', 10, 0)"_s);
    m_fx->exec(
        u"INSERT INTO Ratings (Rating_No, Pilot_No, Category, Class, Type, Due_Date_B, Due_Date_A1, Due_Date_A23) "
        u"VALUES ('RW', 'PW', 'AIR', 'SEL', 'C208', ?, ?, ?)"_s,
        {QDate(2024, 11, 30), QDate(2024, 12, 31), QDate(2025, 6, 30)});
    twq::pilots::currency::TdmCurrency currency(m_fx->dm(), m_fx->options());
    TdlgNewLog w(m_fx->dm(), m_fx->options(), &currency);
    // Grants every pilot so the due dates panel can open.
    w.setMayOpenPilot([](const QString &, twq::core::Tell) { return true; });
    w.show();
    toCrewPage(w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w.selectPilot(u"PW"_s));
    toolButton(w, "btnDueDates")->click();
    QTableWidget *dues = grid(w, "grdDueDates");
    QVERIFY(dues->isVisible());
    // One entry per due dates column; the fourth date was never set and shows empty and
    // uncoloured.
    const struct
    {
        const char *text;
        QColor background, foreground;
    } expected[] = {{"11/30/2024", QColor(Qt::red), QColor(Qt::white)},
                    {"12/31/2024", QColor(Qt::yellow), QColor(Qt::black)},
                    {"06/30/2025", QColor(), QColor()},
                    {"", QColor(), QColor()}};
    for (int c = 0; c < 4; ++c) {
        const QTableWidgetItem *item = dues->item(0, c);
        QCOMPARE(item->text(), QString::fromLatin1(expected[c].text));
        // Uncoloured cells must carry no background at all, not merely a default colour.
        QCOMPARE(item->data(Qt::BackgroundRole).isValid(), expected[c].background.isValid());
        if (expected[c].background.isValid()) {
            QCOMPARE(item->background().color(), expected[c].background);
            QCOMPARE(item->foreground().color(), expected[c].foreground);
        }
    }
}

void TestNewLog::blockTotalColours_data()
{
    QTest::addColumn<double>("b7d");
    QTest::addColumn<double>("max7d");
    QTest::addColumn<int>("blockPct");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QString>("shown");
    // With a 34 h limit and BlockPct 80, yellow starts at 34 × 0.8 = 27.2 h, so 27.1 has no
    // colour.
    QTest::newRow("below the warning") << 27.1 << 34.0 << 80 << QColor() << QColor() << u"27.1 of 34"_s;
    QTest::newRow("at BlockPct percent") << 27.2 << 34.0 << 80 << QColor(Qt::yellow) << QColor(Qt::black)
                                         << u"27.2 of 34"_s;
    QTest::newRow("at the limit") << 34.0 << 34.0 << 80 << QColor(Qt::red) << QColor(Qt::white) << u"34.0 of 34"_s;
    // 40 × 0.5 = 20.0, so 20 h is exactly at the warning line: yellow.
    QTest::newRow("other BlockPct") << 20.0 << 40.0 << 50 << QColor(Qt::yellow) << QColor(Qt::black) << u"20.0 of 40"_s;
    // A limit of 0 switches the check off: the total is shown with "no limit" and no colour,
    // however high.
    QTest::newRow("switched off") << 60.0 << 0.0 << 80 << QColor() << QColor() << u"60.0, no limit"_s;
}

void TestNewLog::blockTotalColours()
{
    QFETCH(double, b7d);
    QFETCH(double, max7d);
    QFETCH(int, blockPct);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(QString, shown);
    // The options are written before the wizard is opened, so it reads the new limit and
    // percentage.
    setOption(u"Max7D"_s, max7d);
    setOption(u"BlockPct"_s, blockPct);
    // Updates both of P1's class rows, whichever one the list shows.
    m_fx->exec(u"UPDATE PilotStatus SET B7D=? WHERE Pilot_No='P1'"_s, {b7d});
    auto w = openWizard();
    w->setMayOpenPilot([](const QString &, twq::core::Tell) { return true; });
    toCrewPage(*w, u"N1TQ"_s, {u"KBOS"_s, u"KJFK"_s});
    QVERIFY(w->selectPilot(u"P1"_s));
    toolButton(*w, "btnBlockTotals")->click();
    const QTableWidgetItem *item = grid(*w, "grdBlockTotals")->item(0, 0);
    QCOMPARE(item->text(), shown);
    QCOMPARE(item->data(Qt::BackgroundRole).isValid(), background.isValid());
    // Text colour is set only together with a background; with no warning neither role is set.
    QCOMPARE(item->data(Qt::ForegroundRole).isValid(), text.isValid());
    if (background.isValid()) {
        QCOMPARE(item->background().color(), background);
        QCOMPARE(item->foreground().color(), text);
    }
}

void TestNewLog::airportOrderGoesWithTheSearchKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("enterAdds");
    // By identifier, Enter completes what was typed ("KP" is no airport) rather than take the row.
    QTest::newRow("by id") << u"ID"_s << u"ById"_s << QStringList{u"KBOS"_s, u"KJFK"_s, u"KPHL"_s, u"PHNL"_s} << u"kp"_s
                           << u"KPHL"_s << QStringList();
    // By name, typing "j" finds KJFK; by city, "HON" finds PHNL; by state, "n" finds KJFK, the
    // first in the order HI, MA, NY, PA. In each of these Enter adds the found row.
    QTest::newRow("by name") << u"Name"_s << u"ByName"_s << QStringList{u"PHNL"_s, u"KJFK"_s, u"KBOS"_s, u"KPHL"_s}
                             << u"j"_s << u"KJFK"_s << QStringList{u"KJFK"_s};
    QTest::newRow("by city") << u"City"_s << u"ByCity"_s << QStringList{u"KBOS"_s, u"PHNL"_s, u"KJFK"_s, u"KPHL"_s}
                             << u"HON"_s << u"PHNL"_s << QStringList{u"PHNL"_s};
    QTest::newRow("by state") << u"State"_s << u"ByState"_s << QStringList{u"PHNL"_s, u"KBOS"_s, u"KJFK"_s, u"KPHL"_s}
                              << u"n"_s << u"KJFK"_s << QStringList{u"KJFK"_s};
}

// The list is sorted by the search key, typing finds the first match in that order, and both
// come back on the next opening.
void TestNewLog::airportOrderGoesWithTheSearchKey()
{
    QFETCH(QString, key);
    QFETCH(QString, index);
    QFETCH(QStringList, order);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QFETCH(QStringList, enterAdds);
    // Names, cities and states give each search key a different order of the same four airports.
    const char *places[][4] = {{"KBOS", "Logan International", "Boston", "MA"},
                               {"KJFK", "John F Kennedy International", "New York", "NY"},
                               {"KPHL", "Philadelphia International", "Philadelphia", "PA"},
                               {"PHNL", "Daniel K Inouye International", "Honolulu", "HI"}};
    for (const auto &p : places)
        m_fx->exec(u"UPDATE AIRPORTS SET Name=?, City=?, State=? WHERE ID=?"_s,
                   {QString::fromLatin1(p[1]), QString::fromLatin1(p[2]), QString::fromLatin1(p[3]),
                    QString::fromLatin1(p[0])});
    const QString ini = m_fx->folder().path() + u"/TarnwickQ.ini"_s;
    m_fx->dm().workstation().Bind(ini);
    // Column 0 of the airport grid holds the identifier.
    const auto listed = [this](TdlgNewLog &w) {
        QStringList ids;
        QTableWidget *airports = grid(w, "grdAirports");
        for (int r = 0; r < airports->rowCount(); ++r)
            ids << airports->item(r, 0)->text();
        return ids;
    };
    {
        auto w = openWizard();
        QVERIFY(w->chooseAircraft(u"N1TQ"_s));
        QVERIFY(w->goNext());
        auto *keys = w->findChild<QComboBox *>(u"cboSearchKey"_s);
        // Changing the key re-sorts the list at once.
        keys->setCurrentIndex(keys->findText(key));
        QCOMPARE(listed(*w), order);
        QTest::keyClicks(w->findChild<QLineEdit *>(u"edtSearch"_s), typed);
        QTableWidget *airports = grid(*w, "grdAirports");
        QCOMPARE(airports->item(airports->currentRow(), 0)->text(), found);
        // Enter takes the airport found by name, city or state; an identifier is completed.
        QTest::keyClick(w->findChild<QLineEdit *>(u"edtSearch"_s), Qt::Key_Return);
        QCOMPARE(w->plan().route(), enterAdds);
        w->reject();
    }
    // Read after the wizard is gone: the key is stored as its caption under ArptSearch and the
    // sort order under AirportIndex.
    const twq::ini::IniFile settings(ini);
    QCOMPARE(settings.readString(u"dlgNewLog"_s, u"ArptSearch"_s, QString()), key);
    QCOMPARE(settings.readString(u"dlgNewLog"_s, u"AirportIndex"_s, QString()), index);
    {
        auto w = openWizard();
        QCOMPARE(w->findChild<QComboBox *>(u"cboSearchKey"_s)->currentText(), key);
        QCOMPARE(listed(*w), order);
    }
    // A settings file that names only the order takes the search key with it.
    {
        // The edit ends with its scope, before the next wizard reads the file.
        twq::ini::IniFile edited(ini);
        edited.deleteKey(u"dlgNewLog"_s, u"ArptSearch"_s);
    }
    // With ArptSearch gone, the search key is restored from AirportIndex alone, together with the
    // order.
    auto w = openWizard();
    QCOMPARE(w->findChild<QComboBox *>(u"cboSearchKey"_s)->currentText(), key);
    QCOMPARE(listed(*w), order);
}

// Creates the application object that widgets need and runs every private slot as a test function.
QTEST_MAIN(TestNewLog)
#include "test_newlog.moc"
