#pragma once

#include "library/LibraryIndex.h"
#include "library/NoteSearch.h"
#include "library/RecordingSearch.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/TranscriptSegment.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>
#include <vector>

// The folded texts the library search matches against, kept beside each recording and
// note so that a keystroke folds nothing but the query. update() brings the cache in line
// with the library and folds again only what changed: a recording whose record, detail
// transcript, course name or notebook name differs, a note whose title or text differs, or
// everything when the locale or the time zone changed.
//
// One thread at a time (a main window's searcher keeps it on the pool); a plain value
// otherwise. update() shares the folding out to the pool's idle threads.
class LibrarySearchIndex final
{
public:
    // Returns how many items were folded again.
    qsizetype update(const LibraryIndex &index, const QLocale &locale, const QTimeZone &timeZone);

    [[nodiscard]] const QLocale &locale() const { return m_locale; }
    [[nodiscard]] const QTimeZone &timeZone() const { return m_timeZone; }

    // The searches of the library, in the order of the lists given; an item the cache does
    // not hold yet is folded on the way.
    [[nodiscard]] std::vector<Recording> searchRecordings(const QString &query, const LibraryIndex &index) const;
    [[nodiscard]] std::vector<Note> searchNotes(const QString &query, const std::vector<Note> &notes) const;
    // The same as positions in the lists given, ascending.
    [[nodiscard]] std::vector<std::size_t> matchingRecordings(const QString &query, const LibraryIndex &index) const;
    [[nodiscard]] std::vector<std::size_t> matchingNotes(const QString &query, const std::vector<Note> &notes) const;

private:
    struct RecordingEntry
    {
        Recording recording;
        QList<TranscriptSegment> detailSegments;
        std::optional<QString> courseName;
        std::optional<QString> notebookName;
        RecordingSearchKey key;
    };
    struct NoteEntry
    {
        QString title;
        QString plainText;
        NoteSearchText text;
    };

    QHash<QString, RecordingEntry> m_recordings;
    QHash<QString, NoteEntry> m_notes;
    // Copies (sharing their texts) of the keys above in the order of the library last
    // given to update(), each with its item's id; a search over that library reads these.
    std::vector<std::pair<QString, RecordingSearchKey>> m_recordingsInOrder;
    std::vector<std::pair<QString, NoteSearchText>> m_notesInOrder;
    QLocale m_locale;
    QTimeZone m_timeZone;
};
