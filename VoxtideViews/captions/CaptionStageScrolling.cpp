#include "captions/CaptionStageViewPrivate.h"
#include "kit/OnScreenActivity.h"
#include "kit/ViewEnvironment.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

// The position of a critically damped spring released at rest, as a share of the way to
// its target, reaching exactly 1 at the end of the animation.
qreal CaptionStageView::Private::springProgress(qreal progress)
{
    const double omega = 2 * std::numbers::pi / springResponseSeconds;
    const double duration = springMilliseconds / 1000.0;
    const auto rest = [omega](double t) { return 1 - (1 + omega * t) * std::exp(-omega * t); };
    return rest(progress * duration) / rest(duration);
}

void CaptionStageView::Private::viewportResized()
{
    if (columnWidth() != measuredWidth) {
        measuredWidth = columnWidth();
        layout.invalidateAll();
    }
    relayout();
    // A following list keeps its newest row in view when the stage changes size.
    if (shown && following && isLive())
        scrollToBottom();
    placeJumpButton();
}

void CaptionStageView::Private::moveDrawn(int dy)
{
    QWidget *viewport = list->viewport();
    const QRect all = viewport->rect();
    // A part moved alone leaves the viewport's own children where they stand.
    if (viewport->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        viewport->scroll(0, dy);
        return;
    }
    // The widgets over the viewport, in its coordinates: those above each level of its way
    // up to the window come after that level among its parent's children. `toViewport` maps
    // the level's parent's coordinates to the viewport's.
    QWidget *window = viewport->window();
    std::vector<QRect> over;
    QPoint toViewport;
    for (QWidget *level = viewport; level != window && level->parentWidget(); level = level->parentWidget()) {
        toViewport -= level->pos();
        const QObjectList &siblings = level->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            if (!siblings.at(i)->isWidgetType())
                continue;
            const auto *sibling = static_cast<const QWidget *>(siblings.at(i));
            if (sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect rect = sibling->geometry().translated(toViewport);
            if (rect.intersects(all))
                over.push_back(rect);
        }
    }
    if (over.empty()) {
        viewport->scroll(0, dy);
        return;
    }
    // Every frame of a glide finds the same widgets in the same places: the part clear of
    // them is worked out again only when they or the viewport changed.
    if (drawnMoveParts.size != all.size() || drawnMoveParts.over != over) {
        const QRegion clear = QRegion(all).subtracted([&over] {
            QRegion region;
            for (const QRect &rect : over)
                region += rect;
            return region;
        }());
        QRect moved;
        for (const QRect &part : clear) {
            if (qint64(part.width()) * part.height() > qint64(moved.width()) * moved.height())
                moved = part;
        }
        drawnMoveParts = {all.size(), std::move(over), moved, QRegion(all).subtracted(moved)};
    }
    if (drawnMoveParts.moved.height() <= std::abs(dy)) {
        viewport->update();
        return;
    }
    viewport->scroll(0, dy, drawnMoveParts.moved);
    viewport->update(drawnMoveParts.rest);
}

void CaptionStageView::Private::relayout(bool repaint)
{
    measureVisibleRows();
    if (repaint)
        list->viewport()->update();
    rangeChanged();
}

void CaptionStageView::Private::rangeChanged()
{
    QScrollBar *bar = list->verticalScrollBar();
    bar->setPageStep(list->viewport()->height());
    bar->setSingleStep(24);
    bar->setRange(0, maximumOffset());
    reportGeometry();
}

void CaptionStageView::Private::rowsChanged(qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, layout.rowCount() - 1);
    if (first > last) {
        layout.invalidate(first, last);
        relayout();
        return;
    }
    QWidget *viewport = list->viewport();
    const int offset = list->verticalScrollBar()->value();
    const int top = layout.top(first);
    const int bottom = layout.top(last) + layout.height(last);
    layout.invalidate(first, last);
    measureVisibleRows();
    if (list->verticalScrollBar()->value() != offset || layout.top(first) != top) {
        viewport->update(); // rows above them moved as they were measured
    } else {
        // Marked before the list scrolls to its new end below: a scroll moves what is drawn
        // and what waits to be drawn alike, so only the rows that changed, and those under
        // them when their height did, are drawn again, where they are drawn just now (off
        // their places while rows glide).
        const int newBottom = layout.top(last) + layout.height(last);
        const int areaBottom = newBottom == bottom ? newBottom : std::max(bottom, layout.contentHeight());
        viewport->update(drawnArea(QRect(0, top, viewport->width(), areaBottom - top)));
    }
    rangeChanged();
}

void CaptionStageView::Private::rowsRepainted(qsizetype first, qsizetype last)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, layout.rowCount() - 1);
    if (first > last)
        return;
    const int top = layout.top(first);
    const int bottom = layout.top(last) + layout.height(last);
    list->viewport()->update(drawnArea(QRect(0, top, list->viewport()->width(), bottom - top)));
}

bool CaptionStageView::Private::measureVisibleRows()
{
    if (measuring || !q.isVisible())
        return false;
    measuring = true;
    QScrollBar *bar = list->verticalScrollBar();
    const int contentBefore = layout.contentHeight();
    const qsizetype count = layout.rowCount();
    // New rows come into view at the top when the list moves up: rows above the first
    // measured one change the place of everything below them, which the offset makes up
    // for so that what was on screen stays put.
    for (int pass = 0; pass < 4; ++pass) {
        const int offset = bar->value();
        const int bottom = offset + list->viewport()->height();
        const std::optional<qsizetype> first = layout.rowAt(offset);
        std::optional<qsizetype> anchor;
        qsizetype last = first.value_or(count);
        for (; last < count && layout.top(last) < bottom; ++last) {
            if (!anchor && layout.isMeasured(last))
                anchor = last;
        }
        const int anchorTop = anchor ? layout.top(*anchor) : 0;
        bool changed = false;
        for (qsizetype row = first.value_or(count); row < last; ++row)
            changed = layout.measure(row) || changed;
        if (!changed)
            break;
        if (anchor && layout.top(*anchor) != anchorTop) {
            bar->setRange(0, maximumOffset());
            bar->setValue(offset + layout.top(*anchor) - anchorTop);
        }
    }
    measuring = false;
    return layout.contentHeight() != contentBefore;
}

void CaptionStageView::Private::scrolled()
{
    if (measureVisibleRows())
        list->verticalScrollBar()->setRange(0, maximumOffset());
    reportGeometry();
}

void CaptionStageView::Private::reportGeometry()
{
    if (!shown)
        return;
    const CaptionScrollPosition position{double(list->verticalScrollBar()->value()), double(layout.contentHeight()),
                                         double(list->viewport()->height())};
    if (lastPosition == position)
        return;
    const std::optional<CaptionScrollPosition> previous = std::exchange(lastPosition, position);
    if (!previous)
        return;
    if (isLive())
        liveGeometryChanged(*previous, position);
    else
        playbackGeometryChanged(*previous, position);
    if (idleResume) {
        idleResume->offsetChanged(previous->offset, position.offset, now());
        refreshIdleResume();
    }
}

void CaptionStageView::Private::liveGeometryChanged(const CaptionScrollPosition &previous,
                                                    const CaptionScrollPosition &position)
{
    const bool proposal = position.reconcile(previous, following);
    bool result = following;
    const bool readerMoved = readerScroll.scrolling || !readerScroll.reportsPhases;
    if (proposal != following) {
        if (proposal)
            result = readerMoved;
        else
            result = !(readerMoved || now() - readerScroll.endedAt < readerScrollGrace);
    }
    setFollowing(result);

    // New captions grew the list under a following reader: back to the end at once.
    if (following && growthLeavesEnd(previous, position))
        scrollToBottom();
}

bool CaptionStageView::growthLeavesEnd(const CaptionScrollPosition &previous, const CaptionScrollPosition &position)
{
    const double end = position.contentHeight < position.viewportHeight
                           ? -CaptionScrollPosition::jitter
                           : position.contentHeight - position.viewportHeight - CaptionScrollPosition::jitter;
    return position.contentHeight - previous.contentHeight > CaptionScrollPosition::jitter && position.offset < end;
}

void CaptionStageView::Private::playbackGeometryChanged(const CaptionScrollPosition &previous,
                                                        const CaptionScrollPosition &position)
{
    if (!mode.currentPairID || scrollPhase == CaptionScrollPhase::animating || now() < ignoresScrollUntil)
        return;
    setFollowing(position.keepsFollowing(previous, following));
}

void CaptionStageView::Private::setPhase(CaptionScrollPhase phase)
{
    if (phase == scrollPhase)
        return;
    scrollPhase = phase;
    readerScroll.phaseChanged(phase, now());
    if (idleResume) {
        idleResume->phaseChanged(phase, now());
        refreshIdleResume();
    }
}

void CaptionStageView::Private::readerScrolls(CaptionScrollPhase phase)
{
    if (isReaderScrolling(phase))
        stopSpring();
    setPhase(phase);
}

void CaptionStageView::Private::wheel(const QWheelEvent &event)
{
    switch (event.phase()) {
    case Qt::ScrollBegin:
    case Qt::ScrollUpdate:
        wheelSettle.stop();
        readerScrolls(CaptionScrollPhase::interacting);
        break;
    case Qt::ScrollMomentum:
        wheelSettle.stop();
        readerScrolls(CaptionScrollPhase::decelerating);
        break;
    case Qt::ScrollEnd:
        wheelSettle.stop();
        readerScrolls(CaptionScrollPhase::idle);
        break;
    case Qt::NoScrollPhase:
        readerScrolls(CaptionScrollPhase::interacting);
        wheelSettle.start();
        break;
    }
}

void CaptionStageView::Private::setFollowing(bool value)
{
    if (value == following)
        return;
    following = value;
    Q_EMIT q.followingLatestChanged(value);
    followingChanged();
}

void CaptionStageView::Private::followingChanged()
{
    if (idleResume) {
        idleResume->setFollowing(following, now());
        refreshIdleResume();
    }
    refreshJumpButton();
    if (following && shown) {
        // Following again forgets the reader's last scroll: it was not this one.
        readerScroll.endedAt = CaptionReaderScroll::distantPast;
        scrollToFollowTarget(true);
    }
}

void CaptionStageView::Private::scrollToFollowTarget(bool animated)
{
    if (isLive()) {
        scrollTo([this]() -> std::optional<int> { return maximumOffset(); }, animated);
    } else if (mode.currentPairID) {
        ignoresScrollUntil = now() + playbackIgnoreWindow;
        scrollToCentre(*mode.currentPairID, animated);
    }
}

void CaptionStageView::Private::scrollToBottom()
{
    scrollTo([this]() -> std::optional<int> { return maximumOffset(); }, false);
}

void CaptionStageView::Private::scrollToCentre(const QString &pairID, bool animated)
{
    scrollTo([this, pairID] { return centredOffset(pairID); }, animated);
}

void CaptionStageView::Private::scrollTo(std::function<std::optional<int>()> target, bool animated)
{
    const std::optional<int> offset = target();
    if (!offset)
        return; // a row the stage does not hold
    QScrollBar *bar = list->verticalScrollBar();
    if (!animated || reduceMotion() || !q.isVisible()) {
        stopSpring();
        // Rows laid out as they come into view can move the target again: a few rounds
        // settle it.
        std::optional<int> next = offset;
        for (int round = 0; round < 4 && next; ++round) {
            const int clamped = std::clamp(*next, 0, maximumOffset());
            if (bar->value() == clamped)
                break;
            bar->setValue(clamped);
            next = target();
        }
        return;
    }
    stopSpring();
    springStart = bar->value();
    springTarget = std::move(target);
    setPhase(CaptionScrollPhase::animating);
    spring.start();
}

void CaptionStageView::Private::stopSpring()
{
    if (spring.state() == QAbstractAnimation::Stopped)
        return;
    spring.stop();
    setPhase(CaptionScrollPhase::idle);
}

void CaptionStageView::Private::cameOnScreen()
{
    measuredWidth = columnWidth();
    layout.invalidateAll();
    shown = true;
    idleResume.emplace(following, isLive() && !currentFindMatchID, now());
    relayout();
    if (isLive()) {
        scrollToBottom();
    } else if (mode.currentPairID) {
        ignoresScrollUntil = now() + playbackIgnoreWindow;
        scrollToCentre(*mode.currentPairID, false);
    }
    refreshIdleResume();
    refreshTicking();
}

void CaptionStageView::Private::refreshJumpButton()
{
    const bool exists = !following && !model.pairs().empty() && (isLive() || mode.currentPairID);
    jump->setPlayback(!isLive() && mode.currentPairID);
    jump->setPresent(exists);
    placeJumpButton();
}

void CaptionStageView::Private::placeJumpButton()
{
    const QSize size = jump->sizeHint();
    // The capsule, not its shadow, sits the margin above the bottom edge.
    jump->setGeometry((q.width() - size.width()) / 2,
                      q.height() - metrics.jumpButtonBottomMargin - size.height() + CaptionStageJumpButton::shadowMargin,
                      size.width(), size.height());
    jump->raise();
}

void CaptionStageView::Private::refreshIdleResume()
{
    if (!idleResume)
        return;
    idleResume->setEnabled(isLive() && !currentFindMatchID, now());
    const std::optional<Clock::time_point> at = idleResume->resumeAt();
    if (!at) {
        idleTimer.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - now());
    idleTimer.start(int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void CaptionStageView::Private::refreshTicking()
{
    const std::vector<CaptionTimelinePair> &pairs = model.pairs();
    const bool wanted = shown && isLive() && !mode.isPaused && !pairs.empty() && !reduceMotion();
    const bool caretSchedule = !pairs.empty() && pairs.back().translation.has_value();
    if (ticking->isRunning() && caretSchedule != ticksOnCaretSchedule) {
        // The newest row changed from "Translating…" to its caret, or back.
        ticking->setWanted(false);
    }
    ticksOnCaretSchedule = caretSchedule;
    ticking->setWanted(wanted);
}
