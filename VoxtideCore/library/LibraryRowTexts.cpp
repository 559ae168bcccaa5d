/*
 * Builds the short texts of library rows from a record and the lists of courses and notebooks.
 * Most of them collect the parts that apply and join them with one shared separator, so an absent
 * part leaves no stray dot behind. The place of an item is looked up by ID in one function, which
 * the recording and note details share. Nothing is kept between calls, and no function changes its
 * arguments.
 */
#include "library/LibraryRowTexts.h"

#include "foundation/LocaleDateText.h"
#include "foundation/MomentText.h"
#include "model/LanguageCode.h"
#include "model/TrimmedText.h"
#include "recordings/RecordingTitles.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString rowPartSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString recordingAccessibilityLabel(const Recording &recording, const QLocale &locale)
{
    const QString date = LocaleDateText::forLocale(locale).dateAndTime(recording.createdAt);
    if (std::optional<QString> title = recordingTitle(recording))
        return *title + QStringLiteral(", ") + date;
    return date;
}

QString compactTimestamp(const QDateTime &at, const QTimeZone &timeZone)
{
    // Checked first so that an invalid date gives an empty text and is never converted to a zone.
    if (!at.isValid())
        return QString();
    // A format string is read by Qt in the C locale and the Gregorian calendar.
    return at.toTimeZone(timeZone).toString(QStringLiteral("yyyy.MM.dd HH:mm"));
}

std::optional<QString> containerPath(const std::optional<QString> &courseSpaceID,
                                     const std::optional<QString> &notebookID,
                                     const std::vector<RemoteCourseSpace> &courseSpaces,
                                     const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    // An empty ID counts as no course at all, the same as an absent one.
    if (!courseSpaceID || courseSpaceID->isEmpty())
        return std::nullopt;
    const auto course = std::find_if(courseSpaces.begin(), courseSpaces.end(),
                                     [&](const RemoteCourseSpace &space) { return space.id == *courseSpaceID; });
    if (course == courseSpaces.end())
        return std::nullopt;
    if (notebookID && !notebookID->isEmpty()) {
        // A notebook is looked for only under the item's own course. If the item names course A
        // and its notebook is listed under course B, the text is A's name alone.
        const auto notebooks = notebooksByCourse.constFind(*courseSpaceID);
        if (notebooks != notebooksByCourse.constEnd()) {
            for (const RemoteNotebook &notebook : *notebooks) {
                if (notebook.id == *notebookID)
                    return course->name + QStringLiteral(" \u203A ") + notebook.name;
            }
        }
    }
    return course->name;
}

QString recordingRowDetail(const Recording &recording, bool includesPlacement,
                           const std::vector<RemoteCourseSpace> &courseSpaces,
                           const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    QStringList targets;
    targets.reserve(qsizetype(recording.targetLanguages.size()));
    for (const LanguageCode language : recording.targetLanguages)
        targets.append(nativeName(language));
    QString detail = momentText(recording.durationMs) + rowPartSeparator + nativeName(recording.sourceLanguage)
                     + QStringLiteral(" \u2192 ") + targets.join(QStringLiteral(", "));
    // A place that cannot be resolved adds neither its text nor a separator, so the detail then
    // ends with the target languages.
    if (includesPlacement) {
        if (std::optional<QString> place =
                containerPath(recording.courseSpaceId, recording.notebookId, courseSpaces, notebooksByCourse))
            detail += rowPartSeparator + *place;
    }
    return detail;
}

QString noteRowDetail(const Note &note, bool includesPlacement, const std::vector<RemoteCourseSpace> &courseSpaces,
                      const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse, const QLocale &locale)
{
    QStringList parts;
    // The offset is shown even when the recording is unavailable, since it is stored in the note's
    // own anchor.
    if (note.anchor) {
        const QString link = note.anchor->recordingUnavailable ? QStringLiteral("Recording unavailable")
                                                               : QStringLiteral("Recording");
        parts.append(link + rowPartSeparator + momentText(note.anchor->recordingOffsetMs));
    }
    if (includesPlacement) {
        if (std::optional<QString> place = containerPath(note.courseSpaceId, note.notebookId, courseSpaces,
                                                         notebooksByCourse))
            parts.append(*place);
    }
    parts.append(QStringLiteral("Edited ") + LocaleDateText::forLocale(locale).dateAndTime(note.updatedAt));
    // The edited part is always present, so this text is never empty; a note with no anchor and no
    // place shows that part alone.
    return parts.join(rowPartSeparator);
}

QString noteRowTitle(const Note &note)
{
    return note.title.isEmpty() ? QStringLiteral("Untitled note") : note.title;
}

QString noteRowSystemImage(const Note &note)
{
    return note.anchor ? QStringLiteral("link") : QStringLiteral("note.text");
}

QString recordingKeywordsAndPlacement(const Recording &recording, const std::optional<QString> &placement)
{
    QStringList parts;
    // The joined text is tested, not the list, so a list holding a single empty keyword adds no
    // part either.
    const QString keywords = recording.keywords.join(rowPartSeparator);
    if (!keywords.isEmpty())
        parts.append(keywords);
    if (placement && !placement->isEmpty())
        parts.append(*placement);
    return parts.join(rowPartSeparator);
}

QString recordingModeText(const Recording &recording)
{
    return recording.targetLanguages.empty() ? QStringLiteral("\u8F6C\u5199") : QStringLiteral("\u7FFB\u8BD1");
}

QString recordingNamingText()
{
    return QStringLiteral("Naming\u2026");
}

QString recordingRowSecondLine(const Recording &recording, const QString &summary,
                               const std::optional<QString> &placement)
{
    const bool naming = recording.titleStatus == RecordingTitleStatus::pending;
    QStringList parts;
    // An untitled recording returns early, without category, mode, keywords or duration. The line
    // is empty when there is no summary and no title is pending.
    if (!recordingTitle(recording)) {
        if (!summary.isEmpty())
            parts.append(summary);
        if (naming)
            parts.append(recordingNamingText());
        return parts.join(rowPartSeparator);
    }
    // Order matters from here on, as the line is read out from left to right. A pending recording
    // with category "Lecture", one target language and no keywords or place gives "Lecture", the
    // translation word, "Naming…" and the duration.
    if (recording.category && !recording.category->isEmpty())
        parts.append(*recording.category);
    parts.append(recordingModeText(recording));
    // This part is already joined with the same separator, so nesting it still reads as one flat
    // list: keywords "a" and "b" with the place "Physics" give "a · b · Physics".
    if (const QString keywords = recordingKeywordsAndPlacement(recording, placement); !keywords.isEmpty())
        parts.append(keywords);
    if (naming)
        parts.append(recordingNamingText());
    parts.append(momentText(recording.durationMs));
    return parts.join(rowPartSeparator);
}

std::optional<QString> renamedContainerName(const QString &typed, const QString &current)
{
    std::optional<QString> name = nonBlankTrimmed(typed);
    // Only the typed name is trimmed, and the comparison is exact. With the current name
    // "Physics", typing " Physics " saves nothing, while "physics" is saved as a new name.
    if (!name || *name == current)
        return std::nullopt;
    return name;
}
