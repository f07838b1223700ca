#include "apps/common/ProgramStart.h"
#include "dbmanage/datafolder/CheckFiles.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

namespace {

// "--check-files DIR": the database manager's Check Files without a window, for scripts and
// administrators. Exit 0 only when every step passed.
int runCheckFiles(int argc, char **argv, const QString &title)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: twqrvdata --check-files <data folder>\n";
        return 2;
    }
    const auto result = twq::datafolder::CheckFiles(args.at(2), QCoreApplication::applicationDirPath(), title,
                                                    [&](const QString &line) { out << line << Qt::endl; });
    if (result.outcome == twq::datafolder::CheckFilesOutcome::Passed)
        return 0;
    err << result.error << Qt::endl;
    return result.outcome == twq::datafolder::CheckFilesOutcome::Busy ? 3 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QString title = QStringLiteral("Tarnwick QRV Database Manager");
    if (twq::app::handleVersionRequest(argc, argv, title))
        return 0;
    if (argc >= 2 && std::strcmp(argv[1], "--check-files") == 0)
        return runCheckFiles(argc, argv, title);
    return twq::app::runPlainWindow(argc, argv, title);
}
