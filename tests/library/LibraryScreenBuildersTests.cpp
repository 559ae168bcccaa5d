// What each library page lists: its sections, their rows, and the state shown instead of an
// empty list.

#include "library/LibraryScreenBuilders.h"
#include "library/LibrarySearchIndex.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

namespace {

// "recordings: r1 r2 | notes(Notes): n1" for a content's sections.
QString outline(const LibraryScreenContent &content)
{
    // Sections and rows are written in the order the content holds them, so comparing outlines
    // checks the order as well as the members.
    QStringList sections;
    for (const LibrarySection &section : content.sections) {
        QString text = LibrarySection::rawValue(section.kind);
        if (section.title)
            text += QLatin1Char('(') + *section.title + QLatin1Char(')');
        text += QLatin1Char(':');
        for (const LibraryRow &row : section.rows)
            text += QLatin1Char(' ') + row.id();
        // The placeholder is written only for a section without rows. A section with neither rows
        // nor placeholder ends at its colon.
        if (section.rows.empty() && section.emptyText)
            text += QStringLiteral(" [") + *section.emptyText + QLatin1Char(']');
        sections << text;
    }
    return sections.join(QStringLiteral(" | "));
}

// The empty state's title, "no results: query", or "" when none.
QString emptyStateText(const LibraryScreenContent &content)
{
    if (!content.emptyState)
        return {};
    // All three parts of a message go into the text, so a changed symbol or description fails a
    // test just as a changed title does.
    if (const auto *message = std::get_if<LibraryEmptyState::Message>(&content.emptyState->state))
        return message->title + QStringLiteral(" / ") + message->systemImage + QStringLiteral(" / ")
            + message->description;
    if (const auto *none = std::get_if<LibraryEmptyState::NoSearchResults>(&content.emptyState->state))
        return QStringLiteral("no results: ") + none->query;
    // Reached for whatever state is neither a message nor an empty search, so a further kind of
    // state would also be reported with this text.
    return QStringLiteral("no matching notes");
}

// Without a notebook id the recording is filed directly under its course and notebookId stays
// unset.
Recording filed(const char *id, const char *courseID, std::optional<const char *> notebookID)
{
    Recording r = recording(id);
    r.courseSpaceId = QString::fromLatin1(courseID);
    if (notebookID)
        r.notebookId = QString::fromLatin1(*notebookID);
    return r;
}

Note noteIn(const char *id, const char *courseID, const char *notebookID)
{
    Note n = note(id);
    n.courseSpaceId = QString::fromLatin1(courseID);
    n.notebookId = QString::fromLatin1(notebookID);
    return n;
}

// Course c1 has recordings and notes, one of them a recording outside any notebook, and its
// notebook n2 has a note but no recording. Course c3 has a notebook but no records. The course
// page cases depend on these gaps, so filling one changes their expected outlines.
LibraryScreenInput libraryInput()
{
    LibraryScreenInput input;
    input.index.recordings = {filed("r1", "c1", "n1"), filed("r2", "c1", std::nullopt), filed("r3", "c2", "n3")};
    input.index.notes = {noteIn("a", "c1", "n1"), noteIn("b", "c1", "n2"), noteIn("c", "c2", "n3")};
    input.index.courseSpaces = {course("c1", "Biology"), course("c2", "History"), course("c3", "Empty")};
    // The only notebook listed here. Notebooks n1 to n3 exist just as ids on the records, and the
    // pages for n1 and n2 still list their rows.
    input.index.notebooksByCourse.insert(QStringLiteral("c3"), {notebook("n9", "c3", "Unused")});
    // Needed for course pages to list recordings; the cases below turn it off to check the
    // opposite.
    input.supportsRecordingTrash = true;
    return input;
}

} // namespace

TEST(LibraryScreenBuildersTest, AllRecordingsAndAllNotesListTheLibraryOrShowTheirEmptyState)
{
    const LibraryScreenInput full = libraryInput();
    // A default input has no records, which is what brings up the empty states.
    const LibraryScreenInput empty;

    LibraryScreenContent recordings = allRecordingsRows(full);
    // Row ids carry a prefix for their kind, and the section has no title in parentheses because
    // this page has only the one.
    EXPECT_EQ(outline(recordings), "recordings: recording-r1 recording-r2 recording-r3");
    EXPECT_EQ(emptyStateText(recordings), "");
    EXPECT_TRUE(recordings.showsContainer);
    EXPECT_EQ(emptyStateText(allRecordingsRows(empty)),
              "No recordings / waveform.circle / Recordings you make appear here.");

    LibraryScreenContent notes = allNotesRows(full);
    EXPECT_EQ(outline(notes), "notes: note-a note-b note-c");
    EXPECT_EQ(emptyStateText(notes), "");
    EXPECT_TRUE(notes.showsContainer);
    EXPECT_EQ(emptyStateText(allNotesRows(empty)), "No notes / note.text / Press Ctrl+N to write one.");
}

TEST(LibraryScreenBuildersTest, CoursePagesListTheirRecordingsAndNotes)
{
    struct Case
    {
        const char *course;
        std::optional<const char *> notebook;
        bool recordingTrash;
        const char *outline;
        // Empty text means that the page shows no state of its own, even if one of its sections is
        // empty.
        const char *emptyState;
    };
    // A section's placeholder and the page's empty state are separate. Notebook n2 has no
    // recordings, but its one note keeps the page from counting as empty. When recordings are not
    // listed, as for n9, the description speaks of notes only.
    const Case cases[] = {
        {"c1", std::nullopt, true, "recordings(Recordings): recording-r1 recording-r2 | notes(Notes): note-a note-b", ""},
        {"c1", "n1", true, "recordings(Recordings): recording-r1 | notes(Notes): note-a", ""},
        // A recording without a notebook is never on a notebook's page.
        {"c1", "n2", true, "recordings(Recordings): [No recordings] | notes(Notes): note-b", ""},
        // Without the recordings' trash, a course lists no recordings at all.
        {"c1", std::nullopt, false, "notes(Notes): note-a note-b", ""},
        // Notebooks are never listed, so a course with only notebooks is empty.
        {"c3", std::nullopt, true, "recordings(Recordings): [No recordings] | notes(Notes): [No notes]",
         "This course is empty / folder / Recordings and notes you add here appear in this list."},
        {"c3", "n9", false, "notes(Notes): [No notes]",
         "This notebook is empty / book.closed / Notes you add here appear in this list."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.course) + "/" + (c.notebook ? *c.notebook : "-"));
        // Built anew for each case so that the changed flag does not carry over to the next one.
        LibraryScreenInput input = libraryInput();
        input.supportsRecordingTrash = c.recordingTrash;
        const std::optional<QString> notebookID =
            c.notebook ? std::optional<QString>(QString::fromLatin1(*c.notebook)) : std::nullopt;
        const LibraryScreenContent content = courseRows(QString::fromLatin1(c.course), notebookID, input);
        EXPECT_EQ(outline(content), c.outline);
        EXPECT_EQ(emptyStateText(content), c.emptyState);
        // Course and notebook pages leave this off, while the pages for the whole library and for
        // search turn it on.
        EXPECT_FALSE(content.showsContainer);
    }
}

TEST(LibraryScreenBuildersTest, RecentlyDeletedListsOnlyWhatTheServiceKeepsInItsTrash)
{
    // The id is all this test needs, since the outline prints nothing else of a trashed container.
    RemoteTrashedContainer container;
    container.id = QStringLiteral("x");
    struct Case
    {
        bool containerTrash;
        bool recordingTrash;
        bool withNote;
        const char *outline;
        const char *emptyState;
    };
    // The third case has a container and a recording in its input, but neither kind is supported,
    // so the page counts as empty. In the fourth the container is listed, which is enough to drop
    // the empty state although the notes section still shows its placeholder.
    const Case cases[] = {
        {true, true, true,
         "deletedContainers(Courses and notebooks): trashed-container-x | deletedRecordings(Recordings): "
         "trashed-recording-r1 | deletedNotes(Notes): trashed-note-a",
         ""},
        {false, false, true, "deletedNotes(Notes): trashed-note-a", ""},
        // Containers the service keeps no trash for are neither listed nor counted.
        {false, false, false, "deletedNotes(Notes): [No deleted notes]",
         "Nothing in Recently deleted / trash / Items you delete stay here until you restore them or delete them "
         "permanently."},
        {true, false, false, "deletedContainers(Courses and notebooks): trashed-container-x | deletedNotes(Notes): "
                             "[No deleted notes]",
         ""},
    };
    for (const Case &c : cases) {
        LibraryScreenInput input;
        input.supportsContainerTrash = c.containerTrash;
        input.supportsRecordingTrash = c.recordingTrash;
        // Containers and recordings are filled in whatever the flags say, so a missing section can
        // only come from the flag.
        input.trashedContainers = {container};
        input.trashedRecordings = {recording("r1")};
        if (c.withNote)
            input.trashedNotes = {note("a")};
        const LibraryScreenContent content = recentlyDeletedRows(input);
        EXPECT_EQ(outline(content), c.outline);
        EXPECT_EQ(emptyStateText(content), c.emptyState);
        EXPECT_FALSE(content.showsContainer);
    }
}

TEST(LibraryScreenBuildersTest, SearchAlwaysShowsBothSectionsAndNamesTheQueryThatFoundNothing)
{
    LibraryScreenInput input = libraryInput();
    // The word is placed in a recording title, a note title and a note text, so one query has to
    // look in all three. These edits must come before the index is updated, because it is built
    // from the records as they are then.
    input.index.recordings[0].title = QStringLiteral("Mitosis");
    input.index.notes[2].title = QStringLiteral("Mitosis notes");
    input.index.notes[1].plainText = QStringLiteral("about mitosis");
    LibrarySearchIndex searchIndex;
    searchIndex.update(input.index, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());

    // The lower-case query also finds the capitalized titles. Note b, matched by its text, comes
    // before note c, matched by its title, which is their order in the library.
    const LibraryScreenContent found = searchRows(QStringLiteral("mitosis"), input.index, searchIndex);
    EXPECT_EQ(outline(found), "recordings(Recordings): recording-r1 | notes(Notes): note-b note-c");
    EXPECT_EQ(emptyStateText(found), "");
    EXPECT_TRUE(found.showsContainer);

    const LibraryScreenContent notesOnly = searchRows(QStringLiteral("about"), input.index, searchIndex);
    EXPECT_EQ(outline(notesOnly), "recordings(Recordings): [No matching recordings] | notes(Notes): note-b");

    const LibraryScreenContent none = searchRows(QStringLiteral("zebra"), input.index, searchIndex);
    EXPECT_EQ(outline(none),
              "recordings(Recordings): [No matching recordings] | notes(Notes): [No matching notes]");
    // The empty state carries the query, so the page can name what was searched for.
    EXPECT_EQ(emptyStateText(none), "no results: zebra");
}

TEST(LibraryScreenBuildersTest, SearchRowsShareTheRecordsOfTheLibraryTheyWereFoundIn)
{
    LibraryScreenInput input = libraryInput();
    input.index.recordings[0].title = QStringLiteral("Mitosis");
    input.index.notes[1].plainText = QStringLiteral("about mitosis");
    LibrarySearchIndex searchIndex;
    searchIndex.update(input.index, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());
    // The records are copied once into a shared library with the same contents the search index
    // was built from. From here on the rows are checked against this copy, not against input.
    auto index = std::make_shared<const LibraryIndex>(input.index);
    // Watches the library without owning it, so it can tell when the last owner is gone.
    std::weak_ptr<const LibraryIndex> held = index;

    LibraryScreenContent found = searchRows(QStringLiteral("mitosis"), index, searchIndex);
    // An assertion that stops the test, because the lines below index into these sections and
    // rows.
    ASSERT_EQ(outline(found), "recordings(Recordings): recording-r1 | notes(Notes): note-b");
    // Compares addresses: the row must point at the record inside the shared library, since a copy
    // with equal fields would fail.
    EXPECT_EQ(found.sections[0].rows[0].recordingPayload(), &index->recordings[0]);
    EXPECT_EQ(found.sections[1].rows[0].notePayload(), &index->notes[1]);
    // Rows compare by their records, whether shared or their own.
    EXPECT_EQ(found.sections[0].rows[0], LibraryRow::recording(index->recordings[0]));
    EXPECT_NE(found.sections[0].rows[0], LibraryRow::recording(index->recordings[1]));

    // The rows keep the library alive after its searcher let go of it.
    index.reset();
    // Has to stop the test on failure, because the next line reads a record that would no longer
    // exist.
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(found.sections[0].rows[0].recordingPayload()->title, QStringLiteral("Mitosis"));
    // Dropping the content releases the last owner. The search index is still in scope here, so
    // the expiry also shows that it does not hold on to the library.
    found = {};
    EXPECT_TRUE(held.expired());
}

TEST(LibraryScreenBuildersTest, SidebarNotesAreTheFirstRowsAndTheWholeCount)
{
    LibraryScreenInput input;
    for (int i = 0; i < 25; ++i)
        input.index.notes.push_back(note(QStringLiteral("n%1").arg(i).toLatin1().constData()));
    struct Case
    {
        // A limit above the number of notes is allowed and gives all of them: 40 yields 25 rows,
        // while 0 yields none.
        qsizetype limit;
        size_t rows;
    };
    for (const Case c : {Case{10, 10}, Case{0, 0}, Case{40, 25}}) {
        const SidebarNoteRows result = sidebarNoteRows(c.limit, input);
        EXPECT_EQ(result.rows.size(), c.rows);
        // The count is that of the whole library and stays at 25 however few rows the limit lets
        // through.
        EXPECT_EQ(result.count, 25);
    }
    // The rows are taken from the front of the list, in its order.
    EXPECT_EQ(sidebarNoteRows(10, input).rows.front().id(), "note-n0");
    EXPECT_EQ(sidebarNoteRows(10, LibraryScreenInput{}), SidebarNoteRows{});
}
