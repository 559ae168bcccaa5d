/*
 * Builds a live outline from JSON or from a realtime event and derives paragraphs, the point being
 * played and caption highlights from it. Both sources end in the same constructor, which drops
 * unusable points and terms and sorts the points by start time. pointPlayingAt and paragraphs
 * depend on that order. Paragraphs hold copies of their points, so they do not refer back to the
 * outline.
 */
#include "model/LiveOutline.h"

#include "foundation/JsonCoding.h"
#include "foundation/MomentText.h"
#include "model/RealtimeEvent.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <iterator>

namespace {

bool isBlank(QStringView text)
{
    // Empty text counts as blank too, since all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

std::vector<LiveOutlinePoint> normalisedPoints(std::vector<LiveOutlinePoint> points)
{
    std::vector<LiveOutlinePoint> kept;
    kept.reserve(points.size());
    QSet<QString> taken;
    for (LiveOutlinePoint &point : points) {
        // A blank point must not reserve its id: a later point with the same id and
        // a real text is the one the service meant.
        if (point.id.isEmpty() || isBlank(point.text) || taken.contains(point.id))
            continue;
        // Duplicates are settled in arrival order, before the sort: the first usable point keeps
        // the id, even if a later one with that id starts earlier.
        taken.insert(point.id);
        kept.push_back(std::move(point));
    }
    // Stable, so points with the same start keep the order they arrived in.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const LiveOutlinePoint &a, const LiveOutlinePoint &b) { return a.startMs < b.startMs; });
    return kept;
}

std::vector<LiveOutlineTerm> normalisedTerms(std::vector<LiveOutlineTerm> terms)
{
    // Only blank terms go; order and duplicates stay as they came.
    std::erase_if(terms, [](const LiveOutlineTerm &term) { return isBlank(term.term); });
    return terms;
}

template <typename T>
std::vector<T> decodeEach(const QJsonValue &value)
{
    std::vector<T> out;
    // A missing or mistyped list reads as empty. Inside an array there is no such fallback: an
    // exception from one element's fromJson leaves this function and ends the whole decoding.
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array)
        out.push_back(T::fromJson(element));
    return out;
}

template <typename T>
QJsonArray encodeEach(const std::vector<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.toJson());
    return array;
}

// Reads a plain decimal integer with an optional sign, nothing around it.
std::optional<qint64> decimal(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.mid(1);
    // Checked by hand because toLongLong would also accept spaces around the number.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits alone can still overflow: 9223372036854775808 passes the test above and is refused
    // here.
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString LiveOutlineParagraph::id() const
{
    // Point ids are unique within an outline, so paragraphs of one outline do not share an id.
    return points.empty() ? QString() : points.front().id;
}

QString LiveOutlineParagraph::timeText(qint64 milliseconds)
{
    return momentText(milliseconds);
}

QString LiveOutlineParagraph::timeRangeLabel() const
{
    // The last paragraph of an outline has no end, so its label is the start time alone.
    if (!endMs)
        return timeText(startMs);
    return timeText(startMs) + QStringLiteral(" \u2013 ") + timeText(*endMs);
}

std::optional<LiveOutlinePoint> LiveOutlineParagraph::pointForLink(const QUrl &link) const
{
    static constexpr qsizetype prefixLength = 14; // "outline-point:"
    if (link.scheme() != QLatin1StringView("outline-point"))
        return std::nullopt;
    const QString text = link.toString();
    if (text.size() <= prefixLength)
        return std::nullopt;
    const auto index = decimal(QStringView(text).mid(prefixLength));
    // The number counts within unflagged, not within points. "outline-point:2" means the third
    // unflagged point, and gives nothing when there are only two.
    if (!index || *index < 0 || *index >= qint64(unflagged.size()))
        return std::nullopt;
    return unflagged[std::size_t(*index)];
}

LiveOutline::LiveOutline(std::optional<QString> recordingId, LanguageCode targetLanguage,
                         std::optional<qint64> batchSequence, LiveOutlineSessionKind sessionKind,
                         LiveOutlineTagMeaning tagMeaning, std::vector<LiveOutlinePoint> points,
                         std::vector<LiveOutlineTerm> terms, QDateTime updatedAt)
    : m_recordingId(std::move(recordingId))
    , m_targetLanguage(targetLanguage)
    , m_batchSequence(batchSequence)
    , m_sessionKind(sessionKind)
    , m_tagMeaning(tagMeaning)
    , m_points(normalisedPoints(std::move(points)))
    , m_terms(normalisedTerms(std::move(terms)))
    , m_updatedAt(std::move(updatedAt))
{
}

LiveOutline LiveOutline::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "live outline");
    // An absent updatedAt becomes the time of decoding, so reading the same JSON twice can give
    // different times.
    return LiveOutline(Json::lenientString(object, QLatin1StringView("recordingId")),
                       Json::enumeration<LanguageCode>(object, QLatin1StringView("targetLanguage")),
                       Json::lenientInteger(object, QLatin1StringView("batchSequence")),
                       LiveOutlineDecoding::sessionKind(object.value(QLatin1StringView("sessionKind"))),
                       LiveOutlineDecoding::tagMeaning(object.value(QLatin1StringView("tagMeaning"))),
                       decodeEach<LiveOutlinePoint>(object.value(QLatin1StringView("points"))),
                       decodeEach<LiveOutlineTerm>(object.value(QLatin1StringView("terms"))),
                       Json::lenientDate(object, QLatin1StringView("updatedAt"), coding)
                           .value_or(QDateTime::currentDateTimeUtc()));
}

std::optional<LiveOutline> LiveOutline::fromRealtimeEvent(const RealtimeEvent &event, const QDateTime &receivedAt)
{
    if (event.type != QLatin1StringView("recording.outline.updated"))
        return std::nullopt;
    // The target language goes before the event's general language. An outline cannot exist
    // without one, so an event with neither is dropped.
    const std::optional<LanguageCode> language = event.targetLanguage ? event.targetLanguage : event.language;
    if (!language)
        return std::nullopt;
    // Wraps the event's texts as JSON values so that both sources share the same decoding rules;
    // an unset text is passed as null.
    const auto asJson = [](const std::optional<QString> &text) { return text ? QJsonValue(*text) : QJsonValue(); };
    return LiveOutline(event.recordingId, *language, event.batchSequence,
                       LiveOutlineDecoding::sessionKind(asJson(event.sessionKind)),
                       LiveOutlineDecoding::tagMeaning(asJson(event.tagMeaning)),
                       event.points.value_or(std::vector<LiveOutlinePoint>{}),
                       event.terms.value_or(std::vector<LiveOutlineTerm>{}), receivedAt);
}

QJsonObject LiveOutline::toJson(DateCoding coding) const
{
    QJsonObject object{
        {QStringLiteral("targetLanguage"), rawValue(m_targetLanguage)},
        {QStringLiteral("sessionKind"), rawValue(m_sessionKind)},
        {QStringLiteral("tagMeaning"), rawValue(m_tagMeaning)},
        {QStringLiteral("points"), encodeEach(m_points)},
        {QStringLiteral("terms"), encodeEach(m_terms)},
        {QStringLiteral("updatedAt"), Json::fromDate(m_updatedAt, coding)},
    };
    // Unset optional members are left out of the object.
    Json::insertIfPresent(object, QLatin1StringView("recordingId"), m_recordingId);
    Json::insertIfPresent(object, QLatin1StringView("batchSequence"), m_batchSequence);
    return object;
}

const LiveOutlinePoint *LiveOutline::pointPlayingAt(qint64 positionMs) const
{
    // If no start lies above zero, the last point would match any position from zero on, so none
    // counts as playing. An empty outline ends here too.
    if (std::ranges::none_of(m_points, [](const LiveOutlinePoint &point) { return point.startMs > 0; }))
        return nullptr;
    // Points are in ascending start order: the one before the first that starts later.
    const auto later = std::ranges::upper_bound(m_points, positionMs, {}, &LiveOutlinePoint::startMs);
    // With starts 2000, 5000 and 9000, position 5000 gives the second point, 4999 the first and
    // 1000 none. Of points with equal starts the last one wins. The pointer leads into m_points,
    // so it must not outlive this outline.
    return later == m_points.begin() ? nullptr : &*std::prev(later);
}

bool LiveOutline::isFlagged(const LiveOutlinePoint &point) const
{
    return carriesTag(point.level, m_tagMeaning);
}

QString LiveOutline::captionSegmentKey(const QString &segmentId)
{
    // The same text can be composed or decomposed in Unicode, which would hash as two keys.
    // Lookups in highlightedSegmentLevels must use this form as well.
    return segmentId.normalized(QString::NormalizationForm_C);
}

QHash<QString, LiveOutlineLevel> LiveOutline::highlightedSegmentLevels() const
{
    QHash<QString, LiveOutlineLevel> levels;
    for (const LiveOutlinePoint &point : m_points) {
        if (!marksCaptions(point.level, m_tagMeaning))
            continue;
        for (const QString &segmentId : point.segmentIds) {
            const QString key = captionSegmentKey(segmentId);
            const auto found = levels.constFind(key);
            // Several points can name the same segment; the more severe level stays, whichever
            // point comes first.
            levels.insert(key, found == levels.cend() ? point.level : moreSevere(*found, point.level));
        }
    }
    return levels;
}

std::vector<LiveOutlineParagraph> LiveOutline::paragraphs() const
{
    static constexpr std::size_t maxPointsWithoutHeading = 6;

    std::vector<std::vector<LiveOutlinePoint>> groups;
    for (const LiveOutlinePoint &point : m_points) {
        // A heading opens a new group, and so does a full one. Eight points with a heading only on
        // the first give groups of six and two, the second without a heading. A group gets its
        // first point at once, so front() below is valid.
        if (point.heading || groups.empty() || groups.back().size() >= maxPointsWithoutHeading)
            groups.emplace_back();
        groups.back().push_back(point);
    }

    std::vector<LiveOutlineParagraph> paragraphs;
    paragraphs.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        LiveOutlineParagraph paragraph;
        paragraph.heading = groups[i].front().heading;
        paragraph.startMs = groups[i].front().startMs;
        // A paragraph lasts until the next one starts: groups starting at 0 and 60000 give the
        // first an end of 60000 and leave the last open.
        if (i + 1 < groups.size())
            paragraph.endMs = groups[i + 1].front().startMs;
        // Both lists keep time order; the index in a point link relies on the order of unflagged.
        for (const LiveOutlinePoint &point : groups[i])
            (isFlagged(point) ? paragraph.flagged : paragraph.unflagged).push_back(point);
        // Moved last, because the heading, the start and the split above still read the group.
        paragraph.points = std::move(groups[i]);
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}
