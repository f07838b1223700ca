/*
 * Qt Test cases for the database manager window and the library import and export commands. Each
 * test builds a temporary data folder (Fixture, or ModuleFixture for an open data module) and
 * routes every message box through the scripted Answers prompter via PrompterOverride. The
 * window's file dialogs are replaced by lambdas, so no real dialog appears. Tests click buttons or
 * call operations directly, then check the texts asked, the log, the controls' state and the
 * marker files left in the data folder. Because an operation calls the file dialogs partway
 * through, those lambdas also observe the window while it works.
 */
#include "base/ini/IniFile.h"
#include "core/helpers/Prompter.h"
#include "datamanager/window/LibraryCommands.h"
#include "datamanager/window/TfrmDBMaint.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/ExportLibrary.h"
#include "dbmanage/structure/AliasFile.h"
#include "testsupport/DataFolders.h"
#include "testsupport/module/ModuleFixture.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using twq::core::helpers::MessageKind;
using twq::datamanager::window::TfrmDBMaint;

namespace {

// Answers every box with the next scripted answer ("Yes" when none is left) and notes the text.
class Answers : public twq::core::helpers::Prompter
{
public:
    // Consumed from the front, one per message call; once it is empty every box gets "Yes".
    QStringList answers;
    // Every text shown, in order, including plain warnings that only offer OK.
    QStringList asked;

    // "No" or "Cancel" give No when the box offers it, else Cancel; any other answer gives Yes
    // when offered, else Ok. For example, "Yes" on an OK-only box returns Ok, and "No" on an
    // OK-only box returns Cancel.
    QMessageBox::StandardButton message(MessageKind, const QString &text, QMessageBox::StandardButtons buttons) override
    {
        asked << text;
        const QString answer = answers.isEmpty() ? u"Yes"_s : answers.takeFirst();
        if (answer == u"No"_s || answer == u"Cancel"_s)
            return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
};

// Lists presence markers and "DM.TXT", hidden ones included, sorted by name, so "7.~~~" comes
// before "DM.TXT"; the held-markers comparison in holdsTheFolderWhileItWorks depends on that
// order.
QStringList markers(const QString &folder)
{
    return QDir(folder).entryList({u"*.~~~"_s, u"DM.TXT"_s}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The data path ends with '/' because tests append marker names to it directly and compare
// dataFolder() against it. The data folder itself is not created here, and the alias file does not
// exist until something writes it.
struct Fixture
{
    twq::testsupport::TempFolder tmp;
    QString data;
    twq::datamanager::window::ManagerSetup setup;
    Fixture()
    {
        // The data folder path is built with a trailing '/', so appending a marker name yields a
        // file inside the folder.
        data = tmp.filePath(u"data/"_s);
        setup.title = u"Tarnwick QRV"_s;
        setup.programFolder = twq::testsupport::programFolder();
        setup.tempFolder = tmp.filePath(u"temp/"_s);
        QDir().mkpath(setup.tempFolder);
        setup.aliasFile = tmp.filePath(u"ads.ini"_s);
        setup.dataFolder = data;
        // This workstation's own marker name; a leftover file with this name is refused with its
        // own warning.
        setup.busyMarkerName = u"7.~~~"_s;
    }
};

const QString kBusy = u"Other users are running Tarnwick QRV. You must shut down the Tarnwick QRV on all other "
                      "workstations before running this function."_s;

}  // namespace

class TestManager : public QObject
{
    Q_OBJECT

private slots:
    // Every button refuses while another workstation is connected or another maintenance runs:
    // one warning, nothing asked or touched, the controls stay usable.
    void refusesWhileOthersWork_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("warning");
        // Three rows for each of the five buttons, found by object name: another workstation's
        // marker, a leftover marker of this workstation, and a running maintenance, which makes 15
        // rows.
        for (const char *button : {"btnCheck", "btnPack", "btnBackup", "btnRestore", "btnImport"}) {
            QTest::addRow("%s, presence marker", button) << QString::fromLatin1(button) << u"42.~~~"_s << kBusy;
            QTest::addRow("%s, this workstation's program", button)
                << QString::fromLatin1(button) << u"7.~~~"_s
                << u"Tarnwick QRV is running on this workstation, or ended without closing. Close it (or use "
                   "\"Database Manager...\" in its File menu; after a crash, start it and close it again) before "
                   "running this function."_s;
            QTest::addRow("%s, maintenance running", button)
                << QString::fromLatin1(button) << u"DM.TXT"_s
                << u"[1008] Server data maintenence is in progress. Try later."_s;
        }
    }
    void refusesWhileOthersWork()
    {
        QFETCH(QString, button);
        QFETCH(QString, marker);
        QFETCH(QString, warning);
        Fixture f;
        QVERIFY(twq::testsupport::makeDataFolder(f.data));
        // Opening for writing creates the empty marker file; only its presence matters.
        QVERIFY(QFile(f.data + marker).open(QIODevice::WriteOnly));
        Answers answers;
        // The override lasts to the end of the function, so answers is declared first and outlives
        // it.
        twq::core::helpers::PrompterOverride use(answers);
        TfrmDBMaint window(f.setup);
        bool dialogShown = false;
        // Either dialog being called would mean the operation got past the refusal; the variadic
        // lambda fits both dialog signatures.
        window.saveFile = [&](auto &&...) -> std::optional<QString> {
            dialogShown = true;
            return std::nullopt;
        };
        window.openFile = [&](auto &&...) -> std::optional<QString> {
            dialogShown = true;
            return std::nullopt;
        };
        // A null result here would crash, so the button object names must match the form's.
        window.findChild<QPushButton *>(button)->click();
        // Exactly one text: the warning, with no "Proceed?" question before or after it.
        QCOMPARE(answers.asked, QStringList{warning});
        QVERIFY(!dialogShown);
        QVERIFY(window.controlsEnabled());
        QCOMPARE(window.logText(), QString());
        // The blocking marker stays, and no marker of this window is added next to it.
        QCOMPARE(markers(f.data), QStringList{marker});
    }

    // While an operation works it holds this workstation's marker and "DM.TXT" with the controls
    // off; afterwards both are gone and the controls are back, also when it failed.
    void holdsTheFolderWhileItWorks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("archiveGood");
        QTest::newRow("backup") << u"backup"_s << true;
        QTest::newRow("restore") << u"restore"_s << true;
        QTest::newRow("restore of a damaged file") << u"restore"_s << false;
    }
    void holdsTheFolderWhileItWorks()
    {
        QFETCH(QString, operation);
        QFETCH(bool, archiveGood);
        Fixture f;
        QVERIFY(twq::testsupport::makeDataFolder(f.data));
        // The archive sits outside the data folder, so markers() never counts it.
        const QString archive = f.tmp.filePath(u"TQ.TQM"_s);
        if (operation == u"restore"_s) {
            if (archiveGood) {
                // A real backup of the test data, made before the window exists.
                QVERIFY(twq::dbmanage::backup::CreateBackup(f.data, archive));
            } else {
                QFile bad(archive);
                QVERIFY(bad.open(QIODevice::WriteOnly));
                // Plain text in place of an archive, to drive the restore into its read error.
                bad.write("not a backup");
            }
        }
        Answers answers;
        // Restore: the warning OK (and the error box, if any), then no follow-up check or pack.
        if (operation == u"restore"_s)
            answers.answers = archiveGood ? QStringList{u"OK"_s, u"No"_s, u"No"_s}
                                          : QStringList{u"OK"_s, u"OK"_s, u"No"_s, u"No"_s};
        twq::core::helpers::PrompterOverride use(answers);
        TfrmDBMaint window(f.setup);
        QStringList heldDuring;
        bool enabledDuring = true;
        // Called while the operation holds the folder, so the markers and the controls' state are
        // captured mid-operation.
        window.saveFile = [&](auto &&...) -> std::optional<QString> {
            heldDuring = markers(f.data);
            enabledDuring = window.controlsEnabled();
            return archive;
        };
        window.openFile = [&](auto &&...) -> std::optional<QString> {
            heldDuring = markers(f.data);
            enabledDuring = window.controlsEnabled();
            return archive;
        };
        if (operation == u"backup"_s)
            window.BackupFiles();
        else
            window.RestoreFromBackup();
        // Both this workstation's marker and "DM.TXT" exist at the moment of the file dialog.
        QCOMPARE(heldDuring, (QStringList{u"7.~~~"_s, u"DM.TXT"_s}));
        QVERIFY(!enabledDuring);
        QVERIFY(window.controlsEnabled());
        // Both are removed afterwards, also when the restore of the damaged file failed.
        QCOMPARE(markers(f.data), QStringList());
        // The backup created the archive; a restore leaves its source file in place.
        QVERIFY(QFileInfo::exists(archive));
        if (operation == u"restore"_s) {
            // The pack follow-up, answered No, is the last question even after a read error.
            QCOMPARE(answers.asked.last(), u"Reindex and Pack restored files?"_s);
            QCOMPARE(answers.asked.filter(u"An error occured while reading backup file"_s).size(), archiveGood ? 0 : 1);
        }
    }

    // Check Files asks only its "Proceed?" question, answered Yes by default, then logs the check
    // between banner lines and releases the folder.
    void checkFilesLogs()
    {
        Fixture f;
        QVERIFY(twq::testsupport::makeDataFolder(f.data));
        Answers answers;
        twq::core::helpers::PrompterOverride use(answers);
        TfrmDBMaint window(f.setup);
        window.CheckFiles();
        QCOMPARE(answers.asked, QStringList{u"Preparing to verify and update database files. Proceed?"_s});
        // On failure the whole log is printed to show what came first.
        QVERIFY2(window.logText().startsWith(u"***** BEGIN CHECKING TABLES *****"_s), qPrintable(window.logText()));
        // The END banner is followed on the next line by the verdict.
        QVERIFY(window.logText().contains(u"***** END CHECKING TABLES *****\nCheck Files passed"_s));
        QVERIFY(window.controlsEnabled());
        QCOMPARE(markers(f.data), QStringList());
    }

    // Typing a folder and pressing Return changes the folder and nothing else: Return must not
    // also press a button of the window.
    void returnInThePathBox()
    {
        Fixture f;
        QVERIFY(twq::testsupport::makeDataFolder(f.data));
        Answers answers;
        twq::core::helpers::PrompterOverride use(answers);
        TfrmDBMaint window(f.setup);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *path = window.findChild<QLineEdit *>(u"edPath"_s);
        // The test expects a double click to make the path box editable.
        QTest::mouseDClick(path, Qt::LeftButton);
        QVERIFY(!path->isReadOnly());
        path->selectAll();
        // The typed folder does not exist, so choosing it asks once whether to create it, and the
        // default Yes creates it.
        QTest::keyClicks(path, f.tmp.filePath(u"typed"_s));
        QTest::keyClick(path, Qt::Key_Return);
        // A single question proves Return did not also trigger a button's operation, which would
        // ask or log more.
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY2(answers.asked.first().endsWith(u"does not exist. Create it?"_s), qPrintable(answers.asked.first()));
        // The typed path has no trailing '/', but the adopted folder gains one.
        QCOMPARE(window.dataFolder(), f.tmp.filePath(u"typed/"_s));
        QCOMPARE(window.logText(), QString());
    }

    // "Import Pilot/Aircraft Library...": asks with the tag's facts, refuses a record that is
    // there already, and imports only after a yes.
    void importLibraryCommand_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lastAsked");
        QTest::addColumn<bool>("imported");
        // The question carries the record name and export date that ExportRecordLibrary was given
        // below.
        const QString question = u"Library contains Pilot records for \"Doe\", exported on 12/13/2026. Do you want to "
                                 "import this library?"_s;
        // "removed" deletes the exported records before the import, "kept" leaves them, and
        // "untyped" rewrites the tag's Type and rebuilds the archive.
        QTest::newRow("imported") << u"removed"_s << u"Yes"_s << question << true;
        QTest::newRow("answered no") << u"removed"_s << u"No"_s << question << false;
        QTest::newRow("record exists") << u"kept"_s << u"Yes"_s
                                       << u"Database already contains Pilot records for \"Doe\"."_s << false;
        QTest::newRow("type unknown") << u"untyped"_s << u"Yes"_s << u"Unable to determine import library type."_s
                                      << false;
    }
    void importLibraryCommand()
    {
        QFETCH(QString, setup);
        QFETCH(QString, answer);
        QFETCH(QString, lastAsked);
        QFETCH(bool, imported);
        twq::testsupport::ModuleFixture f;
        QVERIFY(f.isValid());
        auto &dm = f.dm();
        // One pilot and one rating belonging to it: two rows in all.
        dm.adcOps.execute(u"INSERT INTO Pilots (Pilot_No, Pilot_ID, Last_Name) VALUES ('P1', 'JD', 'Doe')"_s);
        dm.adcOps.execute(u"INSERT INTO Ratings (Rating_No, Pilot_No) VALUES ('R1', 'P1')"_s);
        twq::testsupport::TempFolder exportTemp;
        twq::testsupport::TempFolder importTemp;
        Answers answers;
        answers.answers << answer;
        twq::core::helpers::PrompterOverride use(answers);
        const QString archive = exportTemp.filePath(u"doe.TPQ"_s);
        // The save callback returns "doe" without an extension, yet "doe.TPQ" must exist
        // afterwards, so the pilot kind's extension is added.
        QVERIFY(twq::datamanager::window::ExportRecordLibrary(
            dm, twq::datamanager::LibraryKind::Pilot, u"P1"_s, u"Doe"_s, u"12/13/2026"_s, u"Export pilot Doe"_s,
            exportTemp.path(), nullptr,
            [&](auto &&...) { return std::optional<QString>(exportTemp.filePath(u"doe"_s)); }));
        QVERIFY(QFileInfo::exists(archive));
        if (setup == u"untyped"_s) {
            // The tag file in the export work folder gets an unknown Type, and the archive is
            // rebuilt from that folder so the library names no known kind.
            twq::ini::IniFile(exportTemp.path() + u"ExportTag.ini"_s).writeString(u"ID"_s, u"Type"_s, u"~"_s);
            QVERIFY(twq::dbmanage::backup::WriteExportLibrary(exportTemp.path(), archive));
        }
        if (setup != u"kept"_s) {
            dm.adcOps.execute(u"DELETE FROM Pilots"_s);
            dm.adcOps.execute(u"DELETE FROM Ratings"_s);
        }
        // Only the import's own questions are counted from here on.
        answers.asked.clear();
        const bool result = twq::datamanager::window::ImportLibraryCommand(
            dm, importTemp.path(), nullptr, [&](auto &&...) { return std::optional<QString>(archive); });
        QCOMPARE(result, imported);
        // value() yields an empty string when nothing was asked, where last() would assert.
        QCOMPARE(answers.asked.value(answers.asked.size() - 1), lastAsked);
        // Both tables are counted in one query; -1 marks a query that returned no row.
        const qint64 rows = [&] {
            auto st = dm.adcOps.prepare(u"SELECT (SELECT COUNT(*) FROM Pilots) + (SELECT COUNT(*) FROM Ratings)"_s);
            return st.step() ? st.column(0).toLongLong() : -1;
        }();
        // Two rows when the import brought them back or when they were never deleted, otherwise
        // none.
        QCOMPARE(rows, (imported || setup == u"kept"_s) ? 2 : 0);
    }

    // A library is replaced only after a yes; the extension is the kind's whatever was typed.
    void exportAsksBeforeReplacing()
    {
        twq::testsupport::ModuleFixture f;
        QVERIFY(f.isValid());
        f.dm().adcOps.execute(u"INSERT INTO Aircraft (Acft_No, Acft_ID) VALUES ('A1', 'N1')"_s);
        twq::testsupport::TempFolder tmp;
        // An existing library named with the aircraft kind's extension, holding "old".
        QFile old(tmp.filePath(u"n1.TAQ"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        Answers answers;
        answers.answers << u"No"_s;
        twq::core::helpers::PrompterOverride use(answers);
        // The callback returns "n1.zip", but the question names "n1.TAQ", so the typed extension
        // is replaced. Answering No makes the export return false.
        QVERIFY(!twq::datamanager::window::ExportRecordLibrary(
            f.dm(), twq::datamanager::LibraryKind::Aircraft, u"A1"_s, u"N1"_s, u"12/13/2026"_s, u"Export Aircraft N1"_s,
            tmp.path(), nullptr, [&](auto &&...) { return std::optional<QString>(tmp.filePath(u"n1.zip"_s)); }));
        QCOMPARE(answers.asked, QStringList{u"Export library [%1] exists. Overwrite?"_s.arg(
                                    QDir::toNativeSeparators(old.fileName()))});
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The refused overwrite leaves the old contents untouched.
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // Choosing the data folder: the program folder is refused, the same folder writes nothing,
    // a missing one is made only after a yes, and the alias follows the folder chosen.
    void chooseDataFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("program folder") << u"PROGRAM"_s << QString()
                                        << u"Data cannot be stored in the program folder. Choose another path."_s
                                        << false;
        QTest::newRow("same folder") << u"DATA"_s << QString() << QString() << false;
        QTest::newRow("existing folder") << u"OTHER"_s << QString() << QString() << true;
        QTest::newRow("missing, no") << u"NEW"_s << u"No"_s << u"does not exist. Create it?"_s << false;
        QTest::newRow("missing, yes") << u"NEW"_s << u"Yes"_s << u"does not exist. Create it?"_s << true;
    }
    void chooseDataFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(bool, adopted);
        Fixture f;
        // The data folder exists but holds no tables; choosing a folder needs none here.
        QVERIFY(QDir().mkpath(f.data));
        QVERIFY(QDir().mkpath(f.tmp.filePath(u"other"_s)));
        // "NEW" maps to a nested path where neither level exists, so creating it must make both.
        const QString path = typed == u"PROGRAM"_s ? f.setup.programFolder
                             : typed == u"DATA"_s  ? f.data
                             : typed == u"OTHER"_s ? f.tmp.filePath(u"other"_s)
                                                   : f.tmp.filePath(u"new/data"_s);
        Answers answers;
        // With no scripted answer, every box is answered Yes.
        if (!answer.isEmpty())
            answers.answers << answer;
        twq::core::helpers::PrompterOverride use(answers);
        TfrmDBMaint window(f.setup);
        window.ChooseDataFolder(path);
        QCOMPARE(answers.asked.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QVERIFY2(answers.asked.first().contains(asked), qPrintable(answers.asked.first()));
        // An adopted path is cleaned and gets a trailing '/'; a refused or unchanged one leaves
        // the starting folder, which already ends with '/'.
        const QString expected = adopted ? QDir::cleanPath(path) + u'/' : f.data;
        QCOMPARE(window.dataFolder(), expected);
        QString aliased;
        twq::dbmanage::structure::TableType type = twq::dbmanage::structure::TableType::Adt;
        // The alias file starts out absent, so a false result shows that nothing was written for
        // refused or unchanged choices.
        const bool written
            = twq::dbmanage::structure::ReadAliasFolder(f.setup.aliasFile, u"TARNWICKQ"_s, aliased, type);
        QCOMPARE(written, adopted);
        if (adopted)
            QCOMPARE(QDir::cleanPath(aliased), QDir::cleanPath(path));
        // The nested folder exists only in the row that answered Yes to creating it.
        QCOMPARE(QFileInfo(f.tmp.filePath(u"new/data"_s)).isDir(), typed == u"NEW"_s && answer == u"Yes"_s);
    }
};

// Creates the application object and runs every private slot as a test; the moc include is needed
// because the QObject class is declared in this .cpp file.
QTEST_MAIN(TestManager)
#include "test_manager.moc"
