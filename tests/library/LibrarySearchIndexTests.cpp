// The search cache folds again only what changed, and finds what the plain search finds.

#include "library/LibrarySearchIndex.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

namespace {

// Passed both to the cache and to the plain search it is compared with. Folding depends on the
// locale, so the two results are comparable only while both sides use the same one.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Five items, three recordings and two notes, which is where the 5 of a full fold comes from.
// "filed" also matches by the names of its course and notebook, and "listed" by a transcript that
// is put only on its detail copy.
LibraryIndex indexWithPlaces()
{
    LibraryIndex index;
    Recording filed = recording("filed");
    filed.courseSpaceId = QStringLiteral("c1");
    filed.notebookId = QStringLiteral("n1");
    filed.transcriptSegments = {segment(QStringLiteral("Glycolysis happens in the cytoplasm"))};
    Recording loose = recording("loose", "2024-01-02T10:00:00Z");
    loose.title = QStringLiteral("Lab safety");
    Recording listed = recording("listed", "2024-01-03T10:00:00Z");
    // Copied before the transcript is set, so both share the id while the words stay off the copy
    // in index.recordings. A hit on them has to come through detailRecordings.
    Recording detail = listed;
    detail.transcriptSegments = {segment(QStringLiteral("Photosynthesis today"))};
    index.recordings = {filed, loose, listed};
    index.detailRecordings.insert(detail.id, detail);
    index.courseSpaces = {course("c1", "Biology")};
    index.notebooksByCourse.insert(QStringLiteral("c1"), {notebook("n1", "c1", "Week One")});
    index.notes = {note("a", QStringLiteral("Cells"), QStringLiteral("Mitochondria")), note("b", QStringLiteral("Exam"))};
    return index;
}

// Recording ids come before note ids, and expected lists must follow that order, as in {"listed",
// "b"}.
QStringList found(const LibrarySearchIndex &cache, const QString &query, const LibraryIndex &index)
{
    return idsOf(cache.searchRecordings(query, index)) + idsOf(cache.searchNotes(query, index.notes));
}

} // namespace

TEST(LibrarySearchIndexTest, FoldsAgainOnlyWhatChanged)
{
    LibraryIndex index = indexWithPlaces();
    LibrarySearchIndex cache;
    EXPECT_EQ(cache.update(index, english, QTimeZone::utc()), 5);
    // Nothing changed since the first update, so nothing is folded again.
    EXPECT_EQ(cache.update(index, english, QTimeZone::utc()), 0);

    struct Case
    {
        const char *change;
        std::function<void(LibraryIndex &)> apply;
        // What update returns after the change. Renaming the course gives 1 because "filed" is the
        // one recording in c1; a new note date gives 0, and so does a removal.
        qsizetype folded;
        const char *query;
        QStringList expected;
    };
    // The cases share one index and one cache, so their changes pile up and their order matters.
    // "osmosis" finds "listed" in the note case only because the detail copy's transcript was
    // changed just before.
    const std::vector<Case> cases = {
        {"a recording's title", [](LibraryIndex &i) { i.recordings[1].title = QStringLiteral("Field trip"); }, 1,
         "field trip", {"loose"}},
        {"the course's name", [](LibraryIndex &i) { i.courseSpaces[0].name = QStringLiteral("Zoology"); }, 1,
         "zoology", {"filed"}},
        {"the notebook's name",
         [](LibraryIndex &i) { i.notebooksByCourse[QStringLiteral("c1")][0].name = QStringLiteral("Week Two"); }, 1,
         "week two", {"filed"}},
        {"a detail copy's transcript",
         [](LibraryIndex &i) {
             i.detailRecordings[QStringLiteral("listed")].transcriptSegments = {segment(QStringLiteral("Osmosis"))};
         },
         1, "osmosis", {"listed"}},
        {"a note's text", [](LibraryIndex &i) { i.notes[1].plainText = QStringLiteral("Osmosis again"); }, 1,
         "osmosis", {"listed", "b"}},
        {"a note's date only", [](LibraryIndex &i) { i.notes[0].updatedAt = utc("2026-01-01T00:00:00Z"); }, 0,
         "mitochondria", {"a"}},
        {"a recording leaves", [](LibraryIndex &i) { i.recordings.erase(i.recordings.begin()); }, 0, "cytoplasm",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        c.apply(index);
        // Must come before the searches below, so that they run on texts folded after the change.
        EXPECT_EQ(cache.update(index, english, QTimeZone::utc()), c.folded);
        EXPECT_EQ(found(cache, QString::fromLatin1(c.query), index), c.expected);
        // The cache finds what the search without it finds.
        EXPECT_EQ(idsOf(cache.searchRecordings(QString::fromLatin1(c.query), index)),
                  idsOf(searchRecordings(QString::fromLatin1(c.query), english, QTimeZone::utc(), index)));
    }
}

TEST(LibrarySearchIndexTest, AnotherLocaleOrTimeZoneFoldsEverythingAgain)
{
    const LibraryIndex index = indexWithPlaces();
    LibrarySearchIndex cache;
    cache.update(index, english, QTimeZone::utc());
    // 2024-01-02T10:00Z is still the 2nd in Berlin but the 3rd in Kiritimati (UTC+14).
    EXPECT_EQ(cache.update(index, english, QTimeZone("Pacific/Kiritimati")), 5);
    // 10:00 UTC plus 14 hours is midnight of the next day. "loose" moves to the 3rd at 00:00,
    // while "listed" moves on to the 4th and does not match.
    EXPECT_EQ(idsOf(cache.searchRecordings(QStringLiteral("2024.01.03 00:00"), index)), QStringList{"loose"});
    // The zone is the one of the update before, so this 5 is due to the locale alone.
    EXPECT_EQ(cache.update(index, QLocale(QLocale::German, QLocale::Germany), QTimeZone("Pacific/Kiritimati")), 5);
}

TEST(LibrarySearchIndexTest, AnItemNotYetInTheCacheIsStillFound)
{
    LibraryIndex index = indexWithPlaces();
    LibrarySearchIndex cache;
    cache.update(index, english, QTimeZone::utc());
    Recording added = recording("added");
    added.title = QStringLiteral("Genetics");
    // No update follows these two additions, so the cache holds no folded text for either and the
    // search has to work from the index it is given.
    index.recordings.push_back(added);
    index.notes.push_back(note("c", QStringLiteral("Genetics notes")));
    EXPECT_EQ(found(cache, QStringLiteral("genetics"), index), (QStringList{"added", "c"}));
}
