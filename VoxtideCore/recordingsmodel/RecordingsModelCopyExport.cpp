// A recording copied as text onto the clipboard, written into an export file, or its audio
// offered as it lies.

#include "recordingsmodel/RecordingsModel.h"

#include "captions/CaptionTimelinePair.h"
#include "foundation/RunOnPool.h"
#include "insights/InsightMarkdown.h"
#include "insights/InsightsModel.h"
#include "insights/LiveOutlineWording.h"
#include "library/LibraryModel.h"
#include "notes/NotesModel.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/RecordingTitles.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/FailureDescription.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>

namespace {

// "%02d:%02d" of whole minutes and seconds; a negative time counts as 0.
QString minutesAndSeconds(qint64 ms)
{
    // Minutes are not folded into hours: 3,725,000 ms gives 62 whole minutes and 3725 % 60 = 5
    // seconds, so "62:05".
    ms = std::max<qint64>(ms, 0);
    return QStringLiteral("%1:%2")
        .arg(ms / 60'000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

// A note can belong to a recording in two ways, by its own recordingId or by the one in its
// anchor. Either is enough, and a note without an anchor is judged by the first alone.
bool linksTo(const Note &note, const QString &recordingID)
{
    return note.recordingId == recordingID || (note.anchor && note.anchor->recordingId == recordingID);
}

// The service's transcript with the segments this computer holds that it has not had yet:
// the last captions of a lecture whose upload is still on its way when the export starts. A
// segment is one id in one language and kind, as the service keeps it.
template <typename Segments>
void addSegmentsTheServiceLacks(std::vector<TranscriptSegment> &segments, const Segments &kept)
{
    // The separator keeps id and language apart. Without it, id "a1" with language 2 and id "a"
    // with language 12 would both begin "a12" and be taken for one segment.
    const auto key = [](const TranscriptSegment &segment) {
        return segment.id + QChar(0x1f) + QString::number(int(segment.language))
               + (segment.targetLanguage ? QLatin1Char('t') : QLatin1Char('s'));
    };
    QSet<QString> known;
    for (const TranscriptSegment &segment : segments)
        known.insert(key(segment));
    // On a shared key the service's segment stays and the kept one is dropped, even if their texts
    // differ. Missing segments go to the end of the vector; nothing is sorted here.
    for (const TranscriptSegment &segment : kept)
        if (!known.contains(key(segment)))
            segments.push_back(segment);
}

} // namespace

std::vector<Note> RecordingsModel::notesLinked(const QString &recordingID) const
{
    // Deleted and trashed notes are still among these; recordingNotes takes them out.
    std::vector<Note> linked;
    for (const Note &note : m_notes.state().notes.get()) {
        if (linksTo(note, recordingID))
            linked.push_back(note);
    }
    return linked;
}

std::vector<Note> RecordingsModel::recordingNotes(const QString &recordingID) const
{
    std::vector<Note> notes = notesLinked(recordingID);
    std::erase_if(notes, [](const Note &note) { return note.deletedAt || note.trashedAt; });
    return notes;
}

QCoro::Task<QString> RecordingsModel::recordingCopyText(Recording given, bool asMarkdown)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // The recording's first target language decides the pairing; with none, it is the output
    // language selected in the host.
    const LanguageCode language =
        given.targetLanguages.empty() ? m_host.selectedOutputLanguage() : given.targetLanguages.front();
    std::vector<TranscriptSegment> segments;
    // The listed recording's own segments are used first, and the service is asked only when there
    // are none and the account can sign its request. In an anonymous workspace the transcript is
    // then built from no segments. A failed fetch is not caught here but ends in
    // copyRecordingText, which reports it.
    if (const Recording *listed = recording(given.id); listed && !listed->transcriptSegments.isEmpty()) {
        segments.assign(listed->transcriptSegments.cbegin(), listed->transcriptSegments.cend());
    } else if (!m_workspace.isAnonymousWorkspace() && m_workspace.apiClient().hasCredentials()) {
        segments = co_await m_workspace.apiClient().fetchTranscriptSegments(given.id);
        // The model may be gone after the suspension, so no member may be touched before this
        // check. The empty text is not copied, as copyRecordingText checks its own guard too.
        if (!guard.alive())
            co_return QString();
    }
    const QString transcript = transcriptMarkdown(CaptionTimelinePair::pairs(segments, language), language);
    if (!asMarkdown)
        co_return transcript;

    // Looked up only now because the list may have changed during the fetch, so the pointer from
    // before it must not be reused. No suspension follows, which keeps this one usable to the end.
    // A recording no longer listed is described from the given copy.
    const Recording *found = recording(given.id);
    const Recording &shown = found ? *found : given;
    QStringList blocks{QStringLiteral("# ") + recordingTitleOrDate(shown),
                       QStringLiteral("Duration: ") + minutesAndSeconds(shown.durationMs)};
    if (const RecordingInsightResult *insight = m_insights.completedInsightResult(given.id)) {
        blocks << QStringLiteral("## Summary") << summaryMarkdown(*insight, 3);
        if (!insight->mindMap.nodes.isEmpty())
            blocks << mindMapMarkdown(*insight, 2);
    }
    if (shown.liveOutline)
        blocks << outlineMarkdown(*shown.liveOutline, LiveOutlineWording(shown.liveOutline->targetLanguage()));
    blocks << transcript;
    const std::vector<Note> notes = RecordingExporter::sortNotesForExport(recordingNotes(given.id));
    if (!notes.empty()) {
        blocks << QStringLiteral("## Notes");
        for (const Note &note : notes) {
            blocks << QStringLiteral("### ") + (note.title.isEmpty() ? QStringLiteral("Untitled note") : note.title);
            // The anchor's offset becomes a block of its own below the title: 75,000 ms reads
            // "[01:15]".
            if (note.anchor)
                blocks << QLatin1Char('[') + minutesAndSeconds(note.anchor->recordingOffsetMs) + QLatin1Char(']');
            if (!note.plainText.isEmpty())
                blocks << note.plainText;
        }
    }
    co_return blocks.join(QStringLiteral("\n\n"));
}

bool RecordingsModel::isCopyStillCurrent(qint64 serial, qint64 accountEpoch, const Recording &copied) const
{
    // A copy is overtaken by a newer copy, by a change of account or by the recording leaving the
    // model; any one of these is enough to drop its result.
    return m_books.recordingCopySerial == serial && m_workspace.accountEpoch() == accountEpoch
           && recording(copied.id) != nullptr;
}

QCoro::Task<void> RecordingsModel::copyRecordingText(Recording copied, bool asMarkdown)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Raised before the first suspension, so a later copy outdates an earlier one. If copies 4 and
    // 5 overlap and 4 finishes last, it finds 5 in the books and leaves the clipboard alone.
    const qint64 serial = ++m_books.recordingCopySerial;
    const qint64 epoch = m_workspace.accountEpoch();
    try {
        const QString text = co_await recordingCopyText(copied, asMarkdown);
        // The guard comes first, since isCopyStillCurrent reads members of the model.
        if (!guard.alive() || !isCopyStillCurrent(serial, epoch, copied))
            co_return;
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        m_library.postLibraryNotice(asMarkdown ? QStringLiteral("Copied as Markdown.")
                                               : QStringLiteral("Transcript copied."));
    } catch (...) {
        // An overtaken copy fails silently; its error would concern something the user has already
        // moved on from.
        if (guard.alive() && isCopyStillCurrent(serial, epoch, copied))
            m_workspace.bannerSink().reportFailure(std::current_exception(),
                                                   QStringLiteral("Unable to copy the recording's captions: "));
    }
}

QCoro::Task<void> RecordingsModel::exportRecording(Recording given, RecordingExportFormat format)
{
    const ResumeGuard guard = m_workspace.guard(this);
    m_insights.beginExport();
    try {
        std::optional<Recording> stored = co_await LocalRecordingStore::loadInBackground(given.id);
        if (!guard.current())
            co_return;
        // The stored recording is preferred to the one passed in. One of the two is moved from
        // here, so only source may be used below.
        Recording source = stored ? std::move(*stored) : std::move(given);
        std::optional<RecordingInsightResult> insight;
        // Copied by value, so that no pointer into the insights model is held across the
        // suspensions below.
        if (const RecordingInsightResult *completed = m_insights.completedInsightResult(source.id))
            insight = *completed;
        std::optional<LiveOutline> outline = source.liveOutline;

        std::vector<TranscriptSegment> segments;
        try {
            segments = co_await m_workspace.apiClient().fetchTranscriptSegments(source.id);
        } catch (...) {
            // A failed fetch does not end the export. It goes on with an empty list, which the
            // stored recording's segments then fill.
            segments.clear();
        }
        if (!guard.current())
            co_return;
        addSegmentsTheServiceLacks(segments, source.transcriptSegments);

        // The optional tells a failed request from an empty answer: an empty list from the service
        // stands and exports no notes, while only a failure falls back to the local ones.
        std::optional<std::vector<Note>> notes;
        try {
            notes = co_await m_workspace.apiClient().listRecordingNotes(source.id);
        } catch (...) {
            notes.reset();
        }
        if (!guard.current())
            co_return;
        // Without the service's word, the notes shown here: never those in Recently Deleted
        // or deleted for good, which the note list keeps for their sync.
        if (!notes)
            notes = recordingNotes(source.id);

        // The path must be made before source is moved into the payload.
        const QString path = RecordingExporter::filePath(source, format);
        // Shared and named before the suspension: GCC 12 destroys an init-captured value of a
        // lambda made inside a co_await expression twice.
        const auto payload = std::make_shared<const RecordingExportPayload>(RecordingExportPayload::make(
            std::move(source), std::move(segments), std::move(*notes), std::move(insight), std::move(outline)));
        // The work holds its own copies of the payload pointer, format and path, so it uses
        // nothing of the model while it runs on the pool.
        auto work = [payload, format, path] { RecordingExporter::write(*payload, format, path); };
        co_await runOnPool(std::move(work));
        // A file made for the account shown before is not offered to the one shown now.
        if (!guard.current())
            co_return;
        m_insights.finishExport(QUrl::fromLocalFile(path), std::nullopt);
    } catch (...) {
        if (guard.current())
            m_insights.finishExport(std::nullopt, failureDescription(std::current_exception()));
    }
}

void RecordingsModel::prepareOriginalAudioExport(const Recording &recording)
{
    m_insights.beginExport();
    // No copy is made: the URL handed on is that of the stored file itself.
    const QUrl file = LocalRecordingStore::audioFileURL(recording);
    // A URL that is not local, a missing file and a directory all end in the failure below.
    if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile())
        m_insights.finishExport(file, std::nullopt);
    else
        m_insights.finishExport(std::nullopt, QStringLiteral("The local audio file is unavailable"));
}
