/*
 * Entry point of the access program. The command line is checked first for help and version
 * requests, and the access program runs with the same arguments only when that check lets start-up
 * continue.
 */
#include "access/AccessProgram.h"
#include "apps/common/ProgramStart.h"

int main(int argc, char **argv)
{
    const twq::apps::CommandLine commandLine{QStringLiteral("Tarnwick QRV Access"),
                                             QStringLiteral("Usage: TWQRVAccess [--help] [--version]\n"
                                                            "Starts Tarnwick QRV Access.\n"
                                                            "  --help     show this text and exit\n"
                                                            "  --version  show the program version and exit\n"),
                                             {},
                                             0,
                                             true};
    // A non-negative result means the check handled the run itself, so it becomes the exit code. A
    // negative one falls through to the program.
    if (const int code = twq::apps::checkCommandLine(argc, argv, commandLine); code >= 0)
        return code;
    return twq::access::RunAccessProgram(argc, argv);
}
