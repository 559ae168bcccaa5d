/*
 * Carries text typed in a quick-note panel into the model, even while the note does not exist yet
 * or is not selected. setDocument() either edits the model's draft directly or parks the text in
 * m_pending and starts a coroutine that has the model select or create the note. The model is
 * given a provider instead of the text and receives whatever is pending when it calls it, so
 * keystrokes made meanwhile go along. m_creatingID keeps a second creation for the same recording
 * from starting in that time.
 */
#include "workbench/QuickNoteDrafts.h"

#include "recordings/PlaybackController.h"
#include "workspace/WorkbenchLog.h"

#include <QPointer>

#include <exception>
#include <span>
#include <utility>

namespace {

std::span<const Note> quickNoteCandidates(const WorkbenchModel &model)
{
    // The span owns nothing, so it must be used up before the notes change.
    return model.notes().state().notes.get();
}

// The panel's tasks start from a keystroke or a click, and nobody awaits them: a failure
// that escapes is logged instead of lost.
void logQuickNoteTaskFailure(const char *step)
{
    try {
        // Rethrows the exception being handled, so this function may only be called from a catch
        // block; elsewhere a bare throw ends the program.
        throw;
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "quick note %s failed: %s", step, error.what());
    } catch (...) {
        qCWarning(workbenchLog, "quick note %s failed", step);
    }
}

} // namespace

QuickNoteDrafts::QuickNoteDrafts(WorkbenchModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

QuickNoteDrafts::~QuickNoteDrafts() = default;

void QuickNoteDrafts::setSelection(const RichTextSelection &selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT changed();
}

void QuickNoteDrafts::setPending(std::optional<QuickNotePending> pending)
{
    if (m_pending == pending)
        return;
    m_pending = std::move(pending);
    Q_EMIT changed();
}

std::optional<Note> QuickNoteDrafts::quickNoteOf(const QString &recordingID) const
{
    return quickNote(recordingID, quickNoteCandidates(m_model));
}

RichTextDocument QuickNoteDrafts::document(const QString &recordingID) const
{
    // The pending draft comes first because it holds edits the model has not taken yet.
    if (m_pending && m_pending->recordingID == recordingID)
        return m_pending->document;
    const std::optional<Note> quick = quickNoteOf(recordingID);
    if (!quick) {
        auto empty = m_emptyDocuments.constFind(recordingID);
        if (empty == m_emptyDocuments.constEnd())
            empty = m_emptyDocuments.insert(recordingID, RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()));
        return *empty;
    }
    if (m_model.notes().state().selectedNoteID.get() == quick->id)
        return m_model.notes().state().noteDraft.get();
    return quick->document;
}

void QuickNoteDrafts::setDocument(RichTextDocument document, const QString &recordingID, bool isLive)
{
    const std::optional<Note> quick = quickNoteOf(recordingID);
    if (quick && m_model.notes().state().selectedNoteID.get() == quick->id) {
        // document() prefers the pending draft, so one left here would hide the newer text.
        if (m_pending && m_pending->recordingID == recordingID)
            setPending(std::nullopt);
        // The window applies a new draft to the selected note.
        m_model.notes().editNoteDraft(document);
        return;
    }
    if (quick) {
        setPending(QuickNotePending{recordingID, std::move(document)});
        (void)applyPending(*quick, recordingID);
        return;
    }
    // Read before the document is moved away below.
    const bool blank = document.plainText().isEmpty();
    setPending(QuickNotePending{recordingID, std::move(document)});
    // Blank text never makes a note, and one creation per recording runs at a time.
    if (blank || m_creatingID == recordingID)
        return;
    // Set before the coroutine starts: createFromPanel() runs at once up to its first suspension
    // and may clear the guard before it returns.
    m_creatingID = recordingID;
    Q_EMIT changed();
    (void)createFromPanel(recordingID, isLive);
}

std::optional<RichTextDocument> QuickNoteDrafts::takePending(const QString &recordingID)
{
    if (!m_pending || m_pending->recordingID != recordingID)
        return std::nullopt;
    RichTextDocument document = std::move(m_pending->document);
    setPending(std::nullopt);
    return document;
}

NotesModel::QuickNoteDocumentProvider QuickNoteDrafts::pendingProvider(const QString &recordingID)
{
    // The guarded pointer and the copied id let the model call this even after this object is
    // gone; it then gets no document.
    return [self = QPointer(this), recordingID]() -> std::optional<RichTextDocument> {
        if (!self)
            return std::nullopt;
        return self->takePending(recordingID);
    };
}

// The arguments are taken by value because the coroutine can outlive its caller's variables. A
// failure is logged here and does not reach open(); if the provider was never called, the draft is
// still pending.
QCoro::Task<void> QuickNoteDrafts::applyPending(Note quickNote, QString recordingID)
{
    try {
        NotesModel::QuickNoteDocumentProvider provider = pendingProvider(recordingID);
        QCoro::Task<void> applying = m_model.notes().applyQuickNoteEdit(std::move(quickNote), std::move(provider));
        co_await std::move(applying);
    } catch (...) {
        logQuickNoteTaskFailure("edit");
    }
}

QCoro::Task<void> QuickNoteDrafts::createFromPanel(QString recordingID, bool isLive)
{
    QPointer self(this);
    std::optional<Recording> recording;
    qint64 positionMs = 0;
    if (isLive) {
        recording = m_model.live().liveRecordingSnapshot();
        // The live snapshot may be of another recording, to which this note must not be anchored.
        if (recording && recording->id != recordingID)
            recording.reset();
        positionMs = m_model.live().currentRecordingPositionMs();
    } else {
        if (const Recording *stored = m_model.recordings().recording(recordingID))
            recording = *stored;
        const PlaybackController &playback = m_model.playback();
        // With this recording loaded at 75000 ms the anchor is 75000; with another or none loaded
        // it is 0.
        positionMs = playback.recordingID() == recordingID ? playback.positionMs() : 0;
    }
    if (!recording) {
        // Lifting the guard lets the next edit try again.
        endCreation(recordingID);
        co_return;
    }
    try {
        NotesModel::QuickNoteDocumentProvider provider = pendingProvider(recordingID);
        QCoro::Task<std::optional<Note>> creating
            = m_model.notes().createQuickNote(std::move(*recording), positionMs, std::move(provider));
        (void)co_await std::move(creating);
    } catch (...) {
        logQuickNoteTaskFailure("creation");
    }
    // This object may be gone after the await. A failed creation gets here too, so the guard does
    // not stay set.
    if (self)
        endCreation(recordingID);
}

void QuickNoteDrafts::endCreation(const QString &recordingID)
{
    // If a creation for b started while one for a was running, the guard holds b, and the end of a
    // must not lift it.
    if (m_creatingID != recordingID)
        return;
    m_creatingID.reset();
    Q_EMIT changed();
}

QCoro::Task<bool> QuickNoteDrafts::open(Note quickNote, QString recordingID)
{
    QPointer self(this);
    const QString noteID = quickNote.id;
    QCoro::Task<void> applying = applyPending(std::move(quickNote), std::move(recordingID));
    co_await std::move(applying);
    if (!self)
        co_return false;
    // applyPending() keeps its failures to itself, so success is read from the model's selection.
    co_return m_model.notes().state().selectedNoteID.get() == noteID;
}

bool QuickNoteDrafts::followLink(const QUrl &link, const QString &recordingID, bool isLive) const
{
    // Calling an empty std::function throws, so the hook is tested first.
    return m_followRecordingLink && m_followRecordingLink(link, recordingID, isLive);
}

std::optional<QString> QuickNoteDrafts::linkName(const QUrl &link) const
{
    if (!m_recordingLinkName)
        return std::nullopt;
    return m_recordingLinkName(link);
}

std::optional<RichNoteStamp> QuickNoteDrafts::stamp(const QString &recordingID) const
{
    if (!m_recordingStamp)
        return std::nullopt;
    const std::optional<qint64> position = m_model.live().quickNoteStampPositionMs(recordingID);
    if (!position)
        return std::nullopt;
    return m_recordingStamp(recordingID, *position);
}
