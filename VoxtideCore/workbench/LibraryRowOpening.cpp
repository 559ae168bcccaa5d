/*
 * Leads from a chosen row to a pushed detail page. openLibraryDetail() picks the path by kind: a
 * recording is pushed within the call, while a note waits for openNote() and is pushed afterwards
 * if its ticket is still current. Both paths end in navigationOpeningDetail(), which computes the
 * new navigation as a value that is then set in one step.
 */
#include "workbench/LibraryRowOpening.h"

#include "notes/WorkbenchNotesState.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/WorkbenchLog.h"

#include <QPointer>

#include <algorithm>

#include <exception>

WorkbenchNavigation navigationOpeningDetail(WorkbenchNavigation navigation, const WorkbenchDetail &detail, bool clearsSearch)
{
    if (clearsSearch) {
        navigation.searchText.clear();
        navigation.route = detail.listRoute();
        // The path must be empty before the push, so that the detail counts as the first one and
        // becomes the list's selection.
        navigation.path.clear();
        navigation.librarySelection.reset();
    }
    navigation.push(detail);
    return navigation;
}

void openLibraryRecording(WorkbenchModel &model, WorkbenchNavigator &navigation, const QString &recordingID,
                          bool clearsSearch)
{
    // An unknown id returns before a ticket is taken, so a note that is still being opened is left
    // to finish.
    const Recording *found = model.recordings().recording(recordingID);
    if (found == nullptr)
        return;
    const Recording recording = *found;
    (void)navigation.takeOpenTicket();
    model.recordings().openRecordingDetail(recording);
    navigation.setNavigation(
        navigationOpeningDetail(navigation.navigation(), WorkbenchDetail::recording(recordingID), clearsSearch));
}

// `noteID` is taken by value because the coroutine still needs it after the wait, when the
// caller's string may be gone.
QCoro::Task<void> openLibraryNote(WorkbenchModel &model, WorkbenchNavigator &navigation, QString noteID,
                                  bool clearsSearch)
{
    const std::vector<Note> &notes = model.notes().state().notes.get();
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note &note) { return note.id == noteID; });
    if (found == notes.end())
        co_return;
    Note note = *found;
    // Taken before the wait, so that any open or move made during it leaves this ticket out of
    // date.
    const WorkbenchOpenTickets::Ticket ticket = navigation.takeOpenTicket();
    // The references may dangle once the coroutine resumes; the guards become null when their
    // objects are destroyed, so only they are used after the wait.
    QPointer<WorkbenchModel> modelGuard(&model);
    QPointer<WorkbenchNavigator> navigationGuard(&navigation);
    try {
        QCoro::Task<Note> opening = model.notes().openNote(std::move(note));
        (void)co_await std::move(opening);
    } catch (const std::exception &error) {
        // The save reports its own failures; the note is still opened.
        qCWarning(workbenchLog) << "opening a note failed:" << error.what();
    }
    // The null tests come first, since isCurrent() is called through the guard.
    if (!modelGuard || !navigationGuard || !navigationGuard->isCurrent(ticket))
        co_return;
    // The navigation is read again here rather than before the wait, so changes that leave the
    // ticket current are not overwritten.
    navigationGuard->setNavigation(
        navigationOpeningDetail(navigationGuard->navigation(), WorkbenchDetail::note(noteID), clearsSearch));
}

void openLibraryDetail(WorkbenchModel &model, WorkbenchNavigator &navigation, const WorkbenchDetail &detail,
                       bool clearsSearch)
{
    switch (detail.kind) {
    case WorkbenchDetail::Kind::recording:
        openLibraryRecording(model, navigation, detail.id, clearsSearch);
        return;
    case WorkbenchDetail::Kind::note:
        // Runs to its first wait at once; the rest follows the note's save.
        (void)openLibraryNote(model, navigation, detail.id, clearsSearch);
        return;
    }
}
