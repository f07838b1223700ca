/*
 * Exercises LookupList, the editor behind each lookup table, on a new ModuleFixture database built
 * in init for every test. Each test makes a list for one item type and opens it. It then checks
 * the list's columns and key field, the locked-row and customer-ID rules, airport key assignment,
 * and the read-only mechanic and vendor name list. Messages the code sends to the user are
 * collected into m_errors through the fixture's error hook, so a test can assert the exact refusal
 * text. Rows are seeded with raw SQL on adcOps and counted back through the count helper.
 */
#include "aircraft/LookupLists.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Query.h"
#include "testsupport/module/ModuleFixture.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::aircraft::LookupList;
namespace ac = twq::aircraft;
namespace db = twq::dbmanage;

class TestLookupLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyListOpensWithItsColumns_data();
    void everyListOpensWithItsColumns();
    void itemStrings_data();
    void itemStrings();
    void lockedRowsStay_data();
    void lockedRowsStay();
    void newCustomer_data();
    void newCustomer();
    void airportGetsItsKey();
    void mechanicAndVendorNames();

private:
    // Runs a single-value query such as SELECT COUNT(*) and returns the first field of the current
    // row as an int; it relies on the query yielding at least one field.
    int count(const QString &sql);

    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    // Every message passed to the fixture's error hook, in order; init clears it, so each test
    // sees only its own messages.
    QStringList m_errors;
};

void TestLookupLists::init()
{
    m_errors.clear();
    twq::testsupport::ModuleFixture::Setup setup;
    // User-facing errors land here instead of in a dialog, which is how the refusal tests observe
    // them.
    setup.ui.error = [this](const QString &m) { m_errors.append(m); };
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>(setup);
    // A fixture that fails to build stops the test here, before any list is made.
    QVERIFY(m_fx->isValid());
}

void TestLookupLists::cleanup()
{
    // Dropping the fixture here means the next init builds a new one, so rows seeded by one test
    // never reach another.
    m_fx.reset();
}

int TestLookupLists::count(const QString &sql)
{
    db::Query q(&m_fx->dm().adcOps);
    q.setSql(sql);
    q.open();
    return int(q.fields().first()->asInteger());
}

void TestLookupLists::everyListOpensWithItsColumns_data()
{
    QTest::addColumn<int>("kind");
    // One row per item type from 0 up to ItemTypeCount, named by the list's caption so a failure
    // names the list.
    for (int k = 0; k < ac::ItemTypeCount; ++k)
        QTest::newRow(qPrintable(ac::lookupListInfo(ac::TItemType(k)).caption)) << k;
}

void TestLookupLists::everyListOpensWithItsColumns()
{
    QFETCH(int, kind);
    LookupList list(m_fx->dm(), ac::TItemType(kind));
    list.open();
    // Every configured column must exist in the opened dataset and carry a worded label; a label
    // with an underscore or a lower-case first letter fails.
    for (const QString &column : list.info().columns) {
        const twq::dbmanage::Field *field = list.dataset().findField(column);
        QVERIFY2(field, qPrintable(column));
        // The editor's column titles are words, never stored names.
        QVERIFY2(!field->displayLabel.contains(u'_') && field->displayLabel.at(0).isUpper(),
                 qPrintable(field->displayLabel));
    }
    QVERIFY(list.dataset().findField(list.info().keyField));
    // Only the mechanic-and-vendor list is read-only; every other type must be editable.
    QCOMPARE(list.isEditable(), kind != ac::itMechVend);
    list.close();
}

void TestLookupLists::itemStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("two") << u"AIR,ROT"_s << QStringList{u"AIR"_s, u"ROT"_s};
    // Pieces are trimmed and empty ones dropped, so " AIR , ,ROT," gives AIR and ROT.
    QTest::newRow("blanks and empties") << u" AIR , ,ROT,"_s << QStringList{u"AIR"_s, u"ROT"_s};
}

void TestLookupLists::itemStrings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(ac::splitItemString(text), items);
    // Round trip: joining and then splitting must give back the same list, the empty one included.
    QCOMPARE(ac::splitItemString(ac::joinItemString(items)), items);
}

// A locked row refuses both editing and erasing; an unlocked one allows both.
void TestLookupLists::lockedRowsStay_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked") << true;
    QTest::newRow("unlocked") << false;
}

void TestLookupLists::lockedRowsStay()
{
    QFETCH(bool, locked);
    // Seeds a category row whose Locked flag comes from the data row, bound as 1 or 0.
    m_fx->dm().adcOps.execute(u"INSERT INTO CATEGORY (\"Category\", \"Description\", \"Locked\") VALUES "
                              u"('ZZZ', 'Test', ?)"_s,
                              {locked ? 1 : 0});
    LookupList list(m_fx->dm(), ac::itCategory);
    list.open();
    QVERIFY(list.dataset().locate({u"Category"_s}, {u"ZZZ"_s}));
    QCOMPARE(list.isLocked(), locked);
    QCOMPARE(list.EditCurrent(), !locked);
    // A successful EditCurrent leaves the dataset in edit, so it is cancelled before DeleteCurrent
    // runs.
    if (!locked)
        list.dataset().cancel();
    QCOMPARE(list.DeleteCurrent(), !locked);
    // The row is gone only in the unlocked case.
    QCOMPARE(count(u"SELECT COUNT(*) FROM CATEGORY WHERE \"Category\" = 'ZZZ'"_s), locked ? 1 : 0);
    const QStringList refusals{u"Item cannot be edited."_s, u"Item cannot be erased."_s};
    // A locked row produces exactly the edit refusal and then the erase refusal; an unlocked one
    // produces no message.
    QCOMPARE(m_errors, locked ? refusals : QStringList());
    // The rule holds for any edit, not only the navigator's.
    if (locked) {
        QVERIFY(list.dataset().locate({u"Category"_s}, {u"ZZZ"_s}));
        QVERIFY_THROWS_EXCEPTION(twq::core::DataModuleError, list.dataset().edit());
    }
}

void TestLookupLists::newCustomer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("message");
    QTest::newRow("new ID, upper-cased and trimmed") << u"  acme "_s << true << QString();
    QTest::newRow("ID in use") << u"BOSTONCO"_s << false << u"Customer ID already in use."_s;
    QTest::newRow("nothing typed") << u"   "_s << false << QString();
}

void TestLookupLists::newCustomer()
{
    QFETCH(QString, typed);
    QFETCH(bool, added);
    QFETCH(QString, message);
    // BOSTONCO exists beforehand, so the "ID in use" row has something to collide with.
    m_fx->dm().adcOps.execute(u"INSERT INTO Customers (\"Customer_No\", \"Customer_Name\") VALUES ('BOSTONCO', 'B')"_s);
    LookupList list(m_fx->dm(), ac::itCustomers);
    list.open();
    // Customers come only with their ID.
    QVERIFY(!list.Insert());
    // "  acme " becomes ACME; "   " trims to nothing and is refused without any message.
    QCOMPARE(list.InsertCustomer(typed), added);
    QCOMPARE(m_errors, message.isEmpty() ? QStringList() : QStringList{message});
    // The new customer row is already stored while the dataset is still in edit, so the count
    // reads 2 before post.
    QCOMPARE(count(u"SELECT COUNT(*) FROM Customers"_s), added ? 2 : 1);
    if (added) {
        QCOMPARE(list.dataset().state(), db::DatasetState::Edit);
        QCOMPARE(list.currentKey(), u"ACME"_s);
        // The name is filled in afterwards and posted, completing the record left in edit.
        list.dataset()[u"Customer_Name"_s].setValue(u"Acme Freight"_s);
        list.dataset().post();
    }
}

void TestLookupLists::airportGetsItsKey()
{
    LookupList list(m_fx->dm(), ac::itAirport);
    list.open();
    QVERIFY(list.Insert());
    list.dataset()[u"ID"_s].setValue(u"KXYZ"_s);
    list.dataset().post();
    // Post fills Arpt_No with a 15-character key that the test never set.
    QCOMPARE(list.dataset()[u"Arpt_No"_s].asString().size(), 15);
    // An empty key is refused before it reaches the list.
    QVERIFY(list.Insert());
    // Posting with ID left empty throws; the cancel returns the dataset to browsing.
    QVERIFY_THROWS_EXCEPTION(twq::core::DataModuleError, list.dataset().post());
    list.dataset().cancel();
}

void TestLookupLists::mechanicAndVendorNames()
{
    // "Rita " carries a trailing blank, which must not show up in the joined name.
    m_fx->dm().adcOps.execute(u"INSERT INTO MECHANICS (\"Mech_No\", \"First_Name\", \"Last_Name\") VALUES "
                              u"('M1', 'Rita ', 'Zane'), ('M2', 'Al', 'Baker')"_s);
    m_fx->dm().adcOps.execute(u"INSERT INTO VENDORS (\"Rec_No\", \"Vendor_Name\") VALUES ('V1', 'Prop Shop')"_s);
    LookupList list(m_fx->dm(), ac::itMechVend);
    list.open();
    // Keys are first and last name joined by one space, and Al Baker's row comes first.
    QCOMPARE(list.currentKey(), u"Al Baker"_s);
    list.dataset().next();
    QCOMPARE(list.currentKey(), u"Rita Zane"_s);
    // Switches the list to vendor rows; the dataset must still be active afterwards, with the
    // vendor's name as the key.
    list.SetVendorNames(true);
    QVERIFY(list.dataset().isActive());
    QCOMPARE(list.currentKey(), u"Prop Shop"_s);
    // Vendor rows refuse editing just as mechanic rows do.
    QVERIFY(!list.EditCurrent());
}

QTEST_GUILESS_MAIN(TestLookupLists)
#include "test_lookuplists.moc"
