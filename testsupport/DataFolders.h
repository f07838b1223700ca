#pragma once

#include <QString>

namespace twq::testsupport {

// Makes `folder` (created when missing) a working data folder as a new installation gets it from
// the shipped core data and structure file. The first call of a test process builds one the
// slow way; later calls copy its files, so every test can start from a fresh folder cheaply.
// False when the folder could not be made.
bool makeDataFolder(const QString &folder);

}  // namespace twq::testsupport
