/*
 * Lays out and draws a growing text with its blinking caret through the shared text cache. The
 * caret stays part of the laid-out string and only its colour changes, so measuring and painting
 * agree on line breaks. Painting picks that colour from the tick, or holds the caret visible when
 * it does not blink.
 */
#include "captions/LiveCaretText.h"

#include "captions/CaptionStageText.h"
#include "captions/CaptionTextCache.h"
#include "kit/ViewEnvironment.h"
#include "style/AnimationClock.h"

#include <QPainter>

#include <cmath>

bool LiveCaretText::caretShowsAt(const QDateTime &tick)
{
    const double seconds = double(AnimationClock::epoch().msecsTo(tick)) / 1000.0;
    // Rounding to the nearest phase absorbs ticks that come slightly early or late: at 0.6 s, both
    // 1.19 s and 1.21 s give phase 2, shown.
    const auto phase = std::llround(seconds / AnimationClock::caretBlinkInterval);
    return phase % 2 == 0;
}

QList<QTextLayout::FormatRange> LiveCaretText::formats(bool caretShows) const
{
    if (!isActive)
        return {};
    QTextLayout::FormatRange caretRange;
    caretRange.start = int(text.size());
    caretRange.length = int(caret.size());
    caretRange.format.setForeground(caretShows ? ViewEnvironment::color(WorkbenchStyle::accent())
                                               : QColor(Qt::transparent));
    return {caretRange};
}

int LiveCaretText::height(qreal width, CaptionTextCache &texts) const
{
    return texts.text(shownText(), font, width, formats(true)).height();
}

void LiveCaretText::paint(QPainter &painter, QPointF topLeft, qreal width, const ViewEnvironment &environment,
                          const QDateTime &tick, CaptionTextCache &texts) const
{
    const QColor ink = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    if (!isActive) {
        texts.text(text, font, width).draw(painter, topLeft, ink);
        return;
    }
    const bool shows = !blinks(environment.reduceMotion(), environment.isWindowOnScreen()) || caretShowsAt(tick);
    // The caret's two colours make two layouts, each kept for the next blink.
    texts.text(shownText(), font, width, formats(shows)).draw(painter, topLeft, ink);
}
