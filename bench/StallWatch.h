#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Watches the main thread's event loop: a 1 ms timer notes the longest wait between
// two of its turns.
class StallWatch final
{
public:
    StallWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { turn(); });
        m_clock.start();
        m_ticker.start();
    }

    // The longest wait so far, the one still running included, in milliseconds.
    [[nodiscard]] double longestMs()
    {
        turn();
        return double(m_longestNs) / 1e6;
    }
    [[nodiscard]] qint64 elapsedMs() const { return m_clock.elapsed(); }
    [[nodiscard]] qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }

private:
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastTurnNs);
        m_lastTurnNs = now;
    }

    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastTurnNs = 0;
    qint64 m_longestNs = 0;
};
