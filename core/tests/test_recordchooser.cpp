/*
 * Tests three things: the archived-record chooser dialog, the helper that turns a query into
 * record choices, and the add-aircraft quick dialog. Modal dialogs are answered by a polling timer
 * that is armed before the blocking call starts. Messages are captured through a prompter override
 * instead of being shown. Each test gets a fresh module fixture with the ops tables open, and
 * cleanup tears everything down in reverse order.
 */
#include "core/archivechooser/TdlgGetRecordToRestore.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Prompter.h"
#include "core/quickdialogs/TdlgAddAircraft.h"
#include "core/quickdialogs/TdlgAddAirport.h"
#include "dbmanage/engine/Table.h"
#include "testsupport/module/ModuleFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using twq::core::RecordChoice;
using twq::core::archivechooser::TdlgGetRecordToRestore;
namespace helpers = twq::core::helpers;

namespace {

// Answers every message with Ok without showing it, and keeps each text in `asked` so tests can
// compare the exact messages raised. Beeps are ignored.
class ScriptedPrompter : public helpers::Prompter
{
public:
    QMessageBox::StandardButton message(helpers::MessageKind, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        asked.append(text);
        return QMessageBox::Ok;
    }
    void beep() override {}
    QStringList asked;
};

// Once the next modal dialog is open, hands it to `answer` (which closes it).
void whenDialogOpens(const std::function<void(QDialog &)> &answer)
{
    // The timer has no parent, so it deletes itself through deleteLater once it stops. Ticks come
    // every 5 ms, so 600 tries is about three seconds. It only ticks while some event loop runs,
    // such as the dialog's own exec.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // Gives up after a few seconds, so a dialog that never opened cannot answer a later test.
    QObject::connect(poll, &QTimer::timeout, [poll, answer, tries = 0]() mutable {
        // A modal widget that is not a QDialog casts to null and counts as another try.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog && ++tries < 600)
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog)
            answer(*dialog);
    });
    poll->start();
}

}  // namespace

// Registers RecordChoice with the meta-type system so a QList of it can be a QTest data column.
Q_DECLARE_METATYPE(twq::core::RecordChoice)

class TestRecordChooser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choose_data();
    void choose();
    void statementRows_data();
    void statementRows();
    void addAircraft_data();
    void addAircraft();

private:
    std::unique_ptr<twq::testsupport::ModuleFixture> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<helpers::PrompterOverride> m_override;
};

void TestRecordChooser::init()
{
    m_fx = std::make_unique<twq::testsupport::ModuleFixture>();
    QVERIFY(m_fx->isValid());
    QVERIFY(m_fx->dm().OpenOpsTables());
    m_prompter = std::make_unique<ScriptedPrompter>();
    // The override refers to the prompter, so it is created after the prompter and reset before it
    // in cleanup.
    m_override = std::make_unique<helpers::PrompterOverride>(*m_prompter);
}

void TestRecordChooser::cleanup()
{
    m_override.reset();
    m_prompter.reset();
    m_fx.reset();
}

void TestRecordChooser::choose_data()
{
    QTest::addColumn<QList<RecordChoice>>("rows");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("shown");  // the row the list starts on
    QTest::addColumn<int>("pick");   // row chosen before OK; -1: Cancel
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("said");

    // With a preset of K2 the list starts on row 1. With the absent K9 it falls back to row 0, so
    // OK returns K1. With no rows no dialog opens and only the message is raised.
    const QList<RecordChoice> two{{u"K1"_s, u"Amy Adams"_s}, {u"K2"_s, u"Bob Brown"_s}};
    QTest::newRow("first row preset") << two << QString() << 0 << 0 << u"K1"_s << QStringList();
    QTest::newRow("second row") << two << QString() << 0 << 1 << u"K2"_s << QStringList();
    QTest::newRow("starts on the given record") << two << u"K2"_s << 1 << 1 << u"K2"_s << QStringList();
    QTest::newRow("given record not there") << two << u"K9"_s << 0 << 0 << u"K1"_s << QStringList();
    QTest::newRow("cancel") << two << QString() << 0 << -1 << QString() << QStringList();
    QTest::newRow("nothing archived") << QList<RecordChoice>() << QString() << 0 << 0 << QString()
                                      << QStringList{u"There are no archived records!"_s};
}

void TestRecordChooser::choose()
{
    QFETCH(QList<RecordChoice>, rows);
    QFETCH(QString, preset);
    QFETCH(int, shown);
    QFETCH(int, pick);
    QFETCH(QString, result);
    QFETCH(QStringList, said);

    // -2 means the dialog callback never ran, which is distinct from every real combo index.
    int startRow = -2;
    QString caption;
    // No dialog is expected for an empty list, so no poll is armed that could later answer another
    // test's dialog.
    if (!rows.isEmpty())
        whenDialogOpens([&](QDialog &dialog) {
            auto *list = dialog.findChild<QComboBox *>();
            startRow = list->currentIndex();
            caption = dialog.windowTitle();
            if (pick < 0) {
                dialog.reject();
                return;
            }
            list->setCurrentIndex(pick);
            dialog.accept();
        });
    // Blocks inside the dialog's event loop, and that loop is where the armed poll finds and
    // answers the dialog.
    const std::optional<QString> chosen
        = TdlgGetRecordToRestore::choose(rows, u"Restore Archived Pilot"_s, {}, {}, nullptr, preset);
    // A cancelled or empty choice gives no value, and value_or maps that to the empty string
    // expected by those rows.
    QCOMPARE(chosen.value_or(QString()), result);
    QCOMPARE(m_prompter->asked, said);
    if (!rows.isEmpty()) {
        QCOMPARE(startRow, shown);
        QCOMPARE(caption, u"Restore Archived Pilot"_s);
    }
}

void TestRecordChooser::statementRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<RecordChoice>>("rows");
    // A valid query gives its rows in order. An empty result, a failing statement, and a result
    // without the Rec_No and Description columns are all expected to give an empty list.
    QTest::newRow("rows") << u"SELECT 'K1' AS Rec_No, 'One' AS Description UNION ALL "
                             u"SELECT 'K2', 'Two' ORDER BY 1"_s
                          << QList<RecordChoice>{{u"K1"_s, u"One"_s}, {u"K2"_s, u"Two"_s}};
    QTest::newRow("no rows") << u"SELECT 'K1' AS Rec_No, 'One' AS Description WHERE 0"_s << QList<RecordChoice>();
    QTest::newRow("an error reads as no rows") << u"SELECT Rec_No FROM NoSuchTable"_s << QList<RecordChoice>();
    QTest::newRow("columns missing") << u"SELECT 'K1' AS Key"_s << QList<RecordChoice>();
}

void TestRecordChooser::statementRows()
{
    QFETCH(QString, sql);
    QFETCH(QList<RecordChoice>, rows);
    QCOMPARE(twq::core::RecordChoices(m_fx->dm(), sql), rows);
}

void TestRecordChooser::addAircraft_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK posts the aircraft") << true;
    QTest::newRow("Cancel leaves nothing") << false;
}

void TestRecordChooser::addAircraft()
{
    QFETCH(bool, ok);
    twq::dbmanage::Table &aircraft = *m_fx->dm().table(u"tblAircraft"_s);
    const int before = aircraft.recordCount();
    QString shown;
    whenDialogOpens([&](QDialog &dialog) {
        // Captured while the dialog is open: the passed " n123ab " is expected to show trimmed and
        // uppercased as N123AB.
        shown = dialog.findChild<QLineEdit *>(u"Acft_ID"_s)->text();
        ok ? dialog.accept() : dialog.reject();
    });
    // Returns the new record's key when OK posts it, and no value when the dialog is cancelled.
    const std::optional<QString> key = twq::core::quickdialogs::TdlgAddAircraft::add(m_fx->dm(), u" n123ab "_s);
    QCOMPARE(shown, u"N123AB"_s);
    QCOMPARE(key.has_value(), ok);
    // Exactly one record is added on OK and none on Cancel, and the table is never left in edit
    // state either way.
    QCOMPARE(aircraft.recordCount(), before + (ok ? 1 : 0));
    QVERIFY(!aircraft.isEditing());
    if (ok) {
        QVERIFY(!key->isEmpty());
        // Locating by Acft_No with the returned key proves the key names the record that was
        // posted.
        QVERIFY(aircraft.locate({u"Acft_No"_s}, {*key}));
        QCOMPARE(aircraft[u"Acft_ID"_s].asString(), u"N123AB"_s);
    }
}

QTEST_MAIN(TestRecordChooser)
#include "test_recordchooser.moc"
