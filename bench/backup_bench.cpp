// Backup and restore of a data folder against the plain tools on the same files in the same
// run: `sqlite3 .backup` + `zip -r`, and `unzip`. Usage: backup_bench [--mb N] (default 200).
#include "dbmanage/backup/Backup.h"
#include "dbmanage/datafolder/CoreData.h"
#include "dbmanage/engine/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace twq::dbmanage;

namespace {

// Random text of letters, digits and spaces. sizeof - 1 leaves out the array's closing NUL, so it
// is never picked.
QString randomText(QRandomGenerator &random, int length)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789";
    QString text(length, QLatin1Char(' '));
    for (int i = 0; i < length; ++i)
        text[i] = QLatin1Char(letters[random.bounded(int(sizeof(letters) - 1))]);
    return text;
}

// Runs an outside program to the end with no timeout. It fails when the program does not finish
// normally or exits with a nonzero code, and prints the program's stderr.
bool run(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Converts the timer's nanoseconds to seconds.
double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int megabytes = 200;
    const QStringList args = app.arguments();
    // The argument after --mb sets the size wanted in megabytes.
    if (const qsizetype at = args.indexOf(QStringLiteral("--mb")); at >= 0 && at + 1 < args.size())
        megabytes = args.at(at + 1).toInt();
    QTemporaryDir tmp;
    const QString bin = QStringLiteral(TWQ_BIN_DIR "/");
    const QString data = tmp.filePath(QStringLiteral("data/"));
    if (!datafolder::CreateDataFolderFromCoreData(bin + QStringLiteral("CoreData/"), data,
                                                  bin + QStringLiteral("tarnwickq.ads"))) {
        std::fprintf(stderr, "the data folder could not be made\n");
        return 1;
    }
    {
        Connection c;
        c.open(data);
        QRandomGenerator random(20);
        UnitOfWork work(c);
        Statement insert = c.prepare(QStringLiteral(
            "INSERT INTO Customers (Customer_No, Customer_Name, Phone_1, Phone_2, Contact, Billing) VALUES (?,?,?,?,?,?)"));
        // The target in bytes: 200 MB gives 209,715,200.
        const qint64 wanted = qint64(megabytes) * 1024 * 1024;
        // The database size as page count times page size, or 0 when the query returns no row.
        auto databaseBytes = [&c] {
            Statement pages
                = c.prepare(QStringLiteral("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
            return pages.step() ? pages.column(0).toLongLong() : 0;
        };
        // The size is checked only after each batch of 5000 rows, so the database can pass the
        // target by up to one batch. n carries on across batches, so Customer_No stays unique.
        for (qint64 n = 0; databaseBytes() < wanted;) {
            for (int i = 0; i < 5000; ++i, ++n) {
                insert.bindAll({QString::number(n), randomText(random, 30), randomText(random, 12),
                                randomText(random, 12), randomText(random, 30), randomText(random, 40)});
                insert.exec();
                insert.reset();
            }
        }
        work.commit();
    }
    // The database file's size in MiB after the commit, printed with both results.
    const double dbMb = double(QFileInfo(data + Connection::databaseFileName()).size()) / (1024.0 * 1024.0);

    // Backup.
    const QString archive = tmp.filePath(QStringLiteral("engine.TQM"));
    QElapsedTimer t;
    t.start();
    // The result of CreateBackup is not checked; only its time is taken.
    backup::CreateBackup(data, archive);
    const double engineBackup = seconds(t);

    // The plain side builds a copy of the data folder: the database through sqlite3's .backup,
    // then DB.ini and the Forms files, all inside the timed span.
    const QString raw = tmp.filePath(QStringLiteral("raw/"));
    QDir().mkpath(raw + QStringLiteral("Forms"));
    t.restart();
    if (!run(QStringLiteral("sqlite3"),
             {data + Connection::databaseFileName(), QStringLiteral(".backup '%1tarnwickq.db'").arg(raw)}))
        return 1;
    QFile::copy(data + QStringLiteral("DB.ini"), raw + QStringLiteral("DB.ini"));
    for (const QString &form : QDir(data + QStringLiteral("Forms")).entryList(QDir::Files))
        QFile::copy(data + QStringLiteral("Forms/") + form, raw + QStringLiteral("Forms/") + form);
    // zip runs from inside the copy, so paths in the archive are relative to it.
    if (!run(QStringLiteral("zip"),
             {QStringLiteral("-r"), QStringLiteral("-q"), tmp.filePath(QStringLiteral("raw.zip")), QStringLiteral(".")},
             raw))
        return 1;
    const double rawBackup = seconds(t);
    std::printf("scenario=backup engine_s=%.3f raw_s=%.3f ratio=%.2f db_mb=%.0f\n", engineBackup, rawBackup,
                engineBackup / rawBackup, dbMb);

    // Restore.
    backup::RestoreOptions options;
    // The restore is given the program's structure file.
    options.structureFile = bin + QStringLiteral("tarnwickq.ads");
    t.restart();
    backup::RestoreBackup(archive, tmp.filePath(QStringLiteral("restored")), options);
    const double engineRestore = seconds(t);
    t.restart();
    // The plain restore unzips the module's own archive (-o overwrites, -d sets the target), so
    // only extraction is compared with RestoreBackup.
    if (!run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"),
                                       tmp.filePath(QStringLiteral("unzipped"))}))
        return 1;
    const double rawRestore = seconds(t);
    std::printf("scenario=restore engine_s=%.3f raw_s=%.3f ratio=%.2f db_mb=%.0f\n", engineRestore, rawRestore,
                engineRestore / rawRestore, dbMb);
    return 0;
}
