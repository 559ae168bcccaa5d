// Course spaces and notebooks on the model's side: loading them for the workspace, opening
// a course, creating and renaming courses and notebooks, and the course a course route
// picks for new notes.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "model/Defaults.h"
#include "model/LibraryErrorCode.h"
#include "notes/NoteContext.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>

namespace {

// Compared with the trimmed name's size(), so a character outside the basic plane counts as two. A
// name of exactly 200 units passes, one of 201 is refused before any request is sent.
constexpr qsizetype longestContainerName = 200; // UTF-16 code units

// The result points into the caller's list and holds only until that list changes; it is null when
// no entry has the id.
template <class Container>
const Container *findByID(const std::vector<Container> &list, const QString &id)
{
    const auto found = std::ranges::find_if(list, [&](const Container &c) { return c.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// Both names go through normalizedContextName, so they match by key and not by exact spelling. If
// two entries share a key, the earlier one in the list wins.
template <class Container>
const Container *findByNameKey(const std::vector<Container> &list, const QString &name)
{
    const QString key = normalizedContextName(name);
    const auto found = std::ranges::find_if(list, [&](const Container &c) { return normalizedContextName(c.name) == key; });
    return found == list.end() ? nullptr : &*found;
}

// The course (or notebook) to settle on: the current id, else the shown name, else the first.
template <class Container>
const Container *chooseContainer(const std::vector<Container> &sorted, const std::optional<QString> &currentID,
                                 const QString &shownName)
{
    // A current id that is no longer listed gives null, with no fallback to the name or the first
    // entry. With "c9" current and only "c1" and "c2" listed, nothing is chosen, so a vanished
    // course is not silently swapped for another.
    if (currentID)
        return findByID(sorted, *currentID);
    // The shown name counts only while no id is set.
    if (const Container *named = findByNameKey(sorted, shownName))
        return named;
    // The fallback takes the front entry, so callers sort the list before they choose from it.
    return sorted.empty() ? nullptr : &sorted.front();
}

// Trimmed of white space and line breaks at both ends.
QString typedName(const QString &name)
{
    // A name of nothing but white space comes out empty, which the callers take as nothing to do.
    // Spaces between words stay.
    return name.trimmed();
}

// The server says the container is in Recently Deleted, or gone.
bool isDeletedContainerError(const std::exception_ptr &failure)
{
    // Either sign is enough: the library's own error code, or a plain not-found answer without it.
    return libraryFailureCode(failure) == LibraryErrorCode::containerTrashed || isNotFoundError(failure);
}

} // namespace

// Works in two rounds: the course list first, then the notebooks of the course that was settled
// on. Each round writes its state only after its own answer has arrived, so a failure in the
// second keeps the new course list.
QCoro::Task<void> LibraryModel::reloadCourseSpacesWithNotebooks()
{
    if (!m_workspace.hasAPICredentials()) {
        // Without credentials there is nothing to ask the service, and lists from an earlier
        // session must not stay on show.
        m_state.courseSpaces.set({});
        m_state.notebooks.set({});
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    std::vector<RemoteCourseSpace> courses;
    try {
        QCoro::Task<std::vector<RemoteCourseSpace>> listing = client.listCourseSpaces();
        courses = co_await std::move(listing);
    } catch (const std::exception &error) {
        // A failed listing is only logged, and the courses already shown stay as they are.
        qCDebug(workbenchLog, "the course spaces could not be listed: %s", error.what());
        co_return;
    }
    // Checked before the first write, so an answer that comes too late changes nothing.
    if (!guard.current())
        co_return;
    sortCourseSpacesByName(courses);
    m_state.courseSpaces.set(courses);

    // A current course that is gone is left to the repair after the container listing.
    const RemoteCourseSpace *chosen
        = chooseContainer(courses, m_notes.state().courseSpaceID.get(), m_notes.state().courseSpaceName.get());
    if (!chosen) {
        // Null has two causes. With a current id, that course is missing from the list, and the
        // notebooks stay for now. Without an id, the course list is empty, so there can be no
        // notebooks to show.
        if (!m_notes.state().courseSpaceID.get())
            m_state.notebooks.set({});
        co_return;
    }
    const RemoteCourseSpace course = *chosen;
    m_notes.settleOnCourse(course);

    std::vector<RemoteNotebook> notebooks;
    try {
        QCoro::Task<std::vector<RemoteNotebook>> listing = client.listNotebooks(course.id);
        notebooks = co_await std::move(listing);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "the notebooks of the current course could not be listed: %s", error.what());
        co_return;
    }
    if (!guard.current())
        co_return;
    sortNotebooksByName(notebooks);
    m_state.notebooks.set(notebooks);
    // The list is kept twice: m_state.notebooks holds it for display, and this map holds it under
    // its course id, where notebooks() looks first.
    m_state.notebooksByCourse.modify([&](QHash<QString, std::vector<RemoteNotebook>> &byCourse) {
        byCourse.insert(course.id, notebooks);
        return true;
    });

    // The id and name are read only now, after the wait, so a notebook picked in the meantime
    // counts. Null means that the current notebook is not listed or that the course has none; the
    // note context is then left alone.
    const RemoteNotebook *notebook = chooseContainer(notebooks, m_notes.state().notebookID.get(), m_notes.state().notebookName.get());
    if (!notebook)
        co_return;
    m_notes.settleOnNotebook(course, *notebook);
}

// Opens the course for notes at once and asks for its notebooks afterwards, so the switch doesn't
// wait for the network. Once the answer is in, a notebook is settled on only if the user is still
// in this course without one.
QCoro::Task<void> LibraryModel::selectCourseSpace(RemoteCourseSpace courseSpace)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Read before the course is opened, while the state still names the notebook used so far;
    // resolveNoteContext receives it below.
    const std::optional<QString> previousNotebookID = m_notes.state().notebookID.get();
    m_notes.openCourseForNewNotes(courseSpace);

    // Empty means that the listing failed, while an empty vector means a course without notebooks.
    // Only the second is stored in the map.
    std::optional<std::vector<RemoteNotebook>> listed;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<std::vector<RemoteNotebook>> listing = client.listNotebooks(courseSpace.id);
        listed = co_await std::move(listing);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "the notebooks of the opened course could not be listed: %s", error.what());
    }
    // Another account's notebooks are not this one's to show.
    if (!guard.current())
        co_return;
    if (listed) {
        sortNotebooksByName(*listed);
        m_state.notebooks.set(*listed);
        // Only a course in the current list gets an entry, so the map gains none for a course the
        // model doesn't list.
        if (findByID(m_state.courseSpaces.get(), courseSpace.id))
            m_state.notebooksByCourse.modify([&](QHash<QString, std::vector<RemoteNotebook>> &byCourse) {
                byCourse.insert(courseSpace.id, *listed);
                return true;
            });
    } else {
        // After a failure the shown list is emptied, or the previous course's notebooks would
        // appear under this one. An entry already in the map stays.
        m_state.notebooks.set({});
    }

    // The user may have moved on while the notebooks were asked for.
    if (m_notes.state().courseSpaceID.get() == courseSpace.id && !m_notes.state().notebookID.get()) {
        m_notes.resolveNoteContext(courseSpace.id, previousNotebookID);
        m_notes.setNoteListScope(NoteListScope::courseSpace);
    }
    // The notes are reloaded even when the notebooks could not be listed or another course is
    // current by now.
    QCoro::Task<void> reloading = m_notes.reloadNotes();
    co_await std::move(reloading);
}

// Takes a fresh number from the workspace's listing counter, so that a container listing asked for
// earlier can be told to be older than this change. The methods here call it once the service has
// confirmed a change.
void LibraryModel::stampContainerChange()
{
    m_books.lastContainerMutation = m_workspace.takeListingNumber();
}

// An empty result can mean a blank name, no credentials, a workspace that went away or a refusal
// by the service. Only the refusal is reported to the sink, so callers can't tell the cases apart
// by the result.
QCoro::Task<std::optional<RemoteCourseSpace>> LibraryModel::createCourseSpace(QString name,
                                                                               std::optional<WorkbenchErrorSink> errors)
{
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const QString trimmed = typedName(name);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    if (!m_workspace.hasAPICredentials()) {
        // Signed out a course is a name only.
        m_notes.rememberCourseName(trimmed);
        co_return std::nullopt;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RemoteCourseSpace>> creating = attempt(client.createCourseSpace(trimmed));
    const Attempted<RemoteCourseSpace> answer = co_await std::move(creating);
    if (!guard.alive())
        co_return std::nullopt;
    if (!answer.value) {
        sink.reportFailure(answer.failure, QStringLiteral("Unable to create course: "));
        co_return std::nullopt;
    }
    const std::optional<RemoteCourseSpace> &created = answer.value;
    stampContainerChange();
    // The course goes into the list before it is opened, because selectCourseSpace stores
    // notebooks in the map only for a listed course.
    m_state.courseSpaces.modify([&](std::vector<RemoteCourseSpace> &courses) {
        courses.push_back(*created);
        sortCourseSpacesByName(courses);
        return true;
    });
    QCoro::Task<void> opening = selectCourseSpace(*created);
    co_await std::move(opening);
    // Returned even if opening the course stopped early or its notebooks could not be listed,
    // since the course exists on the service either way.
    co_return created;
}

QCoro::Task<std::optional<RemoteNotebook>> LibraryModel::createNotebook(QString name,
                                                                         std::optional<WorkbenchErrorSink> errors)
{
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const QString trimmed = typedName(name);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    // A copy taken before the request, so the notebook is created in the course that was current
    // at the call, even if the user switches while waiting.
    const std::optional<QString> courseID = m_notes.state().courseSpaceID.get();
    // Without a course to put it in, or without credentials, the notebook is remembered by name
    // only and nothing is sent.
    if (!courseID || !m_workspace.hasAPICredentials()) {
        m_notes.rememberNotebookName(trimmed);
        co_return std::nullopt;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RemoteNotebook>> creating = attempt(client.createNotebook(trimmed, *courseID));
    const Attempted<RemoteNotebook> answer = co_await std::move(creating);
    if (!guard.alive())
        co_return std::nullopt;
    if (!answer.value) {
        sink.reportFailure(answer.failure, QStringLiteral("Unable to create notebook: "));
        co_return std::nullopt;
    }
    const std::optional<RemoteNotebook> &created = answer.value;
    stampContainerChange();
    m_state.notebooks.modify([&](std::vector<RemoteNotebook> &notebooks) {
        notebooks.push_back(*created);
        sortNotebooksByName(notebooks);
        return true;
    });
    m_state.notebooksByCourse.modify([&](QHash<QString, std::vector<RemoteNotebook>> &byCourse) {
        // Filed under the course that the service's answer names. If that course has no entry,
        // none is made: an entry with just this notebook would make notebooks() pass it off as the
        // full list.
        const auto entry = byCourse.find(created->courseSpaceId);
        if (entry == byCourse.end())
            return false;
        // A listing that finished during the wait may already hold the new notebook; erasing it
        // first keeps it from appearing twice.
        std::erase_if(*entry, [&](const RemoteNotebook &notebook) { return notebook.id == created->id; });
        entry->push_back(*created);
        sortNotebooksByName(*entry);
        return true;
    });
    m_notes.applyNoteContext(*created);
    co_return created;
}

QCoro::Task<void> LibraryModel::renameContainer(LibraryContainerReference target, QString name,
                                                  std::optional<WorkbenchErrorSink> errors)
{
    // Renaming hangs on the same server support as the container trash; without it the call ends
    // silently.
    if (!m_state.supportsContainerTrash.get())
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const QString trimmed = typedName(name);
    if (trimmed.isEmpty())
        co_return;
    if (trimmed.size() > longestContainerName) {
        sink.report(QStringLiteral("Use a name of 200 characters or fewer."));
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    // The two kinds have different answer types, so both branches unpack into these three
    // variables and the checks after the wait are written once.
    std::exception_ptr failure;
    std::optional<RemoteCourseSpace> renamedCourse;
    std::optional<RemoteNotebook> renamedNotebook;
    if (target.kind == LibraryContainerKind::courseSpace) {
        QCoro::Task<Attempted<RemoteCourseSpace>> renaming = attempt(client.renameCourseSpace(target.id, trimmed));
        Attempted<RemoteCourseSpace> answer = co_await std::move(renaming);
        renamedCourse = std::move(answer.value);
        failure = answer.failure;
    } else {
        QCoro::Task<Attempted<RemoteNotebook>> renaming = attempt(client.renameNotebook(target.id, trimmed));
        Attempted<RemoteNotebook> answer = co_await std::move(renaming);
        renamedNotebook = std::move(answer.value);
        failure = answer.failure;
    }
    if (!guard.alive())
        co_return;
    if (failure) {
        // A cancelled request is no failure to tell the user about.
        if (isCancellationError(failure))
            co_return;
        if (isDeletedContainerError(failure)) {
            sink.report(target.kind == LibraryContainerKind::courseSpace ? QStringLiteral("That course was deleted.")
                                                                         : QStringLiteral("That notebook was deleted."));
            // The lists here still show a container that the service no longer offers, so they are
            // fetched again.
            QCoro::Task<void> reloading = reloadTrashedContainers();
            co_await std::move(reloading);
            co_return;
        }
        sink.reportFailure(failure, QStringLiteral("Unable to rename: "));
        co_return;
    }
    // Past the failure check, the answer of the requested kind holds a value, so the else branch
    // can read renamedNotebook without testing it.
    if (renamedCourse) {
        m_state.courseSpaces.modify([&](std::vector<RemoteCourseSpace> &courses) {
            const auto found = std::ranges::find_if(courses, [&](const RemoteCourseSpace &c) { return c.id == target.id; });
            if (found == courses.end())
                return false;
            *found = *renamedCourse;
            // The new name can change the entry's place: with "Algebra", "Biology" and
            // "Chemistry", renaming the first to "Zoology" moves it to the end.
            sortCourseSpacesByName(courses);
            return true;
        });
    } else {
        // Shared by the map's entry and the shown list, which hold separate copies of the
        // notebook; a list without it is left untouched.
        const auto replaceIn = [&](std::vector<RemoteNotebook> &notebooks) {
            const auto found
                = std::ranges::find_if(notebooks, [&](const RemoteNotebook &n) { return n.id == target.id; });
            if (found == notebooks.end())
                return false;
            *found = *renamedNotebook;
            sortNotebooksByName(notebooks);
            return true;
        };
        m_state.notebooksByCourse.modify([&](QHash<QString, std::vector<RemoteNotebook>> &byCourse) {
            const auto entry = byCourse.find(renamedNotebook->courseSpaceId);
            // The first test guards the second: without an entry for the course, replaceIn is not
            // called and the end iterator is not read.
            return entry != byCourse.end() && replaceIn(*entry);
        });
        m_state.notebooks.modify(replaceIn);
    }
    stampContainerChange();
    refreshNoteContextNames();
}

// Settles the course first and then, if one is given, the notebook. An unlisted course id does
// nothing, and a notebook id not found among the candidates leaves the course's own choice in
// place.
QCoro::Task<void> LibraryModel::selectCourseForNewNotes(QString courseID, std::optional<QString> notebookID)
{
    // Points into the state's list. selectCourseSpace takes its course by value, so it works on a
    // copy even if that list changes while it runs.
    const RemoteCourseSpace *listed = findByID(m_state.courseSpaces.get(), courseID);
    if (!listed)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    // A course that is already current is not opened again, which saves a listing and a reload of
    // the notes.
    if (m_notes.state().courseSpaceID.get() != courseID) {
        QCoro::Task<void> opening = selectCourseSpace(*listed);
        co_await std::move(opening);
        if (!guard.alive())
            co_return;
    }
    // Opening the course may already have settled on the wanted notebook, so the comparison is
    // made after it.
    if (!notebookID || notebookID == m_notes.state().notebookID.get())
        co_return;
    const QHash<QString, std::vector<RemoteNotebook>> &byCourse = m_state.notebooksByCourse.get();
    const auto entry = byCourse.constFind(courseID);
    // Without an entry in the map, for instance after a failed listing, the shown notebooks are
    // searched instead.
    const std::vector<RemoteNotebook> &candidates = entry != byCourse.constEnd() ? *entry : m_state.notebooks.get();
    if (const RemoteNotebook *notebook = findByID(candidates, *notebookID))
        m_notes.applyNoteContext(RemoteNotebook(*notebook));
}

// An empty optional means that the course's notebooks are not loaded, while an empty vector means
// that it has none. The map comes first; the shown list answers only for the current course.
std::optional<std::vector<RemoteNotebook>> LibraryModel::notebooks(const QString &courseID) const
{
    const QHash<QString, std::vector<RemoteNotebook>> &byCourse = m_state.notebooksByCourse.get();
    if (const auto found = byCourse.constFind(courseID); found != byCourse.constEnd())
        return *found;
    if (m_notes.state().courseSpaceID.get() == courseID)
        return m_state.notebooks.get();
    return std::nullopt;
}

// Looks for courses only: a list with nothing but trashed notebooks, or an empty one, gives false.
bool LibraryModel::hasTrashedCourseSpace() const
{
    return std::ranges::any_of(m_state.trashedContainers.get(), [](const RemoteTrashedContainer &entry) {
        return entry.kind == LibraryContainerKind::courseSpace;
    });
}

void LibraryModel::containerCreatedOnServer()
{
    m_books.lastContainerMutation = m_workspace.takeListingNumber();
    // Clears the time of the last library reload, which came before this container existed.
    m_books.lastLibraryReloadAt.reset();
}
