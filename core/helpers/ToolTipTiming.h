#pragma once

namespace twq::core::helpers {

// How long a control's popup hint stays on screen, for the whole program. Qt's own rule keeps a
// hint for ten seconds plus a little per character; a program that wants a fixed time calls this
// once after the application object exists. Hints switched off program-wide stay off.
void setToolTipDuration(int milliseconds);

}  // namespace twq::core::helpers
