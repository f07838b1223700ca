#pragma once

namespace twq::apps {

// The main program from start to end: core folders, the one-copy check, the splash window, the
// data module, the main window and the event loop. Returns the exit code.
int RunMainProgram(int argc, char **argv);

}  // namespace twq::apps
