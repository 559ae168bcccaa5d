#pragma once

#include "library/LibraryIndex.h"
#include "library/TranscriptSearchText.h"
#include "model/LanguageCode.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/TranscriptSegment.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <vector>

// The search of recordings: by their dates, title, category, keywords, language names,
// course and notebook names, and transcript text. Pure functions of their arguments.

// The name `locale` gives the language, when it has one. Qt knows language names only in
// English and in each language itself, so other locales name only their own language.
[[nodiscard]] std::optional<QString> languageDisplayName(LanguageCode language, const QLocale &locale);

// The short texts a recording is found by, in order: its creation time (abbreviated date
// with short time, complete date, numeric date, all in `locale` and `timeZone`), title,
// category, keywords, compact timestamp, the names of its languages, and the names of its
// course and notebook when listed.
[[nodiscard]] QStringList recordingSearchTexts(const Recording &recording, const QLocale &locale,
                                               const QTimeZone &timeZone,
                                               const std::vector<RemoteCourseSpace> &courseSpaces,
                                               const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);

// The segments a recording's transcript is searched in: its own, else those of its loaded
// detail copy, else none.
[[nodiscard]] QList<TranscriptSegment> searchableSegments(const Recording &recording,
                                                          const QHash<QString, Recording> &detailRecordings);

// Everything a recording is matched against, folded once. Keep it beside the recording and
// build it again only when the recording, its detail copy, the course and notebook names,
// the locale or the time zone change; a keystroke then folds nothing but the query.
struct RecordingSearchKey
{
    QStringList texts;        // normalizedSearchText() of each recordingSearchTexts() entry
    // lowercasedSearchText() of each searchable segment's text
    TranscriptSearchText transcript;

    // `foldedQuery` is normalizedSearchText() of the search field's text, not empty.
    [[nodiscard]] bool matches(const QString &foldedQuery) const;

    friend bool operator==(const RecordingSearchKey &, const RecordingSearchKey &) = default;
};

[[nodiscard]] RecordingSearchKey recordingSearchKey(const Recording &recording, const QLocale &locale,
                                                    const QTimeZone &timeZone, const LibraryIndex &index);

// The recordings of `recordings` that match `query`, in their order; all of them for a
// blank query. `keyOf` gives each recording's key, typically from the caller's cache; it is
// not called for a blank query.
using RecordingSearchKeyOf = std::function<const RecordingSearchKey &(const Recording &)>;
// The positions of the keys that match `foldedQuery` (normalizedSearchText() of the search
// field's text, not empty), ascending, matched on the pool's idle threads too: a keystroke
// over a library of long transcripts reads hundreds of megabytes. The keys are only read.
[[nodiscard]] std::vector<std::size_t> matchingKeys(const std::vector<const RecordingSearchKey *> &keys,
                                                    const QString &foldedQuery);
// The same as positions in `recordings`, ascending, for a caller that keeps the records.
[[nodiscard]] std::vector<std::size_t> matchingRecordings(const QString &query, const QLocale &locale,
                                                          const std::vector<Recording> &recordings,
                                                          const RecordingSearchKeyOf &keyOf);
[[nodiscard]] std::vector<Recording> searchRecordings(const QString &query, const QLocale &locale,
                                                      const std::vector<Recording> &recordings,
                                                      const RecordingSearchKeyOf &keyOf);

// The same over the index's recordings, folding each one on the way: for a single search.
[[nodiscard]] std::vector<Recording> searchRecordings(const QString &query, const QLocale &locale,
                                                      const QTimeZone &timeZone, const LibraryIndex &index);
