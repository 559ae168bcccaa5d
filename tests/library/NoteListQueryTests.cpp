// The notes list's filter by recording link, its recording filter and its orders.

#include "library/NoteListQuery.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

namespace {

// Makes a note whose link to a recording lies only in its anchor. With `unavailable` set, the same
// link counts as detached instead of linked.
Note withAnchor(const char *id, const char *recordingID, bool unavailable)
{
    Note n = note(id);
    n.anchor = NoteAnchor{};
    n.anchor->recordingId = QString::fromLatin1(recordingID);
    n.anchor->recordingUnavailable = unavailable;
    return n;
}

// One note for each way of being linked or not, with ids that name the case so the expected lists
// below can be read directly. The order here is the order those lists must keep.
std::vector<Note> noteLinkFixture()
{
    Note independent = note("independent");
    Note recordingOnly = note("recordingOnly");
    recordingOnly.recordingId = QStringLiteral("R");
    Note anchored = withAnchor("anchored", "R", false);
    Note detached = withAnchor("detached", "R", true);
    // Anchored to R, but its recording id names another recording.
    Note mixed = withAnchor("mixed", "R", false);
    mixed.recordingId = QStringLiteral("S");
    Note elsewhere = note("elsewhere");
    elsewhere.recordingId = QStringLiteral("S");
    return {independent, recordingOnly, anchored, detached, mixed, elsewhere};
}

// Without a `recordingID` the query is not limited to one recording.
struct NoteQueryCase
{
    NoteListFilter filter;
    std::optional<QString> recordingID;
    QStringList expected;
};

TEST(NoteListQueryTest, FiltersByRecordingLinkAndRecording)
{
    const std::vector<Note> notes = noteLinkFixture();
    const QString r = QStringLiteral("R");
    // For R, "mixed" is found although its own recording id is S, so the anchor decides.
    // "detached" still belongs to R but is not linked, and an independent note has no recording,
    // so that filter combined with R gives nothing.
    const std::vector<NoteQueryCase> cases{
        {NoteListFilter::all, std::nullopt, idsOf(notes)},
        {NoteListFilter::linked, std::nullopt,
         {QStringLiteral("recordingOnly"), QStringLiteral("anchored"), QStringLiteral("mixed"), QStringLiteral("elsewhere")}},
        {NoteListFilter::independent, std::nullopt, {QStringLiteral("independent")}},
        {NoteListFilter::detached, std::nullopt, {QStringLiteral("detached")}},
        {NoteListFilter::all, r,
         {QStringLiteral("recordingOnly"), QStringLiteral("anchored"), QStringLiteral("detached"), QStringLiteral("mixed")}},
        {NoteListFilter::linked, r, {QStringLiteral("recordingOnly"), QStringLiteral("anchored"), QStringLiteral("mixed")}},
        {NoteListFilter::detached, r, {QStringLiteral("detached")}},
        {NoteListFilter::independent, r, {}},
        {NoteListFilter::all, QStringLiteral("nobody"), {}},
    };
    for (const NoteQueryCase &c : cases) {
        SCOPED_TRACE(rawValue(c.filter).toStdString() + " " + c.recordingID.value_or(QString()).toStdString());
        const NoteListQuery query{c.filter, NoteListSort::updated, c.recordingID};
        // All notes share one update time: the filtered list keeps its order.
        EXPECT_EQ(idsOf(filterNotes(notes, query)), c.expected);
    }
}

TEST(NoteListQueryTest, QueriesAreEqualWhenAllThreeFieldsAre)
{
    // Each unequal query below differs from this one in a single field, so a comparison that left
    // a field out would fail on its line.
    const NoteListQuery base{NoteListFilter::linked, NoteListSort::title, std::nullopt};
    EXPECT_EQ(base, (NoteListQuery{NoteListFilter::linked, NoteListSort::title, std::nullopt}));
    EXPECT_NE(base, (NoteListQuery{NoteListFilter::linked, NoteListSort::title, QStringLiteral("R")}));
    EXPECT_NE(base, (NoteListQuery{NoteListFilter::linked, NoteListSort::created, std::nullopt}));
    EXPECT_NE(base, (NoteListQuery{NoteListFilter::all, NoteListSort::title, std::nullopt}));
}

TEST(NoteListQueryTest, SortsStablyByTitleAndNewestFirstByDates)
{
    // The locale is fixed because title order depends on it and would otherwise vary with the
    // machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The three bananas mix upper and lower case. They must come out as B1, b2, B3, their input
    // order, which shows that case is ignored and that ties are stable.
    std::vector<Note> titled{note("c", QStringLiteral("cherry")), note("B1", QStringLiteral("Banana")),
                             note("a", QStringLiteral("apple")), note("b2", QStringLiteral("banana")),
                             note("B3", QStringLiteral("Banana"))};
    EXPECT_EQ(idsOf(sortNotes(titled, NoteListSort::title, english)),
              (QStringList{QStringLiteral("a"), QStringLiteral("B1"), QStringLiteral("b2"), QStringLiteral("B3"),
                           QStringLiteral("c")}));

    // Updated first but created last of the three, so the two date orders cannot be confused.
    Note older = note("older");
    older.updatedAt = utc("2025-01-01T00:00:00Z");
    older.createdAt = utc("2025-03-01T00:00:00Z");
    Note tieFirst = note("tieFirst");
    tieFirst.updatedAt = utc("2025-02-01T00:00:00Z");
    tieFirst.createdAt = utc("2024-01-01T00:00:00Z");
    Note tieSecond = note("tieSecond");
    tieSecond.updatedAt = utc("2025-02-01T00:00:00Z");
    tieSecond.createdAt = utc("2024-06-01T00:00:00Z");
    const std::vector<Note> dated{older, tieFirst, tieSecond};
    // The two notes updated in February tie and keep their input order, ahead of the one from
    // January.
    EXPECT_EQ(idsOf(sortNotes(dated, NoteListSort::updated)),
              (QStringList{QStringLiteral("tieFirst"), QStringLiteral("tieSecond"), QStringLiteral("older")}));
    // By creation the order is March 2025, June 2024, January 2024, which also swaps the two that
    // tied above.
    EXPECT_EQ(idsOf(sortNotes(dated, NoteListSort::created)),
              (QStringList{QStringLiteral("older"), QStringLiteral("tieSecond"), QStringLiteral("tieFirst")}));
    // filterNotes has to apply the query's sort as well as its filter, so with `all` it gives the
    // same order as sortNotes.
    EXPECT_EQ(idsOf(filterNotes(dated, NoteListQuery{NoteListFilter::all, NoteListSort::created, std::nullopt})),
              (QStringList{QStringLiteral("older"), QStringLiteral("tieSecond"), QStringLiteral("tieFirst")}));
}

} // namespace
