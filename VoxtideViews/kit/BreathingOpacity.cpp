/*
 * Fades a widget in and out through a graphics opacity effect that exists only while breathing is
 * on. setActive() installs or removes the effect and tells the on-screen activity whether it is
 * wanted; the activity's callback subscribes to the frame ticks or drops them, and each tick
 * reaches the effect through showTick().
 */
#include "kit/BreathingOpacity.h"

#include "kit/OnScreenActivity.h"
#include "style/AnimationClock.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

BreathingOpacity::BreathingOpacity(QWidget &content)
    : QObject(&content)
    , m_content(content)
    , m_activity(new OnScreenActivity(content, [this](bool running) {
        if (running)
            m_ticks = AnimationTicker::frames().subscribe(this, [this](const QDateTime &tick) { showTick(tick); });
        else
            m_ticks.reset();
    }))
{
}

void BreathingOpacity::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        m_effect = new QGraphicsOpacityEffect(&m_content);
        m_content.setGraphicsEffect(m_effect); // takes ownership
        // Replaces the effect's default opacity of 0.7 at once, rather than at the first tick.
        showTick(QDateTime::currentDateTimeUtc());
    } else {
        m_content.setGraphicsEffect(nullptr); // deletes the effect
        m_effect = nullptr;
    }
    m_activity->setWanted(active);
}

double BreathingOpacity::opacity() const
{
    return m_effect != nullptr ? m_effect->opacity() : 1.0;
}

void BreathingOpacity::showTick(const QDateTime &tick)
{
    if (m_effect != nullptr)
        m_effect->setOpacity(AnimationClock::breathingOpacity(AnimationClock::referenceSeconds(tick)));
}
