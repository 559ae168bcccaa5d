#include "style/AnimationTicker.h"

#include "style/AnimationClock.h"

#include <algorithm>
#include <utility>

AnimationTicker::Subscription::Subscription(AnimationTicker *ticker, QMetaObject::Connection connection)
    : m_ticker(ticker)
    , m_connection(std::move(connection))
{
}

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
    if (AnimationTicker *ticker = std::exchange(m_ticker, nullptr))
        ticker->release();
}

AnimationTicker::AnimationTicker(double interval, QObject *parent)
    : QObject(parent)
    , m_interval(interval)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimationTicker::fire);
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

AnimationTicker::Subscription AnimationTicker::subscribe(QObject *context,
                                                         std::function<void(const QDateTime &)> onTick)
{
    QMetaObject::Connection connection = connect(this, &AnimationTicker::ticked, context, std::move(onTick));
    if (m_subscribers++ == 0)
        armForNextTick();
    return Subscription(this, std::move(connection));
}

void AnimationTicker::release()
{
    if (m_subscribers > 0 && --m_subscribers == 0)
        m_timer.stop();
}

void AnimationTicker::armForNextTick()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_nextTick = AnimationClock::nextTick(m_interval, now);
    m_timer.start(static_cast<int>(std::max<qint64>(0, now.msecsTo(m_nextTick))));
}

void AnimationTicker::fire()
{
    const QDateTime tick = m_nextTick;
    armForNextTick();
    Q_EMIT ticked(tick);
}
