#pragma once

namespace twq::access {

// The whole run of the user administration program: the data folder through the alias (the data
// folder dialog when it has none), the connection ("[1001] …"), the users, defaults and pilot
// tables ("[1007] …"), the administrator password (five attempts), then the users window until
// it closes. Returns the exit code.
int RunAccessProgram(int argc, char **argv);

}  // namespace twq::access
