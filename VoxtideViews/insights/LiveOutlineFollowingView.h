#pragma once

#include "insights/LiveOutlineFollowing.h"
#include "insights/LiveOutlineView.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class CaptionStageJumpButton;
class QScrollArea;

// The live outline in the inspector while a session runs: the outline in a scroll view that
// keeps the newest point in view. Scrolling up away from it stops following (as the live
// captions do); points that arrive then raise "New points", which scrolls back down and
// follows again, as does scrolling back down to the newest point.
//
// What following means is LiveOutlineFollowing's; this view reports the scroll view's
// geometry to it and makes the scrolls it asks for. Main thread only.
class LiveOutlineFollowingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveOutlineFollowingView)

public:
    // How long the scroll to the newest point takes, when it is animated.
    static constexpr int scrollMilliseconds = 350;
    // "New points" stands this far above the bottom edge.
    static constexpr int newPointsBottomMargin = 12;

    explicit LiveOutlineFollowingView(QWidget *parent = nullptr);
    ~LiveOutlineFollowingView() override;

    void setOutline(const LiveOutline &outline);
    // None: the points cannot be tapped.
    void setOnJump(LiveOutlineView::JumpAction onJump);
    void setFinishing(bool finishing);
    // Starts afresh for an outline that comes on screen again: following, nothing unseen,
    // no measured bottom.
    void restart();

    [[nodiscard]] const LiveOutlineFollowing &following() const { return m_following; }
    [[nodiscard]] LiveOutlineView &outlineView() const { return *m_outline; }
    [[nodiscard]] QScrollArea &scrollArea() const { return *m_scroll; }
    [[nodiscard]] CaptionStageJumpButton &newPointsButton() const { return *m_newPoints; }
    // A scroll to the newest point is under way.
    [[nodiscard]] bool isScrolling() const { return m_spring.state() == QAbstractAnimation::Running; }
    // The scroll offset that shows the newest point.
    [[nodiscard]] int newestOffset() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(LiveOutlineFollowing::Scroll scroll);
    void scrollToNewest(bool animated);
    void stopSpring();
    void reportGeometry();
    void refreshNewPoints();
    void placeNewPoints();
    [[nodiscard]] CaptionScrollPosition position() const;

    LiveOutlineFollowing m_following;
    std::optional<LiveOutline> m_current;
    QScrollArea *m_scroll;
    LiveOutlineView *m_outline;
    CaptionStageJumpButton *m_newPoints;
    QVariantAnimation m_spring;
    int m_springStart = 0;
    std::optional<CaptionScrollPosition> m_lastPosition;
    bool m_finishing = false;
    bool m_newPointsPlaced = false;
};
