#pragma once

#include "captions/CaptionStageRow.h"
#include "captions/CaptionTimelinePair.h"

#include <QEasingCurve>
#include <QRectF>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The transitions of the caption stage's rows while the rows change: the stack gliding to
// its new places when the row count changes, rows entering and leaving, and a replaced
// translation cross-fading. Each is a pure function of the time since it began, read from
// the stage's clock when a frame is drawn, so a test moves the clock instead of waiting.
// Only changing rows hold a transition, and each is dropped once it has run its course.
// Main thread only.
class CaptionStageMotion final
{
public:
    using Clock = std::chrono::steady_clock;

    struct Timing
    {
        std::chrono::milliseconds duration{0};
        QEasingCurve::Type easing = QEasingCurve::Linear;

        // The eased share of the way after `elapsed`, 0 to 1.
        [[nodiscard]] qreal progress(Clock::duration elapsed) const;
        friend bool operator==(const Timing &, const Timing &) = default;
    };

    // A change of the row count: ease-out over 0.25 s, or ease-in-out over 0.2 s under
    // Reduce Motion. Rows entering and leaving move with it.
    [[nodiscard]] static Timing countChange(bool reduceMotion);
    // A translation replaced on a row: ease-in-out over 0.35 s, or 0.15 s.
    [[nodiscard]] static Timing translationChange(bool reduceMotion);
    // How far below its place a row enters from (and leaves to), unless motion is reduced.
    static constexpr qreal enteringDistance = 8;

    // A row taken away, drawn where it was until it has left.
    struct LeavingRow
    {
        CaptionTimelinePair pair;
        CaptionStageRow::State state;
        QRectF rect; // in the content, as the rows lie after the change
    };

    // The rows moved by `displacement` (down is positive) on screen, from here on gliding
    // back to their places; what is left of an earlier glide adds to it. The whole glide
    // stays within `limit`: a change farther than that slides in the rows at the edge.
    // Returns by how much the rows' drawn place changed.
    qreal glide(qreal displacement, qreal limit, Clock::time_point now, bool reduceMotion);
    void enter(const QString &pairID, Clock::time_point now, bool reduceMotion);
    void leave(LeavingRow row, Clock::time_point now, bool reduceMotion);
    void crossFade(const QString &pairID, QString previousTranslation, Clock::time_point now, bool reduceMotion);

    // How far the whole stack lies below its place.
    [[nodiscard]] qreal glideOffset(Clock::time_point now) const;
    // The row's transition besides the glide (its entrance and its translation's fade).
    [[nodiscard]] CaptionStageRow::Motion row(const QString &pairID, Clock::time_point now) const;
    // The rows still leaving, each with its transition (the glide not included).
    [[nodiscard]] std::vector<std::pair<const LeavingRow *, CaptionStageRow::Motion>> leaving(
        Clock::time_point now) const;

    // The rows with a transition of their own: entering, or their translation fading.
    [[nodiscard]] std::vector<QString> rowsInTransition() const;

    // Drops the transitions that have run their course; false when none is left.
    bool settle(Clock::time_point now);
    void clear();
    [[nodiscard]] bool isEmpty() const;
    // Whether any row moves or fades, as opposed to the glide alone.
    [[nodiscard]] bool hasRowTransitions() const { return !m_entering.empty() || !m_leaving.empty() || !m_fades.empty(); }

private:
    struct Transition
    {
        Clock::time_point start;
        Timing timing;
        bool reduceMotion = false;

        [[nodiscard]] qreal progress(Clock::time_point now) const { return timing.progress(now - start); }
        [[nodiscard]] bool isOver(Clock::time_point now) const { return now - start >= timing.duration; }
    };
    struct Glide
    {
        qreal from = 0;
        Transition transition;
    };
    struct Entering
    {
        QString pairID;
        Transition transition;
    };
    struct Leaving
    {
        LeavingRow row;
        Transition transition;
    };
    struct Fade
    {
        QString pairID;
        QString previousTranslation;
        Transition transition;
    };

    std::optional<Glide> m_glide;
    std::vector<Entering> m_entering;
    std::vector<Leaving> m_leaving;
    std::vector<Fade> m_fades;
};
