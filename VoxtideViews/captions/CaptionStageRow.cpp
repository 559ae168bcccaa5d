/*
 * Measures and paints a caption row as a stack of lines: time stamp, source, then the translation
 * or the text that stands in while it is pending. The pair and its state come with each call; the
 * object itself keeps the style, the metrics and caches that fill on first use. setStyle chooses
 * the fonts, so it has to run before anything is measured. contentHeight, tickedRect and paint
 * each walk the same stack, so a change to the line order, spacing or padding must be made in all
 * three.
 */
#include "captions/CaptionStageRow.h"

#include "captions/CaptionFont.h"
#include "captions/CaptionStageText.h"
#include "captions/LiveCaretText.h"
#include "captions/PendingTranslationText.h"
#include "kit/OutlineLevelColor.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QFont monospaced(QFont font)
{
    // Only the family is replaced: size and weight stay those of the font passed in. The style
    // hint guides Qt's choice if the family cannot be matched.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({fixed.family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The light and dark grey of a time stamp that is not playing.
const WorkbenchStyle::Shade timestampDark{1.0, 0.8};
const WorkbenchStyle::Shade timestampLight{0.0, 0.8};

void fillRounded(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, CaptionStageRow::cornerRadius, CaptionStageRow::cornerRadius);
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // Half the width rounds the ends fully: a bar 4 wide gets a radius of 2.
    const qreal radius = rect.width() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

double CaptionStageRow::opacity(qsizetype distanceFromLatest, bool isLive, bool increasedContrast)
{
    if (!isLive || increasedContrast)
        return 1;
    // A negative distance counts as the newest row, so the result never exceeds 1; far rows stop
    // at lowestOpacity.
    const auto distance = double(std::max<qsizetype>(0, distanceFromLatest));
    return std::max(lowestOpacity, 1 - fadePerRow * distance);
}

void CaptionStageRow::setStyle(const CaptionStyle &style)
{
    m_style = style;
    m_timestampFont = monospaced(textStyleFont(TextStyle::caption2));
    // The cached heights, widths and laid-out texts come from the old fonts, and nothing later
    // notices a font change, so they are dropped here.
    m_timestampHeight.reset();
    m_sourceFont = captionFont(TextStyle::callout, style.scale);
    m_translationFont = captionFont(TextStyle::title3, style.scale);
    m_sourceMeasures.reset();
    m_translationMeasures.reset();
    m_texts.clear();
}

// No cache is cleared: padding and spacing are added outside the cached font measures, and the
// text width is worked out anew on each call. Row heights handed out earlier are out of date,
// though.
void CaptionStageRow::setMetrics(const CaptionStageMetrics &metrics)
{
    m_horizontalPadding = metrics.rowHorizontalPadding;
    m_verticalPadding = metrics.rowVerticalPadding;
    m_lineSpacing = metrics.rowLineSpacing;
}

CaptionStageRow::FontMeasures CaptionStageRow::measuresOf(const QFont &font)
{
    const QFontMetricsF metrics(font);
    // The wide character's width stays empty until wideCharWidth is asked for it, so a font that
    // meets no such text is spared the measuring.
    return {metrics.averageCharWidth(), metrics.height(), std::nullopt};
}

CaptionStageRow::FontMeasures &CaptionStageRow::measuresFor(const QFont &font) const
{
    // Told apart by address, not by value: pass m_sourceFont or m_translationFont itself. A copy
    // of the source font would get the translation's measures.
    std::optional<FontMeasures> &measures = &font == &m_sourceFont ? m_sourceMeasures : m_translationMeasures;
    if (!measures)
        measures = measuresOf(font);
    return *measures;
}

qreal CaptionStageRow::wideCharWidth(FontMeasures &measures, const QFont &font)
{
    if (!measures.wideCharWidth)
        measures.wideCharWidth = QFontMetricsF(font).horizontalAdvance(QChar(0x4E2D));
    return *measures.wideCharWidth;
}

bool CaptionStageRow::showsSource(const CaptionTimelinePair &pair) const
{
    return m_style.showsSource && pair.source.has_value();
}

int CaptionStageRow::timestampHeight() const
{
    if (!m_timestampHeight)
        m_timestampHeight = QFontMetrics(m_timestampFont).height();
    return *m_timestampHeight;
}

// Shared by height and estimatedHeight, which differ only in `lineHeight`: it returns the height
// of a whole wrapped text, not of a single line.
template <typename LineHeight>
int CaptionStageRow::contentHeight(const CaptionTimelinePair &pair, const State &state, LineHeight lineHeight) const
{
    int content = 0;
    int lines = 0;
    const auto add = [&](int height) {
        // Spacing goes between lines, not before the first: heights 12, 18 and 20 with a spacing
        // of 4 make 58, and a vertical padding of 6 then gives 70.
        content += (lines++ > 0 ? m_lineSpacing : 0) + height;
    };
    if (m_style.showsTimestamps)
        add(timestampHeight());
    if (showsSource(pair))
        add(lineHeight(pair.source->text, m_sourceFont, {}));
    // The live newest row is measured with the text and formats the caret text shows, not the bare
    // translation. Without a translation it keeps room for the pending text, while other rows get
    // no line at all.
    if (pair.translation && state.isLiveNewest()) {
        const LiveCaretText caretText{pair.translation->text, !state.isPaused, m_translationFont};
        add(lineHeight(caretText.shownText(), m_translationFont, caretText.formats(true)));
    }
    else if (pair.translation)
        add(lineHeight(pair.translation->text, m_translationFont, {}));
    else if (state.isLiveNewest())
        add(lineHeight(PendingTranslationText::text(), m_translationFont, {}));
    return content + 2 * m_verticalPadding;
}

int CaptionStageRow::height(const CaptionTimelinePair &pair, const State &state, qreal width) const
{
    const qreal textWidth = width - 2 * m_horizontalPadding;
    return contentHeight(pair, state,
                         [this, textWidth](const QString &text, const QFont &font,
                                           const QList<QTextLayout::FormatRange> &formats) {
                             // The exact height, from the same m_texts that paint draws with, so
                             // the measured and the painted line breaks agree.
                             return m_texts.text(text, font, textWidth, formats).height();
                         });
}

int CaptionStageRow::estimatedHeight(const CaptionTimelinePair &pair, const State &state, qreal width) const
{
    // At least 1, as the estimate divides by it.
    const qreal textWidth = std::max<qreal>(1, width - 2 * m_horizontalPadding);
    return contentHeight(pair, state, [this, textWidth](const QString &text, const QFont &font,
                                                        const QList<QTextLayout::FormatRange> &) {
        // Wide (CJK) characters take about an em, the others an average character.
        FontMeasures &measures = measuresFor(font);
        qreal advance = 0;
        // Counts UTF-16 units, so a character made of a surrogate pair adds two wide advances.
        for (const QChar c : text)
            advance += c.unicode() >= 0x2E80 ? wideCharWidth(measures, font) : measures.averageCharWidth;
        // An advance of 350 in a width of 200 is 1.75, so two lines; an empty text still takes
        // one. Word wrap and line breaks in the text are not looked at, so the laid-out height can
        // differ.
        const int lines = std::max(1, int(std::ceil(advance / textWidth)));
        return int(std::ceil(lines * measures.lineHeight));
    });
}

QRectF CaptionStageRow::timestampRect(const CaptionTimelinePair &pair, const QRectF &row) const
{
    if (!m_style.showsTimestamps)
        return {};
    const qreal width = QFontMetricsF(m_timestampFont).horizontalAdvance(captionTimestampText(pair.startMs));
    // The stamp is the first line, so the padding alone gives its place. The width is at least 1,
    // which keeps this apart from the empty rectangle returned when stamps are hidden.
    return {row.left() + m_horizontalPadding, row.top() + m_verticalPadding, std::max<qreal>(width, 1),
            qreal(timestampHeight())};
}

QRectF CaptionStageRow::tickedRect(const CaptionTimelinePair &pair, const QRectF &row) const
{
    // Walks down to where the translation begins. For a row at 100 with padding 6, stamp 12,
    // spacing 4 and source 18, that is 140 with the spacing still to come, and half of it makes
    // the top 142.
    qreal top = row.top() + m_verticalPadding;
    int lines = 0;
    const auto skip = [&](qreal height) { top += (lines++ > 0 ? m_lineSpacing : 0) + height; };
    const qreal textWidth = row.width() - 2 * m_horizontalPadding;
    if (m_style.showsTimestamps)
        skip(timestampHeight());
    if (showsSource(pair))
        skip(m_texts.text(pair.source->text, m_sourceFont, textWidth).height());
    // From the middle of the spacing above, so that no glyph's overhang is cut.
    if (lines > 0)
        top += qreal(m_lineSpacing) / 2;
    return QRectF(row.left(), top, row.width(), row.bottom() - top).intersected(row);
}

void CaptionStageRow::paint(QPainter &painter, const QRectF &row, const CaptionTimelinePair &pair, const State &state,
                            const ViewEnvironment &environment, const QDateTime &tick) const
{
    paint(painter, row, pair, state, environment, tick, Motion{});
}

void CaptionStageRow::paint(QPainter &painter, const QRectF &place, const CaptionTimelinePair &pair,
                            const State &state, const ViewEnvironment &environment, const QDateTime &tick,
                            const Motion &motion, Parts parts) const
{
    // Returns before the painter is saved, so there is nothing to restore.
    if (motion.opacity <= 0)
        return;
    const bool fills = parts != Parts::texts;
    const bool texts = parts != Parts::fillsAndBars;
    const bool increasedContrast = environment.increasedContrast();
    // On whole pixels while it moves, as rows stand at rest.
    const QRectF row = place.translated(0, std::round(motion.offset));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // An entering or leaving row fades as a whole, its tint and bars included.
    painter.setOpacity(motion.opacity);

    // Behind everything, unfaded: the outline level's tint.
    if (fills && state.level) {
        if (const std::optional<StyleColor> fill = WorkbenchStyle::highlightFill(*state.level, increasedContrast))
            fillRounded(painter, row, ViewEnvironment::color(*fill));
    }

    // setOpacity replaces the painter's value instead of multiplying, so the motion's share is
    // multiplied in by hand: 0.5 from the motion and 0.8 from the distance give 0.4. When the
    // texts are painted alone, the distance fade is left out.
    const qreal contentOpacity = motion.opacity
                                 * (parts == Parts::texts
                                        ? 1
                                        : opacity(state.distanceFromLatest, state.isLive, increasedContrast));
    painter.setOpacity(contentOpacity);
    if (fills && state.find != FindMark::none) {
        QColor fill = ViewEnvironment::color(WorkbenchStyle::accent());
        // This alpha combines with the opacity set above, so a find mark fades with its row's
        // distance.
        fill.setAlphaF(float(state.find == FindMark::current ? currentMatchFill : otherMatchFill));
        fillRounded(painter, row, fill);
    }

    const qreal left = row.left() + m_horizontalPadding;
    const qreal textWidth = row.width() - 2 * m_horizontalPadding;
    // A tick redraws the newest row's last lines alone: the texts above them are not drawn
    // only to be clipped away, glyph by glyph.
    const std::optional<QRectF> clip = painter.hasClipping() ? std::optional(painter.clipBoundingRect())
                                                             : std::nullopt;
    const auto inClip = [&](qreal top, qreal height) {
        // The two extra pixels above and below keep a line whose glyphs reach slightly beyond its
        // box.
        return texts && (!clip || clip->intersects(QRectF(row.left(), top, row.width(), height).adjusted(0, -2, 0, 2)));
    };
    qreal y = row.top() + m_verticalPadding;
    int lines = 0;
    // Takes the next place in the stack and moves `y` past it. It must run for a line that is not
    // drawn too, or the lines below would move up; that is why it is called before inClip.
    const auto next = [&](int height) {
        const qreal top = y + (lines++ > 0 ? m_lineSpacing : 0);
        y = top + height;
        return top;
    };

    if (m_style.showsTimestamps) {
        const QColor stampColor = state.isPlaying ? ViewEnvironment::color(WorkbenchStyle::accent())
                                                  : ViewEnvironment::color(WorkbenchStyle::adaptiveShadeColor(
                                                      environment.appearance(), increasedContrast, timestampDark,
                                                      timestampLight));
        const qreal top = next(timestampHeight());
        if (inClip(top, timestampHeight()))
            m_texts.text(captionTimestampText(pair.startMs), m_timestampFont, textWidth)
                .drawCentredIn(painter, QRectF(left, top, textWidth, timestampHeight()), stampColor);
    }
    if (showsSource(pair)) {
        // Needed even outside the clip, since its height places the translation.
        const CaptionStageText &source = m_texts.text(pair.source->text, m_sourceFont, textWidth);
        const qreal top = next(source.height());
        if (inClip(top, source.height()))
            source.draw(painter, QPointF(left, top), environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    }
    // No clip test here: this is the last line, the one a tick redraws. With texts left out it can
    // be skipped whole, as nothing below depends on `y`.
    if (texts && pair.translation) {
        if (state.isLiveNewest()) {
            const LiveCaretText caretText{pair.translation->text, !state.isPaused, m_translationFont};
            caretText.paint(painter, QPointF(left, next(caretText.height(textWidth, m_texts))), textWidth, environment,
                            tick, m_texts);
        } else {
            const QColor ink = environment.labelColor(ViewEnvironment::LabelLevel::primary);
            const CaptionStageText &translation = m_texts.text(pair.translation->text, m_translationFont, textWidth);
            const QPointF at(left, next(translation.height()));
            // Both texts start at the same point, but the row's height follows the new one alone.
            // At a translationOpacity of 0.25 the old text has 0.75 of the content's opacity and
            // the new one 0.25.
            if (motion.previousTranslation) {
                // The replaced text fades out where the new one fades in.
                painter.setOpacity(contentOpacity * (1 - motion.translationOpacity));
                m_texts.text(*motion.previousTranslation, m_translationFont, textWidth).draw(painter, at, ink);
                painter.setOpacity(contentOpacity * motion.translationOpacity);
            }
            translation.draw(painter, at, ink);
            painter.setOpacity(contentOpacity);
        }
    } else if (texts && state.isLiveNewest()) {
        const PendingTranslationText pending{!state.isPaused, m_translationFont};
        pending.paint(painter, QPointF(left, next(pending.height(textWidth, m_texts))), textWidth, environment, tick,
                      m_texts);
    }

    // Drawn before the opacity is reset, so this bar fades with the content; the level bar below,
    // like the tint, does not.
    if (fills && state.isPlaying)
        fillCapsule(painter, QRectF(row.left(), row.top(), playingBarWidth, row.height()),
                    ViewEnvironment::color(WorkbenchStyle::accent()));
    painter.setOpacity(motion.opacity);

    // Both bars stand at the row's left edge, so the playing bar takes the level bar's place.
    if (fills && state.level && !state.isPlaying) {
        const double barWidth = increasedContrast ? increasedContrastLevelBarWidth : levelBarWidth;
        fillCapsule(painter, QRectF(row.left(), row.top(), barWidth, row.height()),
                    outlineLevelColor(*state.level, environment));
    }
    // Gives the caller back its own opacity, pen, brush and render hints, which the steps above
    // replaced.
    painter.restore();
}
