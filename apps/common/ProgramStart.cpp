#include "ProgramStart.h"

#include "base/version/Version.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

namespace twq::app {

bool handleVersionRequest(int argc, char **argv, const QString &title)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qUtf8Printable(versionLine(title)));
            return true;
        }
    }
    return false;
}

int runPlainWindow(int argc, char **argv, const QString &title)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(title);
    QApplication::setApplicationVersion(versionText());
    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(800, 120);
    window.show();
    return QApplication::exec();
}

} // namespace twq::app
