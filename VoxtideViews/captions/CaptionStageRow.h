#pragma once

#include "captions/CaptionStageMetrics.h"
#include "captions/CaptionStyle.h"
#include "captions/CaptionTextCache.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LiveOutlinePoint.h"

#include <QDateTime>
#include <QFont>
#include <QRectF>

#include <optional>

class QPainter;
class ViewEnvironment;

// The look of one caption row on the stage: its metrics, its fade, and how it is measured
// and painted. Rows are painted, not built from widgets, so a three-hour transcript costs
// only the rows on screen. Main thread only.
class CaptionStageRow final
{
public:
    CaptionStageRow() = default;
    CaptionStageRow(const CaptionStageRow &) = delete;
    CaptionStageRow &operator=(const CaptionStageRow &) = delete;

    // The main window stage's padding inside a row and the spacing of its lines; the
    // corner of a row's fills.
    static constexpr int verticalPadding = CaptionStageMetrics::stage().rowVerticalPadding;
    static constexpr int horizontalPadding = CaptionStageMetrics::stage().rowHorizontalPadding;
    static constexpr int lineSpacing = CaptionStageMetrics::stage().rowLineSpacing;
    static constexpr double cornerRadius = 8;
    // The live fade: each row below the newest loses this much, down to the floor.
    static constexpr double fadePerRow = 0.075;
    static constexpr double lowestOpacity = 0.55;
    static constexpr double currentMatchFill = 0.22;
    static constexpr double otherMatchFill = 0.1;
    static constexpr double playingBarWidth = 3;
    static constexpr double levelBarWidth = 3;
    static constexpr double increasedContrastLevelBarWidth = 4;

    enum class FindMark { none, match, current };

    // What one row shows besides its pair.
    struct State
    {
        qsizetype distanceFromLatest = 0; // rows below it
        bool isLive = true;               // live mode, not playback
        bool isPaused = false;
        bool isPlaying = false; // the playing pair of playback
        FindMark find = FindMark::none;
        std::optional<LiveOutlineLevel> level;

        [[nodiscard]] bool isLiveNewest() const { return isLive && distanceFromLatest == 0; }
        friend bool operator==(const State &, const State &) = default;
    };

    // A row's transition as it is drawn just now: moved down from its place by `offset`,
    // at `opacity` over its own fade, and while a replaced translation cross-fades, the
    // earlier text at 1 − `translationOpacity` under the new one.
    struct Motion
    {
        qreal offset = 0;
        qreal opacity = 1;
        std::optional<QString> previousTranslation;
        qreal translationOpacity = 1;
    };

    // Opacity of the row's content, fill and playing bar: opaque in playback and under
    // Increase Contrast; live, fading with the distance from the newest row.
    [[nodiscard]] static double opacity(qsizetype distanceFromLatest, bool isLive, bool increasedContrast);

    void setStyle(const CaptionStyle &style);
    // The row's padding and line spacing.
    void setMetrics(const CaptionStageMetrics &metrics);
    [[nodiscard]] const CaptionStyle &style() const { return m_style; }
    [[nodiscard]] QFont timestampFont() const { return m_timestampFont; }
    [[nodiscard]] QFont sourceFont() const { return m_sourceFont; }
    [[nodiscard]] QFont translationFont() const { return m_translationFont; }
    // The texts measured and drawn so far, which later paints of the same rows reuse.
    [[nodiscard]] const CaptionTextCache &texts() const { return m_texts; }

    // The row's height at `width` (the whole column). Only whether it is the live newest
    // row and whether it is paused change it besides the pair and the style.
    [[nodiscard]] int height(const CaptionTimelinePair &pair, const State &state, qreal width) const;
    // A guess of the same from the texts' lengths alone, without laying them out: rows
    // stand at this until they come into view.
    [[nodiscard]] int estimatedHeight(const CaptionTimelinePair &pair, const State &state, qreal width) const;
    // Where its time stamp is drawn; empty when time stamps are hidden.
    [[nodiscard]] QRectF timestampRect(const CaptionTimelinePair &pair, const QRectF &row) const;

    // The part of `row`, the live newest row, that changes with the ticks of its schedule:
    // its translation with the caret, or "Translating…" with its sheen, down to the row's
    // end; the time stamp and the source above them stay as drawn.
    [[nodiscard]] QRectF tickedRect(const CaptionTimelinePair &pair, const QRectF &row) const;

    // What of a row a paint draws: all of it, or its texts apart from its fills and bars, so
    // that the texts can be kept in an image at full strength and laid at the row's fade
    // over fills drawn as they stand (the texts never overlap the bars, which lie in the
    // padding). `texts` draws them at full strength, leaving the fade by distance out.
    enum class Parts { all, fillsAndBars, texts };

    // `tick`: the last tick of the schedule the live newest row redraws on; `motion`, the
    // row's transition, if any. Texts wholly outside the painter's clip are not drawn.
    void paint(QPainter &painter, const QRectF &row, const CaptionTimelinePair &pair, const State &state,
               const ViewEnvironment &environment, const QDateTime &tick) const;
    void paint(QPainter &painter, const QRectF &row, const CaptionTimelinePair &pair, const State &state,
               const ViewEnvironment &environment, const QDateTime &tick, const Motion &motion,
               Parts parts = Parts::all) const;

private:
    [[nodiscard]] bool showsSource(const CaptionTimelinePair &pair) const;
    [[nodiscard]] int timestampHeight() const;
    // The height of the lines the row shows, each from `lineHeight(text, font)`.
    template <typename LineHeight>
    [[nodiscard]] int contentHeight(const CaptionTimelinePair &pair, const State &state, LineHeight lineHeight) const;

    // What estimates read of a font, taken once per style when a row first needs it: a stage
    // that shows no caption yet (the live page before a session) matches none of its fonts.
    // The width of a wide (CJK)
    // character is taken the first time a text needs it: measuring it loads a fallback
    // font of several megabytes, which a lecture in a Latin script never needs.
    struct FontMeasures
    {
        qreal averageCharWidth = 0;
        qreal lineHeight = 0;
        std::optional<qreal> wideCharWidth;
    };
    [[nodiscard]] static FontMeasures measuresOf(const QFont &font);
    [[nodiscard]] FontMeasures &measuresFor(const QFont &font) const;
    [[nodiscard]] static qreal wideCharWidth(FontMeasures &measures, const QFont &font);

    CaptionStyle m_style;
    int m_horizontalPadding = horizontalPadding;
    int m_verticalPadding = verticalPadding;
    int m_lineSpacing = lineSpacing;
    mutable std::optional<FontMeasures> m_sourceMeasures;
    mutable std::optional<FontMeasures> m_translationMeasures;
    QFont m_timestampFont;
    mutable std::optional<int> m_timestampHeight;
    QFont m_sourceFont;
    QFont m_translationFont;
    // Laying a text out costs more than drawing it: a row drawn again (each frame of the
    // newest row, the rows above it on each caption) draws the layout it was measured with.
    mutable CaptionTextCache m_texts;
};
