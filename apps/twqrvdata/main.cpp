#include "apps/common/ProgramStart.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/datafolder/CheckFiles.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

const char *const kUsage = "Usage: twqrvdata [--help] [--version]\n"
                           "       twqrvdata --check-files <data folder> [--create] [--allow-truncate]\n"
                           "Without options the database manager starts in its window.\n"
                           "  --check-files <folder>  check and update the tables of a data folder, then exit\n"
                           "                          (0 passed, 1 failed, 3 other users are connected)\n"
                           "  --create                make the data folder when it does not exist\n"
                           "  --allow-truncate        accept a table rebuild that cuts or changes stored values\n"
                           "  --help                  show this text and exit\n"
                           "  --version               show the program version and exit\n";

// "--check-files DIR": the database manager's Check Files without a window, for scripts and
// administrators. Exit 0 only when every step passed.
int runCheckFiles(int argc, char **argv, const QString &title)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    twq::dbmanage::datafolder::CheckFilesOptions options;
    options.createFolder = args.removeAll(QStringLiteral("--create")) > 0;
    options.busyMarkerName = QString::number(twq::core::TdmOps::WorkstationNumber()) + QStringLiteral(".~~~");
    const bool allowTruncate = args.removeAll(QStringLiteral("--allow-truncate")) > 0;
    args.removeAll(QStringLiteral("--check-files"));
    if (args.size() != 1) {
        err << "The data folder to check is missing.\n\n" << kUsage;
        return 2;
    }
    options.consentToLoss = [&](const QList<twq::dbmanage::structure::ValueLoss> &) { return allowTruncate; };
    const auto result = twq::dbmanage::datafolder::CheckFiles(
        args.at(0), QCoreApplication::applicationDirPath(), title,
        [&](const QString &line) { out << line << Qt::endl; }, options);
    if (result.outcome == twq::dbmanage::datafolder::CheckFilesOutcome::Passed)
        return 0;
    err << result.error << Qt::endl;
    if (!allowTruncate && result.error.contains(QLatin1String("would cut or change stored values")))
        err << "Run again with --allow-truncate to accept this (the tables as they were stay in the Backup folder)."
            << Qt::endl;
    if (!options.createFolder && result.error.contains(QLatin1String("does not exist")))
        err << "Run again with --create to make a new data folder there." << Qt::endl;
    return result.outcome == twq::dbmanage::datafolder::CheckFilesOutcome::Busy ? 3 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    const twq::apps::CommandLine commandLine{
        QStringLiteral("Tarnwick QRV Database Manager"),
        QString::fromUtf8(kUsage),
        {QStringLiteral("--check-files"), QStringLiteral("--create"), QStringLiteral("--allow-truncate")},
        1,
        true};
    if (const int code = twq::apps::checkCommandLine(argc, argv, commandLine); code >= 0)
        return code;
    bool checkFiles = false;
    bool checkFilesParts = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        checkFiles = checkFiles || arg == "--check-files";
        checkFilesParts = checkFilesParts || arg == "--create" || arg == "--allow-truncate"
                          || (!arg.startsWith('-') && !QByteArray(argv[i - 1]).startsWith('-'));
    }
    if (checkFiles)
        return runCheckFiles(argc, argv, commandLine.title);
    if (checkFilesParts) {
        std::fprintf(stderr, "--create, --allow-truncate and a data folder go with --check-files.\n\n%s", kUsage);
        return 2;
    }
    return twq::apps::runPlainWindow(argc, argv, commandLine.title);
}
