/*
 * Listens to the window's navigation and to the model's notes, recordings and library. Each model
 * slot compares fresh ids with those kept from the last announcement and hands the ones to close
 * to prune(), which writes through setNavigation(). That write emits changed() and so reaches
 * navigationChanged(), where a path that lost a recording also ends its playback. The kept copies
 * are updated before anything is written, because a write can lead back into these slots.
 */
#include "workbench/MainWindowShellObservers.h"

#include "recordings/PlaybackController.h"
#include "workbench/MainWindowNavigation.h"
#include "workbench/WorkbenchModel.h"

#include <algorithm>

namespace {

QStringList noteIDs(const WorkbenchNotesState &notes)
{
    QStringList ids;
    for (const Note &note : notes.notes.get())
        ids.append(note.id);
    return ids;
}

QSet<QString> detailRecordingIDs(const WorkbenchRecordingsState &recordings)
{
    const QHash<QString, Recording> &details = recordings.detailRecordings.get();
    return QSet<QString>(details.keyBegin(), details.keyEnd());
}

QSet<QString> trashedRecordingIDs(const WorkbenchLibraryState &library)
{
    QSet<QString> ids;
    for (const Recording &recording : library.trashedRecordings.get())
        ids.insert(recording.id);
    return ids;
}

bool pathShowsRecording(const QList<MacDetail> &path, const QString &id)
{
    // Searches the entire path, not just its end, so a note opened on top of a recording does not
    // count as leaving it.
    return std::any_of(path.cbegin(), path.cend(), [&](const MacDetail &detail) {
        return detail.kind == MacDetail::Kind::recording && detail.id == id;
    });
}

} // namespace

MainWindowShellObservers::MainWindowShellObservers(WorkbenchModel &model, MainWindowNavigation &navigation,
                                                   QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_route(navigation.navigation().route)
    , m_path(navigation.navigation().path)
    , m_noteIDs(noteIDs(model.notes()))
    , m_detailRecordingIDs(detailRecordingIDs(model.recordings()))
    , m_trashedRecordingIDs(trashedRecordingIDs(model.library()))
{
    connect(&navigation, &MainWindowNavigation::changed, this, &MainWindowShellObservers::navigationChanged);
    connect(&model.notes(), &WorkbenchStateArea::changed, this, &MainWindowShellObservers::notesChanged);
    connect(&model.recordings(), &WorkbenchStateArea::changed, this, &MainWindowShellObservers::recordingsChanged);
    connect(&model.library(), &WorkbenchStateArea::changed, this, &MainWindowShellObservers::libraryChanged);
}

MainWindowShellObservers::~MainWindowShellObservers() = default;

void MainWindowShellObservers::navigationChanged()
{
    const MacNavigation &navigation = m_navigation.navigation();
    // Only a change of route resets the scope; a path or search change while on All notes leaves
    // the chosen scope alone.
    if (navigation.route != m_route) {
        m_route = navigation.route;
        if (m_route.kind() == MacRoute::Kind::allNotes)
            m_model.notes().noteListScope.set(NoteListScope::all);
    }
    if (navigation.path == m_path)
        return;
    m_path = navigation.path;

    PlaybackController &playback = m_model.playback();
    // Only the new path matters: with a playing, going from [recording a] to an empty path or to
    // [recording b] pauses it.
    if (playback.isPlaying() && playback.recordingID() && !pathShowsRecording(m_path, *playback.recordingID()))
        playback.pause();

    WorkbenchRecordingsState &recordings = m_model.recordings();
    const std::optional<QString> pending = recordings.pendingPlaybackRecordingID.get();
    if (pending && !pathShowsRecording(m_path, *pending)) {
        // Raised before the id is cleared, so a listener told of the cleared id already sees the
        // new generation.
        ++recordings.playbackRequestGeneration;
        recordings.pendingPlaybackRecordingID.set(std::nullopt);
    }
}

void MainWindowShellObservers::notesChanged()
{
    // The area announces a change of any of its values; only a change of the ids counts.
    QStringList current = noteIDs(m_model.notes());
    // The lists are compared in order, so a mere reordering gets past this test, but then no id is
    // removed and prune() returns at once.
    if (current == m_noteIDs)
        return;
    QSet<QString> removed;
    for (const QString &id : std::as_const(m_noteIDs))
        if (!current.contains(id))
            removed.insert(id);
    m_noteIDs = std::move(current);
    prune(MacDetail::Kind::note, removed);
}

void MainWindowShellObservers::recordingsChanged()
{
    QSet<QString> current = detailRecordingIDs(m_model.recordings());
    if (current == m_detailRecordingIDs)
        return;
    // Previous minus current: {a, b} followed by {b, c} gives {a}, and the new c is ignored.
    const QSet<QString> removed = m_detailRecordingIDs - current;
    m_detailRecordingIDs = std::move(current);
    prune(MacDetail::Kind::recording, removed);
}

void MainWindowShellObservers::libraryChanged()
{
    // Only recordings newly moved to "Recently Deleted" close their pages; a restore (an id
    // leaving the list) changes nothing.
    QSet<QString> current = trashedRecordingIDs(m_model.library());
    if (current == m_trashedRecordingIDs)
        return;
    // Here the difference runs the other way: {a} followed by {a, b} gives {b}.
    const QSet<QString> added = current - m_trashedRecordingIDs;
    m_trashedRecordingIDs = std::move(current);
    prune(MacDetail::Kind::recording, added);
}

void MainWindowShellObservers::prune(MacDetail::Kind kind, const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return;
    MacNavigation next = m_navigation.navigation();
    // Kind and id must both match, and entries go from any position: taking recording a off
    // [recording a, note n] leaves [note n].
    next.path.removeIf([&](const MacDetail &detail) { return detail.kind == kind && ids.contains(detail.id); });
    if (next.librarySelection && next.librarySelection->kind == kind && ids.contains(next.librarySelection->id))
        next.librarySelection.reset();
    m_navigation.setNavigation(std::move(next));
}
