#pragma once

#include <functional>

namespace twq::aircraft::squawkwindows {

// What the squawk windows ask before a command: the permission test of the user session (it
// shows the refusal itself). Without one every command is refused.
using PermissionCheck = std::function<bool(int permissionCode)>;

}  // namespace twq::aircraft::squawkwindows
