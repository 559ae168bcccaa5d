/*
 * Opens a recording or a note from a library row by pushing its detail onto the main window's
 * navigation. The kind of the detail picks the path, and both paths build a whole new navigation
 * value and then set it. A recording opens within the call, while a note waits for the model
 * first, so a ticket taken before the wait decides whether the result is still wanted.
 */
#include "library/LibraryRowOpening.h"

#include "workbench/MainWindowNavigation.h"
#include "workbench/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNotesState.h"

#include <QPointer>

#include <algorithm>

#include <exception>

MacNavigation navigationOpeningDetail(MacNavigation navigation, const MacDetail &detail, bool clearsSearch)
{
    // Leaving a search lands on the detail's own list, so the old path and selection are dropped
    // before the push, not after it.
    if (clearsSearch) {
        navigation.searchText.clear();
        navigation.route = detail.listRoute();
        navigation.path.clear();
        navigation.librarySelection.reset();
    }
    navigation.push(detail);
    return navigation;
}

void openLibraryRecording(WorkbenchModel &model, MainWindowNavigation &navigation, const QString &recordingID,
                          bool clearsSearch)
{
    const Recording *found = model.recording(recordingID);
    if (found == nullptr)
        return;
    const Recording recording = *found;
    (void)navigation.takeOpenTicket();
    model.openRecordingDetail(recording);
    navigation.setNavigation(
        navigationOpeningDetail(navigation.navigation(), MacDetail::recording(recordingID), clearsSearch));
}

// The note's ID is taken by value because it is read again after the wait, when a caller's string
// may be gone.
QCoro::Task<void> openLibraryNote(WorkbenchModel &model, MainWindowNavigation &navigation, QString noteID,
                                  bool clearsSearch)
{
    const std::vector<Note> &notes = model.notes().notes.get();
    const auto found = std::find_if(notes.begin(), notes.end(), [&](const Note &note) { return note.id == noteID; });
    if (found == notes.end())
        co_return;
    Note note = *found;
    const MacOpenTickets::Ticket ticket = navigation.takeOpenTicket();
    // Either object may be destroyed during the wait; these pointers then turn null, which the
    // plain references could not show.
    QPointer<WorkbenchModel> modelGuard(&model);
    QPointer<MainWindowNavigation> navigationGuard(&navigation);
    try {
        QCoro::Task<Note> opening = model.openNote(std::move(note));
        (void)co_await std::move(opening);
    } catch (const std::exception &error) {
        // The save reports its own failures; the note is still opened.
        qCWarning(workbenchLog) << "opening a note failed:" << error.what();
    }
    if (!modelGuard || !navigationGuard || !navigationGuard->isCurrent(ticket))
        co_return;
    // The navigation is read afresh here, so changes made during the wait are kept.
    navigationGuard->setNavigation(
        navigationOpeningDetail(navigationGuard->navigation(), MacDetail::note(noteID), clearsSearch));
}

void openLibraryDetail(WorkbenchModel &model, MainWindowNavigation &navigation, const MacDetail &detail,
                       bool clearsSearch)
{
    switch (detail.kind) {
    case MacDetail::Kind::recording:
        openLibraryRecording(model, navigation, detail.id, clearsSearch);
        return;
    case MacDetail::Kind::note:
        // Runs to its first wait at once; the rest follows the note's save.
        (void)openLibraryNote(model, navigation, detail.id, clearsSearch);
        return;
    }
}
