// The full listing of course spaces with the notebooks of every course, and the repair of
// the note context after it: a course or notebook that left the listing is replaced, and
// the model asks for a course choice when none is left.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "foundation/BoundedFanOut.h"
#include "library/NoteContextFallback.h"
#include "notes/NoteContext.h"
#include "workspace/ListOrderings.h"

#include <algorithm>
#include <functional>

// Fetches the courses and then their notebooks, applies the result to m_state and m_books in one
// go, and afterwards fits the note context to it. reloadContainerListing() suspends twice and
// checks the account guard after each wait, so nothing is written for an account no longer shown.
// applyNoteContextRepair() reads the lists that step published, so it belongs after it; it either
// moves the notes model to a listed course or, when the context stays, lets
// refreshNoteContextNames() update the names.
QCoro::Task<std::optional<bool>> LibraryModel::reloadContainerListing(SessionAPIClient client, ResumeGuard guard)
{
    // The number is taken before the first request, so that a local change made while the answers
    // are under way gets a later one.
    const qint64 sequence = m_workspace.takeListingNumber();
    QCoro::Task<Attempted<std::vector<RemoteCourseSpace>>> listing = attempt(client.listCourseSpaces());
    Attempted<std::vector<RemoteCourseSpace>> listed = co_await std::move(listing);
    if (!guard.current())
        co_return std::nullopt;
    if (!listed.value) {
        // The lists stay as shown after a failed request; only the claim that they are complete is
        // withdrawn.
        m_books.activeLibraryListsLoaded = false;
        co_return false;
    }
    std::vector<RemoteCourseSpace> courses = std::move(*listed.value);

    // One request per course, a few at a time: a large library would otherwise send them
    // all at once. A failed request leaves its course without a fresh list.
    QStringList courseIDs;
    // The ids keep the answer's order: fetched[i] belongs to courseIDs[i], even after the courses
    // are sorted by name below.
    for (const RemoteCourseSpace &course : courses)
        courseIDs.append(course.id);
    std::function<QCoro::Task<std::vector<RemoteNotebook>>(std::size_t)> fetchNotebooks
        = [client, courseIDs](std::size_t index) { return client.listNotebooks(courseIDs[qsizetype(index)]); };
    QCoro::Task<std::vector<std::optional<std::vector<RemoteNotebook>>>> fetching
        = boundedFanOut(std::size_t(courseIDs.size()), maxConcurrentNotebookListings, std::move(fetchNotebooks));
    std::vector<std::optional<std::vector<RemoteNotebook>>> fetched = co_await std::move(fetching);
    if (!guard.current())
        co_return std::nullopt;

    // Example: this listing took number 7 and a rename was stamped 8 meanwhile; 7 <= 8, so the
    // answer may predate the rename and is dropped. A later listing that was applied first
    // overtakes it the same way.
    if (sequence <= m_books.appliedContainerListing || sequence <= m_books.lastContainerMutation) {
        // Overtaken: the next periodic cycle lists again at once.
        m_books.lastLibraryReloadAt.reset();
        m_books.activeLibraryListsLoaded = false;
        co_return false;
    }
    m_books.appliedContainerListing = sequence;

    QHash<QString, std::vector<RemoteNotebook>> byCourse;
    bool complete = true;
    // A reference into the state, so it has to be read before notebooksByCourse is set below.
    const QHash<QString, std::vector<RemoteNotebook>> &previous = m_state.notebooksByCourse.get();
    for (qsizetype i = 0; i < courseIDs.size(); ++i) {
        const QString &courseID = courseIDs[i];
        m_books.knownServerContainerIDs.insert(courseID);
        if (std::optional<std::vector<RemoteNotebook>> &notebooks = fetched[std::size_t(i)]) {
            sortNotebooksByName(*notebooks);
            for (const RemoteNotebook &notebook : *notebooks)
                m_books.knownServerContainerIDs.insert(notebook.id);
            byCourse.insert(courseID, std::move(*notebooks));
            continue;
        }
        complete = false;
        // A course whose request failed keeps the notebooks known before. Without earlier ones it
        // gets no entry at all, which is different from an empty list. The listing is still
        // published, but the method answers false.
        if (const auto kept = previous.constFind(courseID); kept != previous.constEnd())
            byCourse.insert(courseID, *kept);
    }
    sortCourseSpacesByName(courses);
    m_state.courseSpaces.set(std::move(courses));
    m_state.notebooksByCourse.set(byCourse);
    // The shown notebooks follow the note context's course; when that course has no entry they are
    // left as they are.
    if (const std::optional<QString> &current = m_notes.state().courseSpaceID.get()) {
        if (const auto entry = byCourse.constFind(*current); entry != byCourse.constEnd())
            m_state.notebooks.set(*entry);
    }
    m_books.activeLibraryListsLoaded = complete;
    co_return complete;
}

void LibraryModel::applyNoteContextRepair()
{
    const std::optional<QString> &courseID = m_notes.state().courseSpaceID.get();
    const NoteContextFallback outcome = fallbackNoteContext(courseID, m_notes.state().notebookID.get(),
                                                            m_state.courseSpaces.get(),
                                                            m_state.notebooksByCourse.get());
    switch (outcome.kind) {
    case NoteContextFallback::Kind::keep:
        // Keep also covers a context without a course. A choice is then asked for only when no
        // course is listed and at least one course is in the trash; trashed notebooks alone do not
        // count.
        if (courseID) {
            m_notes.setNeedsCourseChoice(false);
            refreshNoteContextNames();
        } else {
            const std::vector<RemoteTrashedContainer> &trashed = m_state.trashedContainers.get();
            m_notes.setNeedsCourseChoice(
                m_state.courseSpaces.get().empty()
                && std::ranges::any_of(trashed, [](const RemoteTrashedContainer &entry) {
                       return entry.kind == LibraryContainerKind::courseSpace;
                   }));
        }
        return;
    case NoteContextFallback::Kind::noCourse:
        m_notes.setNeedsCourseChoice(true);
        return;
    case NoteContextFallback::Kind::moveTo:
        break;
    }

    const std::vector<RemoteCourseSpace> &courses = m_state.courseSpaces.get();
    const auto course = std::ranges::find_if(
        courses, [&](const RemoteCourseSpace &candidate) { return candidate.id == outcome.courseSpaceID; });
    if (course == courses.end())
        return;
    // A copy, so the calls below do not depend on the list element staying in place.
    const RemoteCourseSpace moveTo = *course;
    m_notes.settleOnCourse(moveTo);
    // value() gives an empty list for a course without an entry, which leads to the deferred
    // notebook below.
    const std::vector<RemoteNotebook> notebooks = m_state.notebooksByCourse.get().value(moveTo.id);
    m_state.notebooks.set(notebooks);
    const auto notebook = std::ranges::find_if(notebooks, [&](const RemoteNotebook &candidate) {
        // Without a notebook id in the outcome nothing matches, and the choice of notebook is
        // deferred.
        return outcome.notebookID && candidate.id == *outcome.notebookID;
    });
    if (notebook != notebooks.end()) {
        m_notes.settleOnNotebook(moveTo, *notebook);
    } else {
        m_notes.deferDefaultNotebook();
    }
    m_notes.setNeedsCourseChoice(false);
}

// Passes on names only, looked up by the context's ids. A course that is not listed leaves the
// names untouched, whereas a missing notebook is passed on as no name.
void LibraryModel::refreshNoteContextNames()
{
    const std::optional<QString> &courseID = m_notes.state().courseSpaceID.get();
    if (!courseID)
        return;
    const std::vector<RemoteCourseSpace> &courses = m_state.courseSpaces.get();
    const auto course
        = std::ranges::find_if(courses, [&](const RemoteCourseSpace &candidate) { return candidate.id == *courseID; });
    if (course == courses.end())
        return;
    std::optional<RemoteNotebook> notebook;
    if (const std::optional<QString> &notebookID = m_notes.state().notebookID.get()) {
        const std::vector<RemoteNotebook> listed = m_state.notebooksByCourse.get().value(*courseID);
        const auto found
            = std::ranges::find_if(listed, [&](const RemoteNotebook &candidate) { return candidate.id == *notebookID; });
        if (found != listed.end())
            notebook = *found;
    }
    m_notes.followListedNames(course->name,
                                    notebook ? std::optional<QString>(notebook->name) : std::nullopt);
}
