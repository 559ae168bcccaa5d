#pragma once

#include "model/Note.h"
#include "model/RichTextDocument.h"
#include "notes/QuickNote.h"
#include "notes/RichNoteEditorValues.h"
#include "notes/RichTextSelection.h"
#include "workbench/WorkbenchModel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

// What one main window's quick-note panels are doing, apart from their widgets: the one
// pending draft of the window (typed before the recording had a quick note, or while
// another note was selected), the recording whose quick note is being created, and the
// editor's selection. The panels read their document here and hand every edit here; the
// draft reaches the quick note through the model once it exists and is selected, taken
// (not read) by each model call, so one draft is applied once and never to another
// recording's note.
//
// Timestamp links are the window's to follow and name, through the hooks below; without a
// hook a link is left to the editor's own handling, and no stamp is offered.
//
// Main thread only; one per main window. The model outlives it.
class QuickNoteDrafts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickNoteDrafts)

public:
    explicit QuickNoteDrafts(WorkbenchModel &model, QObject *parent = nullptr);
    ~QuickNoteDrafts() override;

    // --- hooks the window installs -----------------------------------------------------------
    // Follows a link clicked in the quick note of `recordingID` (under the live page when
    // `isLive`); whether the link was one of the app's time links and so handled.
    using FollowRecordingLink = std::function<bool(const QUrl &link, const QString &recordingID, bool isLive)>;
    // The name of a time link ("Jump to 01:15"); none for other links.
    using RecordingLinkName = std::function<std::optional<QString>(const QUrl &link)>;
    // The stamp that links to `ms` into the recording.
    using RecordingStamp = std::function<RichNoteStamp(const QString &recordingID, qint64 ms)>;
    void setFollowRecordingLink(FollowRecordingLink follow) { m_followRecordingLink = std::move(follow); }
    void setRecordingLinkName(RecordingLinkName name) { m_recordingLinkName = std::move(name); }
    void setRecordingStamp(RecordingStamp stamp) { m_recordingStamp = std::move(stamp); }

    // --- state -----------------------------------------------------------------------------------
    [[nodiscard]] const std::optional<QuickNotePending> &pending() const { return m_pending; }
    [[nodiscard]] const std::optional<QString> &creatingRecordingID() const { return m_creatingID; }
    [[nodiscard]] const RichTextSelection &selection() const { return m_selection; }
    void setSelection(const RichTextSelection &selection);

    // The recording's quick note over the model's notes now.
    [[nodiscard]] std::optional<Note> quickNoteOf(const QString &recordingID) const;

    // --- the panel's bindings -------------------------------------------------------------------
    // What the panel of `recordingID` shows: its pending draft; without a quick note an
    // empty document; the model's draft while the quick note is selected; else the note's.
    [[nodiscard]] RichTextDocument document(const QString &recordingID) const;
    // An edit in the panel: to the model's draft while the quick note is selected; else kept
    // pending and handed over once the model has switched to the quick note; without a
    // quick note kept pending, and the quick note created once the text is not blank.
    void setDocument(RichTextDocument document, const QString &recordingID, bool isLive);
    // Takes the pending draft of `recordingID`; none (and nothing taken) for another's.
    [[nodiscard]] std::optional<RichTextDocument> takePending(const QString &recordingID);
    // Makes the quick note the selected note and hands it the pending draft, if any.
    [[nodiscard]] QCoro::Task<void> applyPending(Note quickNote, QString recordingID);
    // Creates the recording's quick note with the pending draft: anchored at the live
    // position under the live page, else at the playback position when that recording is
    // loaded (0 otherwise). Without a recording to anchor to, the draft stays pending.
    [[nodiscard]] QCoro::Task<void> createFromPanel(QString recordingID, bool isLive);
    // Clears the creation guard, unless it now guards another recording.
    void endCreation(const QString &recordingID);
    // The Open button: the quick note becomes the selected note with the pending draft;
    // true when it did (the caller then shows the note's page).
    [[nodiscard]] QCoro::Task<bool> open(Note quickNote, QString recordingID);

    // --- links and stamps ------------------------------------------------------------------------
    // A click on a link in the quick note; false leaves it to the editor.
    bool followLink(const QUrl &link, const QString &recordingID, bool isLive) const;
    [[nodiscard]] std::optional<QString> linkName(const QUrl &link) const;
    // The stamp the editor puts before a new line of the running recording's quick note.
    [[nodiscard]] std::optional<RichNoteStamp> stamp(const QString &recordingID) const;

Q_SIGNALS:
    // After the pending draft, the creation guard or the selection changed.
    void changed();

private:
    void setPending(std::optional<QuickNotePending> pending);
    [[nodiscard]] NotesModel::QuickNoteDocumentProvider pendingProvider(const QString &recordingID);

    WorkbenchModel &m_model;
    std::optional<QuickNotePending> m_pending;
    std::optional<QString> m_creatingID;
    RichTextSelection m_selection;
    // The empty document each recording without a quick note shows, made once: a fresh one
    // (its paragraph a new id) on every read would have the panel render it again with each
    // refresh, and a screen reader hear its text replaced each time.
    mutable QHash<QString, RichTextDocument> m_emptyDocuments;
    FollowRecordingLink m_followRecordingLink;
    RecordingLinkName m_recordingLinkName;
    RecordingStamp m_recordingStamp;
};
