#pragma once

#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryTrashConfirmations.h"
#include "library/LibraryTrashTexts.h"
#include "library/TrashedItemActions.h"
#include "model/Note.h"

#include <QObject>
#include <QPointer>

#include <optional>

class LibraryPresenter;
class QWidget;
class WorkbenchModel;

// What the rows of Recently Deleted start in the main window: a restore now, the restore
// destination sheet (through the library presenter), or a permanent deletion that waits
// for its confirmation; and the confirmations themselves, each shown while its pending
// state is set: erasing a note, erasing a course, notebook or recording, and restoring the
// course an item was deleted with (the presenter's parent restore prompt). Going ahead
// starts the model's operation and closes the dialog at once, the operation reporting its
// own outcome; any other ending clears the pending state and runs nothing. A new pending
// value replaces the dialog that shows.
//
// One per main window, owned by it. Main thread only; the model and presenter outlive it.
class RecentlyDeletedActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentlyDeletedActions)

public:
    RecentlyDeletedActions(WorkbenchModel &model, LibraryPresenter &presenter, QWidget &window);
    ~RecentlyDeletedActions() override;

    // Returns at once; what it starts runs on.
    void perform(const TrashedRowAction &action, const LibraryTrashedItem &item);

    [[nodiscard]] const std::optional<LibraryPermanentDeletion> &pendingPermanentDeletion() const
    {
        return m_pendingDeletion;
    }
    [[nodiscard]] const std::optional<Note> &notePendingPermanentDeletion() const { return m_pendingNoteDeletion; }

    // The dialogs up now; null when none.
    [[nodiscard]] ConfirmationDialog *permanentDeletionDialog() const { return m_deletionDialog; }
    [[nodiscard]] ConfirmationDialog *notePermanentDeletionDialog() const { return m_noteDialog; }
    [[nodiscard]] ConfirmationDialog *parentRestoreDialog() const { return m_parentDialog; }

Q_SIGNALS:
    // After a pending permanent deletion came or went.
    void presentationsChanged();

private:
    void setPendingDeletion(std::optional<LibraryPermanentDeletion> deletion);
    void setPendingNoteDeletion(std::optional<Note> note);
    void refreshParentPrompt();
    void deletionAnswered(bool confirmed);
    void noteDeletionAnswered(bool confirmed);
    void parentPromptAnswered(bool confirmed);
    [[nodiscard]] ConfirmationDialog *present(const LibraryConfirmationTexts &texts,
                                                     void (RecentlyDeletedActions::*answered)(bool));
    static void drop(QPointer<ConfirmationDialog> &dialog);

    WorkbenchModel &m_model;
    LibraryPresenter &m_presenter;
    QWidget &m_window;
    std::optional<LibraryPermanentDeletion> m_pendingDeletion;
    std::optional<Note> m_pendingNoteDeletion;
    // The course the parent restore dialog offers.
    std::optional<RemoteTrashedContainer> m_shownParent;
    QPointer<ConfirmationDialog> m_deletionDialog;
    QPointer<ConfirmationDialog> m_noteDialog;
    QPointer<ConfirmationDialog> m_parentDialog;
};
