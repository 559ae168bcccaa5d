/*
 * Judges each audio frame by its loudest sample and groups loud frames into numbered segments,
 * which it describes as JSON events with made-up words. take is the entry point: a loud frame
 * opens or extends the segment in m_segment, while a quiet frame or a full second of speech sends
 * it through closeSegment. transcript and words read the open segment, so both must run before it
 * is reset. The count of closed segments numbers the next one and sets when summaries and outlines
 * appear.
 */
#include "standin/RealtimeSpeech.h"

#include <QJsonArray>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qint64 segmentMs = 1000;
constexpr qint64 deltaEveryMs = 500;
constexpr int samplesPerMs = 24;

const char *const vocabulary[] = {"cells", "divide", "energy", "moves", "through", "the", "membrane", "while",
                                  "proteins", "fold", "into", "shapes", "that", "decide", "their", "work"};
constexpr int vocabularySize = int(std::size(vocabulary));

} // namespace

RealtimeSpeech::RealtimeSpeech(QString sessionId, QString sourceLanguage, QStringList targetLanguages,
                               int speechLevel)
    : m_sessionId(std::move(sessionId))
    , m_sourceLanguage(std::move(sourceLanguage))
    , m_targetLanguages(std::move(targetLanguages))
    , m_speechLevel(speechLevel)
{
}

// A frame longer than a segment is not split: 3000 ms of loud audio in one call yields a single
// final transcript with no delta before it.
QList<QJsonObject> RealtimeSpeech::take(quint64 presentationTimeMs, QByteArrayView pcm)
{
    const qsizetype samples = pcm.size() / 2;
    int peak = 0;
    // Widening to int before abs matters because the magnitude of -32768 does not fit in 16 bits.
    // An odd trailing byte is ignored.
    for (qsizetype i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.data() + 2 * i))));
    // Whole milliseconds only: 480 samples give 20 ms, 500 also give 20, and fewer than 24 give 0,
    // so such tiny frames never advance a segment.
    const qint64 durationMs = samples / samplesPerMs;
    const qint64 startMs = qint64(presentationTimeMs);

    QList<QJsonObject> events;
    // The quiet frame itself adds nothing to the segment, whose end stays at the end of the last
    // loud frame. Further silence yields no events.
    if (peak < m_speechLevel) {
        if (m_segment)
            closeSegment(events);
        return events;
    }
    if (!m_segment)
        m_segment = Segment{m_segmentsDone + 1, startMs, startMs, 0, 0};
    // spokenMs sums frame durations, whereas endMs follows presentation times, so a gap between
    // frames widens the reported span without bringing the segment nearer its limit.
    m_segment->spokenMs += durationMs;
    m_segment->endMs = startMs + durationMs;
    // Tested before the delta so that the closing frame sends only the final. With 20 ms frames,
    // the 25th reaches 500 ms and sends a delta, and the 50th reaches 1000 ms and closes.
    if (m_segment->spokenMs >= segmentMs) {
        closeSegment(events);
    } else if (m_segment->spokenMs - m_segment->spokenAtLastDelta >= deltaEveryMs) {
        m_segment->spokenAtLastDelta = m_segment->spokenMs;
        transcript(events, false);
    }
    return events;
}

// Needs an open segment. Segment 1 starts at vocabulary index 5, so 500 ms gives four words, "the
// membrane while proteins", and 1000 ms adds "fold into". The modulo wraps: segment 3 starts at
// "work" and goes on with "cells".
QString RealtimeSpeech::words() const
{
    // Longer as the segment goes on, so that each delta grows the last one.
    QStringList words;
    const int count = 2 + int(m_segment->spokenMs / 250);
    for (int i = 0; i < count; ++i)
        words.append(QString::fromLatin1(vocabulary[(m_segment->number * 5 + i) % vocabularySize]));
    return words.join(u' ');
}

void RealtimeSpeech::transcript(QList<QJsonObject> &events, bool final) const
{
    const QString id = QStringLiteral("seg-%1").arg(m_segment->number);
    const QString text = words();
    const QString kind = final ? QStringLiteral("final") : QStringLiteral("delta");
    events.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("source.transcript.") + kind},
                              {QStringLiteral("segmentId"), id},
                              {QStringLiteral("language"), m_sourceLanguage},
                              {QStringLiteral("text"), text},
                              {QStringLiteral("startMs"), m_segment->startMs},
                              {QStringLiteral("endMs"), m_segment->endMs},
                              {QStringLiteral("isFinal"), final}});
    // Each translation is a segment of its own whose id names its source segment, the way the
    // service links a translation to the line it translates.
    for (const QString &target : m_targetLanguages) {
        events.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("translation.transcript.") + kind},
                                  {QStringLiteral("segmentId"), id + QStringLiteral(":translation:") + target},
                                  {QStringLiteral("language"), target},
                                  {QStringLiteral("text"), QStringLiteral("[%1] %2").arg(target, text)},
                                  {QStringLiteral("startMs"), m_segment->startMs},
                                  {QStringLiteral("endMs"), m_segment->endMs},
                                  {QStringLiteral("isFinal"), final}});
    }
}

void RealtimeSpeech::closeSegment(QList<QJsonObject> &events)
{
    transcript(events, true);
    // Taken while the segment is still open, since words reads it. A segment under 250 ms has only
    // two words, and both are used.
    const QString firstWords = words().section(u' ', 0, 2);
    const Segment closed = *m_segment;
    m_segment.reset();
    ++m_segmentsDone;
    // Appended even when there are no targets, so that index i in this list always belongs to
    // segment i + 1, which the outline ids rely on.
    m_outlinePoints.append({firstWords, closed.startMs});
    if (m_targetLanguages.isEmpty())
        return;
    const QString target = m_targetLanguages.front();

    if (m_segmentsDone % 3 == 0) {
        events.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("assistant.summary.delta")},
            {QStringLiteral("targetLanguage"), target},
            {QStringLiteral("summary"),
             QStringLiteral("[%1] %2 segments so far, lately: %3").arg(target).arg(m_segmentsDone).arg(firstWords)},
        });
    }
    // Segment 15 brings both, summary first. Each outline repeats all points from the start of the
    // session, with points 1, 6, 11 and so on marked "high".
    if (m_segmentsDone % 5 == 0) {
        QJsonArray points;
        for (qsizetype i = 0; i < m_outlinePoints.size(); ++i) {
            points.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("point-%1").arg(i + 1)},
                                      {QStringLiteral("text"), m_outlinePoints[i].first},
                                      {QStringLiteral("level"), i % 5 == 0 ? QStringLiteral("high")
                                                                           : QStringLiteral("note")},
                                      {QStringLiteral("startMs"), m_outlinePoints[i].second},
                                      {QStringLiteral("segmentIds"),
                                       QJsonArray{QStringLiteral("seg-%1").arg(i + 1)}}});
        }
        events.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("recording.outline.updated")},
                                  {QStringLiteral("recordingId"), m_sessionId},
                                  {QStringLiteral("targetLanguage"), target},
                                  {QStringLiteral("batchSequence"), ++m_outlineBatches},
                                  {QStringLiteral("sessionKind"), QStringLiteral("lecture")},
                                  {QStringLiteral("tagMeaning"), QStringLiteral("importance")},
                                  {QStringLiteral("points"), points},
                                  {QStringLiteral("terms"), QJsonArray{}}});
    }
}
