#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace twq::access {

// The administrator password at start: caption "Tarnwick Access", one upper-case box of at most
// 15 characters shown as "*". Nothing for Cancel.
std::optional<QString> askAdminPassword(QWidget *parent = nullptr);

// A new password typed twice in upper-case boxes shown as "*"; OK is taken only when both
// agree and are not empty. The boxes are emptied before the dialog goes. Nothing for Cancel.
std::optional<QString> askNewPassword(const QString &caption, QWidget *parent = nullptr);

}  // namespace twq::access
