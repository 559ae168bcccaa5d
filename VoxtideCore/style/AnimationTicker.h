#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// The shared timer of one animation schedule. It runs only while someone holds a
// subscription, and delivers every tick to all of them at the schedule's instants
// (AnimationClock::nextTick), so indicators on screen redraw together and inactive
// ones cost nothing. Main thread only.
class AnimationTicker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimationTicker)

public:
    // Ends the delivery when destroyed or reset.
    class Subscription final
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription();

        void reset();
        [[nodiscard]] bool isActive() const { return m_ticker != nullptr; }

    private:
        friend class AnimationTicker;
        Subscription(AnimationTicker *ticker, QMetaObject::Connection connection);

        QPointer<AnimationTicker> m_ticker;
        QMetaObject::Connection m_connection;
    };

    explicit AnimationTicker(double interval, QObject *parent = nullptr);

    // The frame schedule (15 ticks a second) and the caret blink schedule, shared by
    // every view of the process as the schedules themselves are.
    [[nodiscard]] static AnimationTicker &frames();
    [[nodiscard]] static AnimationTicker &caretBlink();

    // `onTick` runs with the tick's date until the subscription ends or `context` is
    // destroyed.
    [[nodiscard]] Subscription subscribe(QObject *context, std::function<void(const QDateTime &)> onTick);

    [[nodiscard]] int subscriberCount() const { return m_subscribers; }

Q_SIGNALS:
    void ticked(const QDateTime &tickDate);

private:
    void release();
    void armForNextTick();
    void fire();

    double m_interval;
    int m_subscribers = 0;
    QDateTime m_nextTick;
    QTimer m_timer;
};
