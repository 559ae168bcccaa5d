// What the controller does with each server event.
#include "realtime/RealtimeSessionController.h"

#include "realtime/RealtimeSessionError.h"

#include <QLoggingCategory>

// Turns one decoded server event at a time into controller state and change signals. Control
// enters at handle, which contains exceptions, and dispatch picks a handler by the event's type
// string. Transcript handlers first store the segment in the shared segment list, then decide
// whether it also becomes the one on display, so list and display can change independently. Ready,
// error and end events instead move the connection state and release callers that wait on it;
// ready also starts the replay of queued messages.
Q_DECLARE_LOGGING_CATEGORY(realtimeLog)

namespace {

bool isFinalType(const QString &type)
{
    return type.endsWith(u"final");
}

// The newest segment stays on display: `stored` replaces `current` unless it starts
// earlier, or at the same time with an id that sorts before.
bool passesForwardRule(const TranscriptSegment &stored, const std::optional<TranscriptSegment> &current)
{
    // An update of the segment already on display passes whatever its times, so a delta can grow
    // into its final even if the start moved back.
    if (!current || stored.id == current->id)
        return true;
    if (stored.startMs != current->startMs)
        return stored.startMs > current->startMs;
    // On equal starts the id breaks the tie: with "b" shown at 4000 ms, "a" at 4000 is held back
    // and "c" at 4000 takes over.
    return !(stored.id < current->id);
}

TranscriptSegment segmentFrom(const RealtimeEvent &event, LanguageCode language,
                              std::optional<LanguageCode> targetLanguage)
{
    // Callers must have checked segmentId, which is dereferenced here. A missing start becomes 0,
    // so such a segment cannot displace a different one that starts later.
    return TranscriptSegment{
        *event.segmentId,
        language,
        event.text.value_or(QString()),
        event.startMs.value_or(0),
        event.endMs.value_or(0),
        isFinalType(event.type) || event.isFinal.value_or(false),
        targetLanguage,
    };
}

} // namespace

void RealtimeSessionController::handle(const RealtimeEvent &event)
{
    // No message of any shape may take the session down.
    try {
        // A handler that throws midway is not rolled back: state it had already changed stays
        // changed.
        dispatch(event);
    } catch (const std::exception &error) {
        qCWarning(realtimeLog) << "a server event could not be applied:" << error.what();
    } catch (...) {
        qCWarning(realtimeLog) << "a server event could not be applied";
    }
}

// An unknown type matches no branch and is ignored. A failed save counts as final only when
// retryable is explicitly false; a missing flag gives the "delayed" text.
void RealtimeSessionController::dispatch(const RealtimeEvent &event)
{
    const QString &type = event.type;
    if (type == u"session.ready")
        handleReady(event);
    else if (type == u"source.transcript.delta" || type == u"source.transcript.final")
        handleSourceTranscript(event);
    else if (type == u"translation.transcript.delta" || type == u"translation.transcript.final")
        handleTranslation(event);
    else if (type == u"caption.enhanced")
        handleEnhancedCaption(event);
    else if (type == u"recording.summary.updated" || type == u"assistant.summary.delta"
             || type == u"assistant.summary.final")
        handleSummary(event);
    else if (type == u"recording.outline.updated")
        handleOutline(event);
    else if (type == u"target.unavailable")
        handleTargetUnavailable(event);
    else if (type == u"target.started")
        handleTargetStarted(event);
    else if (type == u"transcript.persistence.failed")
        setLastError(event.retryable == std::optional<bool>(false)
                         ? QStringLiteral("A subtitle could not be saved to the cloud. The local recording is safe.")
                         : QStringLiteral("A subtitle save was delayed. The local recording is safe and will be "
                                          "reconciled when the connection recovers."));
    else if (type == u"session.error")
        handleSessionError(event);
    else if (type == u"session.ended")
        handleSessionEnded();
}

void RealtimeSessionController::handleReady(const RealtimeEvent &event)
{
    setIsConnected(true);
    setConnectionState(RealtimeConnectionState::connected());
    // From here queue mode depends on the catch-up queue alone: while it still holds messages, new
    // audio and controls keep lining up behind them.
    m_lostSince.reset();
    if (m_glossarySnapshotVersion != event.glossarySnapshotVersion
        || m_glossarySelectedTermCount != event.selectedTermCount) {
        m_glossarySnapshotVersion = event.glossarySnapshotVersion;
        m_glossarySelectedTermCount = event.selectedTermCount;
        Q_EMIT glossaryChanged();
    }
    finishReadyWait(nullptr);
    if (!m_catchUp.empty() && m_socket)
        startReplay();
}

void RealtimeSessionController::handleSourceTranscript(const RealtimeEvent &event)
{
    if (!event.segmentId)
        return;
    // Without a language in the event, the source segment on display lends its own; English is
    // used only when there is none yet.
    const LanguageCode language =
        event.language.value_or(m_sourceTranscript ? m_sourceTranscript->language : LanguageCode::english);
    const std::optional<TranscriptSegment> stored =
        upsertTranscriptSegment(segmentFrom(event, language, std::nullopt));
    // The list already holds the segment at this point; a late one is only kept off the display.
    if (!stored || !passesForwardRule(*stored, m_sourceTranscript))
        return;
    m_sourceTranscript = stored;
    Q_EMIT sourceTranscriptChanged();
}

void RealtimeSessionController::handleTranslation(const RealtimeEvent &event)
{
    if (!event.language || !event.segmentId)
        return;
    const LanguageCode language = *event.language;
    // The language goes in twice: the second marks the segment as a translation, which
    // handleEnhancedCaption checks. Source segments carry no target language.
    const std::optional<TranscriptSegment> stored = upsertTranscriptSegment(segmentFrom(event, language, language));
    if (!stored)
        return;
    const auto current = m_translations.find(language);
    const std::optional<TranscriptSegment> shown =
        current == m_translations.end() ? std::nullopt : std::optional<TranscriptSegment>(current->second);
    if (!passesForwardRule(*stored, shown))
        return;
    m_translations.insert_or_assign(language, *stored);
    Q_EMIT translationsChanged(language);
}

void RealtimeSessionController::handleEnhancedCaption(const RealtimeEvent &event)
{
    if (!event.language || !event.segmentId || !event.text)
        return;
    const QString text = event.text->trimmed();
    if (text.isEmpty())
        return;
    const std::optional<qsizetype> index = m_segments.indexOf(*event.segmentId);
    if (!index)
        return;
    const TranscriptSegment &segment = m_segments.segments()[size_t(*index)];
    // A source segment has no target language, so it never equals the event's and is left alone.
    // So is a segment still being revised by deltas.
    if (segment.targetLanguage != event.language || !segment.isFinal)
        return;
    m_segments.setText(*index, text);
    Q_EMIT transcriptSegmentsChanged(
        TranscriptSegmentsChange{TranscriptSegmentsChange::Kind::updated, *index, *index});

    // The display map holds its own copy of the segment, so the new text must be copied over as
    // well or the old caption would stay visible.
    const auto shown = m_translations.find(*event.language);
    if (shown != m_translations.end() && shown->second.id == *event.segmentId) {
        shown->second = m_segments.segments()[size_t(*index)];
        Q_EMIT translationsChanged(*event.language);
    }
}

void RealtimeSessionController::handleSummary(const RealtimeEvent &event)
{
    const std::optional<LanguageCode> language = event.targetLanguage ? event.targetLanguage : event.language;
    if (!language)
        return;
    const std::optional<QString> text = event.summary ? event.summary : event.text;
    if (!text)
        return;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return;
    // "recording.summary.updated" does not end in "final", so it is named here to count as final.
    const bool isFinal = event.type == u"recording.summary.updated" || isFinalType(event.type)
                         || event.isFinal.value_or(false);
    // A delta replaces the summary whole.
    m_liveSummary = LiveTranslationSummary{*language, trimmed, isFinal, now()};
    Q_EMIT liveSummaryChanged();
}

void RealtimeSessionController::handleOutline(const RealtimeEvent &event)
{
    std::optional<LiveOutline> outline = LiveOutline::fromRealtimeEvent(event, now());
    if (!outline)
        return;
    // Batches are compared only for the same target language and when both carry a number. With
    // batch 7 shown, 6 is dropped, while another 7 or an unnumbered one replaces it.
    if (m_liveOutline && m_liveOutline->targetLanguage() == outline->targetLanguage()
        && m_liveOutline->batchSequence() && outline->batchSequence()
        && *outline->batchSequence() < *m_liveOutline->batchSequence()) {
        return; // a late batch of the same outline
    }
    m_liveOutline = std::move(outline);
    Q_EMIT liveOutlineChanged();
}

void RealtimeSessionController::handleTargetUnavailable(const RealtimeEvent &event)
{
    const QString message = event.message.value_or(QStringLiteral("Translation target unavailable"));
    // Kept per language so that handleTargetStarted can withdraw the message later; without a
    // language it lives only as the last error.
    if (event.language)
        m_targetErrors.insert_or_assign(*event.language, message);
    setLastError(message);
}

void RealtimeSessionController::handleTargetStarted(const RealtimeEvent &event)
{
    if (!event.language)
        return;
    const auto found = m_targetErrors.find(*event.language);
    if (found == m_targetErrors.end())
        return;
    // Copied before the erase, which destroys the stored string.
    const QString removed = found->second;
    m_targetErrors.erase(found);
    // Some other error has been set since; the recovery of this target must not hide it.
    if (m_lastError != removed)
        return;
    // The remaining problem of the language whose wire code sorts first.
    std::optional<QString> next;
    std::optional<QString> nextCode;
    for (const auto &[language, message] : m_targetErrors) {
        const QString code = rawValue(language);
        if (!nextCode || code < *nextCode) {
            nextCode = code;
            next = message;
        }
    }
    // With no target error left, next is empty and the last error is cleared.
    setLastError(next);
}

void RealtimeSessionController::handleSessionError(const RealtimeEvent &event)
{
    const QString message = event.message.value_or(QStringLiteral("Realtime session failed"));
    setLastError(message);
    m_lastErrorCode = event.code;
    // Read before setIsConnected(false) overwrites it: only an error ahead of readiness fails the
    // ready wait.
    const bool wasConnected = m_isConnected;
    setIsConnected(false);
    setConnectionState(RealtimeConnectionState::ended());
    if (!wasConnected)
        finishReadyWait(std::make_exception_ptr(RealtimeSessionError::failed(message)));
}

void RealtimeSessionController::handleSessionEnded()
{
    m_heartbeat.stop();
    setIsConnected(false);
    setConnectionState(RealtimeConnectionState::ended());
    finishCloseWaits(m_connectGeneration);
}

// Returns the segment as the list stored it, or nothing when the list did not take it; then no
// signal goes out and callers stop. List observers hear of the change before display observers do.
std::optional<TranscriptSegment> RealtimeSessionController::upsertTranscriptSegment(const TranscriptSegment &segment)
{
    std::optional<TranscriptSegmentList::Upserted> upserted = m_segments.upsert(segment);
    if (!upserted)
        return std::nullopt;
    Q_EMIT transcriptSegmentsChanged(upserted->change);
    return std::move(upserted->segment);
}
