/*
 * Runs the database manager's Check Files, mostly as the twqrvdata process with "--check-files",
 * from the build folder, from a copied program folder or as another user. The tests cover creating
 * a new data folder and a clean second run, data version upgrade and refusal, busy markers,
 * unwritable folders and databases, an incomplete installation, the accepted forms of the path,
 * consent to cut values, and data placed in the program folder. A refused run is always checked to
 * have left the folder as it was.
 */
#include "dbmanage/datafolder/CheckFiles.h"
#include "dbmanage/engine/Connection.h"
#include "dbmanage/structure/DataVersion.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/OtherUser.h"
#include "testsupport/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace twq::dbmanage;

namespace {

// The exact busy text expected on stderr when another workstation's marker is present.
const QString kBusy = u"Other users are running Tarnwick QRV Database Manager. You must shut down the Tarnwick QRV "
                      "Database Manager on all other workstations before running this function."_s;

struct Run
{
    // Stays -1 when the process times out or crashes.
    int exitCode = -1;
    QString out;
    QString err;
};

Run checkFiles(const QString &folder, const QString &program = twq::testsupport::binDir() + u"/twqrvdata"_s,
               const QStringList &options = {}, bool otherUser = false)
{
    QProcess p;
    if (otherUser)
        twq::testsupport::runAsOtherUser(p);
    p.start(program, QStringList{u"--check-files"_s, folder} + options);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    // An abnormal exit counts as -1, so it never passes as a real exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QList<twq::dbmanage::structure::TableBlock> shippedTables()
{
    // The tables of the shipped structure file, each expected to exist after a first run.
    return twq::dbmanage::structure::StructureFile::read(twq::testsupport::binDir() + u"/tarnwickq.ads"_s).tables;
}

QStringList entries(const QString &folder)
{
    // Sorted by name with hidden entries included, so two listings differ whenever any entry was
    // created or removed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool copyTree(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite an existing file, and the first failure stops the whole copy.
    if (QFileInfo(from).isFile())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    for (const QString &name : entries(from)) {
        if (!copyTree(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

}  // namespace

// The database manager's Check Files, run as the real program with "--check-files".
class TestCheckFiles : public QObject
{
    Q_OBJECT

private slots:
    void newFolderThenSecondRun()
    {
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data"_s);
        const auto tables = shippedTables();
        QVERIFY(!tables.isEmpty());

        // --create is needed because the folder does not exist yet.
        const Run first = checkFiles(data, twq::testsupport::binDir() + u"/twqrvdata"_s, {u"--create"_s});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY(first.out.startsWith(u"***** BEGIN CHECKING TABLES *****\n"_s));
        // In a new folder each table is reported as not found and then created; CATEGORY is one
        // example.
        QVERIFY(first.out.contains(u"Verifying CATEGORY.ADT...\n--table not found\n...creating table\n"_s));
        QVERIFY(first.out.endsWith(u"***** END CHECKING TABLES *****\n"_s));
        QVERIFY(QFile::exists(data + u"/DB.ini"_s));
        {
            Connection c;
            c.open(data);
            for (const auto &table : tables)
                QVERIFY2(c.tableExists(table.tableName()), qPrintable(table.tableName()));
            // CLASS must hold rows, so the core data was loaded, not just the tables created.
            Statement st = c.prepare(u"SELECT COUNT(*) FROM CLASS"_s);
            QVERIFY(st.step());
            QVERIFY(st.column(0).toInt() > 0);
        }
        // A new folder is stamped with the current data version.
        QCOMPARE(twq::dbmanage::structure::ReadDataVersion(data), twq::dbmanage::structure::CurrentDataVersion);

        const Run second = checkFiles(data);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        for (const auto &table : tables)
            QVERIFY2(second.out.contains(u"Verifying %1...\n"_s.arg(table.fileName)), qPrintable(table.fileName));
        // A folder that already matches gives only "Verifying" lines: no "--" difference lines and
        // no update.
        QVERIFY(!second.out.contains(u"--"_s));
        QVERIFY(!second.out.contains(u"...Updating database"_s));
        QCOMPARE(second.err, QString());
    }

    // Older data is brought to the current version through the shipped script store.
    void olderDataVersionIsUpgraded()
    {
        twq::testsupport::TempFolder tmp;
        // tmp.path() already exists, so no --create is needed.
        QCOMPARE(checkFiles(tmp.path()).exitCode, 0);
        // Stamping 12 makes the data older. The expected upgrade is to 13, and 14 below counts as
        // newer.
        twq::dbmanage::structure::WriteDataVersion(tmp.path(), 12);
        const Run r = checkFiles(tmp.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(u"Checking data revision number...\n...Updating database to revision 13\n"_s));
        QCOMPARE(twq::dbmanage::structure::ReadDataVersion(tmp.path()), 13);
    }

    // Data a newer release has written is never marked as ours.
    void newerDataVersionFails()
    {
        twq::testsupport::TempFolder tmp;
        QCOMPARE(checkFiles(tmp.path()).exitCode, 0);
        twq::dbmanage::structure::WriteDataVersion(tmp.path(), 14);
        const Run r = checkFiles(tmp.path());
        // Newer data is refused with exit 1, and its stamp is left as it was.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"revision 14"_s), qPrintable(r.err));
        QCOMPARE(twq::dbmanage::structure::ReadDataVersion(tmp.path()), 14);
    }

    void presenceMarkerRefuses_data()
    {
        QTest::addColumn<bool>("existingData");
        QTest::newRow("new folder") << false;
        QTest::newRow("existing data folder") << true;
    }

    void presenceMarkerRefuses()
    {
        QFETCH(bool, existingData);
        twq::testsupport::TempFolder tmp;
        if (existingData) {
            QCOMPARE(checkFiles(tmp.path()).exitCode, 0);
            twq::dbmanage::structure::WriteDataVersion(tmp.path(), 12);
        }
        QFile marker(tmp.filePath(u"17.~~~"_s));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const QStringList before = entries(tmp.path());
        // The database's modification time shows that the refused run did not touch it.
        const QDateTime dbTime = QFileInfo(tmp.filePath(Connection::databaseFileName())).lastModified();

        const Run r = checkFiles(tmp.path());
        // Refused before any output: exit 3, an empty stdout, an unchanged listing and database,
        // and version 12 not upgraded.
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err.trimmed(), kBusy);
        QCOMPARE(r.out, QString());
        QCOMPARE(entries(tmp.path()), before);
        QCOMPARE(QFileInfo(tmp.filePath(Connection::databaseFileName())).lastModified(), dbTime);
        if (existingData)
            QCOMPARE(twq::dbmanage::structure::ReadDataVersion(tmp.path()), 12);
    }

    void unwritableFolder()
    {
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"locked/"_s);
        QVERIFY(QDir().mkpath(data));
        // The folder is read and execute only, for everyone; the probe shows whether this user can
        // write into it anyway.
        QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
        QFile probe(data + u"probe"_s);
        const bool writable = probe.open(QIODevice::WriteOnly);
        if (writable) {
            probe.remove();
            QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Write permission is restored before skipping, so the scratch folder can be removed.
            QSKIP("this user writes into a read-only folder anyway (root)");
        }
        const Run r = checkFiles(data);
        // Permissions are restored right after the run, before any comparison can fail, so cleanup
        // still works.
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"is read-only for this user"_s), qPrintable(r.err));
        // The refused run created nothing in the folder.
        QCOMPARE(entries(data), QStringList());
    }

    // A program folder that lacks a shipped part is reported before the data folder is touched.
    void incompleteInstallation_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("error");
        QTest::newRow("structure file") << u"tarnwickq.ads"_s << u"structure file"_s;
        QTest::newRow("CoreData") << u"CoreData"_s << u"[1011] Installation Error -- No CoreData folder."_s;
        QTest::newRow("script store") << u"tarnwickq.db"_s << u"script store"_s;
    }

    void incompleteInstallation()
    {
        QFETCH(QString, missing);
        QFETCH(QString, error);
        twq::testsupport::TempFolder tmp;
        const QString program = tmp.filePath(u"program"_s);
        QVERIFY(QDir().mkpath(program));
        // The program folder gets all four parts except the one this row leaves out; the refusal
        // must come before the data folder is created (see below).
        for (const QString &part : {u"twqrvdata"_s, u"tarnwickq.ads"_s, u"CoreData"_s, u"tarnwickq.db"_s}) {
            if (part != missing)
                QVERIFY2(copyTree(twq::testsupport::binDir() + u'/' + part, program + u'/' + part), qPrintable(part));
        }
        const QString data = tmp.filePath(u"data"_s);
        const Run r = checkFiles(data, program + u"/twqrvdata"_s);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(data));
    }

    // What the path given to Check Files may be: a mistyped path never becomes a new data
    // folder unless --create asks for one.
    void pathGiven_data()
    {
        QTest::addColumn<QString>("path");  // below the scratch folder; "" for an empty path
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QString() << QStringList{} << 1 << u"No data folder was given."_s;
        QTest::newRow("blank") << u" "_s << QStringList{} << 1 << u"No data folder was given."_s;
        QTest::newRow("missing") << u"typo/data"_s << QStringList{} << 1
                                 << u"does not exist. Check the path; a new data folder is made only when asked for."_s;
        QTest::newRow("missing, --create") << u"new/data"_s << QStringList{u"--create"_s} << 0 << QString();
        QTest::newRow("a file") << u"file"_s << QStringList{u"--create"_s} << 1 << u"is not a folder."_s;
    }

    void pathGiven()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        twq::testsupport::TempFolder tmp;
        QFile file(tmp.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An empty or blank path is passed as it is; any other is placed under the scratch folder.
        const QString folder = path.trimmed().isEmpty() ? path : tmp.filePath(path);
        const Run r = checkFiles(folder, twq::testsupport::binDir() + u"/twqrvdata"_s, options);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            // Success means the database file was created in the folder.
            QVERIFY(QFileInfo::exists(folder + u"/"_s + Connection::databaseFileName()));
            return;
        }
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // For a mistyped path the message must point to --create, and no part of the path may be
        // created.
        if (path.startsWith(u"typo"_s)) {
            QVERIFY2(r.err.contains(u"--create"_s), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(tmp.filePath(u"typo"_s)));
        }
    }

    // Check Files holds its own busy marker while it runs, as the database manager does, so a
    // second workstation's Check Files refuses meanwhile; afterwards the marker is gone.
    void busyMarkerHeldWhileRunning()
    {
        twq::testsupport::TempFolder tmp;
        QCOMPARE(checkFiles(tmp.path(), twq::testsupport::binDir() + u"/twqrvdata"_s).exitCode, 0);
        twq::dbmanage::datafolder::CheckFilesOptions options;
        // A marker name of the test's own, so the test can watch it appear and go.
        options.busyMarkerName = u"4711.~~~"_s;
        const QString marker = tmp.filePath(options.busyMarkerName);
        int linesWithMarker = 0, lines = 0;
        Run second;
        // Check Files runs in-process here, with the program folder given with its trailing slash
        // and a callback for each status line.
        const auto result = twq::dbmanage::datafolder::CheckFiles(
            tmp.path(), twq::testsupport::binDir() + u'/', u"test"_s,
            [&](const QString &line) {
            ++lines;
            // Counts the lines that arrive while the marker exists; equal to all lines means the
            // marker was held for the whole run.
            linesWithMarker += QFileInfo::exists(marker) ? 1 : 0;
            if (line == u"Checking data revision number..."_s)
                second = checkFiles(tmp.path());
            },
            options);
        QCOMPARE(result.outcome, twq::dbmanage::datafolder::CheckFilesOutcome::Passed);
        QVERIFY(lines > 0);
        QCOMPARE(linesWithMarker, lines);
        QCOMPARE(second.exitCode, 3);
        QCOMPARE(second.err.trimmed(), kBusy);
        QVERIFY(!twq::dbmanage::datafolder::HasPresenceMarkers(tmp.path()));
    }

    // A data folder or database this user may only read is refused with that reason (run as an
    // unprivileged user: root writes everything).
    void readOnlyForThisUser_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("databaseMode");
        QTest::addColumn<QString>("error");
        // The first row gives a folder open to all but a read-only database; the second a
        // read-only folder. Unless running as root, the write bits are masked off as well (& 0444,
        // & 0555), so the other user cannot write either way.
        QTest::newRow("database read-only") << 0777 << 0644 << u"The database in ["_s;
        QTest::newRow("folder read-only") << 0755 << 0666 << u"The data folder ["_s;
    }

    void readOnlyForThisUser()
    {
        QFETCH(int, folderMode);
        QFETCH(int, databaseMode);
        QFETCH(QString, error);
        twq::testsupport::TempFolder tmp;
        const QString data = tmp.filePath(u"data/"_s);
        QCOMPARE(checkFiles(data, twq::testsupport::binDir() + u"/twqrvdata"_s, {u"--create"_s}).exitCode, 0);
        // The other user must be able to reach the data folder to be refused for the right reason.
        twq::testsupport::openFolderToOthers(tmp.path());
        QCOMPARE(::chmod(QFile::encodeName(data + Connection::databaseFileName()).constData(),
                         mode_t(twq::testsupport::runningAsRoot() ? databaseMode : databaseMode & 0444)),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(data).constData(),
                         mode_t(twq::testsupport::runningAsRoot() ? folderMode : folderMode & 0555)),
                 0);
        const Run r = checkFiles(data, twq::testsupport::binDir() + u"/twqrvdata"_s, {}, true);
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(error) && r.err.contains(u"is read-only for this user"_s), qPrintable(r.err));
    }

    // A structure change that would cut stored values is refused from the command line unless
    // --allow-truncate accepts it; the report names table, field and count.
    void truncationNeedsConsent()
    {
        twq::testsupport::TempFolder tmp;
        const QString program = tmp.filePath(u"program"_s);
        QVERIFY(QDir().mkpath(program));
        // A copied program folder, so the structure file can be edited without touching the
        // shipped one.
        for (const QString &part : {u"twqrvdata"_s, u"tarnwickq.ads"_s, u"CoreData"_s, u"tarnwickq.db"_s})
            QVERIFY2(copyTree(twq::testsupport::binDir() + u'/' + part, program + u'/' + part), qPrintable(part));
        const QString data = tmp.filePath(u"data/"_s);
        QCOMPARE(checkFiles(data, program + u"/twqrvdata"_s, {u"--create"_s}).exitCode, 0);
        auto longDescriptions = [&] {
            Connection c;
            c.open(data);
            Statement st = c.prepare(u"SELECT COUNT(*) FROM CLASS WHERE length(Description) > 10"_s);
            return st.step() ? st.column(0).toInt() : -1;
        };
        // The number of CLASS descriptions longer than 10 characters, which shrinking the field to
        // 10 would cut.
        const int cut = longDescriptions();
        QVERIFY(cut > 0);

        QFile ads(program + u"/tarnwickq.ads"_s);
        QVERIFY(ads.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(ads.readAll());
        ads.close();
        // The block must appear verbatim in the shipped file, otherwise the replace would silently
        // do nothing.
        const QString block = u"TABLE CLASS.ADT\nFIELD Class|CHARACTER|3|0;\nFIELD Description|CHARACTER|20|0;"_s;
        QVERIFY(text.contains(block));
        text.replace(block, u"TABLE CLASS.ADT\nFIELD Class|CHARACTER|3|0;\nFIELD Description|CHARACTER|10|0;"_s);
        QVERIFY(ads.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ads.write(text.toUtf8());
        ads.close();

        const Run refused = checkFiles(data, program + u"/twqrvdata"_s);
        // Without consent the run fails with exit 1, the report names table, field, both types and
        // the count, and the descriptions stay as they were.
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(
                     u"CLASS.Description (CHARACTER 20 to CHARACTER 10): %1 values would be cut"_s.arg(cut)),
                 qPrintable(refused.err));
        QVERIFY2(refused.err.contains(u"--allow-truncate"_s), qPrintable(refused.err));
        QCOMPARE(longDescriptions(), cut);

        const Run accepted = checkFiles(data, program + u"/twqrvdata"_s, {u"--allow-truncate"_s});
        QVERIFY2(accepted.exitCode == 0, qPrintable(accepted.err));
        // With --allow-truncate the rebuild cuts them, so no description is longer than 10
        // characters.
        QCOMPARE(longDescriptions(), 0);
    }

    void dataInProgramFolderRefused()
    {
        twq::testsupport::TempFolder tmp;
        const QString program = tmp.filePath(u"program"_s);
        QVERIFY(copyTree(twq::testsupport::binDir(), program));
        // The copied program folder itself is given as the data folder.
        const Run r = checkFiles(program + u"/"_s, program + u"/twqrvdata"_s);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"Data cannot be stored in the program folder"_s), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCheckFiles)
#include "test_checkfiles.moc"
