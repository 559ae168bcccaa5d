#pragma once

#include <QDateTime>
#include <QString>

// The relative "Updated …" text of a label that shows when something was last updated:
// "Updated just now" up to 4 s (and for a time in the future), then whole seconds,
// minutes or hours ("Updated 5 s ago", "Updated 1 min ago", "Updated 2 h ago").
[[nodiscard]] QString updatedAgoText(const QDateTime &since, const QDateTime &now);
