// Finding recordings by their dates, names, languages, places and transcripts.

#include "library/RecordingSearch.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace LibraryFixtures;

namespace {

// Runs text queries over a small in-memory index and compares the ids found, in order, with the
// ones expected. The index builder gives each recording a different route to a match, such as its
// title, its notebook or a detail copy of its transcript. A helper fixes US English and UTC unless
// told otherwise, so that the date and language texts do not depend on the machine. The last test
// searches through keys folded beforehand and holds the results against those of the helper.
struct RecordingSearchCase
{
    const char *query;
    QStringList expected;
};

// One recording per way of being found, and one that no query below but its own should find.
LibraryIndex recordingSearchIndex()
{
    LibraryIndex index;

    Recording titled = recording("titled", "2025-03-05T14:07:00Z");
    // Padded and in mixed case, yet both "organic chem" and "  ORGANIC  " have to find it.
    titled.title = QStringLiteral("  Organic Chemistry \n");
    // The source language is set on each recording here, so "english" can match this one alone,
    // through its target.
    titled.sourceLanguage = LanguageCode::french;
    titled.targetLanguages = {LanguageCode::english};

    Recording categorised = recording("categorised", "2024-11-20T09:30:00Z");
    categorised.category = QStringLiteral("Lecture");
    categorised.keywords = {QStringLiteral("Entropy"), QStringLiteral("Café au lait")};
    // Found by the language's own name and by "chinese (hong kong)"; the German target answers to
    // "deutsch" even under an English locale.
    categorised.sourceLanguage = LanguageCode::cantonese;
    categorised.targetLanguages = {LanguageCode::german};

    Recording filed = recording("filed", "2024-11-21T09:30:00Z");
    filed.sourceLanguage = LanguageCode::japanese;
    filed.courseSpaceId = QStringLiteral("c1");
    filed.notebookId = QStringLiteral("n1");

    Recording orphanNotebook = recording("orphan", "2024-11-22T09:30:00Z");
    // The course "gone" is missing from courseSpaces below, but its notebook is filed under that
    // id, so the notebook's name has to be looked up without going through a listed course.
    orphanNotebook.sourceLanguage = LanguageCode::korean;
    orphanNotebook.courseSpaceId = QStringLiteral("gone");
    orphanNotebook.notebookId = QStringLiteral("n9");

    Recording spoken = recording("spoken", "2024-11-23T09:30:00Z");
    spoken.sourceLanguage = LanguageCode::spanish;
    spoken.transcriptSegments = {segment(QStringLiteral("The Mitochondria is")),
                                 segment(QStringLiteral("the powerhouse"))};

    Recording listedOnly = recording("listed", "2024-11-24T09:30:00Z");
    listedOnly.sourceLanguage = LanguageCode::spanish;
    // The copy is taken before the segments are added, so the listed recording stays without a
    // transcript and "photosynthesis" can match only by way of detailRecordings.
    Recording listedDetail = listedOnly;
    listedDetail.transcriptSegments = {segment(QStringLiteral("Photosynthesis today"))};

    // Its own segments are searched, not the detail copy's.
    Recording ownSegments = recording("own", "2024-11-25T09:30:00Z");
    ownSegments.sourceLanguage = LanguageCode::spanish;
    ownSegments.transcriptSegments = {segment(QStringLiteral("Only this"))};
    Recording ownDetail = ownSegments;
    ownDetail.transcriptSegments = {segment(QStringLiteral("Stale detail words"))};

    // A blank query is expected to return these in this same order.
    index.recordings = {titled, categorised, filed, orphanNotebook, spoken, listedOnly, ownSegments};
    index.courseSpaces = {course("c1", "Biology 101")};
    index.notebooksByCourse.insert(QStringLiteral("c1"), {notebook("n1", "c1", "Week One")});
    index.notebooksByCourse.insert(QStringLiteral("gone"), {notebook("n9", "gone", "Lab Diary")});
    index.detailRecordings.insert(listedDetail.id, listedDetail);
    index.detailRecordings.insert(ownDetail.id, ownDetail);
    return index;
}

QStringList recordingsFound(const QString &query, const LibraryIndex &index,
                            const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates),
                            const QTimeZone &timeZone = QTimeZone::utc())
{
    return idsOf(searchRecordings(query, locale, timeZone, index));
}

TEST(RecordingSearchTest, FindsRecordingsByEachOfTheirTexts)
{
    const LibraryIndex index = recordingSearchIndex();
    const QStringList all = idsOf(index.recordings);
    // The date queries all describe 14:07 UTC on 5 March 2025: the dotted numeric form, with or
    // without the time, and the locale's long, medium and short dates. That day was a Wednesday,
    // and "3/5/2025" puts the month first as US English does.
    const std::vector<RecordingSearchCase> cases{
        {"", all},
        {"  \n ", all},
        {"organic chem", {QStringLiteral("titled")}},
        {"  ORGANIC  ", {QStringLiteral("titled")}},
        {"lecture", {QStringLiteral("categorised")}},
        {"entropy", {QStringLiteral("categorised")}},
        // Composed and decomposed spellings of é are the same text.
        {"cafe\u0301", {QStringLiteral("categorised")}},
        // Diacritics are not folded away.
        {"cafe a", {}},
        {"english", {QStringLiteral("titled")}},
        {"FRAN\u00C7AIS", {QStringLiteral("titled")}},
        {"\u7CA4\u8BED", {QStringLiteral("categorised")}},
        {"chinese (hong kong)", {QStringLiteral("categorised")}},
        {"deutsch", {QStringLiteral("categorised")}},
        {"japanese", {QStringLiteral("filed")}},
        {"biology", {QStringLiteral("filed")}},
        {"week one", {QStringLiteral("filed")}},
        // A notebook is named even when its course is not listed.
        {"lab diary", {QStringLiteral("orphan")}},
        {"mitochondria", {QStringLiteral("spoken")}},
        {"photosynthesis", {QStringLiteral("listed")}},
        {"only this", {QStringLiteral("own")}},
        {"stale detail", {}},
        {"2025.03.05", {QStringLiteral("titled")}},
        {"2025.03.05 14:07", {QStringLiteral("titled")}},
        {"wednesday, march 5", {QStringLiteral("titled")}},
        {"mar 5, 2025", {QStringLiteral("titled")}},
        {"3/5/2025", {QStringLiteral("titled")}},
        {"nothing like this", {}},
    };
    for (const RecordingSearchCase &c : cases) {
        const QString query = s(c.query);
        SCOPED_TRACE(query.toStdString());
        // The whole list is compared, so an extra recording fails a case just as a missing one
        // does.
        EXPECT_EQ(recordingsFound(query, index), c.expected);
    }
}

// The titled recording was made at 14:07 UTC, which US English writes as 2:07 PM. The three
// spellings use a plain space, U+00A0 and the narrow U+202F, and all must meet in one folded form,
// whichever space the locale data puts before PM.
TEST(RecordingSearchTest, NoBreakSpacesInTheQueryOrTheTimeTextAreSpaces)
{
    const LibraryIndex index = recordingSearchIndex();
    // However the locale spaces its day period, a query typed or pasted with either no-break
    // space finds the time.
    for (const char *query : {"2:07 pm", "2:07\u00A0PM", "2:07\u202FPM"}) {
        SCOPED_TRACE(s(query).toStdString());
        EXPECT_EQ(recordingsFound(s(query), index), QStringList{QStringLiteral("titled")});
    }
}

// Athens is two hours ahead of UTC in early March, so 23:30 on the 5th reads there as 01:30 on the
// 6th. The dotted form stays the same under a French locale.
TEST(RecordingSearchTest, DatesAreReadInTheGivenTimeZone)
{
    LibraryIndex index;
    index.recordings = {recording("late", "2025-03-05T23:30:00Z")};
    const QTimeZone athens(QByteArrayLiteral("Europe/Athens"));
    // The zone's rules come from the system's time zone data, so a machine without them stops here
    // instead of failing on the dates.
    ASSERT_TRUE(athens.isValid());
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(recordingsFound(QStringLiteral("2025.03.06 01:30"), index, french, athens),
              QStringList{QStringLiteral("late")});
    // The UTC date must not match as well: the texts hold the day of the given zone alone.
    EXPECT_TRUE(recordingsFound(QStringLiteral("2025.03.05"), index, french, athens).isEmpty());
    EXPECT_EQ(recordingsFound(QStringLiteral("2025.03.05 23:30"), index, french, QTimeZone::utc()),
              QStringList{QStringLiteral("late")});
}

TEST(RecordingSearchTest, LanguagesAreNamedInTheUsersLanguageWhereQtKnowsTheName)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(languageDisplayName(LanguageCode::german, english), QStringLiteral("German"));
    EXPECT_EQ(languageDisplayName(LanguageCode::cantonese, english), QStringLiteral("Chinese (Hong Kong)"));
    EXPECT_EQ(languageDisplayName(LanguageCode::german, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Deutsch"));
    // Qt can name a language in English or in that language itself. Italian is neither for German,
    // so there is no name, and the English one is not used in its place.
    EXPECT_EQ(languageDisplayName(LanguageCode::german, QLocale(QLocale::Italian, QLocale::Italy)), std::nullopt);

    // The texts list a language once per appearance: source, then targets in order.
    Recording twice = recording("twice");
    twice.targetLanguages = {LanguageCode::english};
    const QStringList texts = recordingSearchTexts(twice, english, QTimeZone::utc(), {}, {});
    // Two appearances, the fixture's source and the target set above, each add the language's own
    // name and its name in the user's language. For English both are the same word, so 2 x 2 = 4.
    EXPECT_EQ(texts.count(QStringLiteral("English")), 4);
}

TEST(RecordingSearchTest, StoredKeysGiveTheSameResultsWithoutFoldingAgain)
{
    const LibraryIndex index = recordingSearchIndex();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // The keys are built with the locale, zone and index that recordingsFound uses by default;
    // with others the comparison below would mean nothing.
    QHash<QString, RecordingSearchKey> keys;
    for (const Recording &r : index.recordings)
        keys.insert(r.id, recordingSearchKey(r, locale, QTimeZone::utc(), index));

    int lookups = 0;
    // Hands out a reference into the hash, so the hash must hold each recording's id and stay
    // unchanged while a search runs.
    const RecordingSearchKeyOf keyOf = [&](const Recording &r) -> const RecordingSearchKey & {
        ++lookups;
        return *keys.constFind(r.id);
    };
    for (const QString &query : {QStringLiteral("photosynthesis"), QStringLiteral("BIOLOGY"), QStringLiteral("x")}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(idsOf(searchRecordings(query, locale, index.recordings, keyOf)), recordingsFound(query, index));
    }
    // Reset after the real queries, so that the count covers just the blank one, which must return
    // everything without asking for a single key.
    lookups = 0;
    EXPECT_EQ(searchRecordings(QStringLiteral(" "), locale, index.recordings, keyOf).size(), index.recordings.size());
    EXPECT_EQ(lookups, 0);
}

} // namespace
