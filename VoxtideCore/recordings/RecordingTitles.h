#pragma once

#include "model/Recording.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The titles a recording is shown under. Pure functions of their arguments; the callers
// pass the present moment and the user's locale. Times are read in the local time zone and
// written in the locale's own order (foundation/LocaleDateText).

// The title trimmed of white space and line breaks; none when absent or blank.
[[nodiscard]] std::optional<QString> recordingTitle(const Recording &recording);

// A title made from when the recording was made, relative to `now`: "Today 2:07 PM",
// "Yesterday 9:30 AM", "Mar 5, 2:07 PM" within the year, "Mar 5, 2024" before it.
[[nodiscard]] QString recordingDefaultTitle(const Recording &recording, const QDateTime &now,
                                            const QLocale &locale = QLocale());

// recordingTitle(), else recordingDefaultTitle(): what a window or row calls the recording.
[[nodiscard]] QString recordingDisplayTitle(const Recording &recording, const QDateTime &now,
                                            const QLocale &locale = QLocale());

// recordingTitle(), else the date and time it was made ("Mar 5, 2025, 2:07 PM"): the name a
// rename starts from.
[[nodiscard]] QString recordingTitleOrDate(const Recording &recording, const QLocale &locale = QLocale());
