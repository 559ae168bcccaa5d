#pragma once

#include "library/LibraryConfirmationTexts.h"
#include "model/LibraryContainerKind.h"
#include "model/Note.h"
#include "model/Recording.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class WorkbenchModel;

// The deletion of a recording: the cloud's button only for a recording in the cloud, named by
// whether the server keeps deleted recordings (`supportsTrash`), then this device's, then
// Cancel; the message says what each one keeps.
[[nodiscard]] LibraryConfirmationTexts recordingDeletionTexts(bool supportsTrash, bool isCloud);
// The deletion of a note into Recently Deleted.
[[nodiscard]] LibraryConfirmationTexts noteDeletionTexts();

// The item whose rename a library menu started, with the name shown as it started. Only a
// recording's is the window's to present; a course or notebook is renamed in place.
struct LibraryRenameTarget final
{
    // The course or notebook renamed; none: a recording.
    std::optional<LibraryContainerKind> container;
    QString id;
    QString name;

    [[nodiscard]] bool isRecording() const { return !container.has_value(); }
    friend bool operator==(const LibraryRenameTarget &, const LibraryRenameTarget &) = default;
};

// What one main window has pending from the rows of its library pages, apart from the
// widgets that show it: the recording or note whose deletion waits for its confirmation and
// the item being renamed. The menus only set these; the dialogs read them, clear them as they
// close, and start the model's operation the user confirmed. An operation runs on after its
// dialog is gone and reports its own outcome (the banner, the library notice).
//
// Every change announces `changed`. Main thread only; one per main window; the model
// outlives it.
class LibraryItemConfirmations final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryItemConfirmations)

public:
    explicit LibraryItemConfirmations(WorkbenchModel &model, QObject *parent = nullptr);
    ~LibraryItemConfirmations() override;

    // --- a recording's deletion ------------------------------------------------------------
    [[nodiscard]] const std::optional<Recording> &recordingPendingDeletion() const { return m_recordingPendingDeletion; }
    // A new pending recording replaces the one a dialog shows.
    void askToDeleteRecording(Recording recording);
    // What its dialog says now; none while nothing is pending.
    [[nodiscard]] std::optional<LibraryConfirmationTexts> recordingDeletion() const;
    // The cloud's button: deletes `shown`, the recording its dialog was built for.
    void deleteRecordingInCloud(const Recording &shown);
    // "Delete from this device": deletes the recording pending now; nothing when none is.
    void deleteRecordingFromThisDevice();
    // Cancel, Escape, or any other way the dialog goes.
    void dismissRecordingDeletion();

    // --- a note's deletion -------------------------------------------------------------------
    [[nodiscard]] const std::optional<Note> &notePendingDeletion() const { return m_notePendingDeletion; }
    void askToDeleteNote(Note note);
    // "Delete note": moves the note pending now to Recently Deleted; nothing when none is.
    void deleteNote();
    void dismissNoteDeletion();

    // --- a recording's new name ----------------------------------------------------------------
    [[nodiscard]] const std::optional<LibraryRenameTarget> &libraryRenameTarget() const { return m_renameTarget; }
    // The text the rename starts from.
    [[nodiscard]] const QString &libraryRenameText() const { return m_renameText; }
    // "Rename…": the rename starts from the recording's title, else its date and time.
    void askToRenameRecording(const Recording &recording);
    // The rename sheet's Save with the name typed; the sheet is already gone.
    void renameRecording(const LibraryRenameTarget &target, const QString &name);
    void dismissRename();

Q_SIGNALS:
    void changed();

private:
    template <typename Value>
    void clear(std::optional<Value> &value);

    WorkbenchModel &m_model;
    std::optional<Recording> m_recordingPendingDeletion;
    std::optional<Note> m_notePendingDeletion;
    std::optional<LibraryRenameTarget> m_renameTarget;
    QString m_renameText;
};
