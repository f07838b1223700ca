#pragma once

namespace twq::apps {

// The database manager program with its window: the start-up folder checks, the data folder
// from the alias (asked for when there is none), then the database manager as the main window;
// closing it ends the program.
int RunDataManager(int argc, char **argv);

}  // namespace twq::apps
