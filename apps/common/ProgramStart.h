#pragma once

#include <QString>

namespace twq::app {

// Answers "--version" on standard output when asked (no display needed) and returns true;
// the caller then exits with 0.
bool handleVersionRequest(int argc, char **argv, const QString &title);

// Runs a program whose windows are not there yet: a main window with its caption.
int runPlainWindow(int argc, char **argv, const QString &title);

} // namespace twq::app
