/*
 * Matches recordings against a folded query through one RecordingSearchKey each.
 * recordingSearchKey() gathers the short texts and transcript segments and folds them,
 * matchingRecordings() folds the query and copies the keys, and matchingKeys() tests them in
 * parallel and returns ascending positions. The searchRecordings() overloads turn positions into
 * copies of the recordings, one with the caller's keys and one building each key on the way. Keys
 * and query must be folded with the same locale.
 */
#include "library/RecordingSearch.h"

#include "foundation/IdleThreadsFor.h"
#include "foundation/LocaleDateText.h"
#include "library/LibraryRowTexts.h"
#include "library/LibrarySearchText.h"
#include "recordings/RecordingTitles.h"

#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace {

// Regional variants of a language carry their region in the name, as "Chinese (Hong Kong)".
bool namesRegion(LanguageCode language)
{
    return language == LanguageCode::mandarin || language == LanguageCode::cantonese;
}

QLocale localeOf(LanguageCode language)
{
    return QLocale(rawValue(language));
}

// The result points into `courseSpaces`, so it holds only while that vector is unchanged; null
// when no course has the id.
const RemoteCourseSpace *firstWithID(const std::vector<RemoteCourseSpace> &courseSpaces, const QString &id)
{
    for (const RemoteCourseSpace &course : courseSpaces)
        if (course.id == id)
            return &course;
    return nullptr;
}

const RemoteNotebook *firstWithID(const std::vector<RemoteNotebook> &notebooks, const QString &id)
{
    for (const RemoteNotebook &notebook : notebooks)
        if (notebook.id == id)
            return &notebook;
    return nullptr;
}

// Whether each key matches, spread over the pool's idle threads: a keystroke over a library
// of long transcripts reads hundreds of megabytes. Keys are only read (their texts are
// shared, never changed while the search runs).
} // namespace

std::vector<std::size_t> matchingKeys(const std::vector<const RecordingSearchKey *> &keys, const QString &foldedQuery)
{
    // Chars rather than vector<bool>: threads write neighbouring results at once, and packed bits
    // would share a word.
    std::vector<char> matched(keys.size(), 0);
    // A few recordings are matched at once on this thread.
    constexpr std::size_t recordingsPerHelper = 64;
    forEachOnIdleThreads(keys.size(), recordingsPerHelper,
                         [&](std::size_t i) { matched[i] = keys[i]->matches(foldedQuery) ? 1 : 0; });
    // Collecting in index order after the parallel pass keeps the positions ascending, whichever
    // thread finished first.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (matched[i] != 0)
            found.push_back(i);
    return found;
}

std::optional<QString> languageDisplayName(LanguageCode language, const QLocale &locale)
{
    const QLocale spoken = localeOf(language);
    QString name;
    QString region;
    // The C locale counts as English, the language of Qt's languageToString() and
    // territoryToString(). With a French locale and a Mandarin recording neither branch applies,
    // and there is no name.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) {
        name = QLocale::languageToString(spoken.language());
        region = QLocale::territoryToString(spoken.territory());
    } else if (locale.language() == spoken.language()) {
        name = spoken.nativeLanguageName();
        region = spoken.nativeTerritoryName();
    } else {
        return std::nullopt;
    }
    if (name.isEmpty())
        return std::nullopt;
    // Other languages keep the bare name, even where QLocale supplies a default territory for
    // them.
    if (namesRegion(language) && !region.isEmpty())
        name += QStringLiteral(" (") + region + QLatin1Char(')');
    return name;
}

QStringList recordingSearchTexts(const Recording &recording, const QLocale &locale, const QTimeZone &timeZone,
                                 const std::vector<RemoteCourseSpace> &courseSpaces,
                                 const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    QStringList texts;
    const QDateTime created = recording.createdAt.toTimeZone(timeZone);
    // A recording without a valid creation time gets no date texts but is still found by
    // everything else.
    if (created.isValid()) {
        const LocaleDateText &dates = LocaleDateText::forLocale(locale);
        texts << dates.dateAndTime(created, timeZone);
        texts << dates.completeDate(created, timeZone);
        texts << dates.numericDate(created, timeZone);
    }
    if (std::optional<QString> title = recordingTitle(recording))
        texts << *title;
    if (recording.category)
        texts << *recording.category;
    texts << recording.keywords;
    // Tested a second time, and not merged with the block above, so that the timestamp keeps its
    // place after the keywords.
    if (created.isValid())
        texts << compactTimestamp(recording.createdAt, timeZone);

    // The source language comes first, then the targets. A language that is both is listed twice,
    // which lengthens the texts but cannot change whether a query matches.
    std::vector<LanguageCode> languages{recording.sourceLanguage};
    languages.insert(languages.end(), recording.targetLanguages.begin(), recording.targetLanguages.end());
    for (LanguageCode language : languages) {
        texts << nativeName(language);
        if (std::optional<QString> name = languageDisplayName(language, locale))
            texts << *name;
    }

    // Notebooks are looked up under their course's id, so a recording with a notebook id but no
    // course id adds neither name.
    if (recording.courseSpaceId) {
        if (const RemoteCourseSpace *course = firstWithID(courseSpaces, *recording.courseSpaceId))
            texts << course->name;
        // The notebook is named even when its course is not listed.
        const auto notebooks = notebooksByCourse.constFind(*recording.courseSpaceId);
        if (recording.notebookId && notebooks != notebooksByCourse.cend())
            if (const RemoteNotebook *notebook = firstWithID(*notebooks, *recording.notebookId))
                texts << notebook->name;
    }
    return texts;
}

QList<TranscriptSegment> searchableSegments(const Recording &recording,
                                            const QHash<QString, Recording> &detailRecordings)
{
    // The recording's own segments win whenever there is at least one; the two lists are never
    // merged.
    if (!recording.transcriptSegments.isEmpty())
        return recording.transcriptSegments;
    const auto detail = detailRecordings.constFind(recording.id);
    if (detail != detailRecordings.cend())
        return detail->transcriptSegments;
    return {};
}

// The query must lie within a single text or a single segment: one that starts in the title and
// ends in the category does not match. The short texts are tried first, so a hit there spares the
// transcript scan.
bool RecordingSearchKey::matches(const QString &foldedQuery) const
{
    for (const QString &text : texts)
        if (searchTextContains(text, foldedQuery))
            return true;
    return transcript.contains(foldedQuery);
}

RecordingSearchKey recordingSearchKey(const Recording &recording, const QLocale &locale, const QTimeZone &timeZone,
                                      const LibraryIndex &index)
{
    RecordingSearchKey key;
    const QStringList texts =
        recordingSearchTexts(recording, locale, timeZone, index.courseSpaces, index.notebooksByCourse);
    key.texts.reserve(texts.size());
    // Folded entry by entry, not joined, so that no match runs from one text into the next.
    for (const QString &text : texts)
        key.texts << normalizedSearchText(text, locale);
    const QList<TranscriptSegment> segments = searchableSegments(recording, index.detailRecordings);
    QStringList segmentTexts;
    segmentTexts.reserve(segments.size());
    // Every segment is passed on by itself, as TranscriptSearchText needs the boundaries to keep
    // matches inside one segment.
    for (const TranscriptSegment &segment : segments)
        segmentTexts << lowercasedSearchText(segment.text, locale);
    key.transcript = TranscriptSearchText(segmentTexts);
    return key;
}

std::vector<std::size_t> matchingRecordings(const QString &query, const QLocale &locale,
                                            const std::vector<Recording> &recordings, const RecordingSearchKeyOf &keyOf)
{
    std::vector<std::size_t> found;
    const QString folded = normalizedSearchText(query, locale);
    // A query that folds to nothing matches everything: three recordings give positions 0, 1, 2,
    // and no key is built.
    if (folded.isEmpty()) {
        found.resize(recordings.size());
        std::iota(found.begin(), found.end(), std::size_t(0));
        return found;
    }
    // Copies of the keys share their texts with the caller's.
    std::vector<RecordingSearchKey> keys;
    // The copies are needed because `keyOf` may return the same object each time, as the
    // single-search overload below does; plain pointers to its results would then all show the
    // last recording's key.
    keys.reserve(recordings.size());
    for (const Recording &recording : recordings)
        keys.push_back(keyOf(recording));
    // Taken after the last push_back, so that no reallocation can leave the pointers dangling.
    std::vector<const RecordingSearchKey *> read;
    read.reserve(keys.size());
    for (const RecordingSearchKey &key : keys)
        read.push_back(&key);
    return matchingKeys(read, folded);
}

std::vector<Recording> searchRecordings(const QString &query, const QLocale &locale,
                                        const std::vector<Recording> &recordings, const RecordingSearchKeyOf &keyOf)
{
    std::vector<Recording> found;
    for (const std::size_t at : matchingRecordings(query, locale, recordings, keyOf))
        found.push_back(recordings[at]);
    return found;
}

std::vector<Recording> searchRecordings(const QString &query, const QLocale &locale, const QTimeZone &timeZone,
                                        const LibraryIndex &index)
{
    // One key reused for every recording. The reference the lambda returns is good only until its
    // next call, and the explicit return type keeps it from returning a temporary copy.
    RecordingSearchKey key;
    return searchRecordings(query, locale, index.recordings, [&](const Recording &recording) -> const RecordingSearchKey & {
        key = recordingSearchKey(recording, locale, timeZone, index);
        return key;
    });
}
