#pragma once

#include "model/TranscriptSegment.h"
#include "realtime/TranscriptSegmentList.h"

#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

// A transcript as the caption views read it: the segments plus a revision that tells a
// reader, without looking at a single segment, whether anything changed since it last
// looked and from which position on.
//
// Caption views re-read the transcript on every update, and a live lecture holds many
// thousands of segments: comparing or copying them on each read would cost more than the
// pairing it saves. So every change goes through this type, which stamps it and notes
// the first position it touched.
//
// Revisions are drawn from one process-wide counter, so two transcripts with the same
// revision hold the same segments (a copy shares its original's history up to the copy
// and diverges with the next change). The empty transcript has revision 0.
//
// Main thread only (the counter itself is atomic, so transcripts built elsewhere still
// get revisions of their own).
class CaptionTranscript final
{
public:
    CaptionTranscript() = default;
    explicit CaptionTranscript(std::vector<TranscriptSegment> segments);
    CaptionTranscript(const CaptionTranscript &) = default;
    CaptionTranscript &operator=(const CaptionTranscript &) = default;
    // The moved-from transcript is the empty one, revision 0 included: a revision must
    // never outlive the segments it stands for.
    CaptionTranscript(CaptionTranscript &&other) noexcept;
    CaptionTranscript &operator=(CaptionTranscript &&other) noexcept;

    [[nodiscard]] std::span<const TranscriptSegment> segments() const { return m_segments; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_segments.size()); }
    [[nodiscard]] quint64 revision() const { return m_revision; }

    // Equal when they hold equal segments, whatever their history; the same revision
    // proves it without looking at a single segment.
    friend bool operator==(const CaptionTranscript &a, const CaptionTranscript &b)
    {
        return a.m_revision == b.m_revision || a.m_segments == b.m_segments;
    }

    // How many leading segments are the same now as at `revision`: size() for the current
    // revision; none when `revision` was never this transcript's, or lies further back
    // than the history kept. It may undercount (a change undone counts as a change), never
    // overcount.
    [[nodiscard]] std::optional<qsizetype> unchangedPrefixSince(quint64 revision) const;

    void append(TranscriptSegment segment);
    void insert(qsizetype index, TranscriptSegment segment);
    // An equal segment changes nothing.
    void replace(qsizetype index, TranscriptSegment segment);
    // Keeps the first `count` segments.
    void truncate(qsizetype count);
    // Only what differs from the held segments counts as changed; equal segments change nothing.
    // Returns whether anything changed.
    bool assign(std::vector<TranscriptSegment> segments);
    void clear();

    // Follows one change of a live session's segment list: `current` is the list after the
    // change. A change that does not fit what this transcript holds (it missed one) makes it
    // take the whole list. Returns whether anything changed.
    bool apply(const TranscriptSegmentsChange &change, const std::vector<TranscriptSegment> &current);

private:
    struct Change
    {
        quint64 revision = 0; // after the change
        qsizetype firstTouched = 0;
    };
    // A reader that falls further behind than this many changes pairs everything again.
    static constexpr size_t keptChanges = 256;

    void record(qsizetype firstTouched);

    std::vector<TranscriptSegment> m_segments;
    quint64 m_revision = 0;
    quint64 m_oldestKnownRevision = 0; // the revision before m_changes.front()
    std::vector<Change> m_changes; // oldest first, fewer than twice keptChanges
};
