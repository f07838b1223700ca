// The airports window: coordinates follow their parts as they are typed, identifiers are
// normalised and unique, find follows the chosen field, and changes need the permission.
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Table.h"
#include "flights/airports/TfrmAirports.h"
#include "flights/LegTimes.h"
#include "testsupport/module/ModuleFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using twq::flights::airports::TfrmAirports;
namespace db = twq::dbmanage;

// Each test gets a fresh fixture holding three airports, KBOS, KJFK and KPHL, and builds its own
// window; m_allowed is what that window's permission check returns.
class TestAirports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coordinatesFollowTheirParts_data();
    void coordinatesFollowTheirParts();
    void identifierNormalisedAndUnique();
    void findByChosenField_data();
    void findByChosenField();
    void changesNeedPermission();

private:
    // Replaces an editor's text through real key clicks, select-all first, and ends with Return,
    // so the window sees the input the way a user's typing arrives.
    void type(TfrmAirports &w, const char *edit, const QString &text)
    {
        auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(edit));
        QVERIFY(e);
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QString shown(TfrmAirports &w, const char *edit)
    {
        return w.findChild<QLineEdit *>(QString::fromLatin1(edit))->text();
    }
    db::Table &airports() { return *m_fx->dm().table(u"tblAirports"_s); }

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    std::unique_ptr<twq::flights::LegTimeRules> m_legTimes;
    bool m_allowed = true;
};

void TestAirports::init()
{
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>();
    QVERIFY(m_fx->isValid());
    // The coordinate rules on the airport table come from the leg time rules, so they are kept
    // alive for the whole test.
    m_legTimes = std::make_unique<twq::flights::LegTimeRules>(m_fx->dm(), m_fx->options());
    QVERIFY(m_fx->dm().OpenOpsTables());
    // The rows are inserted by SQL, not through the table, so the table is refreshed before the
    // tests read it.
    for (const auto &[id, name, city] :
         {std::tuple{"KBOS", "Logan", "Boston"}, std::tuple{"KJFK", "Kennedy", "New York"},
          std::tuple{"KPHL", "Philadelphia", "Philadelphia"}})
        m_fx->dm().adcOps.execute(
            u"INSERT INTO AIRPORTS (Arpt_No, ID, Name, City) VALUES (?, ?, ?, ?)"_s,
            {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(city)});
    airports().refresh();
    m_allowed = true;
}

void TestAirports::cleanup()
{
    // The rules hold the fixture's data module, so they are released before the fixture.
    m_legTimes.reset();
    m_fx.reset();
}

void TestAirports::coordinatesFollowTheirParts_data()
{
    QTest::addColumn<QStringList>("lat");  // degrees, minutes, seconds, hemisphere
    QTest::addColumn<QStringList>("lon");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");  // west positive
    // Each expected decimal is degrees + minutes/60 + seconds/3600, south and east negative:
    // 42°21'36" N gives 42 + 0.35 + 0.01 = 42.36, 71°0'18" W gives 71.005, 33°56'24" S gives
    // −33.94.
    QTest::newRow("north-west") << QStringList{u"42"_s, u"21"_s, u"36"_s, u"N"_s}
                                << QStringList{u"71"_s, u"0"_s, u"18"_s, u"W"_s} << 42.36 << 71.005;
    QTest::newRow("south-east") << QStringList{u"33"_s, u"56"_s, u"24"_s, u"S"_s}
                                << QStringList{u"151"_s, u"10"_s, u"12"_s, u"E"_s} << -33.94 << -151.17;
    QTest::newRow("degrees only") << QStringList{u"10"_s, QString(), QString(), u"N"_s}
                                  << QStringList{u"20"_s, QString(), QString(), u"E"_s} << 10.0 << -20.0;
}

void TestAirports::coordinatesFollowTheirParts()
{
    QFETCH(QStringList, lat);
    QFETCH(QStringList, lon);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    TfrmAirports w(m_fx->dm(), [this] { return m_allowed; });
    w.show();
    QVERIFY(w.newAirport());
    // Typed lower case; the save below must store it as KSYD.
    type(w, "edtID", u"ksyd"_s);
    const char *latEdits[] = {"edtLat_D", "edtLat_M", "edtLat_S", "edtLat_NS"};
    const char *lonEdits[] = {"edtLong_D", "edtLong_M", "edtLong_S", "edtLong_EW"};
    for (int i = 0; i < 4; ++i) {
        // Empty parts are not typed at all, so degrees alone must still give a value.
        if (!lat.at(i).isEmpty())
            type(w, latEdits[i], lat.at(i));
        if (!lon.at(i).isEmpty())
            type(w, lonEdits[i], lon.at(i));
    }
    // Shown as the parts change, before anything is saved.
    QCOMPARE(shown(w, "edtLat").toDouble(), latitude);
    QCOMPARE(shown(w, "edtLong").toDouble(), longitude);
    // The decimal value is shown but cannot be typed into.
    QVERIFY(w.findChild<QLineEdit *>(u"edtLat"_s)->isReadOnly());
    QVERIFY(w.saveAirport());
    // The computed value also reaches the table once the record is saved.
    QCOMPARE(airports()[u"Lat"_s].asFloat(), latitude);
    QCOMPARE(airports()[u"ID"_s].asString(), u"KSYD"_s);
}

void TestAirports::identifierNormalisedAndUnique()
{
    TfrmAirports w(m_fx->dm(), [this] { return m_allowed; });
    w.show();
    QVERIFY(w.newAirport());
    // KBOS already exists, so the save is refused with the fixture recording the message, and the
    // record stays in insert.
    type(w, "edtID", u"kbos"_s);
    QVERIFY(!w.saveAirport());
    QCOMPARE(m_fx->errors, QStringList{u"ID is already in the Airport List."_s});
    // The typed record is kept for correction.
    QCOMPARE(airports().state(), db::DatasetState::Insert);
    type(w, "edtID", u"x y"_s);
    QVERIFY(w.saveAirport());
    QCOMPARE(airports()[u"ID"_s].asString(), u"X_Y"_s);
    // The airport key is filled on post although nobody typed it.
    QVERIFY(!airports()[u"Arpt_No"_s].asString().isEmpty());
    // An empty identifier is refused with a message.
    QVERIFY(w.newAirport());
    // An empty identifier throws twq::Error rather than AbortError, so saveAirport lets it out;
    // cancelAirport then drops the new record without a question.
    QVERIFY_THROWS_EXCEPTION(twq::Error, w.saveAirport());
    w.cancelAirport();
    QCOMPARE(airports().state(), db::DatasetState::Browse);
}

void TestAirports::findByChosenField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");  // ID; empty: not found
    QTest::newRow("id") << u"ID"_s << u"kj"_s << u"KJFK"_s;
    QTest::newRow("city") << u"City"_s << u"phil"_s << u"KPHL"_s;
    QTest::newRow("name") << u"Name"_s << u"Logan"_s << u"KBOS"_s;
    QTest::newRow("nothing") << u"City"_s << u"Zzz"_s << QString();
}

void TestAirports::findByChosenField()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    // The window need not be shown for find; the combo's text picks the field searched.
    TfrmAirports w(m_fx->dm(), [this] { return m_allowed; });
    w.findChild<QComboBox *>(u"cboFindKey"_s)->setCurrentText(field);
    QCOMPARE(w.find(typed), !found.isEmpty());
    if (!found.isEmpty())
        QCOMPARE(airports()[u"ID"_s].asString(), found);
}

void TestAirports::changesNeedPermission()
{
    m_allowed = false;
    TfrmAirports w(m_fx->dm(), [this] { return m_allowed; });
    // With permission refused none of the three changing commands starts, and the table stays in
    // browse.
    QVERIFY(!w.newAirport());
    QVERIFY(!w.editAirport());
    QVERIFY(!w.deleteAirport());
    QCOMPARE(airports().state(), db::DatasetState::Browse);
}

QTEST_MAIN(TestAirports)
#include "test_airports.moc"
