#include "captions/LiveCaretText.h"

#include "captions/CaptionStageText.h"
#include "kit/ViewEnvironment.h"
#include "shell/AnimationClock.h"

#include <QPainter>

#include <cmath>

bool LiveCaretText::caretShowsAt(const QDateTime &tick)
{
    const double seconds = double(AnimationClock::epoch().msecsTo(tick)) / 1000.0;
    const auto phase = std::llround(seconds / AnimationClock::caretBlinkInterval);
    return phase % 2 == 0;
}

int LiveCaretText::height(qreal width) const
{
    return CaptionStageText::heightOf(shownText(), font, width);
}

void LiveCaretText::paint(QPainter &painter, QPointF topLeft, qreal width, const ViewEnvironment &environment,
                          const QDateTime &tick) const
{
    const QColor ink = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    if (!isActive) {
        CaptionStageText(text, font, width).draw(painter, topLeft, ink);
        return;
    }
    const bool shows = !blinks(environment.reduceMotion(), environment.isWindowOnScreen()) || caretShowsAt(tick);
    QTextLayout::FormatRange caretRange;
    caretRange.start = int(text.size());
    caretRange.length = int(caret.size());
    caretRange.format.setForeground(shows ? ViewEnvironment::color(WorkbenchStyle::accent()) : QColor(Qt::transparent));
    CaptionStageText(shownText(), font, width, {caretRange}).draw(painter, topLeft, ink);
}
