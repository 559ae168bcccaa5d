#pragma once

#include <QString>
#include <optional>

// A refusal's "message" as the sign-in services wrote it, trimmed of white space and line
// breaks, when it is fit to show: 1 to 300 characters (user-perceived ones). nullopt
// otherwise; the caller then shows its own text.
[[nodiscard]] std::optional<QString> shownServerMessage(const std::optional<QString> &message);
