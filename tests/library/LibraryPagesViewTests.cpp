// The library's pages in a main window of fakes: All recordings, All notes, a course and a
// notebook, and the search results, each empty and full, light and dark; what a row's
// primary action opens, and a note open dropped because the user moved on meanwhile.
#include "kit/WorkbenchButton.h"
#include "library/LibraryListModel.h"
#include "library/LibraryListView.h"
#include "library/LibraryRoutePage.h"
#include "library/LibrarySearchPage.h"
#include "library/WorkbenchLibraryState.h"
#include "model/RichTextDocument.h"
#include "notes/NotePage.h"
#include "notes/WorkbenchNotesState.h"
#include "recordings/RecordingDetailPage.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QAccessible>

namespace {

using namespace WorkbenchWindowTest;

// Course and notebook are separately optional, so a recording can lie in a course without being in
// one of its notebooks, as "r3" does below.
Recording libraryRecording(const char *id, const char *title, std::optional<const char *> courseID,
                           std::optional<const char *> notebookID, int day)
{
    Recording recording;
    recording.id = QString::fromLatin1(id);
    recording.ownerId = s("local-user");
    // The time is local and only the day varies between recordings, which gives them distinct
    // dates within one month.
    recording.createdAt = QDateTime(QDate(2026, 3, day), QTime(9, 30));
    // 3,125,000 ms are 3,125 seconds, or 52 minutes and 5 seconds; a test below expects to read
    // 52:05 in the row.
    recording.durationMs = 3'125'000;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::spanish};
    // Titles and names are read as UTF-8 because some are Chinese; the ids are plain ASCII, for
    // which Latin-1 is enough.
    recording.title = QString::fromUtf8(title);
    if (courseID)
        recording.courseSpaceId = QString::fromLatin1(*courseID);
    if (notebookID)
        recording.notebookId = QString::fromLatin1(*notebookID);
    return recording;
}

// Starts from the blocks of an empty document and puts the text into the first one, so there must
// be at least one. Any children that block had are replaced.
RichTextDocument documentWith(const QString &text)
{
    std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
    blocks.front().children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks(std::move(blocks));
}

// The note goes straight into the state, so the document and the plain text are both filled from
// `text` and agree with each other. The title may be empty, as it is for "n2".
Note libraryNote(const char *id, const char *title, const char *courseID, const char *notebookID, const char *text)
{
    Note note;
    note.id = QString::fromLatin1(id);
    note.ownerId = s("local-user");
    note.courseSpaceId = QString::fromLatin1(courseID);
    note.notebookId = QString::fromLatin1(notebookID);
    note.createdAt = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
    // Equal to the creation time, so the note counts as not edited since it was made.
    note.updatedAt = note.createdAt;
    note.document = documentWith(QString::fromUtf8(text));
    note.title = QString::fromUtf8(title);
    note.plainText = QString::fromUtf8(text);
    return note;
}

// Sets just the id and the name; the other fields keep their defaults.
RemoteCourseSpace courseSpace(const char *id, const char *name)
{
    RemoteCourseSpace course;
    course.id = QString::fromLatin1(id);
    course.name = QString::fromUtf8(name);
    return course;
}

// The course id ties the notebook to its course and has to match the key it is stored under in
// `fillLibrary`.
RemoteNotebook notebookOf(const char *id, const char *courseID, const char *name)
{
    RemoteNotebook notebook;
    notebook.id = QString::fromLatin1(id);
    notebook.courseSpaceId = QString::fromLatin1(courseID);
    notebook.name = QString::fromUtf8(name);
    return notebook;
}

class LibraryPagesView : public LoadedWindowTest
{
protected:
    // Writes the models' states directly, without a server or a store behind them. The course
    // "bio" gets the recordings r1 and r3 and the notes n1 and n3, and "hist" gets r2 and n2; the
    // counts in the tests rest on this split.
    void fillLibrary()
    {
        // The model itself offers its state for reading; the test access gives a form that can be
        // written to.
        WorkbenchLibraryState &library = ModelTestAccess::state(model().library());
        library.courseSpaces.set({courseSpace("bio", "分子生物学"), courseSpace("hist", "Modern History")});
        QHash<QString, std::vector<RemoteNotebook>> notebooks;
        notebooks.insert(s("bio"), {notebookOf("week1", "bio", "第一周 · Cells"), notebookOf("week2", "bio", "Week 2")});
        notebooks.insert(s("hist"), {notebookOf("essays", "hist", "Essays")});
        library.notebooksByCourse.set(notebooks);
        library.supportsRecordingTrash.set(true);
        ModelTestAccess::state(model().recordings()).recordings.set({
            libraryRecording("r1", "Cell membranes and transport", "bio", "week1", 5),
            libraryRecording("r2", "The Congress of Vienna", "hist", "essays", 4),
            libraryRecording("r3", "Mitosis review", "bio", std::nullopt, 3),
        });
        // New notes already go to the course shown below, so showing its page opens nothing:
        // opening a course reloads the notes from the store, which holds none of these.
        ModelTestAccess::state(model().notes()).courseSpaceID.set(s("bio"));
        ModelTestAccess::state(model().notes()).notes.set({
            libraryNote("n1", "Osmosis summary", "bio", "week1", "Water moves across the membrane."),
            libraryNote("n2", "", "hist", "essays", "Draft on the balance of power."),
            libraryNote("n3", "Exam questions", "bio", "week2", "Mitosis phases, membrane potential."),
        });
        // Gives the window its turns to take in the new lists before a test looks at them.
        settle();
    }

    void go(WorkbenchRoute route, const QString &search = QString())
    {
        // A new navigation replaces the old one whole, so no opened detail or selection carries
        // over from the page before.
        WorkbenchNavigation navigation;
        navigation.route = std::move(route);
        window->navigation().setNavigation(navigation);
        // An empty search is not passed on: setting the navigation has to end an earlier search by
        // itself. The screenshots depend on it when the second round goes from search results back
        // to All recordings.
        if (!search.isEmpty())
            window->navigation().setSearchText(search);
        settle();
    }

    // Returns the current page as the type asked for, brought up to date. The type check is part
    // of its work, so some tests call it only for that and drop the result.
    template <typename Page>
    Page &shownPage()
    {
        // The cast gives null when a page of another class is shown, and the message below then
        // names the class that was found.
        auto *page = qobject_cast<Page *>(window->currentPage());
        EXPECT_NE(page, nullptr) << "the window shows " << window->currentPage()->metaObject()->className();
        static Page *none = nullptr;
        if (page == nullptr)
            return *none;
        // Refreshes at once instead of waiting for the page's own turn, so what a test reads next
        // matches the state.
        page->refreshNow();
        // The search's rows come from another thread.
        if constexpr (std::is_same_v<Page, LibrarySearchPage>) {
            // Rows read while the search still runs could belong to an earlier text.
            EXPECT_TRUE(waitUntil([&] { return !page->isSearching(); }));
        }
        return *page;
    }

    // Sends the list's own signal, with no mouse or row involved, so it can also ask for an item
    // that is not listed. The current page must be a library page.
    void activate(const WorkbenchDetail &detail)
    {
        auto &page = *qobject_cast<LibraryPage *>(window->currentPage());
        Q_EMIT page.list()->activated(detail);
    }

    // A reference to what the navigator holds now. The tests call it afresh after each step
    // instead of keeping the result.
    const QList<WorkbenchDetail> &path() { return window->navigation().navigation().path; }
};

TEST_F(LibraryPagesView, Screenshots)
{
    struct Shot
    {
        const char *name;
        WorkbenchRoute route;
        const char *search;
        const char *title;
        const char *subtitle;
    };
    // Six pages, each empty and full and in two appearances, make 24 pictures. The texts expected
    // here are those of the full library; the empty one's differences are worked out in the loop.
    const Shot shots[] = {
        {"all-recordings", WorkbenchRoute::allRecordings(), "", "All recordings", ""},
        {"all-notes", WorkbenchRoute::allNotes(), "", "All notes", ""},
        {"course", WorkbenchRoute::course(s("bio")), "", "分子生物学", ""},
        {"notebook", WorkbenchRoute::course(s("bio"), s("week1")), "", "第一周 · Cells", "分子生物学"},
        {"search", WorkbenchRoute::allNotes(), "membrane", "Search", "\u201Cmembrane\u201D"},
        {"search-none", WorkbenchRoute::allNotes(), "zebrafish", "Search", "\u201Czebrafish\u201D"},
    };
    // The empty round has to come first, because filling the library is not undone within the
    // test.
    for (bool full : {false, true}) {
        if (full)
            fillLibrary();
        for (const Shot &shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + (full ? "-full" : "-empty"));
            go(shot.route, QString::fromUtf8(shot.search));
            // Cast to the common base, as the shots include both route pages and the search page.
            LibraryPage *page = qobject_cast<LibraryPage *>(window->currentPage());
            ASSERT_NE(page, nullptr);
            page->refreshNow();
            // The search's rows come from another thread, later than a quiet turn on a busy
            // machine.
            if (const auto *search = qobject_cast<LibrarySearchPage *>(page)) {
                ASSERT_TRUE(waitUntil([&] { return !search->isSearching(); }));
            }
            // An empty library's course is not listed: its page is titled "Course".
            const bool unlisted = !full && shot.route.kind() == WorkbenchRoute::Kind::course;
            // This covers both the "course" and the "notebook" shot in the empty round, since a
            // notebook's page has the course kind too. Search pages keep their titles either way.
            EXPECT_EQ(page->title(), unlisted ? s("Course") : QString::fromUtf8(shot.title));
            EXPECT_EQ(page->subtitle(), unlisted ? QString() : QString::fromUtf8(shot.subtitle));
            // With a full library only "zebrafish" finds nothing; with an empty one all six pages
            // have nothing to list.
            const bool emptyState = !full || QByteArray(shot.name) == "search-none";
            EXPECT_EQ(page->list()->showsEmptyState(), emptyState);
            for (Appearance appearance : {Appearance::light, Appearance::dark})
                shoot(s("library-page-%1-%2").arg(QString::fromLatin1(shot.name), full ? s("full") : s("empty")),
                      appearance);
        }
    }
}

TEST_F(LibraryPagesView, PagesListWhatTheirRouteHolds)
{
    fillLibrary();
    go(WorkbenchRoute::course(s("bio")));
    auto &course = shownPage<LibraryRoutePage>();
    const LibraryScreenContent &content = course.list()->content();
    // Recordings come in the first section and notes in the second, and the checks below count on
    // that order.
    ASSERT_EQ(content.sections.size(), 2u);
    EXPECT_EQ(content.sections[0].rows.size(), 2u) << "r1 and r3";
    EXPECT_EQ(content.sections[1].rows.size(), 2u) << "n1 and n3";

    // The search field's text as the window holds it; surrounding blanks are not searched.
    go(WorkbenchRoute::allNotes(), s("  mitosis "));
    auto &search = shownPage<LibrarySearchPage>();
    // The blanks around the text are gone from the subtitle as well as from the search.
    EXPECT_EQ(search.subtitle(), s("\u201Cmitosis\u201D"));
    const LibraryScreenContent &found = search.list()->content();
    ASSERT_EQ(found.sections.size(), 2u);
    // "Mitosis review" matches the lower-case text, so case does not count.
    EXPECT_EQ(found.sections[0].rows.size(), 1u);
    // The match is n3, whose title is "Exam questions": the word stands only in its text, so notes
    // are searched by content too.
    EXPECT_EQ(found.sections[1].rows.size(), 1u);

    // A rename reaches the page on the next turn.
    std::vector<Recording> recordings = model().recordings().state().recordings.get();
    // Index 2 is r3, the one recording the search had found. The change is made on a copy and then
    // set, which is what tells the page about it.
    recordings[2].title = s("Meiosis review");
    ModelTestAccess::state(model().recordings()).recordings.set(recordings);
    settle();
    search.refreshNow();
    ASSERT_TRUE(waitUntil([&] { return !search.isSearching(); }));
    // The section is still there without rows, since n3 goes on matching; only the renamed
    // recording has left.
    EXPECT_TRUE(search.list()->content().sections[0].rows.empty());
}

TEST_F(LibraryPagesView, RowsReadAsListItemsAndOnlyThoseOfTheShownPageAreOnScreen)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    // This reference is used again after other pages have been shown, which works because the
    // window keeps the page behind them.
    LibraryListView &recordings = *shownPage<LibraryRoutePage>().list();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(recordings.rows());
    ASSERT_NE(list, nullptr);
    const std::optional<int> row = recordings.model().rowOf(WorkbenchDetail::recording(s("r2")));
    ASSERT_TRUE(row.has_value());
    // The view has one column, so the number of a row in the model is also the number of its child
    // here.
    QAccessibleInterface *item = list->child(*row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->parent()->role(), QAccessible::List);
    // Only the start is compared, as more follows the comma that this test does not pin down.
    EXPECT_TRUE(item->text(QAccessible::Name).startsWith(s("The Congress of Vienna, "))) << item->text(QAccessible::Name).toStdString();
    // The course and notebook are given by name, though the recording holds only the ids "hist"
    // and "essays"; 52:05 comes from its 3,125,000 ms.
    EXPECT_EQ(item->text(QAccessible::Description), s("翻译 · Modern History › Essays · 52:05"));
    EXPECT_FALSE(item->state().invisible);

    // Another page: the rows of All recordings are not on screen; coming back, they are.
    // (Asked for again each time: a row's interface stands for its place while rows stay.)
    const auto r2 = [&] { return list->child(*recordings.model().rowOf(WorkbenchDetail::recording(s("r2")))); };
    go(WorkbenchRoute::allNotes());
    // The row still exists as an accessible item, so it has to say itself that it cannot be seen.
    // Otherwise a screen reader would offer rows of a page that is not shown.
    EXPECT_TRUE(r2()->state().invisible);
    EXPECT_TRUE(r2()->state().offscreen);
    go(WorkbenchRoute::allRecordings());
    EXPECT_FALSE(r2()->state().invisible);

    // The search results read the same way.
    go(WorkbenchRoute::allRecordings(), s("osmosis"));
    // The search page has a list of its own, so the note's row is looked up in that list's model
    // and not in the one above.
    LibraryListView &found = *shownPage<LibrarySearchPage>().list();
    const std::optional<int> note = found.model().rowOf(WorkbenchDetail::note(s("n1")));
    ASSERT_TRUE(note.has_value());
    QAccessibleInterface *noteItem = QAccessible::queryAccessibleInterface(found.rows())->child(*note);
    ASSERT_NE(noteItem, nullptr);
    EXPECT_EQ(noteItem->role(), QAccessible::ListItem);
    EXPECT_EQ(noteItem->text(QAccessible::Name), s("Osmosis summary"));
    // The text after "Edited" is left open because it tells a time.
    EXPECT_TRUE(noteItem->text(QAccessible::Description).startsWith(s("分子生物学 › 第一周 · Cells · Edited ")))
        << noteItem->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(noteItem->state().invisible);
    EXPECT_TRUE(r2()->state().invisible) << "All recordings is behind the search";
}

TEST_F(LibraryPagesView, ACoursePageIsTitledByWhatIsListedAndChoosesTheCourseForNewNotes)
{
    // Fetched by its kind before it has been shown, so that the handler below is in place for the
    // first visit.
    auto *coursePage = qobject_cast<LibraryRoutePage *>(window->routePage(WorkbenchRoute::Kind::course));
    ASSERT_NE(coursePage, nullptr);
    QStringList chosen;
    // Replaces what opening a course does for new notes by a record of the calls. The store is not
    // asked to reload, and a dash stands for a course opened without a notebook.
    coursePage->setCourseForNewNotes([&chosen](QString course, std::optional<QString> notebook) -> QCoro::Task<void> {
        chosen << course + QLatin1Char('/') + notebook.value_or(s("-"));
        co_return;
    });

    // The library is still empty, so the page has no name to show for either id and falls back to
    // the general title.
    go(WorkbenchRoute::course(s("bio"), s("week1")));
    auto &page = shownPage<LibraryRoutePage>();
    EXPECT_EQ(page.title(), s("Course"));
    EXPECT_EQ(page.subtitle(), QString());

    fillLibrary();
    page.refreshNow();
    // The route has not changed: the page takes its title from the lists as they stand, so names
    // that arrive late still reach it.
    EXPECT_EQ(page.title(), s("第一周 · Cells"));
    EXPECT_EQ(page.subtitle(), s("分子生物学"));

    go(WorkbenchRoute::course(s("bio"), s("week2")));
    shownPage<LibraryRoutePage>();
    go(WorkbenchRoute::course(s("bio")));
    shownPage<LibraryRoutePage>();
    EXPECT_EQ(page.title(), s("分子生物学"));
    // Three visits make three entries. Week 1 appears once although the lists were filled while
    // its page was open, so a refresh alone does not choose the course again.
    EXPECT_EQ(chosen, (QStringList{s("bio/week1"), s("bio/week2"), s("bio/-")}));
}

TEST_F(LibraryPagesView, AllRecordingsOffersHiddenRecordingsOnlyWhileThereAreSome)
{
    go(WorkbenchRoute::allRecordings());
    auto &page = shownPage<LibraryRoutePage>();
    ASSERT_NE(page.showHiddenRecordingsButton(), nullptr);
    // The button is there from the start and only hidden, so the page can show it without being
    // built anew.
    EXPECT_FALSE(page.showHiddenRecordingsButton()->isVisible());

    RecordingDismissal dismissal;
    dismissal.reason = RecordingDismissal::Reason::deviceOnly;
    // A dismissal alone is enough: no recording with the id "gone" is in the list.
    ModelTestAccess::state(model().recordings()).recordingDismissals.set({{s("gone"), dismissal}});
    settle();
    page.refreshNow();
    EXPECT_TRUE(page.showHiddenRecordingsButton()->isVisible());
    EXPECT_EQ(page.showHiddenRecordingsButton()->toolTip(), s("Show recordings removed from this computer"));
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("library-page-all-recordings-hidden"), appearance);

    go(WorkbenchRoute::allNotes());
    // The other pages have no such button at all, rather than a hidden one.
    for (const WorkbenchRoute::Kind other : {WorkbenchRoute::Kind::allNotes, WorkbenchRoute::Kind::course})
        EXPECT_EQ(qobject_cast<LibraryRoutePage *>(window->routePage(other))->showHiddenRecordingsButton(), nullptr);
}

TEST_F(LibraryPagesView, ARecordingRowOpensTheRecordingsPage)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    LibraryListView &list = *shownPage<LibraryRoutePage>().list();
    // Taken before the click, so that the comparison at the end shows the open was counted.
    const qint64 serial = window->navigation().latestOpenSerial();
    // A double-click on the row, as the user opens it.
    const std::optional<int> row = list.model().rowOf(WorkbenchDetail::recording(s("r2")));
    ASSERT_TRUE(row.has_value());
    QAbstractItemView &rows = *list.rows();
    // The place comes from the view's own layout, so the page has to be shown before this is
    // asked.
    const QRect rowRect = rows.visualRect(rows.model()->index(*row, 0));
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rowRect.center());
    // Handles the single click fully before the double click, so that each can be checked for
    // itself.
    settle();
    EXPECT_EQ(window->navigation().navigation().librarySelection, WorkbenchDetail::recording(s("r2")))
        << "a click only selects";
    EXPECT_TRUE(path().isEmpty());
    QTest::mouseDClick(rows.viewport(), Qt::LeftButton, {}, rowRect.center());
    settle();
    EXPECT_EQ(path(), QList<WorkbenchDetail>{WorkbenchDetail::recording(s("r2"))});
    EXPECT_EQ(window->navigation().navigation().librarySelection, WorkbenchDetail::recording(s("r2")));
    EXPECT_EQ(window->currentPage(), window->recordingDetailPage());
    // Opening also selects the recording in the model, which the navigation path alone would not
    // show.
    EXPECT_EQ(model().recordings().state().selectedRecordingID.get(), s("r2"));
    EXPECT_GT(window->navigation().latestOpenSerial(), serial);

    // A recording the model no longer has opens nothing.
    go(WorkbenchRoute::allRecordings());
    // The id has no row to click, so the signal is sent directly, as when a recording disappears
    // just before it is opened.
    activate(WorkbenchDetail::recording(s("gone")));
    settle();
    EXPECT_TRUE(path().isEmpty());
}

// Two notes in the store; the second is selected, with an edit not yet written.
class LibraryNoteOpening : public LibraryPagesView
{
protected:
    void SetUp() override
    {
        LibraryPagesView::SetUp();
        // A fatal failure in the base only ends the base's own function. Without this check the
        // set-up would go on with a window that may not be ready.
        if (HasFatalFailure())
            return;
        runCoro(model().notes().createNote(std::nullopt));
        // Creating a note also selects it, which is how its id is found.
        firstID = *model().notes().state().selectedNoteID.get();
        runCoro(model().notes().createNote(std::nullopt));
        editedID = *model().notes().state().selectedNoteID.get();
        ASSERT_NE(firstID, editedID);
        model().notes().updateSelectedNoteDocument(documentWith(s("Written before the switch")));
        // The tests need an edit still waiting to be written; with nothing to save, opening
        // another note would not show the order they check.
        ASSERT_TRUE(model().notes().state().noteDraftDirtyIDs.contains(editedID));
        // The editing is done through the model, so the list of notes is put on screen last, ready
        // for a row to be activated.
        go(WorkbenchRoute::allNotes());
        shownPage<LibraryRoutePage>();
    }

    // In the store and not selected, with no edit waiting.
    QString firstID;
    // Selected when a test starts, and the one with the unwritten edit.
    QString editedID;
};

TEST_F(LibraryNoteOpening, ANoteRowSavesTheEditedNoteFirstThenOpensTheNote)
{
    // Whether the edit was written when the note's page was pushed.
    std::optional<bool> savedWhenPushed;
    // Listens to the navigator so that the unsaved ids are read at the very moment the page is
    // pushed. Read after the wait, they could have been cleared by a save that came too late.
    QObject::connect(&window->navigation(), &WorkbenchNavigator::changed, window.get(), [&] {
        // Only the first push of this note is recorded; later changes of the navigation do not
        // overwrite the answer.
        if (!savedWhenPushed && !path().isEmpty() && path().last() == WorkbenchDetail::note(firstID))
            savedWhenPushed = !model().notes().state().noteDraftDirtyIDs.contains(editedID);
    });
    activate(WorkbenchDetail::note(firstID));
    EXPECT_TRUE(path().isEmpty()) << "pushed only after the save";
    ASSERT_TRUE(waitUntil([&] { return savedWhenPushed.has_value(); }));
    EXPECT_TRUE(*savedWhenPushed);
    EXPECT_EQ(model().notes().state().selectedNoteID.get(), firstID);
    // Read from the store itself, since the model's state alone would not prove that the text was
    // written.
    const std::vector<Note> stored = runCoro(noteStore->notes());
    const auto edited = std::find_if(stored.begin(), stored.end(), [&](const Note &n) { return n.id == editedID; });
    ASSERT_NE(edited, stored.end());
    EXPECT_TRUE(edited->plainText.contains(s("Written before the switch")));
    settle();
    // Compared after a settle, because the push is caught before the window has necessarily
    // changed its page.
    EXPECT_EQ(window->currentPage(), static_cast<QWidget *>(window->notePage()));
}

TEST_F(LibraryNoteOpening, ANoteOpenIsDroppedWhenTheUserMovedOnMeanwhile)
{
    enum class Meanwhile { anotherOpen, anotherRoute, search };
    struct Case
    {
        const char *meanwhile;
        Meanwhile act;
        QList<WorkbenchDetail> path;
    };
    // Without a course or notebook the recording is still enough to be opened as the other item.
    ModelTestAccess::state(model().recordings()).recordings.set({libraryRecording("r1", "Cell membranes", std::nullopt, std::nullopt, 5)});
    const Case cases[] = {
        {"another item opened", Meanwhile::anotherOpen, {WorkbenchDetail::recording(s("r1"))}},
        {"another route", Meanwhile::anotherRoute, {}},
        {"a search", Meanwhile::search, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // Empties the path left by the round before, so that the expected path holds only what
        // this round opened.
        go(WorkbenchRoute::allNotes());
        shownPage<LibraryRoutePage>();
        // The unsaved edit makes the open wait for a save, and the user's next act falls into that
        // gap. The text differs in each round, so there is something new to write every time.
        model().notes().updateSelectedNoteDocument(documentWith(s("Edit %1").arg(QString::fromLatin1(c.meanwhile))));
        const QString selected = *model().notes().state().selectedNoteID.get();
        // The selected note changes from round to round: the first opens `firstID`, the second
        // `editedID`, the third `firstID` again.
        const QString other = selected == firstID ? editedID : firstID;
        activate(WorkbenchDetail::note(other));
        // Whatever is done here happens before the event loop has turned, so the note's page
        // cannot have been pushed yet.
        switch (c.act) {
        case Meanwhile::anotherOpen:
            // The notes page is still the current one, and its list can send the signal for a
            // recording as well.
            activate(WorkbenchDetail::recording(s("r1")));
            break;
        case Meanwhile::anotherRoute:
            go(WorkbenchRoute::allRecordings());
            break;
        case Meanwhile::search:
            // The route stays as it was; starting a search counts as moving on by itself.
            window->navigation().setSearchText(s("cells"));
            break;
        }
        // The note is opened in the model all the same; only the page is not pushed.
        ASSERT_TRUE(waitUntil([&] { return model().notes().state().selectedNoteID.get() == other; }));
        // By now the model has opened the note, so a page pushed by mistake has its chance to
        // appear before the path is compared.
        settle();
        // In the first case the path holds r1 alone: the note must be neither on top of it nor
        // beneath it.
        EXPECT_EQ(path(), c.path);
    }
}

} // namespace
