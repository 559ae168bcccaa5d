/*
 * Draws the placeholder for a translation still to come, in a dim label colour, then a brighter
 * band sweeping over its glyphs. The band's place depends on the tick alone, so no state is kept
 * between paints. Without the sheen, painting ends after the dim label.
 */
#include "captions/PendingTranslationText.h"

#include "captions/CaptionStageText.h"
#include "captions/CaptionTextCache.h"
#include "kit/ViewEnvironment.h"
#include "style/AnimationClock.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

QString PendingTranslationText::text()
{
    return QStringLiteral("Translating…");
}

double PendingTranslationText::sweepProgress(const QDateTime &tick)
{
    // fmod keeps the sign of its dividend, so a time before the reference is shifted up by one
    // sweep to keep the progress from 0 up to 1.
    const double t = std::fmod(AnimationClock::referenceSeconds(tick), sweepSeconds);
    return (t < 0 ? t + sweepSeconds : t) / sweepSeconds;
}

int PendingTranslationText::height(qreal width, CaptionTextCache &texts) const
{
    return texts.text(text(), font, width).height();
}

void PendingTranslationText::paint(QPainter &painter, QPointF topLeft, qreal width,
                                   const ViewEnvironment &environment, const QDateTime &tick,
                                   CaptionTextCache &texts) const
{
    const CaptionStageText &label = texts.text(text(), font, width);
    label.draw(painter, topLeft, environment.labelColor(ViewEnvironment::LabelLevel::tertiary));
    if (!showsSheen(environment.reduceMotion(), environment.isWindowOnScreen()))
        return;

    // The band runs across the text's own width: from (2p − 1) to 2p of it.
    const qreal textWidth = std::min<qreal>(width, label.advance());
    const double p = sweepProgress(tick);
    // For a text 100 wide, the band spans −100 to 0 at p = 0, −50 to 50 at p = 0.25 and 0 to 100
    // at p = 0.5. It starts and ends a sweep outside the text, so the restart does not show.
    QLinearGradient band(QPointF(topLeft.x() + (2 * p - 1) * textWidth, 0),
                         QPointF(topLeft.x() + 2 * p * textWidth, 0));
    QColor bright = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    bright.setAlphaF(float(sheenOpacity * bright.alphaF()));
    QColor clear = bright;
    clear.setAlphaF(0);
    band.setColorAt(0, clear);
    band.setColorAt(0.5, bright);
    band.setColorAt(1, clear);
    // The band shows through the glyphs alone, and is clear outside its two ends.
    const qreal left = topLeft.x() + (2 * p - 1) * textWidth;
    painter.save();
    label.drawThrough(painter, topLeft, QBrush(band), left, left + textWidth);
    painter.restore();
}
