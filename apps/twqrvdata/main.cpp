/*
 * Entry point of twqrvdata. After the shared command-line check, it takes one of three paths: a
 * windowless --check-files run, a windowless --backup, --restore or --pack run, or the database
 * manager in its window. Usage errors end with exit code 2 and the usage text on standard error.
 * The windowless paths build their own QCoreApplication and write progress to standard output and
 * failures to standard error, with exit code 0 for done, 1 for failed and 3 when other users are
 * connected or a maintenance is running.
 */
#include "apps/common/ProgramStart.h"
#include "apps/twqrvdata/DataManagerProgram.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/backup/Backup.h"
#include "dbmanage/backup/Maintenance.h"
#include "dbmanage/datafolder/CheckFiles.h"
#include "dbmanage/engine/EngineError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// The same text is given to the shared check and is appended after each usage error in this file.
const char *const kUsage = "Usage: twqrvdata [--help] [--version]\n"
                           "       twqrvdata --check-files <data folder> [--create] [--allow-truncate]\n"
                           "       twqrvdata --backup <data folder> <archive>\n"
                           "       twqrvdata --restore <archive> <data folder>\n"
                           "       twqrvdata --pack <data folder>\n"
                           "Without options the database manager starts in its window.\n"
                           "  --check-files <folder>  check and update the tables of a data folder, then exit\n"
                           "                          (0 passed, 1 failed, 3 other users are connected)\n"
                           "  --create                make the data folder when it does not exist\n"
                           "  --allow-truncate        accept a table rebuild that cuts or changes stored values\n"
                           "  --backup <folder> <archive>  write a backup of the data folder (a snapshot of the\n"
                           "                          database with the settings, forms and report files)\n"
                           "  --restore <archive> <folder>  restore a backup; a new folder is made, an existing\n"
                           "                          one is replaced only once the restored copy has verified\n"
                           "  --pack <folder>         rebuild the index tags and compact the database\n"
                           "                          (these three: 0 done, 1 failed, 3 other users are connected)\n"
                           "  --help                  show this text and exit\n"
                           "  --version               show the program version and exit\n";

// "--check-files DIR": the database manager's Check Files without a window, for scripts and
// administrators. Exit 0 only when every step passed.
int runCheckFiles(int argc, char **argv, const QString &title)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Each known flag is removed by value wherever it stands, so "DIR --create --check-files" and
    // "--check-files --create DIR" both leave just ["DIR"].
    QStringList args = app.arguments().mid(1);
    twq::dbmanage::datafolder::CheckFilesOptions options;
    options.createFolder = args.removeAll(QStringLiteral("--create")) > 0;
    options.busyMarkerName = QString::number(twq::core::TdmOps::WorkstationNumber()) + QStringLiteral(".~~~");
    const bool allowTruncate = args.removeAll(QStringLiteral("--allow-truncate")) > 0;
    args.removeAll(QStringLiteral("--check-files"));
    // No leftover argument, or more than one, is a usage error with exit 2, reached before any
    // table is touched.
    if (args.size() != 1) {
        err << "The data folder to check is missing.\n\n" << kUsage;
        return 2;
    }
    // A table rebuild that would lose values goes ahead only when --allow-truncate was given; the
    // list of losses itself is not looked at.
    options.consentToLoss = [&](const QList<twq::dbmanage::structure::ValueLoss> &) { return allowTruncate; };
    const auto result = twq::dbmanage::datafolder::CheckFiles(
        args.at(0), QCoreApplication::applicationDirPath(), title,
        [&](const QString &line) { out << line << Qt::endl; }, options);
    if (result.outcome == twq::dbmanage::datafolder::CheckFilesOutcome::Passed)
        return 0;
    err << result.error << Qt::endl;
    // The hints are found by matching the error text, and each is shown only when the flag that
    // would help was not given.
    if (!allowTruncate && result.error.contains(QLatin1String("would cut or change stored values")))
        err << "Run again with --allow-truncate to accept this (the tables as they were stay in the Backup folder)."
            << Qt::endl;
    if (!options.createFolder && result.error.contains(QLatin1String("does not exist")))
        err << "Run again with --create to make a new data folder there." << Qt::endl;
    // Only a Busy outcome maps to 3; every other failure gives 1.
    return result.outcome == twq::dbmanage::datafolder::CheckFilesOutcome::Busy ? 3 : 1;
}

// The maintenance commands without a window share their refusals with the window: other
// workstations connected ("*.~~~") or a maintenance already running ("DM.TXT"). Every outcome
// is an exit status and, when it failed, one line on standard error.
int runMaintenance(int argc, char **argv, const QString &title, const QString &command)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    args.removeAll(command);
    // --pack takes only a data folder, while --backup and --restore also take an archive.
    const int wanted = command == QLatin1String("--pack") ? 1 : 2;
    // An empty argument such as "" is refused like a missing one, so no command runs on an empty
    // path.
    if (args.size() != wanted || args.contains(QString())) {
        err << (wanted == 1 ? "The data folder is missing." : "The data folder or the archive is missing.") << "\n\n"
            << kUsage;
        err.flush();
        return 2;
    }
    // --restore takes the archive first and the folder second; the other two commands take the
    // folder first.
    const QString dataFolder = command == QLatin1String("--restore") ? args.at(1) : args.at(0);
    const QString marker = QString::number(twq::core::TdmOps::WorkstationNumber()) + QStringLiteral(".~~~");
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Newlines become spaces so that each failure is one line on standard error; the exit code is
    // 1 unless another is given.
    auto fail = [&](const QString &line, int code = 1) {
        err << QString(line).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
        return code;
    };
    try {
        // A restore may target a folder that does not exist yet, so only backup and pack require
        // the folder to exist.
        if (command != QLatin1String("--restore") && !QFileInfo(dataFolder).isDir())
            return fail(QStringLiteral("The data folder [%1] does not exist.").arg(dataFolder));
        // Comparing canonical paths also catches the program folder reached through a symbolic
        // link or "..". A restore target that does not exist yet has an empty canonical path and
        // so never matches.
        if (QFileInfo(dataFolder).canonicalFilePath() == QFileInfo(programFolder).canonicalFilePath())
            return fail(QStringLiteral("Data cannot be stored in the program folder. Choose another path."));
        // The scope lives until the end of the try block, so the command runs inside it; a refusal
        // ends with 3 before any work is done.
        const twq::dbmanage::backup::MaintenanceScope scope(dataFolder, marker, title);
        if (scope.refusal())
            return fail(*scope.refusal(), 3);
        if (command == QLatin1String("--backup")) {
            twq::dbmanage::backup::CreateBackup(dataFolder, args.at(1));
            out << "Backup of [" << QDir::cleanPath(dataFolder) << "] written to [" << args.at(1) << "]." << Qt::endl;
        } else if (command == QLatin1String("--restore")) {
            twq::dbmanage::backup::RestoreOptions options;
            options.structureFile = programFolder + QStringLiteral("/tarnwickq.ads");
            twq::dbmanage::backup::RestoreBackup(args.at(0), dataFolder, options);
            out << "Restored [" << args.at(0) << "] into [" << QDir::cleanPath(dataFolder) << "]." << Qt::endl;
        } else {
            twq::dbmanage::backup::PackDataFolder(dataFolder, [&](const QString &line) { out << line << Qt::endl; });
        }
    } catch (const twq::Error &e) {
        // twq::Error is caught first so that its own message is printed; any other std::exception
        // falls back to the text from what().
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const twq::apps::CommandLine commandLine{QStringLiteral("Tarnwick QRV Database Manager"),
                                             QString::fromUtf8(kUsage),
                                             {QStringLiteral("--check-files"), QStringLiteral("--create"),
                                              QStringLiteral("--allow-truncate"), QStringLiteral("--backup"),
                                              QStringLiteral("--restore"), QStringLiteral("--pack")},
                                             2,
                                             true};
    // A non-negative result is an exit code to end with at once; a negative one lets the program
    // go on.
    if (const int code = twq::apps::checkCommandLine(argc, argv, commandLine); code >= 0)
        return code;
    bool checkFiles = false;
    bool checkFilesParts = false;
    QStringList maintenance;
    // One pass over the raw arguments, skipping argv[0], records which commands appeared and
    // whether any part of a check-files command was given.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--backup" || arg == "--restore" || arg == "--pack")
            maintenance << QString::fromLatin1(arg);
        checkFiles = checkFiles || arg == "--check-files";
        // A bare argument counts as a check-files folder unless it follows an option. For example,
        // "twqrvdata DIR" sets this flag, because argv[0] is the argument before it, while "--pack
        // DIR" does not.
        checkFilesParts = checkFilesParts || arg == "--create" || arg == "--allow-truncate"
                          || (!arg.startsWith('-') && !QByteArray(argv[i - 1]).startsWith('-'));
    }
    // At most one of the four commands may be given, so "--backup A B --pack C" ends here with 2.
    if (maintenance.size() + (checkFiles ? 1 : 0) > 1) {
        std::fprintf(stderr, "Give one of --check-files, --backup, --restore and --pack.\n\n%s", kUsage);
        return 2;
    }
    if (!maintenance.isEmpty()) {
        for (int i = 1; i < argc; ++i) {
            // The check-files flags are refused with a maintenance command rather than ignored.
            if (QByteArray(argv[i]) == "--create" || QByteArray(argv[i]) == "--allow-truncate") {
                std::fprintf(stderr, "--create and --allow-truncate go with --check-files.\n\n%s", kUsage);
                return 2;
            }
        }
        return runMaintenance(argc, argv, commandLine.title, maintenance.first());
    }
    if (checkFiles)
        return runCheckFiles(argc, argv, commandLine.title);
    // This point is reached without --check-files, so its flags, or a folder given alone, are a
    // usage error.
    if (checkFilesParts) {
        std::fprintf(stderr, "--create, --allow-truncate and a data folder go with --check-files.\n\n%s", kUsage);
        return 2;
    }
    return twq::apps::RunDataManager(argc, argv);
}
