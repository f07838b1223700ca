#pragma once

#include <QString>

class QWidget;

namespace twq::core::helpers {

// The small stay-on-top progress window of long tasks (connecting, checking, importing,
// archiving). One at a time, process-wide; every setter does nothing while none is shown.
class WorkingWindow
{
public:
    enum class Animation { None, FindComputer, FindFile, CopyFile, DeleteFile };

    // Creates and shows the window (replacing one already shown). The status line is shown only
    // when given, the progress bar (at 0) and the "Abort" button only when asked.
    static void show(const QString &caption, const QString &status = QString(), bool withProgress = false,
                     Animation animation = Animation::None, bool withAbort = false);
    static void close();
    static void setCaption(const QString &caption);
    static void setStatus(const QString &status);
    static void setProgress(int percent);
    // True once "Abort" was pressed; false when no window is shown.
    static bool cancelled();

    static bool isShown();
    static QWidget *window();  // the window shown, for tests; nullptr when none
};

}  // namespace twq::core::helpers
