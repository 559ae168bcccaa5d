/*
 * Finds a laid-out text by scanning a small vector, and on a miss lays it out into a new entry or
 * over the one used longest ago.
 */
#include "captions/CaptionTextCache.h"

#include <QHashFunctions>

#include <algorithm>

namespace {

size_t captionTextKeyHash(const QString &text, qreal width, const QList<QTextLayout::FormatRange> &formats)
{
    // Neither the font nor the content of the formats is hashed, so unequal keys can share a hash;
    // the lookup compares every field after it.
    size_t seed = qHashMulti(0, text, width, formats.size());
    for (const QTextLayout::FormatRange &range : formats)
        seed = qHashMulti(seed, range.start, range.length);
    return seed;
}

} // namespace

CaptionTextCache::CaptionTextCache(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(1, capacity))
{
    m_entries.reserve(size_t(m_capacity));
}

CaptionTextCache::~CaptionTextCache() = default;

const CaptionStageText &CaptionTextCache::text(const QString &text, const QFont &font, qreal width,
                                               const QList<QTextLayout::FormatRange> &formats)
{
    const size_t hash = captionTextKeyHash(text, width, formats);
    ++m_uses;
    for (Entry &entry : m_entries) {
        if (entry.hash == hash && entry.width == width && entry.text == text && entry.formats == formats
            && entry.font == font) {
            entry.lastUse = m_uses;
            return *entry.layout;
        }
    }

    ++m_layouts;
    auto layout = std::make_unique<CaptionStageText>(text, font, width, formats);
    Entry *slot = nullptr;
    if (qsizetype(m_entries.size()) < m_capacity) {
        slot = &m_entries.emplace_back();
    } else {
        // With last uses 5, 3 and 9 the entry with 3 goes; the assignment below destroys its
        // layout, ending references to it.
        slot = &*std::min_element(m_entries.begin(), m_entries.end(),
                                  [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
    }
    *slot = Entry{hash, text, font, width, formats, std::move(layout), m_uses};
    return *slot->layout;
}

void CaptionTextCache::clear()
{
    m_entries.clear();
}
