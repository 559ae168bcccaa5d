#pragma once

#include "shell/LiveSessionPhase.h"

#include "style/WorkbenchStyle.h"

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class RecordingDot;
class RollingClockText;

// The toolbar's compact recording clock: a status mark and the elapsed time, "Paused"
// while paused. Built from a phase and an elapsed time; it reads Reduce Motion and
// whether its window can be seen from the view environment, and animates (the dot's
// pulse, the digits rolling in) only while both allow it. To assistive technology it is
// one element whose name speaks the time. Main thread only.
class RecordingClock final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingClock)

public:
    static constexpr int spacing = 6;
    static constexpr int horizontalPadding = 8;

    // The mark before the time.
    enum class Indicator {
        none,
        recordingDot, // red, pulsing while it may
        pausedDot,    // grey and still
        reconnecting, // the Wi-Fi symbol with an exclamation mark
    };

    explicit RecordingClock(QWidget *parent = nullptr);
    ~RecordingClock() override;

    void setState(LiveSessionPhase phase, qint64 elapsedMs);
    // The plain colour the clock sits on, when the host has one: the parts that animate
    // then paint it themselves, and their frames repaint nothing behind them.
    void setBackdrop(const std::optional<WorkbenchStyle::AdaptiveColor> &color);
    [[nodiscard]] LiveSessionPhase phase() const { return m_phase; }
    [[nodiscard]] qint64 elapsedMs() const { return m_elapsedMs; }

    // What the clock shows now.
    [[nodiscard]] QString text() const;
    [[nodiscard]] Indicator indicator() const { return indicatorFor(m_phase); }
    [[nodiscard]] bool isDotActive() const;
    [[nodiscard]] bool isTextActive() const;
    [[nodiscard]] RecordingDot *dot() const { return m_dot; }
    [[nodiscard]] RollingClockText *clockText() const { return m_text; }

    // "Paused" while paused; else minutes and seconds, "%02d:%02d", the minutes not
    // wrapped at the hour, a time below zero read as none.
    [[nodiscard]] static QString textFor(LiveSessionPhase phase, qint64 elapsedMs);
    [[nodiscard]] static Indicator indicatorFor(LiveSessionPhase phase);
    // The dot pulses only while capturing; the digits roll while capturing or
    // reconnecting. Neither moves off screen or under Reduce Motion.
    [[nodiscard]] static bool dotAnimates(LiveSessionPhase phase, bool isWindowOnScreen, bool reduceMotion);
    [[nodiscard]] static bool textAnimates(LiveSessionPhase phase, bool isWindowOnScreen, bool reduceMotion);

protected:
    bool event(QEvent *event) override;

private:
    void apply();

    LiveSessionPhase m_phase = LiveSessionPhase::idle;
    qint64 m_elapsedMs = 0;
    RecordingDot *m_dot;
    QWidget *m_reconnectMark;
    RollingClockText *m_text;
};
