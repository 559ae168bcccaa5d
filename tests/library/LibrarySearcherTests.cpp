// The library search run off the main thread finds exactly what the plain scan finds, in
// the same order, before and after the library changes, and hands over only the rows of
// the newest query.

#include "library/LibrarySearcher.h"

#include "library/LibraryFixtures.h"
#include "library/LibraryScreenBuilders.h"
#include "library/LibrarySearchIndex.h"
#include "library/NoteSearch.h"
#include "library/RecordingSearch.h"
#include "support/EventLoopWaits.h"
#include "support/ItemIds.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

// Named: the test programs compile their sources in batches.
namespace SearcherFixture {

const QLocale searchLocale(QLocale::English, QLocale::UnitedStates);

// Diacritics, CJK, mixed case, matches only in a transcript or only in a detail copy's,
// note texts over several lines.
LibraryIndex variedLibrary()
{
    LibraryIndex index;
    index.courseSpaces = {course("bio", "分子生物学"), course("hist", "Modern History")};
    index.notebooksByCourse.insert(QStringLiteral("bio"), {notebook("w1", "bio", "第一周 · Cells")});
    Recording cells = recording("cells", "2025-03-03T09:00:00Z");
    cells.title = QStringLiteral("Cell Membranes");
    cells.courseSpaceId = QStringLiteral("bio");
    cells.notebookId = QStringLiteral("w1");
    cells.transcriptSegments = {segment(QStringLiteral("La glucólisis ocurre en el CITOPLASMA.")),
                                segment(QStringLiteral("Then pyruvate enters the mitochondria."))};
    Recording vienna = recording("vienna", "2025-03-04T09:00:00Z");
    vienna.title = QStringLiteral("The Congress of Vienna");
    vienna.courseSpaceId = QStringLiteral("hist");
    vienna.transcriptSegments = {segment(QStringLiteral("Metternich wanted a balance of power")),
                                 segment(QStringLiteral("细胞膜的结构"))};
    Recording untitled = recording("untitled", "2025-03-05T09:00:00Z");
    Recording detailed = recording("detailed", "2025-03-06T09:00:00Z");
    detailed.title = QStringLiteral("Revision");
    Recording detail = detailed;
    detail.transcriptSegments = {segment(QStringLiteral("Osmosis moves water across the membrane"))};
    index.recordings = {cells, vienna, untitled, detailed};
    index.detailRecordings.insert(detail.id, detail);
    index.notes = {note("n1", QStringLiteral("Osmosis summary"), QStringLiteral("Water moves\nacross the membrane.")),
                   note("n2", QString(), QStringLiteral("Draft on the balance\nof power.")),
                   note("n3", QStringLiteral("第一周"), QStringLiteral("细胞膜 and Célula"))};
    return index;
}

const char *const queries[] = {
    "membrane", "MEMBRANE", "glucólisis", "glucolisis", "citoplasma", "细胞膜", "分子", "第一周", "balance of power",
    "balance\nof", "summary\nwater", "osmosis", "vienna", "modern history", "mitochondria", "célula", "zebrafish", "e",
};

// The ids the plain scan finds, recordings then notes.
QStringList scanned(const QString &query, const LibraryIndex &index)
{
    QStringList ids;
    for (const QString &id : idsOf(searchRecordings(query, searchLocale, QTimeZone::utc(), index)))
        ids << QStringLiteral("recording-") + id;
    for (const QString &id : idsOf(searchNotes(query, std::nullopt, std::nullopt, index.notes, searchLocale)))
        ids << QStringLiteral("note-") + id;
    return ids;
}

QStringList rowIDs(const LibraryScreenContent &content)
{
    QStringList ids;
    for (const LibrarySection &section : content.sections)
        for (const LibraryRow &row : section.rows)
            ids << row.id();
    return ids;
}

struct Handed
{
    QString query;
    LibraryScreenContent content;
};

} // namespace SearcherFixture

using namespace SearcherFixture;

TEST(LibrarySearcherTest, FindsWhatTheScanFindsAsTheLibraryChanges)
{
    std::vector<Handed> handed;
    LibrarySearcher searcher([&](const QString &query, LibraryListContent content) {
        handed.push_back({query, content.content()});
    });
    LibraryIndex index = variedLibrary();

    struct Change
    {
        const char *what;
        std::function<void(LibraryIndex &)> apply;
    };
    const std::vector<Change> changes = {
        {"none", [](LibraryIndex &) {}},
        {"a recording added",
         [](LibraryIndex &i) {
             Recording added = recording("added", "2025-03-07T09:00:00Z");
             added.title = QStringLiteral("Membrane potential");
             i.recordings.insert(i.recordings.begin() + 1, added);
         }},
        {"a recording renamed", [](LibraryIndex &i) { i.recordings[0].title = QStringLiteral("Osmosis Lab"); }},
        {"a transcript arriving",
         [](LibraryIndex &i) {
             i.recordings[3].transcriptSegments = {segment(QStringLiteral("Zebrafish embryos and the Célula"))};
         }},
        {"a detail copy's transcript gone", [](LibraryIndex &i) { i.detailRecordings.clear(); }},
        {"a note's text over new lines",
         [](LibraryIndex &i) { i.notes[0].plainText = QStringLiteral("Membrane\npotential\nof Vienna"); }},
        {"a recording leaving", [](LibraryIndex &i) { i.recordings.erase(i.recordings.begin()); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(index);
        searcher.setLibrary(index, searchLocale, QTimeZone::utc());
        for (const char *query : queries) {
            SCOPED_TRACE(query);
            const QString text = QString::fromUtf8(query);
            handed.clear();
            searcher.search(text);
            ASSERT_TRUE(waitUntil([&] { return !searcher.isSearching(); }));
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].query, text);
            EXPECT_EQ(rowIDs(handed[0].content), scanned(text, index));
        }
    }
}

TEST(LibrarySearcherTest, HandsOverOnlyTheNewestQuerysRows)
{
    std::vector<Handed> handed;
    LibrarySearcher searcher([&](const QString &query, LibraryListContent content) {
        handed.push_back({query, content.content()});
    });
    const LibraryIndex index = variedLibrary();
    searcher.setLibrary(index, searchLocale, QTimeZone::utc());
    // Typed faster than searched: the first runs, the middle one never does.
    for (const char *query : {"m", "me", "membrane"})
        searcher.search(QString::fromLatin1(query));
    EXPECT_TRUE(searcher.isSearching());
    ASSERT_TRUE(waitUntil([&] { return !searcher.isSearching(); }));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].query, QStringLiteral("membrane"));
    EXPECT_EQ(rowIDs(handed[0].content), scanned(QStringLiteral("membrane"), index));
    ASSERT_FALSE(handed[0].content.sections.empty());
}

// A search's rows take their keys and positions from the library's numbered keys: the same
// as a content that keys its rows itself, for every query, for records that share an id,
// for a row that is not one of the library's records and for keys no row has.
TEST(LibrarySearcherTest, ASearchsRowsAreKeyedAndFoundAsAListKeysThem)
{
    auto index = std::make_shared<LibraryIndex>(variedLibrary());
    // Two records of one id, as a library given twice the same note would hold.
    index->notes.push_back(index->notes[0]);
    const auto keys = std::make_shared<const LibraryRowKeys>(*index);
    const std::shared_ptr<const LibraryIndex> shared = index;
    LibrarySearchIndex searchIndex;
    searchIndex.update(*index, searchLocale, QTimeZone::utc());
    QStringList probes{QStringLiteral("recording-nowhere"), QStringLiteral("note-n2"), QString()};
    for (const Recording &recording : index->recordings)
        probes << QStringLiteral("recording-") + recording.id;
    for (const char *query : queries) {
        SCOPED_TRACE(query);
        const QString text = QString::fromUtf8(query);
        LibraryScreenContent found = searchRows(text, shared, searchIndex);
        // A row of a record the library does not hold.
        found.sections[0].rows.push_back(LibraryRow::recording(recording("elsewhere", "2025-03-09T09:00:00Z")));
        const LibraryListContent own(found, index->courseSpaces, index->notebooksByCourse);
        const LibraryListContent numbered(std::move(found), index->courseSpaces, index->notebooksByCourse, 0, keys);
        ASSERT_EQ(numbered.entries().size(), own.entries().size());
        for (std::size_t row = 0; row < own.entries().size(); ++row) {
            EXPECT_EQ(numbered.entries()[row].key, own.entries()[row].key);
            EXPECT_EQ(numbered.rowByKey().rowOf(own.entries()[row].key), own.rowByKey().rowOf(own.entries()[row].key));
        }
        EXPECT_EQ(numbered.rowByKey().size(), own.rowByKey().size());
        for (const QString &probe : probes)
            EXPECT_EQ(numbered.rowByKey().rowOf(probe), own.rowByKey().rowOf(probe)) << qPrintable(probe);
    }
}
