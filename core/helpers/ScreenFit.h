#pragma once

class QWidget;

namespace twq::core::helpers {

// Shrinks and moves a top-level window so that it lies wholly on the available area (without
// panels and task bars) of the screen that holds its centre, or the primary screen when none
// does: a size saved on a larger screen or at another display scale, or a position on a screen
// since removed, never leaves the window out of reach. The window's minimum size still wins on
// a screen smaller than that.
void keepOnScreen(QWidget *window);

}  // namespace twq::core::helpers
