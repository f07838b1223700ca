/*
 * Lets a test start a child process without root's privileges, and opens a test folder to every
 * user with mode 0777. When the effective user is root, the child drops its supplementary groups,
 * then its group, then its user to kNobody between fork and exec, and exits with 126 if any step
 * fails.
 */
#include "testsupport/OtherUser.h"

#include <QFile>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twq::testsupport {

namespace {
constexpr uid_t kNobody = 65534;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

void runAsOtherUser(QProcess &process)
{
    if (!runningAsRoot())
        return;
    process.setChildProcessModifier([] {
        // Only async-signal-safe calls here: this runs between fork and exec.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(126);
    });
}

void openFolderToOthers(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0777);
}

}  // namespace twq::testsupport
