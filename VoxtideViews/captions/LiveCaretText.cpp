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
    const auto phase = std::llround(seconds / AnimationClock::caretBlinkInterval);
    return phase % 2 == 0;
}

int LiveCaretText::height(qreal width, CaptionTextCache &texts) const
{
    return texts.text(shownText(), font, width).height();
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
    QTextLayout::FormatRange caretRange;
    caretRange.start = int(text.size());
    caretRange.length = int(caret.size());
    caretRange.format.setForeground(shows ? ViewEnvironment::color(WorkbenchStyle::accent()) : QColor(Qt::transparent));
    // The caret's two colours make two layouts, each kept for the next blink.
    texts.text(shownText(), font, width, {caretRange}).draw(painter, topLeft, ink);
}
