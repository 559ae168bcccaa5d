/*
 * Words the deletion dialogs and holds the item that waits for the user's answer. The asking
 * methods store an item and emit `changed`; the confirming methods for deletions empty that slot
 * before they start the model's coroutine, so listeners already find nothing pending. A rename
 * differs: its target stays until dismissRename(). Started operations are bound to the model
 * instead of this object, so they don't end with the window.
 */
#include "shell/LibraryItemConfirmations.h"

#include "library/WorkbenchLibraryState.h"
#include "recordings/RecordingTitles.h"
#include "workbench/WorkbenchModel.h"

#include <QCoroTask>

#include <utility>

namespace {

using Button = LibraryConfirmationTexts::Button;

const Button cancelButton{QStringLiteral("Cancel"), Button::Role::cancel};

// The operation goes on after its dialog closed; it reports its own outcome.
template <typename Result>
void runOn(QCoro::Task<Result> task, QObject *context)
{
    // The handler takes any arguments, so it fits tasks with and without a result. It is called
    // only while `context` lives.
    QCoro::connect(std::move(task), context, [](auto &&...) {});
}

} // namespace

LibraryConfirmationTexts recordingDeletionTexts(bool supportsTrash, bool isCloud)
{
    LibraryConfirmationTexts texts;
    texts.title = QStringLiteral("Delete this recording?");
    // Buttons appear in the order pushed. With trash support but no cloud copy there are two: this
    // device's, then Cancel. The messages below name these buttons, so both must be reworded
    // together.
    if (isCloud)
        texts.buttons.push_back(
            {supportsTrash ? QStringLiteral("Move to Recently Deleted") : QStringLiteral("Delete everywhere"),
             Button::Role::destructive});
    texts.buttons.push_back({QStringLiteral("Delete from this device"), Button::Role::destructive});
    texts.buttons.push_back(cancelButton);
    if (supportsTrash && isCloud)
        texts.message = QStringLiteral("Move to Recently Deleted. You can restore it for 30 days. Delete from this "
                                       "device keeps the cloud copy.");
    else if (supportsTrash)
        texts.message = QStringLiteral("Not in your cloud library yet, so it can't go to Recently Deleted. Delete "
                                       "from this device removes it from this device, including audio that hasn't "
                                       "uploaded yet.");
    else if (isCloud)
        texts.message = QStringLiteral("Delete from this device keeps the cloud copy. Delete everywhere permanently "
                                       "removes cloud audio, subtitles, and exports; linked notes keep their "
                                       "timestamp and caption context but cannot jump to the removed recording.");
    else
        texts.message = QStringLiteral("Delete from this device removes it from this device, including audio that "
                                       "hasn't uploaded yet. A copy already in your cloud library stays there.");
    return texts;
}

LibraryConfirmationTexts noteDeletionTexts()
{
    return {QStringLiteral("Delete this note?"),
            QStringLiteral("This deletes the note from this device. If it is synced, deletion will also sync to "
                           "your other devices. Its linked recording is kept."),
            {{QStringLiteral("Delete note"), Button::Role::destructive}, cancelButton}};
}

LibraryItemConfirmations::LibraryItemConfirmations(WorkbenchModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

LibraryItemConfirmations::~LibraryItemConfirmations() = default;

template <typename Value>
void LibraryItemConfirmations::clear(std::optional<Value> &value)
{
    // A dialog that dismisses itself after its button already emptied the slot causes no second
    // signal.
    if (!value)
        return;
    value.reset();
    Q_EMIT changed();
}

// --- a recording's deletion -------------------------------------------------------------------

void LibraryItemConfirmations::askToDeleteRecording(Recording recording)
{
    // There is no test for equality: asking again for the same recording announces again.
    m_recordingPendingDeletion = std::move(recording);
    Q_EMIT changed();
}

std::optional<LibraryConfirmationTexts> LibraryItemConfirmations::recordingDeletion() const
{
    if (!m_recordingPendingDeletion)
        return std::nullopt;
    // Both flags are read on each call, so a recording that reaches the cloud while pending gains
    // the cloud button at the next reading.
    return recordingDeletionTexts(m_model.library().state().supportsRecordingTrash.get(),
                                  m_model.recordings().isCloudRecording(m_recordingPendingDeletion->id));
}

void LibraryItemConfirmations::deleteRecordingInCloud(const Recording &shown)
{
    clear(m_recordingPendingDeletion);
    // Deletes the argument and not the pending recording, which another request may have replaced
    // since the dialog was built.
    runOn(m_model.library().deleteRecording(shown, true), &m_model);
}

void LibraryItemConfirmations::deleteRecordingFromThisDevice()
{
    // The exchange empties the member; a plain move would leave the optional engaged with a
    // moved-from recording. A second press then finds nothing and returns.
    std::optional<Recording> pending = std::exchange(m_recordingPendingDeletion, std::nullopt);
    if (!pending)
        return;
    // Listeners may set a new pending recording here; the local copy is unaffected.
    Q_EMIT changed();
    runOn(m_model.library().deleteRecording(std::move(*pending), false), &m_model);
}

void LibraryItemConfirmations::dismissRecordingDeletion()
{
    clear(m_recordingPendingDeletion);
}

// --- a note's deletion ---------------------------------------------------------------------------

void LibraryItemConfirmations::askToDeleteNote(Note note)
{
    m_notePendingDeletion = std::move(note);
    Q_EMIT changed();
}

void LibraryItemConfirmations::deleteNote()
{
    // Taken out in the same way as a recording, so one confirmation starts at most one deletion.
    std::optional<Note> pending = std::exchange(m_notePendingDeletion, std::nullopt);
    if (!pending)
        return;
    Q_EMIT changed();
    runOn(m_model.notes().deleteNote(std::move(*pending)), &m_model);
}

void LibraryItemConfirmations::dismissNoteDeletion()
{
    clear(m_notePendingDeletion);
}

// --- a recording's new name ------------------------------------------------------------------------

void LibraryItemConfirmations::askToRenameRecording(const Recording &recording)
{
    // Computed once, so the starting text and the target's name agree.
    const QString shown = recordingTitleOrDate(recording);
    m_renameText = shown;
    // The empty container marks the target as a recording, which renameRecording() requires.
    m_renameTarget = LibraryRenameTarget{std::nullopt, recording.id, shown};
    Q_EMIT changed();
}

void LibraryItemConfirmations::renameRecording(const LibraryRenameTarget &target, const QString &name)
{
    // Courses and notebooks carry a container kind and are ignored here.
    if (!target.isRecording())
        return;
    // Failures reach the window's banner.
    runOn(m_model.recordings().renameRecording(target.id, name), &m_model);
}

void LibraryItemConfirmations::dismissRename()
{
    // The rename text stays behind; the next askToRenameRecording() overwrites it before
    // announcing.
    clear(m_renameTarget);
}
