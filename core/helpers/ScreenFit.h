#pragma once

class QString;
class QWidget;

namespace twq::ini {
class IniFile;
}

namespace twq::core::helpers {

// Shrinks and moves a top-level window so that it lies wholly on the available area (without
// panels and task bars) of the screen that holds its centre, or the primary screen when none
// does: a size saved on a larger screen or at another display scale, or a position on a screen
// since removed, never leaves the window out of reach. The window's minimum size still wins on
// a screen smaller than that.
void keepOnScreen(QWidget *window);

// A window's place in a section of a settings file ("Left", "Top", "Width", "Height"). Restoring
// moves the window to the stored place, when one is stored, and keeps it on the screen; the
// size is each window's own business (defaults and least sizes differ). Saving stores the
// normal geometry, so a maximised window comes back at its normal place and size.
void restoreWindowPosition(const ini::IniFile &ini, const QString &section, QWidget *window);
void saveWindowPlacement(ini::IniFile &ini, const QString &section, const QWidget *window);

}  // namespace twq::core::helpers
