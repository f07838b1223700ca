/*
 * Checks a program's command line before Qt starts: help and version requests are answered on
 * standard output, and anything neither the program nor Qt accepts is refused on standard error
 * with the usage. Qt's own options come from two fixed lists, one of options followed by a value
 * and one of plain flags, consulted only when the CommandLine allows Qt options.
 */
#include "ProgramStart.h"

#include "base/version/Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace twq::apps {

bool handleVersionRequest(int argc, char **argv, const QString &title)
{
    // Scans each argument after the program name; the first exact "--version" answers.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qUtf8Printable(versionLine(title)));
            return true;
        }
    }
    return false;
}

namespace {

// Qt's own options of a window program; those listed first take a value.
const QStringList &qtOptionsWithValue()
{
    static const QStringList list{QStringLiteral("-platform"),
                                  QStringLiteral("-platformpluginpath"),
                                  QStringLiteral("-platformtheme"),
                                  QStringLiteral("-plugin"),
                                  QStringLiteral("-qwindowgeometry"),
                                  QStringLiteral("-qwindowicon"),
                                  QStringLiteral("-qwindowtitle"),
                                  QStringLiteral("-session"),
                                  QStringLiteral("-style"),
                                  QStringLiteral("-stylesheet"),
                                  QStringLiteral("-display"),
                                  QStringLiteral("-geometry"),
                                  QStringLiteral("-qdevicepixelratio")};
    return list;
}

const QStringList &qtFlags()
{
    static const QStringList list{QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
                                  QStringLiteral("-dograb"), QStringLiteral("-sync")};
    return list;
}

}  // namespace

int checkCommandLine(int argc, char **argv, const CommandLine &commandLine)
{
    auto refuse = [&](const QString &why) {
        std::fprintf(stderr, "%s\n\n%s", qUtf8Printable(why), qUtf8Printable(commandLine.usage));
        return 2;
    };
    int plain = 0;
    // A first pass answers help and version wherever they stand, so "x --help" prints the usage
    // instead of refusing x.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("-?")) {
            std::printf("%s", qUtf8Printable(commandLine.usage));
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("%s\n", qUtf8Printable(versionLine(commandLine.title)));
            return 0;
        }
    }
    // Second pass, for example with Qt options allowed: "-style fusion" is accepted as one option
    // with its value, while "-foo" is refused as unknown.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (commandLine.options.contains(arg))
            continue;
        if (commandLine.qtOptions && qtOptionsWithValue().contains(arg)) {
            // Skips the option's value; when the option is the last argument the loop simply ends.
            ++i;
            continue;
        }
        if (commandLine.qtOptions && qtFlags().contains(arg))
            continue;
        if (arg.startsWith(QLatin1Char('-')))
            return refuse(QStringLiteral("Unknown option \"%1\".").arg(arg));
        // With maxArguments 1, the second plain word brings the count to 2 and is refused; with 0,
        // the first one is.
        if (++plain > commandLine.maxArguments)
            return refuse(QStringLiteral("Unexpected argument \"%1\".").arg(arg));
    }
    // -1 tells the caller to go on starting.
    return -1;
}

}  // namespace twq::apps
