/*
 * Turns an action chosen on a deleted row into a model operation or into a question to the user.
 * For permanent deletions the pending value is kept here, and setting it opens or drops the
 * dialog. For the parent prompt the value belongs to the presenter, and refreshParentPrompt()
 * follows it at each presentationsChanged. An answer comes back through the handler given to
 * present(), which copies the pending value, clears the state and only then starts the operation.
 */
#include "library/RecentlyDeletedActions.h"

#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryPresenter.h"
#include "library/LibraryTrashConfirmations.h"
#include "library/TrashedRowChoices.h"
#include "library/WorkbenchLibraryState.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/WorkbenchLog.h"

#include <QCoroTask>

#include <exception>

namespace {

// Runs an operation nobody awaits; the model shows its failures itself, and what escapes
// it is logged rather than lost.
template <typename T>
QCoro::Task<void> startUnawaited(QCoro::Task<T> task, const char *what)
{
    // A QCoro task starts at once and runs on when its handle is dropped, which is why callers may
    // cast the result to void. `what` is kept as a bare pointer across the suspension, so it must
    // be a string literal or live as long.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog) << what << "failed:" << error.what();
    }
}

} // namespace

RecentlyDeletedActions::RecentlyDeletedActions(WorkbenchModel &model, LibraryPresenter &presenter, QWidget &window)
    : QObject(&window)
    , m_model(model)
    , m_presenter(presenter)
    , m_window(window)
{
    connect(&presenter, &LibraryPresenter::presentationsChanged, this, &RecentlyDeletedActions::refreshParentPrompt);
}

RecentlyDeletedActions::~RecentlyDeletedActions()
{
    // Deleted directly, since no event loop may be left to serve deleteLater(). A dialog that went
    // earlier has already nulled its QPointer, and deleting null does nothing.
    delete m_deletionDialog.data();
    delete m_noteDialog.data();
    delete m_parentDialog.data();
}

void RecentlyDeletedActions::perform(const TrashedRowAction &action, const LibraryTrashedItem &item)
{
    // Decided against the deleted containers as they are at this moment, not as they were when the
    // row was built.
    const TrashedRowEffect effect
        = trashedRowEffect(action, item, m_model.library().state().trashedContainers.get());
    if (const auto *restore = std::get_if<RestoreTrashedContainer>(&effect))
        (void)startUnawaited(m_presenter.restoreContainerFromTrash(restore->container), "restoring a course");
    else if (const auto *recording = std::get_if<RestoreTrashedRecording>(&effect))
        (void)startUnawaited(m_presenter.restoreRecordingFromTrash(recording->recording), "restoring a recording");
    else if (const auto *note = std::get_if<RestoreTrashedNote>(&effect))
        (void)startUnawaited(m_presenter.restoreNoteFromTrash(note->note), "restoring a note");
    else if (const auto *request = std::get_if<LibraryRestoreRequest>(&effect))
        m_presenter.presentRestoreRequest(*request);
    else if (const auto *deletion = std::get_if<LibraryPermanentDeletion>(&effect))
        setPendingDeletion(*deletion);
    else if (const auto *noteDeletion = std::get_if<ConfirmNotePermanentDeletion>(&effect))
        setPendingNoteDeletion(noteDeletion->note);
}

void RecentlyDeletedActions::setPendingDeletion(std::optional<LibraryPermanentDeletion> deletion)
{
    // The same value set twice keeps the dialog that is up, with no flicker and no signal.
    if (m_pendingDeletion == deletion)
        return;
    drop(m_deletionDialog);
    m_pendingDeletion = std::move(deletion);
    if (m_pendingDeletion)
        m_deletionDialog = present(permanentDeletionConfirmation(*m_pendingDeletion),
                                   &RecentlyDeletedActions::deletionAnswered);
    // Emitted last, so that listeners find the pending value and its dialog already in step.
    Q_EMIT presentationsChanged();
}

void RecentlyDeletedActions::setPendingNoteDeletion(std::optional<Note> note)
{
    if (m_pendingNoteDeletion == note)
        return;
    drop(m_noteDialog);
    m_pendingNoteDeletion = std::move(note);
    if (m_pendingNoteDeletion)
        m_noteDialog = present(notePermanentDeletionConfirmation(), &RecentlyDeletedActions::noteDeletionAnswered);
    Q_EMIT presentationsChanged();
}

void RecentlyDeletedActions::refreshParentPrompt()
{
    const std::optional<RemoteTrashedContainer> &wanted = m_presenter.parentRestorePrompt();
    // The presenter's signal may come for other presentations too; a dialog already offering this
    // course stays open.
    if (m_parentDialog && m_shownParent == wanted)
        return;
    drop(m_parentDialog);
    m_shownParent = wanted;
    if (wanted)
        m_parentDialog = present(parentRestoreConfirmation(*wanted), &RecentlyDeletedActions::parentPromptAnswered);
}

void RecentlyDeletedActions::deletionAnswered(bool confirmed)
{
    // Copied first, because setPendingDeletion() below empties the member.
    const std::optional<LibraryPermanentDeletion> deletion = m_pendingDeletion;
    // Forgotten before the state is cleared, so that drop() does not touch a dialog still in the
    // middle of finished(); present() has already arranged its deletion.
    m_deletionDialog = nullptr;
    setPendingDeletion(std::nullopt);
    if (!confirmed || !deletion)
        return;
    if (const auto *container = std::get_if<RemoteTrashedContainer>(&deletion->item))
        (void)startUnawaited(m_model.library().permanentlyDeleteTrashedContainer(*container),
                           "deleting a course permanently");
    else
        (void)startUnawaited(m_model.library().permanentlyDeleteRecording(std::get<Recording>(deletion->item)),
                           "deleting a recording permanently");
}

void RecentlyDeletedActions::noteDeletionAnswered(bool confirmed)
{
    // The note pending when the user answered; none when it went meanwhile.
    const std::optional<Note> note = m_pendingNoteDeletion;
    m_noteDialog = nullptr;
    setPendingNoteDeletion(std::nullopt);
    if (confirmed && note)
        (void)startUnawaited(m_model.notes().permanentlyDeleteNote(*note), "deleting a note permanently");
}

void RecentlyDeletedActions::parentPromptAnswered(bool confirmed)
{
    // The course this dialog was built for.
    const std::optional<RemoteTrashedContainer> parent = m_shownParent;
    // Dialog and course are forgotten before the presenter is told, since clearing its prompt may
    // lead straight back into refreshParentPrompt().
    m_parentDialog = nullptr;
    m_shownParent.reset();
    m_presenter.clearParentRestorePrompt();
    if (confirmed && parent)
        (void)startUnawaited(m_presenter.restoreContainerFromTrash(*parent), "restoring a course");
}

ConfirmationDialog *RecentlyDeletedActions::present(const LibraryConfirmationTexts &texts,
                                                           void (RecentlyDeletedActions::*answered)(bool))
{
    auto *dialog = libraryConfirmation(m_window, texts);
    // finished() comes for every way of closing, and anything but Accepted counts as a refusal.
    // The dialog is the sender of this signal, so it is deleted later and not here.
    connect(dialog, &QDialog::finished, this, [this, dialog, answered](int result) {
        dialog->deleteLater();
        (this->*answered)(result == QDialog::Accepted);
    });
    // Returns without waiting for the answer, so the caller stores the pointer before the handler
    // can run.
    dialog->open();
    return dialog;
}

void RecentlyDeletedActions::drop(QPointer<ConfirmationDialog> &dialog)
{
    if (!dialog)
        return;
    // Replaced, not answered: its ending must not clear what replaced it.
    dialog->disconnect();
    dialog->hide();
    dialog->deleteLater();
    // Nulled now, because the QPointer would go on naming the dialog until the event loop deletes
    // it.
    dialog = nullptr;
}
