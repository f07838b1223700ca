#pragma once

#include <QString>

class QProcess;

namespace twq::testsupport {

// Tests run as root in CI, and root passes every permission check. A process started after
// this call runs as the unprivileged user "nobody" instead, so that file-permission cases
// behave as they do for an ordinary user. When the tests do not run as root the process runs as
// the same user, for whom the permissions apply anyway.
void runAsOtherUser(QProcess &process);
bool runningAsRoot();

// Lets the other user into a folder made by the test (QTemporaryDir makes them 0700).
void openFolderToOthers(const QString &folder);

}  // namespace twq::testsupport
