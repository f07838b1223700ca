#pragma once

#include <QString>

#include <optional>

namespace twq::text {

// The one reading of a yes-or-no text, wherever one is read (settings files, seed files, logical
// fields): "1"/"0", "true"/"false", "yes"/"no", "on"/"off" and the xBase letters "T"/"F",
// "Y"/"N", in any case, blanks around ignored. Nothing for any other text.
std::optional<bool> parseBoolText(const QString &text);

}  // namespace twq::text
