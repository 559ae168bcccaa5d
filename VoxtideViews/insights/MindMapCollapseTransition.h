#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

// How the mind map's outline and canvas show a branch opening or closing: a progress from 0
// to 1 along the collapse spring (an ease-in-out of 0.15 s under Reduce Motion, read from the
// view's environment when it starts), each step of which repaints the view. Without one
// under way the progress is 1.
//
// Main thread only; the view owns it.
class MindMapCollapseTransition final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindMapCollapseTransition)

public:
    explicit MindMapCollapseTransition(QWidget &view);
    ~MindMapCollapseTransition() override;

    // From the start again, whatever was under way.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const;
    // Where it stands: 0 at the start, 1 at the end (a spring passes a little beyond it).
    [[nodiscard]] double progress() const;

    // The animation itself, for a test to drive on a manual clock.
    [[nodiscard]] QVariantAnimation &animation() const { return *m_animation; }

Q_SIGNALS:
    void finished();

private:
    QWidget &m_view;
    QVariantAnimation *m_animation;
};
