/*
 * Composes the sentences and detail lines shown for deleted courses, notebooks, recordings and
 * notes, and for restoring them. Small builders feed larger ones: one list of counted parts serves
 * the counts line, the notice after a deletion and the question before it, and the row builder
 * picks the detail function that fits its item. An empty optional means that there is no line to
 * show, so callers append a line only when it has a value. Variants are tested one alternative at
 * a time and the last is taken with std::get, so a new alternative needs a branch in those chains.
 */
#include "library/LibraryTrashTexts.h"

#include "foundation/LocaleDateText.h"
#include "library/LibraryRowTexts.h"
#include "model/Defaults.h"

#include <algorithm>

namespace {

const QString partSeparator = QStringLiteral(" \u00B7 ");
const QString notebookWord = QStringLiteral("notebook");
const QString noteWord = QStringLiteral("note");
const QString recordingWord = QStringLiteral("recording");

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// "In a deleted course" for an item of a group whose container is not listed, else "In
// deleted " and its name; nothing for an item deleted on its own.
std::optional<QString> groupLine(const std::optional<QString> &trashGroupId, const RemoteTrashedContainer *container)
{
    if (!trashGroupId)
        return std::nullopt;
    return container ? QStringLiteral("In deleted ") + container->name : QStringLiteral("In a deleted course");
}

} // namespace

QString countedWord(qint64 count, const QString &word)
{
    // The plural is formed by adding "s" and nothing else, so a word passed in must take that
    // plural. Only exactly 1 stays singular: 0 gives "0 notes".
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString joinedList(const QStringList &parts)
{
    // value(0) gives an empty string for an empty list, where first() and last() below need at
    // least one element.
    if (parts.size() < 2)
        return parts.value(0);
    // For a, b and c, first(2) joins to "a, b" and the result is "a, b and c"; for two parts there
    // is no comma, just "a and b".
    return parts.first(parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

// What a course (its notebooks, notes and recordings) or a notebook (its notes and
// recordings) holds, each part counted.
QStringList containerParts(LibraryContainerKind kind, qint64 notebooks, qint64 notes, qint64 recordings)
{
    QStringList parts;
    // The notebooks argument is ignored for a notebook, so callers can pass whatever count they
    // hold. The order of the parts is the order in which they are read in every text built from
    // them.
    if (kind == LibraryContainerKind::courseSpace)
        parts.append(countedWord(notebooks, notebookWord));
    parts.append(countedWord(notes, noteWord));
    parts.append(countedWord(recordings, recordingWord));
    return parts;
}

QString deviceWord(LibraryDevice device)
{
    switch (device) {
    case LibraryDevice::mac:
        return QStringLiteral("computer");
    case LibraryDevice::iPhone:
        return QStringLiteral("iPhone");
    case LibraryDevice::iPad:
        return QStringLiteral("iPad");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new device is added without a word.
    return QStringLiteral("computer");
}

QString containerCountsLine(const LibraryCounts &counts, LibraryContainerKind kind)
{
    return containerParts(kind, counts.notebooks, counts.notes, counts.recordings).join(partSeparator);
}

std::optional<QString> alreadyTrashedLine(const std::optional<LibraryCounts::AlreadyTrashed> &alreadyTrashed)
{
    if (!alreadyTrashed)
        return std::nullopt;
    const qint64 total = alreadyTrashed->notebooks + alreadyTrashed->notes + alreadyTrashed->recordings;
    // Counts that are present but add up to zero give no line, just like absent counts. One
    // notebook, two notes and no recordings give "3 deleted earlier…".
    if (total <= 0)
        return std::nullopt;
    return QString::number(total) + QStringLiteral(" deleted earlier stay in Recently Deleted after restore");
}

QString trashedGroupNotice(LibraryContainerKind kind, const LibraryCounts &counts)
{
    const LibraryCounts::AlreadyTrashed before = counts.alreadyTrashed.value_or(LibraryCounts::AlreadyTrashed{});
    // The container's counts include what was deleted before it, so the earlier part is
    // subtracted: 8 notes with 2 deleted earlier are announced as 6. The floor of 0 keeps a larger
    // earlier count from showing a negative number: 1 and 3 give 0, not -2.
    const auto moved = [](qint64 count, qint64 earlier) { return std::max<qint64>(count - earlier, 0); };
    const QStringList parts = containerParts(kind, moved(counts.notebooks, before.notebooks),
                                             moved(counts.notes, before.notes),
                                             moved(counts.recordings, before.recordings));
    const bool course = kind == LibraryContainerKind::courseSpace;
    return (course ? QStringLiteral("The course") : QStringLiteral("The notebook")) + QStringLiteral(" and its ")
           + joinedList(parts) + QStringLiteral(" moved to Recently Deleted. You can restore them for 30 days.");
}

LibraryCounts libraryCounts(const QString &courseSpaceID, const std::optional<QString> &notebookID,
                            const std::vector<Recording> &recordings, const std::vector<Note> &notes,
                            const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    LibraryCounts counts;
    if (!notebookID) {
        // constFind looks the course up without copying its list of notebooks. A course with no
        // entry counts as having 0 notebooks.
        const auto notebooks = notebooksByCourse.constFind(courseSpaceID);
        counts.notebooks = notebooks == notebooksByCourse.cend() ? 0 : qint64(notebooks->size());
    }
    // Without a notebook the course alone decides, so notes from all its notebooks count; with
    // one, both ids must match.
    counts.notes = std::ranges::count_if(notes, [&](const Note &note) {
        return note.courseSpaceId == courseSpaceID && (!notebookID || note.notebookId == *notebookID);
    });
    counts.recordings = std::ranges::count_if(recordings, [&](const Recording &recording) {
        // Past the || notebookID holds a value, so a recording without a notebook does not equal
        // it. Such a recording still counts for its course.
        return recording.courseSpaceId == courseSpaceID && (!notebookID || recording.notebookId == notebookID);
    });
    return counts;
}

QString containerDeletionMessage(LibraryContainerKind kind, qint64 notebooks, qint64 notes, qint64 recordings)
{
    const bool course = kind == LibraryContainerKind::courseSpace;
    // A notebook with 4 notes and 1 recording reads "This moves the notebook and the 4 notes and 1
    // recording currently in it to…".
    return QStringLiteral("This moves the ") + (course ? QStringLiteral("course") : QStringLiteral("notebook"))
           + QStringLiteral(" and the ") + joinedList(containerParts(kind, notebooks, notes, recordings))
           + QStringLiteral(" currently in it to Recently Deleted on all your devices. They are deleted permanently "
                            "after 30 days. Items already in Recently Deleted keep their own dates.");
}

bool typedNameMatches(const QString &typed, const QString &name)
{
    const QString trimmedName = name.trimmed();
    // A blank name has to fail here, or an empty input field would match it and confirm the
    // deletion. Both sides are brought to normalization form C because the same accented letter
    // can be one code point or a letter followed by a combining mark: "é" typed either way
    // matches, while "e" does not.
    return !trimmedName.isEmpty()
           && typed.trimmed().normalized(QString::NormalizationForm_C) == trimmedName.normalized(QString::NormalizationForm_C);
}

QString permanentRemovalLine(const QDateTime &date, const QLocale &locale)
{
    return QStringLiteral("Removed permanently by ") + LocaleDateText::forLocale(locale).date(date);
}

QStringList trashedContainerDetails(const RemoteTrashedContainer &container, const QLocale &locale)
{
    QStringList lines{containerCountsLine(container.counts, container.kind)};
    // A course gets no origin line even if a parent name is set, and a notebook without a parent
    // name simply has one line fewer.
    if (container.kind == LibraryContainerKind::notebook && container.parentName)
        lines.append(QStringLiteral("From ") + *container.parentName);
    // Both dates share one line, joined by the same separator as the counts above.
    lines.append(QStringLiteral("Deleted ") + LocaleDateText::forLocale(locale).date(container.trashedAt)
                 + partSeparator + permanentRemovalLine(container.purgeAfter, locale));
    if (std::optional<QString> earlier = alreadyTrashedLine(container.counts.alreadyTrashed))
        lines.append(*earlier);
    return lines;
}

QStringList trashedRecordingDetails(const Recording &recording, const RemoteTrashedContainer *container,
                                    const QLocale &locale)
{
    QStringList lines{recordingRowDetail(recording, false, {}, {})};
    if (std::optional<QString> group = groupLine(recording.trashGroupId, container))
        lines.append(*group);
    // The recording's own removal date wins over that of the container it was deleted with. With
    // neither, the line is left out.
    if (recording.purgeAfter)
        lines.append(permanentRemovalLine(*recording.purgeAfter, locale));
    else if (container)
        lines.append(permanentRemovalLine(container->purgeAfter, locale));
    return lines;
}

QStringList trashedNoteDetails(const Note &note, const RemoteTrashedContainer *container, const QLocale &locale)
{
    QStringList lines;
    if (note.trashedAt)
        lines.append(QStringLiteral("Deleted ") + LocaleDateText::forLocale(locale).dateAndTime(*note.trashedAt));
    if (std::optional<QString> group = groupLine(note.trashGroupId, container))
        lines.append(*group);
    // The removal date of a note comes from its container alone, so a note deleted on its own, or
    // whose container is not listed, shows no such line.
    if (container)
        lines.append(permanentRemovalLine(container->purgeAfter, locale));
    return lines;
}

TrashedRowContent trashedRowContent(const LibraryTrashedItem &item,
                                    const std::vector<RemoteTrashedContainer> &trashedContainers, bool canRestoreGroup,
                                    const QLocale &locale)
{
    // Worked out before the branches because each kind of row carries its actions.
    const TrashedItemActions actions = trashedItemActions(item, trashedContainers, canRestoreGroup);
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&item)) {
        const bool notebook = container->kind == LibraryContainerKind::notebook;
        return {notebook ? QStringLiteral("book.closed") : QStringLiteral("folder"), container->name,
                trashedContainerDetails(*container, locale), actions};
    }
    if (const auto *recording = std::get_if<Recording>(&item)) {
        // The lookup may give null, for instance for a group that is not listed; the detail
        // functions accept that and word the group without a name.
        const RemoteTrashedContainer *container = trashedContainerOfGroup(recording->trashGroupId, trashedContainers);
        return {QStringLiteral("waveform"), LocaleDateText::forLocale(locale).dateAndTime(recording->createdAt),
                trashedRecordingDetails(*recording, container, locale), actions};
    }
    // std::get throws if the item is anything but a note, so kinds other than the two tested above
    // must not reach this line.
    const Note &note = std::get<Note>(item);
    const RemoteTrashedContainer *container = trashedContainerOfGroup(note.trashGroupId, trashedContainers);
    return {QStringLiteral("note.text"), noteRowTitle(note), trashedNoteDetails(note, container, locale), actions};
}

std::optional<LibraryRestoreRequest> LibraryRestoreRequest::fromConflict(const NoteConflictSnapshot &snapshot)
{
    if (!needsDestination(snapshot.reason))
        return std::nullopt;
    // The flag is true only for a tombstoned course; other accepted reasons store false. The
    // wording of message() does not depend on it for conflicts, since that reads the reason
    // itself.
    return LibraryRestoreRequest{snapshot, snapshot.reason == NoteConflictReason::containerTombstoned};
}

QString LibraryRestoreRequest::id() const
{
    // The prefix keeps the ids of different kinds apart: a recording and a note that both have the
    // id 7 become "recording-7" and "note-7".
    if (const auto *recording = std::get_if<Recording>(&item))
        return QStringLiteral("recording-") + recording->id;
    if (const auto *note = std::get_if<Note>(&item))
        return QStringLiteral("note-") + note->id;
    return QStringLiteral("conflict-") + std::get<NoteConflictSnapshot>(item).id;
}

QString LibraryRestoreRequest::title(const QLocale &locale) const
{
    if (const auto *recording = std::get_if<Recording>(&item))
        return QStringLiteral("Restore the recording from ")
               + LocaleDateText::forLocale(locale).dateAndTime(recording->createdAt);
    if (const auto *note = std::get_if<Note>(&item))
        return QStringLiteral("Restore ") + quoted(noteRowTitle(*note));
    // The title comes from the snapshot's local version, the one the user is asked to keep.
    return QStringLiteral("Keep your changes to ") + quoted(noteRowTitle(std::get<NoteConflictSnapshot>(item).local));
}

QString LibraryRestoreRequest::message(LibraryDevice device) const
{
    // Conflicts are answered completely in this branch, so originalDeleted below matters only for
    // recordings and notes.
    if (const auto *conflict = std::get_if<NoteConflictSnapshot>(&item)) {
        QString reason;
        switch (conflict->reason) {
        case NoteConflictReason::containerTrashed:
            reason = QStringLiteral("Its course was moved to Recently Deleted on another device.");
            break;
        case NoteConflictReason::containerTombstoned:
            reason = QStringLiteral("Its course was deleted permanently on another device.");
            break;
        default:
            reason = QStringLiteral("Its course is no longer available.");
            break;
        }
        return reason + QStringLiteral(" Choose where to keep the version on this ") + deviceWord(device)
               + QStringLiteral(".");
    }
    // Tests whether the flag is set, not its value: unset means the user chose to restore
    // elsewhere, and the dereference below is valid only after this check.
    if (!originalDeleted)
        return QStringLiteral("It leaves its deleted course and goes to the course you choose.");
    return *originalDeleted ? QStringLiteral("Its course was permanently deleted.")
                            : QStringLiteral("Its course is in Recently Deleted.");
}

std::optional<QString> LibraryRestoreRequest::notebookCreationNotice() const
{
    // The text states that the course has no notebooks without checking it, so the caller must ask
    // for it only for such a course. The verb then depends on whether a deleted note is restored
    // or a conflicting version is kept.
    if (std::holds_alternative<Recording>(item))
        return std::nullopt;
    const QString action = std::holds_alternative<Note>(item) ? QStringLiteral("Restoring")
                                                              : QStringLiteral("Keeping it here");
    return QStringLiteral("This course has no notebooks. ") + action + QStringLiteral(" creates ")
           + quoted(Defaults::WorkbenchModel::notebookName()) + QStringLiteral(" in it.");
}

QString LibraryPermanentDeletion::id() const
{
    // A notebook and a course share the "container-" prefix, as both are held as the same type.
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&item))
        return QStringLiteral("container-") + container->id;
    return QStringLiteral("recording-") + std::get<Recording>(item).id;
}

std::optional<QString> restoreFailureMessage(const LibraryRestoreOutcome &outcome,
                                             const std::optional<QString> &fallback)
{
    // The fallback is used only for the failed outcome; the others have fixed texts that it does
    // not override. An empty result for restored and gone tells the caller that there is nothing
    // to report.
    switch (outcome.kind) {
    case LibraryRestoreOutcome::Kind::restored:
    case LibraryRestoreOutcome::Kind::gone:
        return std::nullopt;
    case LibraryRestoreOutcome::Kind::purgeInProgress:
        return QStringLiteral("Being deleted. It can no longer be restored.");
    case LibraryRestoreOutcome::Kind::failed:
        return fallback.value_or(QStringLiteral("Couldn't restore it. Try again."));
    case LibraryRestoreOutcome::Kind::needsDestination:
        return outcome.originalDeleted ? QStringLiteral("That course was permanently deleted. Choose another.")
                                       : QStringLiteral("That course is in Recently Deleted too. Choose another.");
    }
    return std::nullopt;
}
