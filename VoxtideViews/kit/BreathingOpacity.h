#pragma once

#include "style/AnimationTicker.h"

#include <QObject>

class OnScreenActivity;
class QGraphicsOpacityEffect;
class QWidget;

// Makes a view breathe: while active its opacity follows the shared frame schedule
// between 0.45 and 1.00 with a period of 3.2 s; inactive, the view is left as it is.
// Owned by the view it is applied to.
class BreathingOpacity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BreathingOpacity)

public:
    explicit BreathingOpacity(QWidget &content);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    // The content's opacity now: 1 when no effect is applied.
    [[nodiscard]] double opacity() const;
    void showTick(const QDateTime &tick);

private:
    QWidget &m_content;
    bool m_active = false;
    QGraphicsOpacityEffect *m_effect = nullptr; // owned by the content while applied
    AnimationTicker::Subscription m_ticks;
    OnScreenActivity *m_activity;
};
