#include "insights/LiveOutlineFollowingView.h"

#include "captions/CaptionStageJumpButton.h"
#include "kit/ScrollBarClearance.h"
#include "kit/SliderMoveScrollBar.h"
#include "kit/ViewEnvironment.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The scrolled column, opaque in the inspector's own colour: a scroll to a new point then
// moves what is drawn and paints only the strip that comes into view, where over a
// transparent column every frame would draw the whole column and what lies under it again.
class OutlineColumn final : public QWidget
{
public:
    OutlineColumn() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
    }
};

} // namespace

LiveOutlineFollowingView::LiveOutlineFollowingView(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_outline(new LiveOutlineView)
    , m_newPoints(new CaptionStageJumpButton(this))
{
    setObjectName(QStringLiteral("liveOutlineFollowing"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    auto *content = new OutlineColumn;
    content->setObjectName(QStringLiteral("live-outline-content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_outline->setShowsUpdated(true);
    contentLayout->addWidget(m_outline);
    // A point's worth of room below the last one.
    contentLayout->addSpacing(1);

    // Each frame of a scroll to a new point moves the slider alone.
    m_scroll->setVerticalScrollBar(new SliderMoveScrollBar(Qt::Vertical));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(content);
    new ScrollBarClearance(*m_scroll, *contentLayout);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);

    m_newPoints->setLabels(QStringLiteral("New points"), QStringLiteral("Show the newest outline point"),
                           QStringLiteral("Show new outline points"));
    connect(m_newPoints, &QAbstractButton::clicked, this,
            [this] { apply(m_following.setFollowingNewest(true)); });

    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LiveOutlineFollowingView::reportGeometry);
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // The outline grew under a reader who follows: back to the newest point.
        if (m_following.isFollowingNewest() && !isScrolling())
            scrollToNewest(false);
        reportGeometry();
    });
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        stopSpring();
        m_following.setScrollPhase(CaptionScrollPhase::tracking);
    });
    connect(bar, &QScrollBar::sliderReleased, this,
            [this] { m_following.setScrollPhase(CaptionScrollPhase::idle); });
    connect(m_outline, &LiveOutlineView::pointsBottomChanged, this, [this](int bottom) {
        m_following.setNewestBottom(m_outline->mapTo(m_scroll->widget(), QPoint(0, bottom)).y());
    });

    m_spring.setDuration(scrollMilliseconds);
    m_spring.setEasingCurve(QEasingCurve::OutCubic);
    m_spring.setStartValue(0.0);
    m_spring.setEndValue(1.0);
    connect(&m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The target is read on every frame: the rows may still be laid out.
        const double progress = value.toDouble();
        const int target = newestOffset();
        m_scroll->verticalScrollBar()->setValue(int(std::lround(m_springStart + (target - m_springStart) * progress)));
    });
    connect(&m_spring, &QVariantAnimation::finished, this, [this] {
        m_scroll->verticalScrollBar()->setValue(newestOffset());
        m_following.setScrollPhase(CaptionScrollPhase::idle);
        reportGeometry();
    });
    refreshNewPoints();
}

LiveOutlineFollowingView::~LiveOutlineFollowingView() = default;

void LiveOutlineFollowingView::setOutline(const LiveOutline &outline)
{
    if (m_current == outline)
        return;
    std::optional<LiveOutlinePoint> before;
    if (m_current && !m_current->points().empty())
        before = m_current->points().back();
    m_current = outline;
    m_outline->setOutline(outline);
    if (isVisible()) {
        // Laid out and sized now, so that the scroll below sees the new end and the column
        // is drawn once, at its new place.
        m_outline->layoutNow();
        QWidget *content = m_scroll->widget();
        if (QLayout *layout = content->layout())
            layout->activate();
        QCoreApplication::sendPostedEvents(content, QEvent::LayoutRequest);
    }
    std::optional<LiveOutlinePoint> now;
    if (!outline.points().empty())
        now = outline.points().back();
    apply(m_following.lastPointChanged(before, now));
    refreshNewPoints();
}

void LiveOutlineFollowingView::setOnJump(LiveOutlineView::JumpAction onJump)
{
    m_outline->setOnJump(std::move(onJump));
}

void LiveOutlineFollowingView::setFinishing(bool finishing)
{
    if (finishing == m_finishing)
        return;
    m_finishing = finishing;
    m_outline->setFinishing(finishing);
    apply(m_following.finishingChanged());
}

void LiveOutlineFollowingView::restart()
{
    stopSpring();
    m_following = LiveOutlineFollowing();
    m_current.reset();
    m_lastPosition.reset();
    refreshNewPoints();
}

int LiveOutlineFollowingView::newestOffset() const
{
    const bool hasTerms = m_current && !m_current->terms().empty();
    return int(std::lround(LiveOutlineFollowing::newestOffset(position(), hasTerms, m_following.newestBottom())));
}

CaptionScrollPosition LiveOutlineFollowingView::position() const
{
    const QWidget *content = m_scroll->widget();
    return CaptionScrollPosition{double(m_scroll->verticalScrollBar()->value()), double(content->height()),
                                 double(m_scroll->viewport()->height())};
}

void LiveOutlineFollowingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_outline->layoutNow();
    if (QLayout *content = m_scroll->widget()->layout())
        content->activate();
    m_lastPosition.reset();
    apply(m_following.appeared());
    placeNewPoints();
}

void LiveOutlineFollowingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNewPoints();
}

bool LiveOutlineFollowingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The reader takes over from a scroll under way.
        stopSpring();
        m_following.setScrollPhase(CaptionScrollPhase::interacting);
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        reportGeometry();
    return QWidget::eventFilter(watched, event);
}

void LiveOutlineFollowingView::apply(LiveOutlineFollowing::Scroll scroll)
{
    switch (scroll) {
    case LiveOutlineFollowing::Scroll::none:
        break;
    case LiveOutlineFollowing::Scroll::animated:
        scrollToNewest(true);
        break;
    case LiveOutlineFollowing::Scroll::immediate:
        scrollToNewest(false);
        break;
    }
    refreshNewPoints();
}

void LiveOutlineFollowingView::scrollToNewest(bool animated)
{
    if (!m_current || m_current->points().empty())
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (!animated || ViewEnvironment::of(this).reduceMotion() || !isVisible()) {
        stopSpring();
        bar->setValue(newestOffset());
        return;
    }
    if (isScrolling())
        return; // the running scroll reads the newest target on each frame
    m_springStart = bar->value();
    m_following.setScrollPhase(CaptionScrollPhase::animating);
    m_spring.start();
}

void LiveOutlineFollowingView::stopSpring()
{
    if (!isScrolling())
        return;
    m_spring.stop();
    m_following.setScrollPhase(CaptionScrollPhase::idle);
}

void LiveOutlineFollowingView::reportGeometry()
{
    const CaptionScrollPosition now = position();
    if (m_lastPosition == now)
        return;
    const std::optional<CaptionScrollPosition> previous = std::exchange(m_lastPosition, now);
    if (!previous)
        return;
    apply(m_following.geometryChanged(*previous, now));
}

void LiveOutlineFollowingView::refreshNewPoints()
{
    // Asked on every frame of a scroll: the button is placed again only when it comes or
    // goes (a resize places it too), as measuring it is most of what a frame would cost here.
    const bool present = m_following.showsNewPoints();
    if (present == m_newPoints->isPresent() && m_newPointsPlaced)
        return;
    m_newPoints->setPresent(present);
    placeNewPoints();
}

void LiveOutlineFollowingView::placeNewPoints()
{
    const QSize size = m_newPoints->sizeHint();
    m_newPointsPlaced = true;
    m_newPoints->setGeometry((width() - size.width()) / 2,
                             height() - newPointsBottomMargin - size.height() + CaptionStageJumpButton::shadowMargin,
                             size.width(), size.height());
    m_newPoints->raise();
}
