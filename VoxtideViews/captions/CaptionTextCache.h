#pragma once

#include "captions/CaptionStageText.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

// The caption texts one stage has laid out, kept from paint to paint: a row that did not
// change is drawn from the layout it was measured or last drawn with, instead of shaping
// its text again. A text is found by what decides its layout (its characters, font, width
// and format ranges); the least recently used one makes room when the cache is full, so it
// holds about what a screen of rows needs. Main thread only.
class CaptionTextCache final
{
public:
    static constexpr qsizetype defaultCapacity = 96;

    explicit CaptionTextCache(qsizetype capacity = defaultCapacity);
    CaptionTextCache(const CaptionTextCache &) = delete;
    CaptionTextCache &operator=(const CaptionTextCache &) = delete;
    ~CaptionTextCache();

    // The layout of `text`, made now or earlier. It stays valid while fewer than the
    // capacity of other texts are asked for: the one asked for last is never the one to go.
    [[nodiscard]] const CaptionStageText &text(const QString &text, const QFont &font, qreal width,
                                               const QList<QTextLayout::FormatRange> &formats = {});
    void clear();

    // Layouts made since the cache was made; a diagnostic of how much shaping a change cost.
    [[nodiscard]] qint64 layoutCount() const { return m_layouts; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    struct Entry
    {
        size_t hash = 0;
        QString text;
        QFont font;
        qreal width = 0;
        QList<QTextLayout::FormatRange> formats;
        std::unique_ptr<CaptionStageText> layout;
        quint64 lastUse = 0;
    };

    qsizetype m_capacity;
    std::vector<Entry> m_entries;
    quint64 m_uses = 0;
    qint64 m_layouts = 0;
};
