#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>

class CaptionTextCache;
class QPainter;
class ViewEnvironment;

// What the newest row of a live session shows until its translation arrives: "Translating…"
// in the tertiary text colour, with a bright band sweeping through its glyphs from left to
// right once every 1.6 s, redrawn on the shared frame schedule. No sheen while paused,
// under Reduce Motion or off screen. Main thread only.
struct PendingTranslationText
{
    static constexpr double sweepSeconds = 1.6;
    static constexpr double sheenOpacity = 0.45;

    bool isActive = false;
    QFont font;

    [[nodiscard]] static QString text();

    [[nodiscard]] bool showsSheen(bool reduceMotion, bool isWindowOnScreen) const
    {
        return isActive && !reduceMotion && isWindowOnScreen;
    }
    // How far the band has come at `tick`, 0 to 1.
    [[nodiscard]] static double sweepProgress(const QDateTime &tick);

    // Laid out through `texts`, which keeps the layout for the next frame.
    [[nodiscard]] int height(qreal width, CaptionTextCache &texts) const;
    void paint(QPainter &painter, QPointF topLeft, qreal width, const ViewEnvironment &environment,
               const QDateTime &tick, CaptionTextCache &texts) const;
};
