// Where new notes go when a listing no longer shows the current course or notebook.

#include "library/NoteContextFallback.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

namespace {

struct FallbackCase
{
    const char *name;
    std::optional<QString> courseSpaceID;
    std::optional<QString> notebookID;
    NoteContextFallback expected;
};

TEST(NoteContextFallbackTest, KeepsMovesOrDropsTheCourse)
{
    const std::vector<RemoteCourseSpace> courses{course("c1", "Biology", "2025-01-01T00:00:00Z"),
                                                 course("c2", "History", "2025-02-01T00:00:00Z")};
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
    notebooks.insert(QStringLiteral("c1"), {notebook("n1", "c1", "Week 1", "2025-01-05T00:00:00Z"),
                                            notebook("n2", "c1", "Week 2", "2025-01-09T00:00:00Z"),
                                            notebook("n3", "c1", "Week 3", "2025-01-09T00:00:00Z")});
    notebooks.insert(QStringLiteral("c2"), {notebook("h1", "c2", "Wars", "2025-02-02T00:00:00Z")});
    const QString c1 = QStringLiteral("c1");

    const std::vector<FallbackCase> cases{
        {"no course", std::nullopt, QStringLiteral("n1"), NoteContextFallback::keep()},
        {"listed course, no notebook", c1, std::nullopt, NoteContextFallback::keep()},
        {"listed notebook", c1, QStringLiteral("n1"), NoteContextFallback::keep()},
        // Two notebooks share the latest update: the greater id wins.
        {"notebook gone", c1, QStringLiteral("gone"), NoteContextFallback::moveTo(c1, QStringLiteral("n3"))},
        {"course gone", QStringLiteral("gone"), QStringLiteral("n1"),
         NoteContextFallback::moveTo(QStringLiteral("c2"), QStringLiteral("h1"))},
    };
    for (const FallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fallbackNoteContext(c.courseSpaceID, c.notebookID, courses, notebooks), c.expected);
    }

    // A listed course without notebooks, or without an entry at all, moves without a notebook.
    QHash<QString, std::vector<RemoteNotebook>> empty;
    empty.insert(c1, {});
    EXPECT_EQ(fallbackNoteContext(c1, QStringLiteral("n1"), courses, empty), NoteContextFallback::moveTo(c1, std::nullopt));
    EXPECT_EQ(fallbackNoteContext(QStringLiteral("gone"), std::nullopt, courses, {}),
              NoteContextFallback::moveTo(QStringLiteral("c2"), std::nullopt));
    // Nothing listed: no course, whatever lies in Recently Deleted.
    EXPECT_EQ(fallbackNoteContext(c1, QStringLiteral("n1"), {}, notebooks), NoteContextFallback::noCourse());
}

TEST(NoteContextFallbackTest, MostRecentPrefersLaterUpdatesThenGreaterIDsThenTheFirst)
{
    EXPECT_EQ(mostRecentNotebook({}), std::nullopt);
    EXPECT_EQ(mostRecentCourseSpace({}), std::nullopt);

    const std::vector<RemoteCourseSpace> courses{course("b", "B", "2025-01-02T00:00:00Z"),
                                                 course("z", "Z", "2025-01-01T00:00:00Z"),
                                                 course("a", "A", "2025-01-02T00:00:00Z")};
    EXPECT_EQ(mostRecentCourseSpace(courses)->id, QStringLiteral("b"));

    // Equal on both keys: the first stays.
    std::vector<RemoteNotebook> twins{notebook("x", "c", "First"), notebook("x", "c", "Second")};
    EXPECT_EQ(mostRecentNotebook(twins)->name, QStringLiteral("First"));
    // Ids compare by code point, not by locale: "Z" < "a".
    std::vector<RemoteNotebook> cased{notebook("a", "c", "lower"), notebook("Z", "c", "upper")};
    EXPECT_EQ(mostRecentNotebook(cased)->id, QStringLiteral("a"));
}

} // namespace
