// Finding notes by title and text within a course, a notebook or the whole library.

#include "library/NoteSearch.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

namespace {

// Checks that searchNotes picks the right notes for a query and a scope, and that giving it
// prepared search texts changes nothing in the outcome. Both tests run over the four notes built
// here. The first goes through a table of queries and scopes, and the second compares the two ways
// of calling searchNotes with each other. Ids are compared as ordered lists, so a hit out of the
// fixture's order fails too.
std::vector<Note> noteSearchFixture()
{
    Note lecture = note("lecture", QStringLiteral("Lecture Recap"), QStringLiteral("Enzymes lower activation energy"));
    Note other = note("other", QStringLiteral("Reading list"), QStringLiteral("Campbell chapter 8"));
    // Still in course c1 but outside notebook n1, so "chapter 8" searched in c1 and n1 finds
    // nothing although this text holds it.
    other.notebookId = QStringLiteral("n2");
    Note elsewhere = note("elsewhere", QStringLiteral("Recap of history"), QStringLiteral("Treaty of 1648"));
    // The one note outside c1: "recap" finds it in the whole library and drops it once c1 is the
    // scope.
    elsewhere.courseSpaceId = QStringLiteral("c2");
    elsewhere.notebookId = QStringLiteral("n3");
    // Detached from its recording: a search still finds it.
    Note detached = note("detached", QStringLiteral("Enzyme quiz"), QString());
    // The anchor needs a value before the next two lines write through it.
    detached.anchor = NoteAnchor{};
    detached.anchor->recordingId = QStringLiteral("r1");
    detached.anchor->recordingUnavailable = true;
    return {lecture, other, elsewhere, detached};
}

struct NoteSearchCase
{
    const char *query;
    std::optional<QString> courseSpaceID;
    std::optional<QString> notebookID;
    QStringList expected;
};

TEST(NoteSearchTest, MatchesTitleAndTextWithinTheScope)
{
    const std::vector<Note> notes = noteSearchFixture();
    const QString c1 = QStringLiteral("c1");
    const QString n1 = QStringLiteral("n1");
    const std::vector<NoteSearchCase> cases{
        {"", std::nullopt, std::nullopt, idsOf(notes)},
        {" \n", c1, std::nullopt, {QStringLiteral("lecture"), QStringLiteral("other"), QStringLiteral("detached")}},
        {"", c1, n1, {QStringLiteral("lecture"), QStringLiteral("detached")}},
        // A notebook id without a course does not narrow anything.
        {"", std::nullopt, n1, idsOf(notes)},
        {"RECAP", std::nullopt, std::nullopt, {QStringLiteral("lecture"), QStringLiteral("elsewhere")}},
        {"recap", c1, std::nullopt, {QStringLiteral("lecture")}},
        {"  campbell ", std::nullopt, std::nullopt, {QStringLiteral("other")}},
        {"enzyme", std::nullopt, std::nullopt, {QStringLiteral("lecture"), QStringLiteral("detached")}},
        {"recap\nenzymes", std::nullopt, std::nullopt, {QStringLiteral("lecture")}},
        {"chapter 8", c1, n1, {}},
    };
    for (const NoteSearchCase &c : cases) {
        // Passed untrimmed: " \n" has to count as an empty query and "  campbell " has to match
        // without its spaces.
        const QString query = s(c.query);
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(idsOf(searchNotes(query, c.courseSpaceID, c.notebookID, notes)), c.expected);
    }
}

TEST(NoteSearchTest, StoredSearchTextsGiveTheSameResults)
{
    const std::vector<Note> notes = noteSearchFixture();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QHash<QString, NoteSearchText> texts;
    for (const Note &n : notes)
        texts.insert(n.id, noteSearchText(n, locale));
    // Title and text are lower-cased and joined by a newline, which is why "recap\nenzymes"
    // matches across the end of the title.
    EXPECT_EQ(texts.value(QStringLiteral("lecture")).text, QStringLiteral("lecture recap\nenzymes lower activation energy"));
    // Returns a reference into `texts`, so the hash must outlive the search and stay unchanged
    // during it. The lookup is not checked for a miss; the loop above has stored an entry for each
    // note.
    const NoteSearchTextOf textOf = [&](const Note &n) -> const NoteSearchText & { return *texts.constFind(n.id); };
    // "zzz" occurs in none of the notes, so the two ways must also agree on an empty result.
    for (const QString &query : {QStringLiteral("Enzyme"), QStringLiteral("recap\nenzymes"), QStringLiteral("zzz")}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(idsOf(searchNotes(query, std::nullopt, std::nullopt, notes, locale, textOf)),
                  idsOf(searchNotes(query, std::nullopt, std::nullopt, notes, locale)));
    }
}

} // namespace
