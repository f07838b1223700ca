#pragma once

#include "core/datamodule/TdmOps.h"

namespace twq::apps {

// The data module's way to the user in the program: the shared message helpers (so tests can
// answer them through a prompter), the system beep and the hourglass cursor.
core::DataModuleUi programUi();

}  // namespace twq::apps
