/*
 * Delivers the ticks of several schedules from one single-shot timer. The first subscription to a
 * schedule plans its next tick and arms the timer for the earliest tick wanted; when the timer
 * fires, the due schedules are planned onwards, emit their tick, and the timer is armed again. The
 * last release arms it anew without that schedule. A manual time takes the system clock's place in
 * the same path but keeps the timer stopped, so ticks then come from explicit advances. Qt's own
 * animations can join through a driver that subscribes to the motion schedule.
 */
#include "style/AnimationTicker.h"

#include "style/AnimationClock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

// The one timer behind every schedule.
class AnimationTicker::Clock final
{
public:
    static Clock &shared()
    {
        static Clock clock;
        return clock;
    }

    [[nodiscard]] QDateTime now() const { return m_manualNow ? *m_manualNow : QDateTime::currentDateTimeUtc(); }

    void add(AnimationTicker &schedule)
    {
        // Slower schedules first: a view that both pulses and moves hears of the pulse before
        // the motion frame that draws both.
        const auto at = std::ranges::find_if(m_schedules, [&](const AnimationTicker *other) {
            // Stops at the first shorter interval: 1/15 goes between 0.6 and 1/30, and an equal
            // interval goes after those already listed.
            return other->m_interval < schedule.m_interval;
        });
        m_schedules.insert(at, &schedule);
    }
    void remove(AnimationTicker &schedule) { std::erase(m_schedules, &schedule); }

    void started(AnimationTicker &schedule)
    {
        // The planned tick is not kept up while nobody subscribes, so it is renewed before arm()
        // reads it.
        schedule.m_nextTick = AnimationClock::nextTick(schedule.m_interval, now());
        arm();
    }

    // Waits for the earliest tick a schedule with subscribers wants, or for nothing.
    void arm()
    {
        m_armedFor = std::nullopt;
        const QDateTime present = now();
        // A planned tick is at most one rounded interval ahead. For 1/30 s, ticks lie 33 or 34 ms
        // apart and the limit below is 33 + 1, so a wait of 35 ms or more means that the clock
        // went back.
        for (AnimationTicker *schedule : m_schedules) {
            if (schedule->m_subscribers == 0)
                continue;
            // A clock set back leaves a tick far ahead: the schedule starts again from now.
            if (present.msecsTo(schedule->m_nextTick) > qint64(schedule->m_interval * 1000) + 1)
                schedule->m_nextTick = AnimationClock::nextTick(schedule->m_interval, present);
            if (!m_armedFor || schedule->m_nextTick < *m_armedFor)
                m_armedFor = schedule->m_nextTick;
        }
        // Under a manual time m_armedFor keeps its value, so nextTickDate() still reports the tick
        // although no timer waits for it.
        if (!m_armedFor || m_manualNow) {
            m_timer.stop();
            return;
        }
        // A tick that is already past gives a wait of zero, not a negative one.
        m_timer.start(int(std::max<qint64>(0, present.msecsTo(*m_armedFor))));
    }

    // Delivers every schedule that is due by now, each at its last tick by then.
    void fire()
    {
        QDateTime present = now();
        // A timer that fires a little early is still the tick it was armed for.
        if (m_armedFor && present < *m_armedFor && !m_manualNow)
            present = *m_armedFor;
        // Collected before delivery, because a slot that uses a schedule for the first time
        // inserts it into m_schedules.
        std::vector<QPointer<AnimationTicker>> due;
        for (AnimationTicker *schedule : m_schedules) {
            if (schedule->m_subscribers > 0 && schedule->m_nextTick <= present)
                due.emplace_back(schedule);
        }
        // Planned before the first slot runs: a slot that subscribes or releases may call arm(),
        // which must not find the tick being delivered now. Missed ticks are not made up: a motion
        // tick due 33 ms after the epoch but served at 100 ms is delivered once, dated 100, and
        // the next is planned for 133.
        for (const QPointer<AnimationTicker> &schedule : due)
            schedule->m_nextTick = AnimationClock::nextTick(schedule->m_interval, present);
        for (const QPointer<AnimationTicker> &schedule : due) {
            // Checked again, since an earlier slot may have ended the last subscription of this
            // schedule.
            if (schedule && schedule->m_subscribers > 0)
                Q_EMIT schedule->ticked(AnimationClock::lastTick(schedule->m_interval, present));
        }
        arm();
    }

    // A new source of time: every schedule plans again from its present.
    void setTimeSource(std::optional<QDateTime> manualNow)
    {
        m_manualNow = std::move(manualNow);
        for (AnimationTicker *schedule : m_schedules) {
            if (schedule->m_subscribers > 0)
                schedule->m_nextTick = AnimationClock::nextTick(schedule->m_interval, now());
        }
        arm();
    }

    void moveManualNowTo(const QDateTime &date)
    {
        if (m_manualNow && date > *m_manualNow)
            m_manualNow = date;
    }

    [[nodiscard]] std::optional<QDateTime> armedFor() const { return m_armedFor; }

private:
    Clock()
    {
        // The wait differs from tick to tick, so fire() arms the timer afresh each time.
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }

    // Not owned: each schedule adds itself when constructed and removes itself when destroyed.
    std::vector<AnimationTicker *> m_schedules;
    QTimer m_timer;
    std::optional<QDateTime> m_armedFor;
    std::optional<QDateTime> m_manualNow;
};

namespace {

// Qt's animations of a thread, advanced on the motion schedule while any of them runs.
class MotionScheduleDriver final : public QAnimationDriver
{
public:
    using QAnimationDriver::QAnimationDriver;

    [[nodiscard]] qint64 elapsed() const override
    {
        if (!isRunning())
            return 0;
        // Never backwards, whatever the system's clock does.
        m_elapsed = std::max(m_elapsed, m_startedAt.msecsTo(AnimationTicker::now()));
        return m_elapsed;
    }

protected:
    void start() override
    {
        // Set before the base class marks the driver as running, because from then on elapsed()
        // reads both values.
        m_startedAt = AnimationTicker::now();
        m_elapsed = 0;
        QAnimationDriver::start();
        m_ticks = AnimationTicker::motion().subscribe(this, [this](const QDateTime &) { advance(); });
    }

    void stop() override
    {
        // Ends the ticks first, so that none advances a stopped driver.
        m_ticks.reset();
        QAnimationDriver::stop();
    }

private:
    QDateTime m_startedAt;
    mutable qint64 m_elapsed = 0;
    AnimationTicker::Subscription m_ticks;
};

} // namespace

AnimationTicker::Subscription::Subscription(AnimationTicker *ticker, QMetaObject::Connection connection)
    : m_ticker(ticker)
    , m_connection(std::move(connection))
{
}

// The source is left empty, so its destructor gives nothing back and the subscriber is counted
// down once.
AnimationTicker::Subscription::Subscription(Subscription &&other) noexcept
    : m_ticker(std::exchange(other.m_ticker, nullptr))
    , m_connection(std::exchange(other.m_connection, {}))
{
}

AnimationTicker::Subscription &AnimationTicker::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        reset();
        m_ticker = std::exchange(other.m_ticker, nullptr);
        m_connection = std::exchange(other.m_connection, {});
    }
    return *this;
}

AnimationTicker::Subscription::~Subscription()
{
    reset();
}

void AnimationTicker::Subscription::reset()
{
    QObject::disconnect(m_connection);
    // Clearing the pointer makes a second reset harmless to the count, and a ticker destroyed
    // earlier reads as null here.
    if (AnimationTicker *ticker = std::exchange(m_ticker, nullptr))
        ticker->release();
}

AnimationTicker::ManualTime::ManualTime(const QDateTime &start)
{
    Clock::shared().setTimeSource(start);
}

AnimationTicker::ManualTime::~ManualTime()
{
    Clock::shared().setTimeSource(std::nullopt);
}

void AnimationTicker::ManualTime::advanceTo(const QDateTime &date)
{
    Clock &clock = Clock::shared();
    clock.moveManualNowTo(date);
    clock.fire();
}

void AnimationTicker::ManualTime::advanceBy(qint64 milliseconds)
{
    advanceTo(now().addMSecs(milliseconds));
}

QDateTime AnimationTicker::ManualTime::now() const
{
    return Clock::shared().now();
}

AnimationTicker::AnimationTicker(double interval)
    : m_interval(interval)
{
    // The clock is fully constructed inside this call, before the ticker is. Static tickers are
    // therefore destroyed ahead of it and can still remove themselves.
    Clock::shared().add(*this);
}

AnimationTicker::~AnimationTicker()
{
    Clock::shared().remove(*this);
}

AnimationTicker &AnimationTicker::frames()
{
    static AnimationTicker ticker(AnimationClock::frameInterval);
    return ticker;
}

AnimationTicker &AnimationTicker::caretBlink()
{
    static AnimationTicker ticker(AnimationClock::caretBlinkInterval);
    return ticker;
}

AnimationTicker &AnimationTicker::motion()
{
    static AnimationTicker ticker(AnimationClock::motionFrameInterval);
    return ticker;
}

QDateTime AnimationTicker::now()
{
    return Clock::shared().now();
}

std::optional<QDateTime> AnimationTicker::nextTickDate()
{
    return Clock::shared().armedFor();
}

void AnimationTicker::driveAnimations()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread())
        return;
    static MotionScheduleDriver *driver = nullptr;
    if (driver != nullptr)
        return;
    driver = new MotionScheduleDriver;
    driver->install();
    // Gone as the application begins to go, while the thread can still hand an animation
    // that runs to Qt's own timer.
    qAddPostRoutine([] { delete std::exchange(driver, nullptr); });
}

AnimationTicker::Subscription AnimationTicker::subscribe(QObject *context,
                                                         std::function<void(const QDateTime &)> onTick)
{
    // Destroying the context ends the calls but not the count; the schedule keeps its subscriber
    // until the subscription is reset or destroyed.
    QMetaObject::Connection connection = connect(this, &AnimationTicker::ticked, context, std::move(onTick));
    // The count rises before started() runs, because arm() skips schedules without subscribers.
    if (m_subscribers++ == 0)
        Clock::shared().started(*this);
    return Subscription(this, std::move(connection));
}

void AnimationTicker::release()
{
    if (m_subscribers > 0 && --m_subscribers == 0)
        Clock::shared().arm();
}
