#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>

class CaptionTextCache;
class QPainter;
class ViewEnvironment;

// The newest translation of a live session while it may still grow: the text followed by
// a caret "▍" in the accent colour. While active and seen, the caret blinks on the shared
// caret schedule (0.6 s); it is then drawn clear rather than left out, so the text never
// shifts. Paused, only the text shows; under Reduce Motion or off screen the caret stays.
//
// Drawn into the caption stage's newest row, which subscribes to the schedule while
// blinks() says so. Main thread only.
struct LiveCaretText
{
    static constexpr QStringView caret = u"\u258D";

    QString text;
    bool isActive = false;
    QFont font;

    // Whether it redraws on the caret schedule at all.
    [[nodiscard]] bool blinks(bool reduceMotion, bool isWindowOnScreen) const
    {
        return isActive && !reduceMotion && isWindowOnScreen;
    }
    // The caret is drawn in the accent colour at even phases of the schedule, clear at odd.
    [[nodiscard]] static bool caretShowsAt(const QDateTime &tick);

    // The text with its caret while active: what is laid out, blinking or not.
    [[nodiscard]] QString shownText() const { return isActive ? text + caret.toString() : text; }
    // The caret's colour over shownText() while active, shown or clear; none otherwise.
    [[nodiscard]] QList<QTextLayout::FormatRange> formats(bool caretShows) const;
    // Laid out through `texts`, which keeps the layouts for the next paint: measured by the
    // layout that draws it with its caret shown, so that a new text costs one layout until
    // the caret is first drawn clear.
    [[nodiscard]] int height(qreal width, CaptionTextCache &texts) const;
    // `tick`: the schedule's last tick, used only while it blinks.
    void paint(QPainter &painter, QPointF topLeft, qreal width, const ViewEnvironment &environment,
               const QDateTime &tick, CaptionTextCache &texts) const;
};
