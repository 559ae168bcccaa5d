#include "captions/CaptionTimelinePair.h"

#include "realtime/TranscriptSegmentList.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

// The routine works on pointers into its input and copies segments only into the rows
// it returns: a three-hour lecture is paired whole in a few milliseconds.
using Segment = const TranscriptSegment *;

constexpr QStringView linkMarker = u":translation:";
constexpr qsizetype none = -1;

bool segmentOrder(Segment a, Segment b)
{
    return TranscriptSegmentList::ordersBefore(*a, *b);
}

// The distance between two start times, exact for any two of them.
quint64 distance(qint64 a, qint64 b)
{
    return a >= b ? quint64(a) - quint64(b) : quint64(b) - quint64(a);
}

template <typename Segments, typename StartOf>
bool degenerate(const Segments &segments, StartOf startOf)
{
    if (segments.empty())
        return false;
    const qint64 first = startOf(segments.front());
    const bool allSame = std::all_of(segments.begin(), segments.end(),
                                     [&](const auto &segment) { return startOf(segment) == first; });
    return allSame && (first == 0 || segments.size() >= 2);
}

// "…:<role>:<last>" as the one text "<parts before, joined with ':'>:<last>", empty parts
// dropped; none when the id has fewer than two parts or another role. The last part holds
// no ':', so the text tells both halves apart again, and equal keys are exactly
// corresponding ids.
std::optional<QString> structuralKey(QStringView id, QStringView role)
{
    const QList<QStringView> parts = id.split(u':', Qt::SkipEmptyParts);
    const qsizetype count = parts.size();
    if (count < 2 || parts[count - 2] != role)
        return std::nullopt;
    QString key;
    for (qsizetype i = 0; i < count - 2; ++i) {
        if (i > 0)
            key += u':';
        key += parts[i];
    }
    key += u':';
    key += parts[count - 1];
    return key;
}

// The used set, by id: placing a translation uses every translation with its id.
class UsedTranslations final
{
public:
    explicit UsedTranslations(const std::vector<Segment> &translations)
        : m_group(translations.size())
    {
        QHash<QStringView, qsizetype> groups;
        groups.reserve(qsizetype(translations.size()));
        for (size_t i = 0; i < translations.size(); ++i) {
            auto found = groups.constFind(translations[i]->id);
            if (found == groups.cend())
                found = groups.insert(translations[i]->id, groups.size());
            m_group[i] = *found;
        }
        m_used.assign(size_t(groups.size()), false);
    }

    [[nodiscard]] bool isUsed(qsizetype position) const { return m_used[size_t(m_group[size_t(position)])]; }
    void use(qsizetype position) { m_used[size_t(m_group[size_t(position)])] = true; }

private:
    std::vector<qsizetype> m_group; // by position
    std::vector<bool> m_used;       // by group
};

// Translation positions by key, each list in sorted order, handing out the first one not
// yet used. Used translations stay used, so each list is walked past them only once.
template <typename Key>
class PositionsByKey final
{
public:
    void add(const Key &key, qsizetype position)
    {
        const qsizetype entry = qsizetype(m_entries.size());
        m_entries.push_back(Entry{position, none});
        const auto found = m_lists.find(key);
        if (found == m_lists.end()) {
            m_lists.insert(key, List{entry, entry});
        } else {
            m_entries[size_t(found->last)].next = entry;
            found->last = entry;
        }
    }

    [[nodiscard]] qsizetype firstUnused(const Key &key, const UsedTranslations &used)
    {
        const auto found = m_lists.find(key);
        if (found == m_lists.end())
            return none;
        qsizetype entry = found->first;
        while (entry != none && used.isUsed(m_entries[size_t(entry)].position))
            entry = m_entries[size_t(entry)].next;
        found->first = entry;
        return entry == none ? none : m_entries[size_t(entry)].position;
    }

private:
    struct Entry
    {
        qsizetype position = 0;
        qsizetype next = none;
    };
    struct List
    {
        qsizetype first = none;
        qsizetype last = none;
    };
    QHash<Key, List> m_lists;
    std::vector<Entry> m_entries;
};

// The leftovers of time pairing, in sorted order and so by start time, with the nearest
// unused one on either side of a moment found in amortised constant time: a used leftover
// is stepped over once and then jumped (union-find with path compression), so even a
// transcript without timing, where every leftover is equally near, pairs in linear time.
class LeftoverScan final
{
public:
    LeftoverScan(std::vector<qsizetype> positions, const std::vector<Segment> &translations,
                 const UsedTranslations &used)
        : m_positions(std::move(positions))
        , m_translations(translations)
        , m_used(used)
        , m_right(m_positions.size() + 1)
        , m_left(m_positions.size() + 1)
    {
        for (size_t j = 0; j <= m_positions.size(); ++j) {
            m_right[j] = qsizetype(j);
            m_left[j] = qsizetype(j); // shifted by one: m_left[j + 1] serves index j
        }
    }

    [[nodiscard]] qsizetype count() const { return qsizetype(m_positions.size()); }
    [[nodiscard]] qsizetype position(qsizetype j) const { return m_positions[size_t(j)]; }
    [[nodiscard]] qint64 startMs(qsizetype j) const { return m_translations[size_t(position(j))]->startMs; }
    // The first leftover starting at or after `ms`, used or not.
    [[nodiscard]] qsizetype lowerBound(qint64 ms) const
    {
        return std::partition_point(m_positions.begin(), m_positions.end(),
                                    [&](qsizetype p) { return m_translations[size_t(p)]->startMs < ms; })
               - m_positions.begin();
    }

    // The first unused leftover at j or after; count() when there is none.
    [[nodiscard]] qsizetype unusedFrom(qsizetype j)
    {
        qsizetype at = j;
        while (at < count()) {
            if (m_right[size_t(at)] != at) {
                at = m_right[size_t(at)];
            } else if (m_used.isUsed(position(at))) {
                m_right[size_t(at)] = at + 1;
                ++at;
            } else {
                break;
            }
        }
        while (j < at) {
            const qsizetype next = m_right[size_t(j)];
            m_right[size_t(j)] = at;
            j = next;
        }
        return at;
    }

    // The last unused leftover at j or before; -1 when there is none.
    [[nodiscard]] qsizetype unusedUpTo(qsizetype j)
    {
        qsizetype at = j + 1;
        while (at > 0) {
            if (m_left[size_t(at)] != at) {
                at = m_left[size_t(at)];
            } else if (m_used.isUsed(position(at - 1))) {
                m_left[size_t(at)] = at - 1;
                --at;
            } else {
                break;
            }
        }
        for (qsizetype k = j + 1; k > at;) {
            const qsizetype next = m_left[size_t(k)];
            m_left[size_t(k)] = at;
            k = next;
        }
        return at - 1;
    }

    // The one unused leftover nearest to `ms` and at most `windowMs` away; none when there
    // is none, or when two are equally near (an ambiguous match is not guessed).
    [[nodiscard]] qsizetype nearest(qint64 ms, qint64 windowMs)
    {
        constexpr quint64 far = std::numeric_limits<quint64>::max();
        const qsizetype split = lowerBound(ms);
        const qsizetype right = unusedFrom(split);
        const qsizetype left = unusedUpTo(split - 1);
        const quint64 toRight = right < count() ? distance(startMs(right), ms) : far;
        const quint64 toLeft = left >= 0 ? distance(ms, startMs(left)) : far;
        const quint64 nearest = std::min(toRight, toLeft);
        if (nearest == far || nearest > quint64(windowMs))
            return none;
        int equallyNear = 0;
        if (toRight == nearest) {
            ++equallyNear;
            const qsizetype next = unusedFrom(right + 1);
            if (next < count() && distance(startMs(next), ms) == nearest)
                ++equallyNear;
        }
        if (toLeft == nearest) {
            ++equallyNear;
            const qsizetype next = unusedUpTo(left - 1);
            if (next >= 0 && distance(ms, startMs(next)) == nearest)
                ++equallyNear;
        }
        if (equallyNear != 1)
            return none;
        return position(toRight == nearest ? right : left);
    }

private:
    std::vector<qsizetype> m_positions;
    const std::vector<Segment> &m_translations;
    const UsedTranslations &m_used;
    std::vector<qsizetype> m_right;
    std::vector<qsizetype> m_left;
};

struct Row
{
    Segment source = nullptr;
    Segment translation = nullptr;
};

std::vector<CaptionTimelinePair> pairSegments(std::vector<Segment> sources, std::vector<Segment> translations,
                                              qint64 windowMs)
{
    std::stable_sort(sources.begin(), sources.end(), segmentOrder);
    std::stable_sort(translations.begin(), translations.end(), segmentOrder);
    UsedTranslations used(translations);
    std::vector<Row> rows(sources.size());
    qsizetype withoutTranslation = qsizetype(rows.size());
    const auto place = [&](Row &row, qsizetype position) {
        row.translation = translations[size_t(position)];
        used.use(position);
        --withoutTranslation;
    };

    // By id: the translation's own id, or what precedes a link marker in it.
    {
        PositionsByKey<QStringView> byLinkKey;
        for (size_t p = 0; p < translations.size(); ++p) {
            const QStringView id = translations[p]->id;
            byLinkKey.add(id, qsizetype(p));
            // Every occurrence counts, overlapping ones too. Each gives a shorter key than
            // the id and than the one before, so no key repeats.
            for (qsizetype at = id.indexOf(linkMarker); at >= 0; at = id.indexOf(linkMarker, at + 1))
                byLinkKey.add(id.first(at), qsizetype(p));
        }
        for (size_t i = 0; i < sources.size(); ++i) {
            rows[i].source = sources[i];
            if (const qsizetype p = byLinkKey.firstUnused(sources[i]->id, used); p != none)
                place(rows[i], p);
        }
    }

    // By structure. Most transcripts are fully linked by now, so the keys are built only
    // when a row is still open.
    if (withoutTranslation > 0) {
        PositionsByKey<QString> byStructure;
        for (size_t p = 0; p < translations.size(); ++p) {
            if (used.isUsed(qsizetype(p)))
                continue;
            if (std::optional<QString> key = structuralKey(translations[p]->id, u"translation"))
                byStructure.add(*key, qsizetype(p));
        }
        for (Row &row : rows) {
            if (row.translation)
                continue;
            const std::optional<QString> key = structuralKey(row.source->id, u"source");
            if (!key)
                continue;
            if (const qsizetype p = byStructure.firstUnused(*key, used); p != none)
                place(row, p);
        }
    }

    // By time, then by position, from the leftovers: a linked translation belongs to the
    // source its id names and is never guessed for another.
    std::vector<qsizetype> leftovers;
    for (size_t p = 0; p < translations.size(); ++p) {
        if (!used.isUsed(qsizetype(p)) && !CaptionTimelinePair::isLinkedTranslationID(translations[p]->id))
            leftovers.push_back(qsizetype(p));
    }
    if (withoutTranslation > 0 && !leftovers.empty()) {
        LeftoverScan scan(leftovers, translations, used);
        for (Row &row : rows) {
            if (row.translation)
                continue;
            if (const qsizetype p = scan.nearest(row.source->startMs, windowMs); p != none)
                place(row, p);
        }

        std::vector<qsizetype> remaining;
        for (const qsizetype p : leftovers) {
            if (!used.isUsed(p))
                remaining.push_back(p);
        }
        const bool timingSaysNothing = degenerate(sources, [](Segment s) { return s->startMs; })
                                       || degenerate(translations, [](Segment s) { return s->startMs; });
        if (timingSaysNothing && (sources.size() == 1 || remaining.size() >= 2) && withoutTranslation > 0) {
            auto next = remaining.begin();
            for (Row &row : rows) {
                if (row.translation)
                    continue;
                // One placed here may have used another with the same id.
                while (next != remaining.end() && used.isUsed(*next))
                    ++next;
                if (next == remaining.end())
                    break;
                place(row, *next++);
            }
        }
    }

    std::vector<CaptionTimelinePair> sourceRows;
    sourceRows.reserve(rows.size());
    for (const Row &row : rows) {
        sourceRows.push_back(CaptionTimelinePair{row.source->id, row.source->startMs, *row.source,
                                                 row.translation ? std::optional(*row.translation) : std::nullopt});
    }
    std::vector<CaptionTimelinePair> translationRows;
    for (size_t p = 0; p < translations.size(); ++p) {
        if (used.isUsed(qsizetype(p)))
            continue;
        used.use(qsizetype(p));
        const TranscriptSegment &translation = *translations[p];
        translationRows.push_back(CaptionTimelinePair{translation.id, translation.startMs, std::nullopt, translation});
    }
    if (translationRows.empty())
        return sourceRows;

    // Both runs are in row order already; on a tie the source row comes first.
    std::vector<CaptionTimelinePair> all;
    all.reserve(sourceRows.size() + translationRows.size());
    std::merge(std::make_move_iterator(sourceRows.begin()), std::make_move_iterator(sourceRows.end()),
               std::make_move_iterator(translationRows.begin()), std::make_move_iterator(translationRows.end()),
               std::back_inserter(all), CaptionTimelinePair::ordersBefore);
    return all;
}

std::vector<Segment> pointersTo(std::span<const TranscriptSegment> segments)
{
    std::vector<Segment> pointers;
    pointers.reserve(segments.size());
    for (const TranscriptSegment &segment : segments)
        pointers.push_back(&segment);
    return pointers;
}

} // namespace

std::vector<CaptionTimelinePair> CaptionTimelinePair::pairs(std::span<const TranscriptSegment> transcript,
                                                            std::optional<LanguageCode> output)
{
    std::vector<Segment> sources;
    std::vector<Segment> translations;
    sources.reserve(transcript.size());
    translations.reserve(transcript.size());
    for (const TranscriptSegment &segment : transcript) {
        if (!segment.targetLanguage)
            sources.push_back(&segment);
        else if (output && *segment.targetLanguage == *output)
            translations.push_back(&segment);
    }
    return pairSegments(std::move(sources), std::move(translations), pairingWindowMs);
}

std::vector<CaptionTimelinePair> CaptionTimelinePair::pair(std::span<const TranscriptSegment> sources,
                                                           std::span<const TranscriptSegment> translations,
                                                           qint64 windowMs)
{
    return pairSegments(pointersTo(sources), pointersTo(translations), windowMs);
}

bool CaptionTimelinePair::idsCorrespond(QStringView sourceID, QStringView translationID)
{
    const std::optional<QString> source = structuralKey(sourceID, u"source");
    return source && source == structuralKey(translationID, u"translation");
}

bool CaptionTimelinePair::hasDegenerateTiming(std::span<const TranscriptSegment> segments)
{
    return degenerate(segments, [](const TranscriptSegment &s) { return s.startMs; });
}

bool CaptionTimelinePair::isLinkedTranslationID(QStringView id)
{
    const qsizetype lastColon = id.lastIndexOf(u':');
    return lastColon >= 0 && lastColon + 1 < id.size() && id.first(lastColon + 1).endsWith(linkMarker);
}

bool CaptionTimelinePair::ordersBefore(const CaptionTimelinePair &a, const CaptionTimelinePair &b)
{
    if (a.startMs != b.startMs)
        return a.startMs < b.startMs;
    return a.id < b.id;
}

std::optional<qsizetype> CaptionTimelinePair::index(qint64 atMs, std::span<const CaptionTimelinePair> rows)
{
    const auto after = std::partition_point(rows.begin(), rows.end(),
                                            [&](const CaptionTimelinePair &row) { return row.startMs <= atMs; });
    if (after == rows.begin())
        return std::nullopt;
    return qsizetype(after - rows.begin()) - 1;
}

std::optional<QString> CaptionTimelinePair::currentPairID(qint64 atMs, std::span<const CaptionTimelinePair> rows)
{
    // In row order the last row starts latest: when it starts at 0 or before, none has timing.
    if (rows.empty() || rows.back().startMs <= 0)
        return std::nullopt;
    const std::optional<qsizetype> at = index(atMs, rows);
    if (!at)
        return std::nullopt;
    return rows[size_t(*at)].id;
}
