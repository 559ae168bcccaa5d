#pragma once

#include "model/Defaults.h"
#include "model/Note.h"
#include "model/NoteListOptions.h"
#include "model/RichTextDocument.h"
#include "notes/NotePositions.h"
#include "notestore/NoteConflictSnapshot.h"
#include "notestore/NoteRevisionSnapshot.h"
#include "notestore/NoteSyncResult.h"
#include "workspace/TaskHandle.h"
#include "workspace/WorkbenchStateArea.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The title and document a note had when its unsaved edits began: what the editor's copy
// was made from. A save finding other content stored (a pull landed meanwhile) keeps both.
struct NoteEditBase
{
    QString title;
    RichTextDocument document;
};

// The course space and notebook names last resolved for new notes.
struct NoteContextNames
{
    QString courseSpace;
    QString notebook;

    friend bool operator==(const NoteContextNames &, const NoteContextNames &) = default;
};

// The notes of the current owner, the note editor's draft, where new notes go, and the
// state of note sync. The note operations change it. One rule of its own: when the
// course choice stops being needed, the sync text that asked for it goes away.
//
// Main thread only; owned by the WorkbenchModel.
class WorkbenchNotesState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchNotesState)

public:
    explicit WorkbenchNotesState(QObject *parent = nullptr);

    // What note sync shows while it can only pull because no course is chosen.
    [[nodiscard]] static QString chooseCourseToSyncText();

    // Takes the note out of `notes` where it stands and announces the area's change, then
    // `notesRemoved` with its id, as a write of the whole list would, without copying or
    // comparing the list (20,000 notes cost a frame's time to copy). A note not listed is
    // silent. Returns whether the note was listed.
    bool removeNote(const QString &id);
    // Where the note with `id` stands in `notes`, without walking the list; none when it is
    // not listed.
    [[nodiscard]] std::optional<std::size_t> positionOfNote(const QString &id) const;

    // --- published ------------------------------------------------------------
    // Writes of a few notes go through modifyInPlace() or removeNote(): the observer that
    // announces the notes that left compares whole lists, for whole replacements.
    Published<std::vector<Note>> notes{*this};
    Published<std::vector<Note>> trashedNotes{*this};
    // Of the note being inspected, newest first.
    Published<std::vector<NoteRevisionSnapshot>> noteHistory{*this};
    Published<bool> isLoadingNoteHistory{*this, false};
    Published<std::optional<QString>> selectedNoteID{*this};
    // Where new notes go: names, and server ids once known.
    Published<QString> courseSpaceName{*this, Defaults::WorkbenchModel::courseSpaceName()};
    Published<QString> notebookName{*this, Defaults::WorkbenchModel::notebookName()};
    Published<std::optional<QString>> courseSpaceID{*this};
    Published<std::optional<QString>> notebookID{*this};
    // A note created while a recording is active is linked to it.
    Published<bool> linkNewNotesToRecording{*this, Defaults::WorkbenchModel::linkNewNotesToRecording};
    Published<QString> noteSearchText{*this};
    Published<NoteListFilter> noteListFilter{*this, Defaults::WorkbenchModel::noteListFilter};
    Published<NoteListSort> noteListSort{*this, Defaults::WorkbenchModel::noteListSort};
    Published<NoteListScope> noteListScope{*this, Defaults::WorkbenchModel::noteListScope};
    Published<std::optional<QString>> noteRecordingFilterID{*this};
    // The body being edited for the selected note.
    Published<RichTextDocument> noteDraft{*this, Defaults::WorkbenchModel::noteDraft()};
    Published<bool> isSyncingNotes{*this, false};
    // Some note's edits are not in the store yet: they wait for their write, are being
    // written, or wait to be written again after a write failed.
    Published<bool> hasUnsavedNoteEdits{*this, false};
    Published<qint64> pendingNoteMutationCount{*this, 0};
    Published<std::optional<NoteSyncResult>> lastNoteSyncResult{*this};
    Published<std::optional<QString>> noteSyncError{*this};
    // The owner's unresolved sync conflicts, oldest first.
    Published<std::vector<NoteConflictSnapshot>> noteConflicts{*this};
    // Notes cannot be synced until a course is chosen or created.
    Published<bool> needsCourseChoice{*this, false};

    // --- plain ----------------------------------------------------------------
    std::optional<NoteContextNames> resolvedNoteContextNames;
    bool isNotebookCreationDeferred = false;
    // Notes with edits not yet saved.
    QSet<QString> noteDraftDirtyIDs;

    // A note is written this long after its last edit, and notes are synced this long
    // after the last write.
    static constexpr std::chrono::milliseconds noteSaveDelay{500};
    static constexpr std::chrono::milliseconds noteSyncDelay{50};
    static constexpr std::chrono::milliseconds firstNoteSaveRetryDelay{2000};
    static constexpr std::chrono::milliseconds longestNoteSaveRetryDelay{60000};

Q_SIGNALS:
    // Notes that left `notes` (deleted here or elsewhere), after the area's change.
    void notesRemoved(const QSet<QString> &ids);
    // After `selectedNoteID` or `noteDraft` took a new value, after the area's change: the
    // windows react to these two alone (a new selection loads its draft, a new draft is
    // applied to the selected note).
    void selectedNoteIDChanged();
    void noteDraftChanged();

private:
    // Hints only, right whatever wrote `notes`: see NotePositions.
    mutable NotePositions m_notePositions;
};
