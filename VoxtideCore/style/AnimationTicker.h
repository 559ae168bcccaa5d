#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// One schedule of the process's single frame clock. Every animation of the windows runs on
// that clock: the indicators on the frame schedule, the caret on the blink schedule, and
// what moves (glides, fades, Qt's own animations once `driveAnimations` has run) on the
// motion schedule. The clock keeps one timer, armed for the next tick that any schedule
// with a subscriber wants and idle while none has one, and delivers every schedule that is
// due on the same timer event, the slower schedules first; so whatever changes on a tick
// reaches the screen in one repaint per window. Main thread only.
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

    // The time of a test: while one lives, the clock reads it instead of the system's, never
    // arms its timer, and ticks only when the test moves the time on.
    class ManualTime final
    {
    public:
        explicit ManualTime(const QDateTime &start);
        ~ManualTime();
        ManualTime(const ManualTime &) = delete;
        ManualTime &operator=(const ManualTime &) = delete;

        // Delivers the ticks due by `date` (each due schedule once, at its last tick by then),
        // as the timer would when it fires then.
        void advanceTo(const QDateTime &date);
        void advanceBy(qint64 milliseconds);
        [[nodiscard]] QDateTime now() const;
    };

    // The frame schedule (15 ticks a second), the caret blink schedule and the motion
    // schedule (30 a second), shared by every view of the process as the schedules
    // themselves are.
    [[nodiscard]] static AnimationTicker &frames();
    [[nodiscard]] static AnimationTicker &caretBlink();
    [[nodiscard]] static AnimationTicker &motion();

    // The clock's present: the system's, or a test's.
    [[nodiscard]] static QDateTime now();
    // The instant the clock waits for; none while no schedule has a subscriber.
    [[nodiscard]] static std::optional<QDateTime> nextTickDate();

    // From here on Qt's animations of the calling thread (QVariantAnimation, the style's
    // fades) advance on the motion schedule instead of Qt's own timer of 60 a second, and only
    // while one runs. Once per process; later calls, and calls off the main thread, do
    // nothing.
    static void driveAnimations();

    // `onTick` runs with the tick's date until the subscription ends or `context` is
    // destroyed.
    [[nodiscard]] Subscription subscribe(QObject *context, std::function<void(const QDateTime &)> onTick);

    [[nodiscard]] int subscriberCount() const { return m_subscribers; }
    [[nodiscard]] double interval() const { return m_interval; }

Q_SIGNALS:
    void ticked(const QDateTime &tickDate);

private:
    class Clock;
    explicit AnimationTicker(double interval);
    ~AnimationTicker() override;

    void release();

    double m_interval;
    int m_subscribers = 0;
    // The next instant this schedule is delivered, while it has subscribers.
    QDateTime m_nextTick;
};
