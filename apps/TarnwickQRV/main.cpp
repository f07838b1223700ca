/*
 * Program entry: checks the command line, answering help and version or refusing bad arguments,
 * and otherwise runs the main program.
 */
#include "apps/common/ProgramStart.h"
#include "apps/TarnwickQRV/MainProgram.h"

int main(int argc, char **argv)
{
    // No own options, no plain arguments, and Qt's window options allowed.
    const twq::apps::CommandLine commandLine{
        QStringLiteral("Tarnwick QRV"),
        QStringLiteral("Usage: TarnwickQRV [--help] [--version]\n"
                       "Starts Tarnwick QRV. The data folder is chosen in the program.\n"
                       "  --help     show this text and exit\n"
                       "  --version  show the program version and exit\n"),
        {},
        0,
        true};
    if (const int code = twq::apps::checkCommandLine(argc, argv, commandLine); code >= 0)
        return code;
    return twq::apps::RunMainProgram(argc, argv);
}
