// New notes and where they go: the note context (one course space and one notebook), the
// device-only container ids it stands for until the server confirms it, and the notes
// made for a recording or from its generated summary.

#include "notes/NotesModel.h"

#include "insights/InsightsModel.h"
#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "captions/CaptionTimelinePair.h"
#include "model/Defaults.h"
#include "notes/NoteContext.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreEngine.h"
#include "workspace/FailureDescription.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchClock.h"

#include <QUuid>

#include <algorithm>
#include <span>

namespace {

// A block of one plain run with a fresh id.
RichBlock summaryTextBlock(RichBlock::BlockType type, const QString &text, std::optional<qint64> level)
{
    RichBlock block;
    // Qt prints a UUID in lower case, so the id is raised here: 36 characters with hyphens, in
    // capitals.
    block.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    block.type = type;
    block.children = {RichInline::textRun(text)};
    block.level = level;
    return block;
}

} // namespace

// Gives either two server ids or two ids derived from the names, never one of each. A new note
// therefore cannot land in a server course with a device-only notebook, or the reverse.
std::pair<QString, QString> NotesModel::newNoteContainerIDs() const
{
    const QString &courseName = m_state.courseSpaceName.get();
    const QString &notebookName = m_state.notebookName.get();
    const std::optional<NoteContextNames> &resolved = m_state.resolvedNoteContextNames;
    const std::optional<QString> &courseID = m_state.courseSpaceID.get();
    const std::optional<QString> &notebookID = m_state.notebookID.get();
    // The ids count only while the names shown are the ones they were resolved for. After a
    // rename, courseSpaceID and notebookID may still hold the former ids; the name comparison
    // fails then and keeps the note out of the old notebook. Only the shown names are normalized
    // here, so resolvedNoteContextNames has to hold names in normalized form already, or nothing
    // ever matches.
    const bool confirmed = !m_workspace.isAnonymousWorkspace() && m_workspace.hasAPICredentials() && resolved
                           && resolved->courseSpace == normalizedContextName(courseName)
                           && resolved->notebook == normalizedContextName(notebookName) && courseID
                           && !courseID->isEmpty() && notebookID && !notebookID->isEmpty();
    if (confirmed)
        return {*courseID, *notebookID};
    // These ids depend on the names alone, which lets hasNotesInLocalNoteContext compute them
    // again and find the notes filed under them. The leading :: picks the free function rather
    // than the member of the same name.
    return {::localContainerID(courseName), ::localContainerID(notebookName)};
}

// Builds the note in memory only. It is neither stored nor listed until insertNewNote has run, so
// a caller may still drop it.
Note NotesModel::makeNewNote(std::optional<NoteAnchor> anchor, QString title, std::vector<RichBlock> blocks) const
{
    const auto [courseID, notebookID] = newNoteContainerIDs();
    const QDateTime now = m_clock.now();
    // Copied out before the call below moves the anchor away. The note's recording id and its
    // anchor thus name the same recording, and a note without an anchor has neither.
    std::optional<QString> recordingID = anchor ? std::optional(anchor->recordingId) : std::nullopt;
    // With no current user the note belongs to the anonymous owner id. One reading of the clock
    // fills both times, so they are equal on a new note.
    return Note::make(NoteStoreEngine::newIdentifier(), m_workspace.currentUserID().value_or(m_workspace.anonymousOwnerId()), courseID,
                      notebookID, std::move(recordingID), std::move(anchor), std::move(title),
                      RichTextDocument::withBlocks(std::move(blocks)), 0, now, now);
}

// Stores first and shows afterwards: when the save fails, the list, the selection and the draft
// stay as they were. A given failureText is the whole message, without the cause; otherwise the
// message is failurePrefix followed by the description of the failure.
QCoro::Task<void> NotesModel::insertNewNote(Note note, QString failurePrefix, std::optional<QString> failureText)
{
    const ResumeGuard guard = m_workspace.guard(this);
    std::optional<Note> saved;
    std::exception_ptr failure;
    try {
        QCoro::Task<Note> saving = storeSaveNote(std::move(note));
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // No member may be touched after the wait unless the guard still holds. The note may already
    // be in the store when this returns, and a failure goes unreported.
    if (!guard.alive())
        co_return;
    if (!saved) {
        m_workspace.bannerSink().report(failureText ? *failureText : failurePrefix + failureDescription(failure));
        co_return;
    }
    // The id and the document are copied before the note is moved into the list, because the
    // selection and the draft below still need them.
    const QString id = saved->id;
    RichTextDocument document = saved->document;
    m_state.notes.modifyInPlace([&](std::vector<Note> &notes) {
        notes.insert(notes.begin(), std::move(*saved));
        return true;
    });
    m_state.selectedNoteID.set(id);
    m_state.noteDraft.set(std::move(document));
    startPendingNoteCount();
    scheduleNoteSync();
}

QCoro::Task<void> NotesModel::createNote(std::optional<NoteAnchor> anchor)
{
    // Checked before a note is built, so a restricted account gets the reason in the banner and
    // nothing is written.
    if (const std::optional<AccountRestriction> restriction = m_workspace.currentAccountRestriction()) {
        m_workspace.bannerSink().report(restriction->titleAndReason());
        co_return;
    }
    Note note = makeNewNote(std::move(anchor), QStringLiteral("Untitled note"), RichTextDocument::emptyBlocks());
    QCoro::Task<void> inserting = insertNewNote(std::move(note), QStringLiteral("Unable to create note: "), std::nullopt);
    co_await std::move(inserting);
}

QCoro::Task<void> NotesModel::createNoteForActiveRecording()
{
    // The anchor stays empty unless a recording runs and linking is switched on. The note is
    // created either way, just without a link.
    std::optional<NoteAnchor> anchor;
    if (m_host.isRecording() && m_state.linkNewNotesToRecording.get())
        anchor = m_host.activeRecordingAnchor();
    QCoro::Task<void> creating = createNote(std::move(anchor));
    co_await std::move(creating);
}

// Anchors the note to the caption shown at atMs, keeping ids and text of both the spoken and the
// translated side where they exist.
QCoro::Task<void> NotesModel::createNoteForRecording(Recording recording, qint64 atMs)
{
    // The first target language decides which translation is paired: with French and German in
    // that order, the anchor quotes the French. A recording without targets uses the output
    // language selected now.
    const LanguageCode output
        = recording.targetLanguages.empty() ? m_host.selectedOutputLanguage() : recording.targetLanguages.front();
    // The span only points into the recording's segments. The recording is a by-value parameter,
    // so they live as long as this coroutine does.
    const std::vector<CaptionTimelinePair> pairs = CaptionTimelinePair::pairs(
        std::span<const TranscriptSegment>(recording.transcriptSegments.constData(),
                                           std::size_t(recording.transcriptSegments.size())),
        output);
    NoteAnchor anchor;
    // With no caption at that moment the segment fields stay unset, but the note is still made and
    // anchored to the recording and the offset.
    if (const std::optional<QString> pairID = CaptionTimelinePair::currentPairID(atMs, pairs)) {
        const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                       [&](const CaptionTimelinePair &candidate) { return candidate.id == *pairID; });
        if (pair != pairs.end()) {
            // A pair may have only one side, for instance speech not translated yet, so each side
            // is copied on its own.
            if (pair->source) {
                anchor.sourceSegmentId = pair->source->id;
                anchor.sourceTextSnapshot = pair->source->text;
            }
            if (pair->translation) {
                anchor.targetSegmentId = pair->translation->id;
                anchor.targetTextSnapshot = pair->translation->text;
            }
        }
    }
    anchor.recordingId = recording.id;
    anchor.recordingOffsetMs = atMs;
    anchor.sourceLanguage = recording.sourceLanguage;
    anchor.targetLanguage = output;
    anchor.recordingUnavailable = false;
    QCoro::Task<void> creating = createNote(std::move(anchor));
    co_await std::move(creating);
}

QCoro::Task<void> NotesModel::saveSummaryAsNote(QString recordingID)
{
    // This and the result below are references into the insights state. Nothing suspends between
    // here and makeNewNote, so they are used up before another job can take their place; a
    // co_await added in between would need copies. A summary of another recording, or one without
    // a result, ends the call without a message.
    const std::optional<RemoteRecordingInsightJob> &job = m_insights.state().recordingInsight.get();
    if (m_insights.state().insightRecordingID.get() != recordingID || !job || !job->result)
        co_return;
    if (const std::optional<AccountRestriction> restriction = m_workspace.currentAccountRestriction()) {
        m_workspace.bannerSink().report(restriction->titleAndReason());
        co_return;
    }
    const RecordingInsightResult &result = *job->result;
    NoteAnchor anchor;
    anchor.recordingId = recordingID;
    // Only the first reference of the first section gives the position. If that section has no
    // references, later sections are not searched and the anchor names the recording without an
    // offset.
    if (!result.sections.isEmpty() && !result.sections.front().references.isEmpty()) {
        const RecordingInsightReference &first = result.sections.front().references.front();
        anchor.recordingOffsetMs = first.startMs;
        anchor.sourceSegmentId = first.segmentId;
    }
    anchor.targetLanguage = m_host.selectedOutputLanguage();
    anchor.recordingUnavailable = false;

    std::vector<RichBlock> blocks;
    // The title becomes a level 1 heading, the overview a paragraph, and each section a level 2
    // heading with a paragraph. With an overview and two sections that makes 1 + 1 + 2 × 2 = 6
    // blocks; with an empty overview, 5. An empty section body still gets its paragraph.
    blocks.push_back(summaryTextBlock(RichBlock::BlockType::heading, result.title, 1));
    if (!result.overview.isEmpty())
        blocks.push_back(summaryTextBlock(RichBlock::BlockType::paragraph, result.overview, std::nullopt));
    for (const RecordingInsightSection &section : result.sections) {
        blocks.push_back(summaryTextBlock(RichBlock::BlockType::heading, section.heading, 2));
        blocks.push_back(summaryTextBlock(RichBlock::BlockType::paragraph, section.body, std::nullopt));
    }
    Note note = makeNewNote(std::move(anchor), result.title, std::move(blocks));
    // The prefix can be empty because the fixed text takes its place.
    QCoro::Task<void> inserting = insertNewNote(std::move(note), QString(),
                                                QStringLiteral("Unable to save the generated summary as a note"));
    co_await std::move(inserting);
}

// Tries the preferred notebook, then the most recently updated one, then falls back to a default
// that does not exist yet. A preferred id missing from this course's list is passed over silently.
void NotesModel::resolveNoteContext(const QString &courseID, const std::optional<QString> &preferredNotebookID)
{
    // A course whose notebooks are not known is treated like one that has none: both end in
    // deferDefaultNotebook.
    const std::vector<RemoteNotebook> known = m_host.notebooks(courseID).value_or(std::vector<RemoteNotebook>());
    if (preferredNotebookID) {
        const auto preferred = std::find_if(known.begin(), known.end(), [&](const RemoteNotebook &notebook) {
            return notebook.id == *preferredNotebookID;
        });
        if (preferred != known.end()) {
            applyNoteContext(*preferred);
            return;
        }
    }
    // Points into the local list above, which must outlive its use; null when the list is empty.
    const RemoteNotebook *latest = latestUpdatedNotebook(known);
    if (!latest) {
        deferDefaultNotebook();
        return;
    }
    applyNoteContext(*latest);
}

void NotesModel::applyNoteContext(const RemoteNotebook &notebook)
{
    m_state.courseSpaceID.set(notebook.courseSpaceId);
    // Only the course id was replaced above. The course name is passed on as it is shown now, and
    // no name is looked up for the new id.
    takeNotebook(m_state.courseSpaceName.get(), notebook);
    m_state.noteListScope.set(NoteListScope::notebook);
}

// Leaves the course id as it is, yet clearing the notebook id and the resolved names is enough for
// newNoteContainerIDs to give local ids for both containers.
void NotesModel::deferDefaultNotebook()
{
    m_state.notebookID.set(std::nullopt);
    m_state.notebookName.set(Defaults::WorkbenchModel::notebookName());
    m_state.resolvedNoteContextNames.reset();
    m_state.isNotebookCreationDeferred = true;
}

