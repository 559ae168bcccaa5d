/*
 * Keeps a folded search key for each recording and note, and answers queries by handing those
 * keys, in the order of the list given, to the shared matchers. update() compares the library with
 * the cached entries, folds what differs, drops what is gone and then rebuilds the ordered lists
 * that searches read first. Searches leave the cache untouched and recognise an item by its id
 * alone, so a changed record is found by its old text until update() has run. Query and keys are
 * folded with the same stored locale, which is why a new locale empties the cache.
 */
#include "library/LibrarySearchIndex.h"

#include "foundation/IdleThreadsFor.h"
#include "library/LibrarySearchText.h"
#include "library/NoteSearch.h"

#include <QSet>

#include <deque>
#include <numeric>

namespace {

// The names a recording is found by, as recordingSearchTexts() looks them up: the first
// course with its id, and the notebook among its course's notebooks even when the course
// itself is not listed.
struct PlaceNames
{
    std::optional<QString> course;
    // Set independently of the course name, so either can be present without the other.
    std::optional<QString> notebook;
};

class PlaceNameLookup final
{
public:
    // Keeps a reference to the index's notebooks, so the lookup must not outlive that index.
    // QHash::insert replaces an existing value, hence the contains() test: of two courses with id
    // "c1" named "A" and then "B", "A" stays.
    explicit PlaceNameLookup(const LibraryIndex &index)
        : m_notebooksByCourse(index.notebooksByCourse)
    {
        for (const RemoteCourseSpace &course : index.courseSpaces)
            if (!m_courseNames.contains(course.id))
                m_courseNames.insert(course.id, course.name);
    }

    [[nodiscard]] PlaceNames of(const Recording &recording) const
    {
        PlaceNames names;
        if (!recording.courseSpaceId)
            return names;
        const auto course = m_courseNames.constFind(*recording.courseSpaceId);
        if (course != m_courseNames.cend())
            names.course = *course;
        const auto notebooks = m_notebooksByCourse.constFind(*recording.courseSpaceId);
        if (recording.notebookId && notebooks != m_notebooksByCourse.cend()) {
            for (const RemoteNotebook &notebook : *notebooks) {
                if (notebook.id == *recording.notebookId) {
                    names.notebook = notebook.name;
                    break;
                }
            }
        }
        return names;
    }

private:
    QHash<QString, QString> m_courseNames;
    const QHash<QString, std::vector<RemoteNotebook>> &m_notebooksByCourse;
};

// Returns nothing for a recording with its own transcript, so a change in its detail copy alone
// does not make update() fold it again.
QList<TranscriptSegment> detailSegmentsOf(const Recording &recording, const LibraryIndex &index)
{
    // Only a recording without its own transcript is searched in its detail copy's.
    if (!recording.transcriptSegments.isEmpty())
        return {};
    return searchableSegments(recording, index.detailRecordings);
}

} // namespace

qsizetype LibrarySearchIndex::update(const LibraryIndex &index, const QLocale &locale, const QTimeZone &timeZone)
{
    // Must come before any folding: the keys below are made with m_locale and m_timeZone, and
    // entries folded under the old ones would otherwise pass as unchanged.
    if (locale != m_locale || timeZone != m_timeZone) {
        m_recordings.clear();
        m_notes.clear();
        m_locale = locale;
        m_timeZone = timeZone;
    }
    qsizetype folded = 0;

    const PlaceNameLookup places(index);
    QSet<QString> recordingIDs;
    recordingIDs.reserve(qsizetype(index.recordings.size()));
    std::vector<RecordingEntry> changed;
    for (const Recording &recording : index.recordings) {
        recordingIDs.insert(recording.id);
        const PlaceNames names = places.of(recording);
        QList<TranscriptSegment> detailSegments = detailSegmentsOf(recording, index);
        // The names and detail segments are compared as well as the record, since a renamed course
        // changes what a recording is found by while the record itself stays equal. The whole
        // record is compared last, after the shorter tests have had their chance to fail.
        const auto existing = m_recordings.constFind(recording.id);
        if (existing != m_recordings.cend() && existing->courseName == names.course
            && existing->notebookName == names.notebook && existing->detailSegments == detailSegments
            && existing->recording == recording)
            continue;
        // The key is left empty here and filled in by the folding below.
        changed.push_back(RecordingEntry{recording, std::move(detailSegments), names.course, names.notebook, {}});
    }
    // A library's first keys fold every transcript it holds: seconds of work for thousands
    // of long lectures, shared out to the idle threads.
    constexpr std::size_t recordingsPerHelper = 8;
    // Each call writes only the key of its own element, and neither `changed` nor the cache
    // changes size meanwhile, so the threads need no lock. The entries go into the hash only
    // afterwards, on the calling thread.
    forEachOnIdleThreads(changed.size(), recordingsPerHelper, [&](std::size_t i) {
        changed[i].key = recordingSearchKey(changed[i].recording, m_locale, m_timeZone, index);
    });
    for (RecordingEntry &entry : changed) {
        // Copied out before the entry that holds it is given up by the move.
        const QString id = entry.recording.id;
        m_recordings.insert(id, std::move(entry));
    }
    folded += qsizetype(changed.size());
    // Without this, recordings that have left the library would keep their transcripts and keys in
    // memory.
    m_recordings.removeIf([&](const auto &entry) { return !recordingIDs.contains(entry.key()); });

    QSet<QString> noteIDs;
    noteIDs.reserve(qsizetype(index.notes.size()));
    for (const Note &note : index.notes) {
        noteIDs.insert(note.id);
        const auto existing = m_notes.constFind(note.id);
        // Only the title and the text are compared, so a note whose other fields change keeps its
        // folded text.
        if (existing != m_notes.cend() && existing->title == note.title && existing->plainText == note.plainText)
            continue;
        m_notes.insert(note.id, NoteEntry{note.title, note.plainText, noteSearchText(note, m_locale)});
        ++folded;
    }
    m_notes.removeIf([&](const auto &entry) { return !noteIDs.contains(entry.key()); });

    // The keys in the library's order, for a keystroke to read one after the other instead
    // of looking tens of thousands of ids up.
    m_recordingsInOrder.clear();
    m_recordingsInOrder.reserve(index.recordings.size());
    // The lookup is dereferenced unchecked: by now every id of the library has an entry, either
    // kept or just inserted, and the removal above spared them all. Rebuilding these lists before
    // that point would break this.
    for (const Recording &recording : index.recordings)
        m_recordingsInOrder.push_back({recording.id, m_recordings.constFind(recording.id)->key});
    m_notesInOrder.clear();
    m_notesInOrder.reserve(index.notes.size());
    for (const Note &note : index.notes)
        m_notesInOrder.push_back({note.id, m_notes.constFind(note.id)->text});
    return folded;
}

std::vector<std::size_t> LibrarySearchIndex::matchingRecordings(const QString &query, const LibraryIndex &index) const
{
    const QString folded = normalizedSearchText(query, m_locale);
    // A query of nothing but white space folds to nothing and matches everything: for three
    // recordings the result is 0, 1, 2.
    if (folded.isEmpty()) {
        std::vector<std::size_t> all(index.recordings.size());
        std::iota(all.begin(), all.end(), std::size_t(0));
        return all;
    }
    // The keys are read where the cache keeps them; one it does not hold yet is folded
    // into a list of its own, whose elements stay where they are as it grows.
    std::deque<RecordingSearchKey> foldedKeys;
    std::vector<const RecordingSearchKey *> keys;
    keys.reserve(index.recordings.size());
    for (std::size_t at = 0; at < index.recordings.size(); ++at) {
        const Recording &recording = index.recordings[at];
        // The id is checked because the list given may differ from the one last passed to
        // update(). If its first recording has gone, position 0 holds the id formerly at 1, the
        // test fails, and the key comes from the hash instead.
        if (at < m_recordingsInOrder.size() && m_recordingsInOrder[at].first == recording.id) {
            keys.push_back(&m_recordingsInOrder[at].second);
        } else if (const auto entry = m_recordings.constFind(recording.id); entry != m_recordings.cend()) {
            keys.push_back(&entry->key);
        } else {
            keys.push_back(&foldedKeys.emplace_back(recordingSearchKey(recording, m_locale, m_timeZone, index)));
        }
    }
    // `keys` has one element for each recording, in the same order, so a position in it is also a
    // position in index.recordings.
    return matchingKeys(keys, folded);
}

std::vector<std::size_t> LibrarySearchIndex::matchingNotes(const QString &query, const std::vector<Note> &notes) const
{
    // Folds the query by the notes' own function, not the one used for recordings.
    const QString folded = noteSearchQuery(query, m_locale);
    if (folded.isEmpty()) {
        std::vector<std::size_t> all(notes.size());
        std::iota(all.begin(), all.end(), std::size_t(0));
        return all;
    }
    // Must outlive the matching below, as `texts` points into it; a deque keeps its elements in
    // place when more are added at the end.
    std::deque<NoteSearchText> foldedTexts;
    std::vector<const NoteSearchText *> texts;
    texts.reserve(notes.size());
    for (std::size_t at = 0; at < notes.size(); ++at) {
        const Note &note = notes[at];
        if (at < m_notesInOrder.size() && m_notesInOrder[at].first == note.id)
            texts.push_back(&m_notesInOrder[at].second);
        else if (const auto entry = m_notes.constFind(note.id); entry != m_notes.cend())
            texts.push_back(&entry->text);
        else
            texts.push_back(&foldedTexts.emplace_back(noteSearchText(note, m_locale)));
    }
    return matchingNoteTexts(texts, folded);
}

std::vector<Recording> LibrarySearchIndex::searchRecordings(const QString &query, const LibraryIndex &index) const
{
    std::vector<Recording> found;
    // Copies each record found; callers that can work with positions avoid this through
    // matchingRecordings().
    for (const std::size_t at : matchingRecordings(query, index))
        found.push_back(index.recordings[at]);
    return found;
}

std::vector<Note> LibrarySearchIndex::searchNotes(const QString &query, const std::vector<Note> &notes) const
{
    std::vector<Note> found;
    for (const std::size_t at : matchingNotes(query, notes))
        found.push_back(notes[at]);
    return found;
}
