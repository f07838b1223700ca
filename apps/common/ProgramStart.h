#pragma once

#include <QString>
#include <QStringList>

namespace twq::apps {

// What a program's command line may hold, for checking it before anything starts.
struct CommandLine
{
    QString title;           // "Tarnwick QRV", for --version
    QString usage;           // the whole usage text, for --help and refusals
    QStringList options;     // the program's own options ("--check-files" …), besides --help and --version
    int maxArguments = 0;    // plain arguments (not starting with "-") it takes
    bool qtOptions = false;  // a window program also takes Qt's own options ("-platform x" …)
};

// Answers "--help" (the usage on standard output) and "--version", and refuses an option the
// program does not know, or too many arguments, with the usage on standard error. Returns the
// exit code when the program is to end here (0 for --help and --version, 2 for a refusal),
// -1 when it goes on.
int checkCommandLine(int argc, char **argv, const CommandLine &commandLine);

// Answers "--version" on standard output when asked (no display needed) and returns true;
// the caller then exits with 0.
bool handleVersionRequest(int argc, char **argv, const QString &title);

}  // namespace twq::apps
