/*
 * Drives one restartable animation from 0 to 1 and asks the watched widget to repaint at each
 * value; the widget reads progress() back while it paints, and finished() follows whether the run
 * ends by itself or through stop().
 */
#include "insights/MindMapCollapseTransition.h"

#include "kit/ShellAnimation.h"
#include "kit/ViewEnvironment.h"

#include <QVariantAnimation>
#include <QWidget>

MindMapCollapseTransition::MindMapCollapseTransition(QWidget &view)
    : QObject(&view)
    , m_view(view)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { m_view.update(); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_view.update();
        Q_EMIT finished();
    });
}

MindMapCollapseTransition::~MindMapCollapseTransition() = default;

void MindMapCollapseTransition::start()
{
    m_animation->stop();
    ShellAnimation::forCollapse(ViewEnvironment::of(&m_view).reduceMotion()).applyTo(*m_animation);
    m_animation->start();
}

void MindMapCollapseTransition::stop()
{
    if (!isRunning())
        return;
    m_animation->stop();
    m_view.update();
    // An animation stopped midway does not emit its own finished(), so listeners are told here.
    Q_EMIT finished();
}

bool MindMapCollapseTransition::isRunning() const
{
    // Paused counts: a test holds it still to read it.
    return m_animation->state() != QAbstractAnimation::Stopped;
}

double MindMapCollapseTransition::progress() const
{
    // After a stop midway the animation still holds its last value, say 0.4; reporting 1 makes the
    // view paint its end state.
    return isRunning() ? m_animation->currentValue().toDouble() : 1.0;
}
