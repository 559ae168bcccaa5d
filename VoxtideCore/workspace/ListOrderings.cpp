/*
 * Sorts the workbench's lists and picks the most recently updated notebook. Two templates carry
 * the shared work, one comparing names through a collator and one comparing a date that the
 * caller's function picks from an element; recordings and trashed notes need comparisons of their
 * own.
 */
#include "workspace/ListOrderings.h"

#include "model/ScalarValueOrder.h"

#include <QCollator>
#include <algorithm>

namespace {

template <typename T>
void sortByName(std::vector<T> &items, const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&collator](const T &a, const T &b) { return collator.compare(a.name, b.name) < 0; });
}

template <typename T, typename Date>
void sortNewestFirst(std::vector<T> &items, Date date)
{
    std::stable_sort(items.begin(), items.end(), [&date](const T &a, const T &b) { return date(a) > date(b); });
}

} // namespace

void sortRecordingsNewestFirst(std::vector<Recording> &recordings)
{
    // Sorting small keys instead of the recordings leaves the recordings in place until their
    // order is known; index leads back to the original element.
    struct Key
    {
        QDateTime createdAt;
        // Composed, so that two spellings of the same id compare equal.
        QString id;
        std::size_t index;
    };
    // Each id is normalised once here rather than on every comparison.
    std::vector<Key> keys;
    keys.reserve(recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const Recording &recording = recordings[i];
        keys.push_back({recording.createdAt, recording.id.normalized(QString::NormalizationForm_C), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return compareByScalarValues(a.id, b.id) < 0;
    });

    std::vector<Recording> sorted;
    sorted.reserve(recordings.size());
    // Each index occurs in exactly one key, so no recording is moved from twice.
    for (const Key &key : keys)
        sorted.push_back(std::move(recordings[key.index]));
    recordings = std::move(sorted);
}

void sortCourseSpacesByName(std::vector<RemoteCourseSpace> &courseSpaces, const QLocale &locale)
{
    sortByName(courseSpaces, locale);
}

void sortNotebooksByName(std::vector<RemoteNotebook> &notebooks, const QLocale &locale)
{
    sortByName(notebooks, locale);
}

void sortNotesByOptionalDateNewestFirst(std::vector<Note> &notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        // A missing date counts as older than any date: a dated note against an undated one gives
        // true, the reverse false. Two undated notes give false both ways, so they rank as equal,
        // and the dates are dereferenced only when both exist.
        if (!a.trashedAt || !b.trashedAt)
            return a.trashedAt.has_value() && !b.trashedAt.has_value();
        return *a.trashedAt > *b.trashedAt;
    });
}

void sortNotesByUpdatedAtNewestFirst(std::vector<Note> &notes)
{
    sortNewestFirst(notes, [](const Note &note) -> const QDateTime & { return note.updatedAt; });
}

void sortRevisionsNewestFirst(std::vector<NoteRevisionSnapshot> &revisions)
{
    sortNewestFirst(revisions,
                    [](const NoteRevisionSnapshot &revision) -> const QDateTime & { return revision.recordedAt; });
}

// The result points into the caller's vector, so it must not be used after that vector is
// destroyed or reallocates.
const RemoteNotebook *latestUpdatedNotebook(const std::vector<RemoteNotebook> &notebooks)
{
    const auto latest = std::ranges::max_element(notebooks, [](const RemoteNotebook &a, const RemoteNotebook &b) {
        return a.updatedAt != b.updatedAt ? a.updatedAt < b.updatedAt : a.id < b.id;
    });
    return latest == notebooks.end() ? nullptr : &*latest;
}
