#pragma once

#include "insights/LiveOutlinePoint.h"
#include "model/LanguageCode.h"
#include "model/WireDate.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

struct RealtimeEvent;

// A run of outline points shown as one numbered paragraph. Derived from an outline
// whenever a view needs it; never stored.
struct LiveOutlineParagraph
{
    std::optional<QString> heading;
    qint64 startMs = 0;
    std::optional<qint64> endMs; // start of the next paragraph; absent for the last
    std::vector<LiveOutlinePoint> points;
    std::vector<LiveOutlinePoint> flagged;   // the points that carry a tag, in order
    std::vector<LiveOutlinePoint> unflagged; // the rest, in order

    // The id of its first point.
    [[nodiscard]] QString id() const;

    // "mm:ss", or "mm:ss – mm:ss" when the paragraph has an end.
    [[nodiscard]] QString timeRangeLabel() const;

    // The unflagged point that an "outline-point:<index>" link stands for.
    [[nodiscard]] std::optional<LiveOutlinePoint> pointForLink(const QUrl &link) const;

    // "%02d:%02d" of whole minutes (not wrapped into hours) and seconds; a negative
    // offset counts as 0.
    [[nodiscard]] static QString timeText(qint64 milliseconds);

    friend bool operator==(const LiveOutlineParagraph &, const LiveOutlineParagraph &) = default;
};

// The AI outline of a live session or a saved recording.
//
// Every value keeps these promises, however it was made: each point has an id and
// a text that is not blank, no two points share an id, points are in ascending
// start time (ties in arrival order), and every term is not blank. That is why the
// fields are read through accessors and only the constructor sets them.
class LiveOutline final
{
public:
    LiveOutline(std::optional<QString> recordingId, LanguageCode targetLanguage, std::optional<qint64> batchSequence,
                LiveOutlineSessionKind sessionKind, LiveOutlineTagMeaning tagMeaning,
                std::vector<LiveOutlinePoint> points, std::vector<LiveOutlineTerm> terms, QDateTime updatedAt);

    // Fails (DecodingError) only when the value is not an object or its target
    // language is missing or unknown; every other member falls back to its default,
    // and a missing update time becomes the time of decoding.
    [[nodiscard]] static LiveOutline fromJson(const QJsonValue &value, DateCoding coding = DateCoding::iso8601);

    // The outline a "recording.outline.updated" event carries, stamped with the time
    // it arrived; nothing for any other event or one that names no language.
    [[nodiscard]] static std::optional<LiveOutline> fromRealtimeEvent(const RealtimeEvent &event,
                                                                      const QDateTime &receivedAt);

    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    [[nodiscard]] const std::optional<QString> &recordingId() const { return m_recordingId; }
    [[nodiscard]] LanguageCode targetLanguage() const { return m_targetLanguage; }
    [[nodiscard]] std::optional<qint64> batchSequence() const { return m_batchSequence; }
    [[nodiscard]] LiveOutlineSessionKind sessionKind() const { return m_sessionKind; }
    [[nodiscard]] LiveOutlineTagMeaning tagMeaning() const { return m_tagMeaning; }
    [[nodiscard]] const std::vector<LiveOutlinePoint> &points() const { return m_points; }
    [[nodiscard]] const std::vector<LiveOutlineTerm> &terms() const { return m_terms; }
    [[nodiscard]] const QDateTime &updatedAt() const { return m_updatedAt; }

    // The points grouped into paragraphs: a heading always opens one, and a
    // paragraph without a heading inside holds at most six points.
    [[nodiscard]] std::vector<LiveOutlineParagraph> paragraphs() const;

    // Whether this outline's tag meaning flags the point.
    [[nodiscard]] bool isFlagged(const LiveOutlinePoint &point) const;

    friend bool operator==(const LiveOutline &, const LiveOutline &) = default;

private:
    std::optional<QString> m_recordingId;
    LanguageCode m_targetLanguage;
    std::optional<qint64> m_batchSequence;
    LiveOutlineSessionKind m_sessionKind;
    LiveOutlineTagMeaning m_tagMeaning;
    std::vector<LiveOutlinePoint> m_points;
    std::vector<LiveOutlineTerm> m_terms;
    QDateTime m_updatedAt;
};
