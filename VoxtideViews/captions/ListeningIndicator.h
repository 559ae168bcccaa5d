#pragma once

#include "shell/LiveSessionPhase.h"

#include <QString>
#include <QWidget>

class BreathingOpacity;

// What an empty live caption list shows for the session's phase: one line of a symbol and
// a text in the title-3 font and the secondary label colour, centred in all the space it
// is given. While the session listens ("Listening…") the line breathes, unless Reduce
// Motion is on or the window is off screen. It takes no clicks, so the list under it
// stays usable. Main thread only.
class ListeningIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListeningIndicator)

public:
    // The line of one phase.
    struct Content
    {
        QString text;
        QString symbol;
        bool breathes = false;

        friend bool operator==(const Content &, const Content &) = default;
    };
    [[nodiscard]] static Content content(LiveSessionPhase phase);

    explicit ListeningIndicator(QWidget *parent = nullptr);
    ~ListeningIndicator() override;

    void setPhase(LiveSessionPhase phase);
    [[nodiscard]] LiveSessionPhase phase() const { return m_phase; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString symbol() const;
    // Whether the line breathes now: its phase breathes, motion is allowed and the window
    // is on screen.
    [[nodiscard]] bool isBreathing() const;
    // The line's opacity at this moment (1 while it does not breathe).
    [[nodiscard]] double lineOpacity() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Line;

    void refresh();
    // Sizes the line to its text and centres it.
    void placeLine();

    LiveSessionPhase m_phase = LiveSessionPhase::idle;
    Line *m_line;
    BreathingOpacity *m_breathing;
};
