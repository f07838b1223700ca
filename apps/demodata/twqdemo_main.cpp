/*
 * Command-line entry point that makes one demo data folder. The shared start-up check runs first
 * and may end the program on its own. Next it requires exactly one folder argument and calls
 * CreateDemoDataFolder with the program's own directory. Status lines go to stdout, errors to
 * stderr. A missing argument exits with 2.
 */
#include "apps/common/ProgramStart.h"
#include "apps/demodata/DemoData.h"
#include "dbmanage/datafolder/CoreData.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

// "twqdemo DATAFOLDER": makes a new data folder filled with the demo operator, from the CoreData
// and structure file beside this program. Exit 0 when the folder is ready, 1 otherwise.
int main(int argc, char **argv)
{
    const twq::apps::CommandLine commandLine{QStringLiteral("Tarnwick QRV demo data"),
                                             QStringLiteral("Usage: twqdemo <new data folder>\n"
                                                            "       twqdemo [--help] [--version]\n"
                                                            "Makes a new data folder filled with a demo operator.\n"
                                                            "  --help     show this text and exit\n"
                                                            "  --version  show the program version and exit\n"),
                                             {},
                                             1,
                                             false};
    // A non-negative code ends the program with that code before any Qt application object exists.
    if (const int code = twq::apps::checkCommandLine(argc, argv, commandLine); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The first argument is the program itself, so 2 means exactly one folder was given.
    if (args.size() != 2) {
        err << "The data folder to make is missing.\n\n" << commandLine.usage;
        return 2;
    }
    try {
        // Each status line is written and flushed as it arrives.
        twq::apps::demodata::CreateDemoDataFolder(args.at(1), QCoreApplication::applicationDirPath(),
                                                  [&out](const QString &line) { out << line << Qt::endl; });
    } catch (const twq::dbmanage::datafolder::DataFolderError &e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    return 0;
}
