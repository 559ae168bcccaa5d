#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

// The short texts every list describes a recording or a note with: the library pages, the
// sidebar, the Recently Deleted rows, the context menus. Pure functions of their arguments;
// dates are written in the given locale (the user's by default) in the local time zone.
// The titles themselves are recordings/RecordingTitles (recordingTitle, recordingTitleOrDate,
// recordingDisplayTitle); the control-character check of names is recordings/RecordingName.

// The title, ", " and the date and time the recording was made; the date and time alone
// without a title. What a screen reader hears for a recording's row.
[[nodiscard]] QString recordingAccessibilityLabel(const Recording &recording, const QLocale &locale = QLocale());

// "2025.03.05 14:07" in the given zone, whatever the user's locale and calendar; the empty
// text for an invalid date.
[[nodiscard]] QString compactTimestamp(const QDateTime &at, const QTimeZone &timeZone);

// Where an item lives: "Course › Notebook", the course's name alone when the notebook is not
// given or not known, none when the course is not given (or empty) or not known.
[[nodiscard]] std::optional<QString>
containerPath(const std::optional<QString> &courseSpaceID, const std::optional<QString> &notebookID,
              const std::vector<RemoteCourseSpace> &courseSpaces,
              const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// "04:10 · English → 普通话, Español", then " · " and the place when asked for and known.
[[nodiscard]] QString recordingRowDetail(const Recording &recording, bool includesPlacement,
                                         const std::vector<RemoteCourseSpace> &courseSpaces,
                                         const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// "Recording · 04:10" (or "Recording unavailable · 04:10") for a note linked to a moment, the
// place when asked for and known, and "Edited " with the date and time, joined with " · ".
[[nodiscard]] QString noteRowDetail(const Note &note, bool includesPlacement,
                                    const std::vector<RemoteCourseSpace> &courseSpaces,
                                    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse,
                                    const QLocale &locale = QLocale());

// The title a note's row shows: its own, or "Untitled note" when it has no characters (a
// title of spaces is shown as it is).
[[nodiscard]] QString noteRowTitle(const Note &note);

// The symbol of a note's row: "link" for a note linked to a moment of a recording (even one
// that is gone), else "note.text".
[[nodiscard]] QString noteRowSystemImage(const Note &note);

// The second line of a titled recording's row: its keywords and its place, the parts that
// are not empty joined with " · "; the empty text when there is neither.
[[nodiscard]] QString recordingKeywordsAndPlacement(const Recording &recording,
                                                    const std::optional<QString> &placement);

// The word of a recording's mode capsule: "翻译" when it is translated into at least one
// language, else "转写".
[[nodiscard]] QString recordingModeText(const Recording &recording);

// "Naming…": what a recording's row shows while the service is still choosing its title.
[[nodiscard]] QString recordingNamingText();

// The second line of a recording's row in the words and order it is shown, for a screen
// reader: with a title, the category, the mode word, the keywords and place, "Naming…"
// while the title is pending and the duration; without one, `summary` and "Naming…" while
// pending. The parts are joined with " · ".
[[nodiscard]] QString recordingRowSecondLine(const Recording &recording, const QString &summary,
                                             const std::optional<QString> &placement);

// The name an inline rename of a course or notebook saves: the typed name trimmed, when it is
// not empty and differs from the current name; none when there is nothing to save.
[[nodiscard]] std::optional<QString> renamedContainerName(const QString &typed, const QString &current);
