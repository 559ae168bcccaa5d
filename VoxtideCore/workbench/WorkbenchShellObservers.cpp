/*
 * Keeps playback, the note list's scope and the open pages in step with navigation, notes and
 * recordings. Navigation changes are compared with the route and path last seen, so a change of
 * the inspector alone has no effect here. Removed notes and recordings are pruned through the
 * navigator, whose announcement leads back to navigationChanged; closing a recording's page that
 * way also pauses its playback or cancels its pending request.
 */
#include "workbench/WorkbenchShellObservers.h"

#include "recordings/PlaybackController.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <algorithm>

namespace {

bool pathShowsRecording(const QList<WorkbenchDetail> &path, const QString &id)
{
    // Any position in the path counts, so a recording keeps playing while a note is open on top of
    // it.
    return std::any_of(path.cbegin(), path.cend(), [&](const WorkbenchDetail &detail) {
        return detail.kind == WorkbenchDetail::Kind::recording && detail.id == id;
    });
}

} // namespace

WorkbenchShellObservers::WorkbenchShellObservers(WorkbenchModel &model, WorkbenchNavigator &navigation,
                                                   QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_route(navigation.navigation().route)
    , m_path(navigation.navigation().path)
{
    connect(&navigation, &WorkbenchNavigator::changed, this, &WorkbenchShellObservers::navigationChanged);
    connect(&model.notes().state(), &WorkbenchNotesState::notesRemoved, this,
            [this](const QSet<QString> &ids) { prune(WorkbenchDetail::Kind::note, ids); });
    connect(&model.recordings().state(), &WorkbenchRecordingsState::detailRecordingsRemoved, this,
            [this](const QSet<QString> &ids) { prune(WorkbenchDetail::Kind::recording, ids); });
    // Only recordings newly moved to "Recently Deleted" close their pages; a restore changes
    // nothing.
    connect(&model.library().state(), &WorkbenchLibraryState::recordingsTrashed, this,
            [this](const QSet<QString> &ids) { prune(WorkbenchDetail::Kind::recording, ids); });
    connect(&model.recordings().state(), &WorkbenchStateArea::changed, this, &WorkbenchShellObservers::recordingsChanged);
}

WorkbenchShellObservers::~WorkbenchShellObservers() = default;

void WorkbenchShellObservers::navigationChanged()
{
    const WorkbenchNavigation &navigation = m_navigation.navigation();
    if (navigation.route != m_route) {
        m_route = navigation.route;
        // Runs only when the route becomes all notes, so opening and closing pages there does not
        // reset the scope.
        if (m_route.kind() == WorkbenchRoute::Kind::allNotes)
            m_model.notes().setNoteListScope(NoteListScope::all);
    }
    if (navigation.path == m_path)
        return;
    // Stored before playback is touched, so a nested call would find this path already handled.
    m_path = navigation.path;

    PlaybackController &playback = m_model.playback();
    if (playback.isPlaying() && playback.recordingID() && !pathShowsRecording(m_path, *playback.recordingID()))
        playback.pause();

    // Checked apart from the player, because a recording still waiting for its audio is not
    // playing yet.
    const std::optional<QString> pending = m_model.recordings().state().pendingPlaybackRecordingID.get();
    if (pending && !pathShowsRecording(m_path, *pending))
        m_model.recordings().cancelPendingPlayback();
}

void WorkbenchShellObservers::recordingsChanged()
{
    // A play request whose recording was listed and has left the list no longer waits for
    // its audio. A request is watched from the change that made it on.
    const WorkbenchRecordingsState &recordings = m_model.recordings().state();
    const std::optional<QString> &pending = recordings.pendingPlaybackRecordingID.get();
    if (!pending) {
        // Forgetting the request makes a later one for the same recording start afresh.
        m_watchedPlayback.reset();
        return;
    }
    const std::vector<Recording> &listed = recordings.recordings.get();
    const bool isListed =
        std::any_of(listed.cbegin(), listed.cend(), [&](const Recording &r) { return r.id == *pending; });
    // A request first seen while its recording is unlisted is left alone. Once a later change
    // finds it listed, the next one that finds it missing cancels it.
    const bool leftTheList = m_watchedPlayback == pending && m_watchedPlaybackListed && !isListed;
    m_watchedPlayback = pending;
    m_watchedPlaybackListed = isListed;
    if (leftTheList)
        m_model.recordings().cancelPendingPlayback();
}

void WorkbenchShellObservers::prune(WorkbenchDetail::Kind kind, const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return;
    WorkbenchNavigation next = m_navigation.navigation();
    // Pages above a removed one stay: pruning r1 from r1, n1 leaves n1. If nothing matches, the
    // value is equal and the navigator announces nothing.
    next.path.removeIf([&](const WorkbenchDetail &detail) { return detail.kind == kind && ids.contains(detail.id); });
    if (next.librarySelection && next.librarySelection->kind == kind && ids.contains(next.librarySelection->id))
        next.librarySelection.reset();
    m_navigation.setNavigation(std::move(next));
}
