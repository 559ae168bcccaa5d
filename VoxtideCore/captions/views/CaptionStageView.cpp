/*
 * Shows caption rows in a scrolling column and, while following, keeps the end of a live list or
 * the current pair of a playback in view. Setters change the state in Private; the model's row
 * signals invalidate the layout, relayout measures the rows in view and sets the scroll range, and
 * reportGeometry compares the new position with the last to decide whether following goes on. The
 * reader and the stage both move the same scroll bar, so phases and time stamps tell their moves
 * apart. Following scrolls and geometry reports begin once cameOnScreen has run.
 */
#include "captions/views/CaptionStageView.h"

#include "captions/CaptionReaderScroll.h"
#include "captions/CaptionScrollPhase.h"
#include "captions/CaptionScrollPosition.h"
#include "captions/ResumesFollowingWhenIdle.h"
#include "captions/views/CaptionStageAccessible.h"
#include "captions/views/CaptionStageJumpButton.h"
#include "captions/views/CaptionStageLayout.h"
#include "captions/views/CaptionStageModel.h"
#include "captions/views/CaptionStageRow.h"
#include "captions/views/CaptionStageScrollBar.h"
#include "shell/AnimationTicker.h"
#include "shell/views/OnScreenActivity.h"
#include "workbench/views/ViewEnvironment.h"

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// The position of a critically damped spring released at rest, as a share of the way to
// its target, reaching exactly 1 at the end of the animation.
qreal springProgress(qreal progress)
{
    // The raw curve only approaches 1: after one response time omega * t is 2 pi and it stands at
    // about 0.986. Dividing by its value at the full duration makes the last frame land on the
    // target without a jump.
    const double omega = 2 * std::numbers::pi / CaptionStageView::springResponseSeconds;
    const double duration = CaptionStageView::springMilliseconds / 1000.0;
    const auto rest = [omega](double t) { return 1 - (1 + omega * t) * std::exp(-omega * t); };
    return rest(progress * duration) / rest(duration);
}

// A mouse wheel reports no phases: its scrolling ends when no notch follows for this long.
constexpr int wheelSettleMilliseconds = 150;

const QString playFromHere = QStringLiteral("Play from here");

} // namespace

// The scroll view of the stage: paints the rows that meet the viewport and reports the
// reader's wheel, scroll bar and keyboard scrolling as scroll phases.
class CaptionStageList final : public QAbstractScrollArea
{
public:
    CaptionStageList(CaptionStageView::Private &stage, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    CaptionStageView::Private &m_stage;
};

// The list reads and writes these members directly, so a change here must be checked against
// CaptionStageList as well.
class CaptionStageView::Private
{
public:
    explicit Private(CaptionStageView &view);

    // The column of rows in viewport coordinates (x and width only).
    [[nodiscard]] int columnWidth() const;
    [[nodiscard]] int columnLeft() const;
    [[nodiscard]] QRect rowContentRect(qsizetype row) const;
    [[nodiscard]] CaptionStageRow::State rowState(qsizetype row) const;
    [[nodiscard]] int maximumOffset() const;
    // Not const, since it measures the row it is asked for.
    [[nodiscard]] std::optional<int> centredOffset(const QString &pairID);
    [[nodiscard]] std::optional<qsizetype> rowAtViewportPoint(QPoint point) const;

    void paintRows(QPainter &painter, const QRect &exposed) const;
    void viewportResized();
    void relayout();
    // Lays out the rows in view (they stood at estimates), keeping the first row that was
    // already laid out where it was on screen; true when the content height changed.
    bool measureVisibleRows();
    void scrolled();
    void reportGeometry();
    void liveGeometryChanged(const CaptionScrollPosition &previous, const CaptionScrollPosition &position);
    void playbackGeometryChanged(const CaptionScrollPosition &previous, const CaptionScrollPosition &position);

    void setPhase(CaptionScrollPhase phase);
    void readerScrolls(CaptionScrollPhase phase);
    void wheel(const QWheelEvent &event);

    // The stage's own changes of the follow flag, told to the host.
    void setFollowing(bool following);
    void followingChanged();
    void scrollToFollowTarget(bool animated);
    void scrollToBottom();
    void scrollToCentre(const QString &pairID, bool animated);
    void scrollTo(std::function<std::optional<int>()> target, bool animated);
    void stopSpring();

    void cameOnScreen();
    void refreshJumpButton();
    void placeJumpButton();
    void refreshIdleResume();
    void refreshTicking();
    void newestRowChanged();
    void updatePairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange *change);

    [[nodiscard]] bool isLive() const { return mode.kind == Mode::Kind::live; }
    [[nodiscard]] Clock::time_point now() const { return clock(); }
    [[nodiscard]] bool reduceMotion() const { return ViewEnvironment::of(&q).reduceMotion(); }

    CaptionStageView &q;
    CaptionStageModel model;
    CaptionStageRow look;
    CaptionStageLayout layout;
    CaptionStageList *list = nullptr;
    CaptionStageJumpButton *jump = nullptr;

    Mode mode = Mode::live(false);
    LanguageCode sourceLanguage = LanguageCode::english;
    LanguageCode targetLanguage = LanguageCode::english;
    QSet<QString> findMatchIDs;
    std::optional<QString> currentFindMatchID;
    // setFollowing changes this and tells the host; setFollowingLatest changes it for the host,
    // without the signal.
    bool following = true;
    std::function<void(qint64)> onTimestampTap;
    std::optional<CaptionScrollRequest> scrollRequest;

    // The view's own state for scrolling.
    Clock::time_point ignoresScrollUntil = CaptionReaderScroll::distantPast;
    // Changed only in setPhase, which passes each change on to readerScroll and idleResume.
    CaptionScrollPhase scrollPhase = CaptionScrollPhase::idle;
    CaptionReaderScroll readerScroll;

    // Time comparisons go through now() and so through this function, while the QTimers run on
    // real time.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    // Set at the first show and not cleared again. Code that needs to know whether the stage is
    // visible now asks isVisible().
    bool shown = false;
    // While this is empty, the next report only records a position to compare with.
    std::optional<CaptionScrollPosition> lastPosition;
    // Matches no real column, as columnWidth() gives at least 1.
    int measuredWidth = -1;
    std::optional<ResumesFollowingWhenIdle> idleResume;
    QTimer idleTimer;
    QTimer wheelSettle;
    QVariantAnimation spring;
    int springStart = 0;
    // A function rather than a number, because rows measured during the animation can move the
    // place it heads for.
    std::function<std::optional<int>()> springTarget;
    // The timestamp a press began on, for a tap.
    std::optional<qsizetype> pressedTimestampRow;
    // Stops measureVisibleRows from entering itself again through the scroll bar's valueChanged
    // signal.
    bool measuring = false;

    OnScreenActivity *ticking = nullptr;
    AnimationTicker::Subscription ticks;
    // The schedule chosen for the ticks; a running subscription stays on its old one until it is
    // stopped and started again.
    bool ticksOnCaretSchedule = false;
    QDateTime tick = QDateTime::currentDateTimeUtc();
};

CaptionStageList::CaptionStageList(CaptionStageView::Private &stage, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_stage(stage)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new CaptionStageScrollBar(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held and the hand cursor over a
    // timestamp would not appear.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CaptionStageList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_stage.paintRows(painter, event->rect());
}

void CaptionStageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_stage.viewportResized();
}

void CaptionStageList::scrollContentsBy(int, int)
{
    // Rows are painted relative to the scroll bar's value, so a move needs just a repaint here;
    // measuring the rows that came into view happens in scrolled().
    viewport()->update();
}

void CaptionStageList::wheelEvent(QWheelEvent *event)
{
    // The phase must be set before the base class moves the bar, because the move is reported at
    // once and has to count as the reader's.
    m_stage.wheel(*event);
    QAbstractScrollArea::wheelEvent(event);
}

void CaptionStageList::keyPressEvent(QKeyEvent *event)
{
    // A key that scrolls is the reader's scrolling for as long as it moves the list.
    m_stage.readerScrolls(CaptionScrollPhase::interacting);
    // Home, End and Space are handled here since QAbstractScrollArea itself scrolls only for the
    // arrow and page keys.
    switch (event->key()) {
    case Qt::Key_Home:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Space:
        verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                                  : QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        break;
    }
    // triggerAction has moved the bar by the time it returns, so the phase can end here. The idle
    // step that the actionTriggered handler queued then finds the phase already ended.
    m_stage.readerScrolls(CaptionScrollPhase::idle);
}

bool CaptionStageList::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<qsizetype> row = m_stage.onTimestampTap ? m_stage.rowAtViewportPoint(help->pos())
                                                                    : std::nullopt;
        if (row)
            QToolTip::showText(help->globalPos(), playFromHere, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool overStamp = m_stage.onTimestampTap
                               && m_stage.rowAtViewportPoint(mouse->position().toPoint()).has_value();
        viewport()->setCursor(overStamp ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Forgets a press whose release never arrived.
        m_stage.pressedTimestampRow.reset();
        if (mouse->button() == Qt::LeftButton && m_stage.onTimestampTap)
            m_stage.pressedTimestampRow = m_stage.rowAtViewportPoint(mouse->position().toPoint());
        // Taking the press here keeps it from the base class; a press elsewhere goes on to it.
        if (m_stage.pressedTimestampRow)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A tap counts when press and release hit the timestamp of the same row. The remembered
        // row is cleared first, so that each release uses it up, whether or not it becomes a tap.
        const std::optional<qsizetype> pressed = std::exchange(m_stage.pressedTimestampRow, std::nullopt);
        if (pressed && m_stage.onTimestampTap && mouse->button() == Qt::LeftButton
            && m_stage.rowAtViewportPoint(mouse->position().toPoint()) == pressed) {
            m_stage.q.playFromRow(*pressed);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Both callbacks reach the list through columnWidth(), so the layout may not be asked for heights
// before the view's constructor has created the list.
CaptionStageView::Private::Private(CaptionStageView &view)
    : q(view)
    , layout([this](qsizetype row) { return look.height(model.pair(row), rowState(row), columnWidth()); },
             [this](qsizetype row) { return look.estimatedHeight(model.pair(row), rowState(row), columnWidth()); })
{
    look.setStyle(CaptionStyle{});
    // The spring runs from 0 to 1 as a share of the way; the valueChanged handler turns the share
    // into an offset, so a target that moves needs no restart.
    spring.setStartValue(0.0);
    spring.setEndValue(1.0);
    spring.setDuration(springMilliseconds);
    QEasingCurve curve;
    curve.setCustomType(springProgress);
    spring.setEasingCurve(curve);
    idleTimer.setSingleShot(true);
    wheelSettle.setSingleShot(true);
    wheelSettle.setInterval(wheelSettleMilliseconds);
}

int CaptionStageView::Private::columnWidth() const
{
    const int available = list->viewport()->width() - 2 * horizontalInset;
    // A viewport narrower than its two insets still gives a width of 1 rather than zero or less.
    return std::max(1, std::min(maximumColumnWidth, available));
}

int CaptionStageView::Private::columnLeft() const
{
    // The padded column is centred in the whole width.
    const int padded = columnWidth() + 2 * horizontalInset;
    // The insets cancel out: a column of 600 in a viewport of 1000 starts at 200 whatever the
    // inset.
    return (list->viewport()->width() - padded) / 2 + horizontalInset;
}

QRect CaptionStageView::Private::rowContentRect(qsizetype row) const
{
    // Vertical positions count from the top of the content, so callers that paint subtract the
    // scroll offset. The height is an estimate until the row has been measured.
    return {columnLeft(), layout.top(row), columnWidth(), layout.height(row)};
}

CaptionStageRow::State CaptionStageView::Private::rowState(qsizetype row) const
{
    const CaptionTimelinePair &pair = model.pair(row);
    CaptionStageRow::State state;
    // The newest row gets 0: of five rows, row 4 has distance 0 and row 1 has distance 3.
    state.distanceFromLatest = qsizetype(model.pairs().size()) - 1 - row;
    state.isLive = isLive();
    state.isPaused = isLive() && mode.isPaused;
    state.isPlaying = !isLive() && mode.currentPairID == pair.id;
    // The current match is tested first, as its ID may be in the set of matches too.
    if (currentFindMatchID == pair.id)
        state.find = CaptionStageRow::FindMark::current;
    else if (findMatchIDs.contains(pair.id))
        state.find = CaptionStageRow::FindMark::match;
    state.level = model.level(pair.id);
    return state;
}

int CaptionStageView::Private::maximumOffset() const
{
    return std::max(0, layout.contentHeight() - list->viewport()->height());
}

std::optional<int> CaptionStageView::Private::centredOffset(const QString &pairID)
{
    const std::optional<qsizetype> row = model.rowOf(pairID);
    if (!row)
        return std::nullopt;
    layout.measure(*row); // its own height decides its centre
    const QRect rect = rowContentRect(*row);
    // The result can be negative or past the end for rows near the edges; callers clamp it. A row
    // at 1000 with height 100 has its centre at 1049, so a viewport of 600 gives 749.
    return rect.center().y() - list->viewport()->height() / 2;
}

std::optional<qsizetype> CaptionStageView::Private::rowAtViewportPoint(QPoint point) const
{
    if (!look.style().showsTimestamps)
        return std::nullopt;
    // The test runs in content coordinates: only y is shifted, since the list does not scroll
    // sideways.
    const int y = point.y() + list->verticalScrollBar()->value();
    const std::optional<qsizetype> row = layout.rowAt(y);
    if (!row)
        return std::nullopt;
    const QRectF stamp = look.timestampRect(model.pair(*row), QRectF(rowContentRect(*row)));
    return stamp.contains(QPointF(point.x(), y)) ? row : std::nullopt;
}

void CaptionStageView::Private::paintRows(QPainter &painter, const QRect &exposed) const
{
    const ViewEnvironment &environment = ViewEnvironment::of(&q);
    const int offset = list->verticalScrollBar()->value();
    const qsizetype count = layout.rowCount();
    const int bottom = offset + exposed.bottom();
    // Begins at the row under the top of the exposed area and stops at the first row below it, so
    // the cost depends on what is exposed and not on the number of captions.
    for (std::optional<qsizetype> row = layout.rowAt(offset + exposed.top()); row && *row < count; ++*row) {
        QRect rect = rowContentRect(*row);
        if (rect.top() > bottom)
            break;
        // The comparison with bottom above is in content coordinates, so the move into the
        // viewport has to come after it.
        rect.translate(0, -offset);
        look.paint(painter, QRectF(rect), model.pair(*row), rowState(*row), environment, tick);
    }
}

void CaptionStageView::Private::viewportResized()
{
    // Row heights depend on the width but not on the viewport's height, so a purely vertical
    // resize keeps the measurements.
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

void CaptionStageView::Private::relayout()
{
    QScrollBar *bar = list->verticalScrollBar();
    const int viewportHeight = list->viewport()->height();
    bar->setPageStep(viewportHeight);
    bar->setSingleStep(24);
    // Measuring comes before setRange, because the range depends on the content height. setRange
    // may itself lower the bar's value and so run scrolled(); the report below then returns early
    // if the position is unchanged.
    measureVisibleRows();
    bar->setRange(0, maximumOffset());
    list->viewport()->update();
    reportGeometry();
}

bool CaptionStageView::Private::measureVisibleRows()
{
    // Returning false on re-entry leaves the outer call to finish its passes. An invisible stage
    // keeps its estimates until it is shown.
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
        // With no row at the offset, first and last both fall back to count and the loops below do
        // nothing.
        qsizetype last = first.value_or(count);
        for (; last < count && layout.top(last) < bottom; ++last) {
            if (!anchor && layout.isMeasured(last))
                anchor = last;
        }
        const int anchorTop = anchor ? layout.top(*anchor) : 0;
        bool changed = false;
        // measure() stands on the left of the || so that it runs for each row; the other way
        // round, the first change would skip the remaining rows.
        for (qsizetype row = first.value_or(count); row < last; ++row)
            changed = layout.measure(row) || changed;
        // Rows that turn out shorter than estimated let others into view, so another pass looks
        // again until nothing changes. The limit of four passes bounds the work.
        if (!changed)
            break;
        // Example: at offset 280 the anchor's top is at 300. Measuring the row above it adds 24,
        // the anchor moves to 324 and the offset becomes 304, so the anchor stays 20 below the
        // viewport's top. The range is set first because setValue clamps to it.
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
    // The range follows a changed content height before the position is reported.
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
    // The new position is stored before the handlers run, since they can scroll and so enter this
    // method again; the inner report then compares with this position.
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
    // Until the reader's scrolling has reported phases, a move is put down to the reader.
    const bool readerMoved = readerScroll.scrolling || !readerScroll.reportsPhases;
    // The proposal alone does not decide. Following resumes only through a move of the reader, and
    // ends only during one or within readerScrollGrace after it; a proposal to stop that comes
    // later, as when the content grows, leaves following on.
    if (proposal != following) {
        if (proposal)
            result = readerMoved;
        else
            result = !(readerMoved || now() - readerScroll.endedAt < readerScrollGrace);
    }
    setFollowing(result);

    // New captions grew the list under a following reader: back to the end at once.
    const double end = position.contentHeight - position.viewportHeight - CaptionScrollPosition::jitter;
    const double limit = position.contentHeight < position.viewportHeight ? -CaptionScrollPosition::jitter : end;
    if (following && position.contentHeight - previous.contentHeight > CaptionScrollPosition::jitter
        && position.offset < limit)
        scrollToBottom();
}

void CaptionStageView::Private::playbackGeometryChanged(const CaptionScrollPosition &previous,
                                                        const CaptionScrollPosition &position)
{
    // The stage's own moves must not end following: an animated one shows in the phase, a direct
    // one falls into the time window opened just before it.
    if (!mode.currentPairID || scrollPhase == CaptionScrollPhase::animating || now() < ignoresScrollUntil)
        return;
    setFollowing(position.keepsFollowing(previous, following));
}

void CaptionStageView::Private::setPhase(CaptionScrollPhase phase)
{
    // Repeats are dropped, so a run of wheel notches counts as one scroll with one beginning.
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
    // The reader takes over from a running spring. Stopping it passes through idle, so the
    // reader's phase is set after it.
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
    // A plain wheel has no end event, so each notch restarts the settle timer: with notches at 0
    // and 100 ms the phase ends at about 250 ms.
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
    // The flag changes before the signal goes out, so a host that answers by setting the same
    // value back meets no change in setFollowingLatest.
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
        // The window opens before the scroll, because the scroll bar reports its move while
        // setValue is still running.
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
    // A centred target measures its row here, and an unknown ID ends the call before a running
    // spring is touched.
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
            // maximumOffset() is read afresh in each round, as the move just made may have
            // measured rows and changed the content height. The loop ends early once the bar
            // stands at the target.
            const int clamped = std::clamp(*next, 0, maximumOffset());
            if (bar->value() == clamped)
                break;
            bar->setValue(clamped);
            next = target();
        }
        return;
    }
    // The old spring stops first and the new one starts from wherever the list stands. Start
    // offset, target and phase are all set before start(), so that the first frame finds them and
    // its move is known as the stage's own.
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
    // An animation stopped before its end emits no finished signal, so the phase is reset by hand
    // and the closing scroll tied to that signal does not run.
    spring.stop();
    setPhase(CaptionScrollPhase::idle);
}

void CaptionStageView::Private::cameOnScreen()
{
    // Each show begins afresh: measurements are dropped, the idle timing restarts and the list
    // goes to its end or to the current pair, whether or not it is following. The shown flag must
    // be set before relayout, or the position would not be recorded.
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
    // In playback without a current pair there is nowhere to jump to, so the button stays away.
    const bool exists = !following && !model.pairs().empty() && (isLive() || mode.currentPairID);
    jump->setPlayback(!isLive() && mode.currentPairID);
    jump->setPresent(exists);
    // Placed after setPlayback, since the two labels differ in width.
    placeJumpButton();
}

void CaptionStageView::Private::placeJumpButton()
{
    // The button is in no layout, so its size hint is applied by hand; raise() keeps it above the
    // list.
    const QSize size = jump->sizeHint();
    jump->setGeometry((q.width() - size.width()) / 2, q.height() - jumpButtonBottomMargin - size.height(),
                      size.width(), size.height());
    jump->raise();
}

void CaptionStageView::Private::refreshIdleResume()
{
    if (!idleResume)
        return;
    // Resuming is off in playback and while a find match is current, so that the list is not
    // pulled away from the match being read.
    idleResume->setEnabled(isLive() && !currentFindMatchID, now());
    const std::optional<Clock::time_point> at = idleResume->resumeAt();
    if (!at) {
        idleTimer.stop();
        return;
    }
    // Rounded up so the timer does not fire before the moment itself: 1.2 ms left becomes 2. A
    // moment already past gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - now());
    idleTimer.start(int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void CaptionStageView::Private::refreshTicking()
{
    const std::vector<CaptionTimelinePair> &pairs = model.pairs();
    const bool wanted = shown && isLive() && !mode.isPaused && !pairs.empty() && !reduceMotion();
    // A newest row with a translation ticks on the caret's blink, one without it on animation
    // frames.
    const bool caretSchedule = !pairs.empty() && pairs.back().translation.has_value();
    if (ticking->isRunning() && caretSchedule != ticksOnCaretSchedule) {
        // The newest row changed from "Translating…" to its caret, or back.
        ticking->setWanted(false);
    }
    // Stored before setWanted, whose callback reads it to choose the schedule when ticking starts.
    ticksOnCaretSchedule = caretSchedule;
    ticking->setWanted(wanted);
}

void CaptionStageView::Private::updatePairs(std::span<const CaptionTimelinePair> pairs,
                                            const CaptionPairsChange *change)
{
    // A copy, because setPairs below replaces the rows it comes from.
    const std::optional<CaptionTimelinePair> lastBefore = model.pairs().empty()
                                                              ? std::nullopt
                                                              : std::optional(model.pairs().back());
    if (change)
        model.setPairs(pairs, *change);
    else
        model.setPairs(pairs);
    // A new caption, or the newest one grown: a following live list shows it. The count
    // change itself needs no scroll animation of its own.
    const bool lastChanged = pairs.empty() ? lastBefore.has_value() : !(lastBefore == pairs.back());
    // By now the model's signals have updated the layout, so the bottom is that of the new rows.
    if (lastChanged && shown && following && isLive())
        scrollToBottom();
}

void CaptionStageView::Private::newestRowChanged()
{
    const qsizetype count = layout.rowCount();
    if (count == 0)
        return;
    // Only the newest row is measured again; the others keep their heights.
    layout.invalidate(count - 1, count - 1);
}

CaptionStageView::CaptionStageView(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(*this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    CaptionStageAccessible::install();
    d->list = new CaptionStageList(*d, this);
    d->list->setObjectName(QStringLiteral("caption-stage-list"));
    d->jump = new CaptionStageJumpButton(this);
    d->jump->setObjectName(QStringLiteral("caption-stage-jump"));
    setLanguages(LanguageCode::english, LanguageCode::english);

    // Goes the same way as the stage's own changes, so the host is told and the list scrolls back.
    connect(d->jump, &QAbstractButton::clicked, this, [this] { d->setFollowing(true); });

    // Fetched after the list's constructor has put in its own scroll bar; connections to the
    // earlier one would be lost.
    QScrollBar *bar = d->list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { d->scrolled(); });
    connect(bar, &QScrollBar::sliderPressed, this, [this] { d->readerScrolls(CaptionScrollPhase::tracking); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { d->readerScrolls(CaptionScrollPhase::idle); });
    connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Clicks on the bar's arrows and track move the list by the reader's hand; the
        // move itself follows this signal.
        if (action == QAbstractSlider::SliderMove || d->list->verticalScrollBar()->isSliderDown())
            return;
        // The phase begins before the bar moves and ends on the next turn of the event loop,
        // unless a wheel is still settling and will end it itself.
        d->readerScrolls(CaptionScrollPhase::interacting);
        QTimer::singleShot(0, this, [this] {
            if (d->scrollPhase == CaptionScrollPhase::interacting && !d->wheelSettle.isActive())
                d->readerScrolls(CaptionScrollPhase::idle);
        });
    });
    connect(&d->wheelSettle, &QTimer::timeout, this, [this] { d->readerScrolls(CaptionScrollPhase::idle); });
    connect(&d->idleTimer, &QTimer::timeout, this, [this] {
        // The moment is asked for again, as it may have moved since the timer was set. If it still
        // lies ahead, the timer is simply set anew.
        const std::optional<Clock::time_point> at = d->idleResume ? d->idleResume->resumeAt() : std::nullopt;
        if (at && d->now() >= *at)
            d->setFollowing(true);
        else
            d->refreshIdleResume();
    });
    connect(&d->spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const std::optional<int> target = d->springTarget ? d->springTarget() : std::nullopt;
        if (!target)
            return;
        const double progress = value.toDouble();
        // Interpolates towards the target as it is now: from 200 to 1000, half way is 600, and if
        // the target has grown to 1100 the same share gives 650.
        const int offset = int(std::lround(d->springStart + (*target - d->springStart) * progress));
        d->list->verticalScrollBar()->setValue(std::clamp(offset, 0, d->maximumOffset()));
    });
    connect(&d->spring, &QVariantAnimation::finished, this, [this] {
        d->setPhase(CaptionScrollPhase::idle);
        // Rows laid out on the way may have moved the target after the last frame.
        if (d->springTarget)
            d->scrollTo(std::exchange(d->springTarget, {}), false);
    });

    // Shared by insertions and removals; the layout must know the new row count before this runs.
    const auto rowsMoved = [this] {
        // The newest row draws its caret or "Translating…"; a row that stops being the
        // newest loses them.
        d->relayout();
        d->refreshJumpButton();
        d->refreshTicking();
    };
    connect(&d->model, &QAbstractItemModel::rowsInserted, this,
            [this, rowsMoved](const QModelIndex &, int first, int last) {
                // The row before the new ones may have been the newest. Its index lies below the
                // insertion, so it is the same before and after the layout learns of the new rows.
                d->layout.invalidate(first - 1, first - 1);
                d->layout.rowsInserted(first, last - first + 1);
                rowsMoved();
            });
    connect(&d->model, &QAbstractItemModel::rowsRemoved, this,
            [this, rowsMoved](const QModelIndex &, int first, int last) {
                d->layout.rowsRemoved(first, last - first + 1);
                // Whichever row is last now has become the newest if the end was cut off, so this
                // must follow rowsRemoved.
                d->newestRowChanged();
                rowsMoved();
            });
    connect(&d->model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // In Qt an empty role list means that anything may have changed. Text can change
                // heights and the newest row's animation; other roles need just a repaint.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) {
                    d->layout.invalidate(topLeft.row(), bottomRight.row());
                    d->relayout();
                    d->refreshTicking();
                } else {
                    d->list->viewport()->update();
                }
            });

    d->ticking = new OnScreenActivity(*d->list->viewport(), [this](bool running) {
        // The schedule is picked only when ticking starts, which is why refreshTicking switches it
        // off and on to change from one to the other.
        if (!running) {
            d->ticks.reset();
            return;
        }
        AnimationTicker &schedule = d->ticksOnCaretSchedule ? AnimationTicker::caretBlink() : AnimationTicker::frames();
        d->ticks = schedule.subscribe(this, [this](const QDateTime &tick) { showAnimationTick(tick); });
    });
}

CaptionStageView::~CaptionStageView() = default;

void CaptionStageView::setPairs(std::span<const CaptionTimelinePair> pairs, const CaptionPairsChange &change)
{
    d->updatePairs(pairs, &change);
}

void CaptionStageView::setPairs(std::span<const CaptionTimelinePair> pairs)
{
    d->updatePairs(pairs, nullptr);
}

void CaptionStageView::setMode(const Mode &mode)
{
    if (mode == d->mode)
        return;
    const Mode previous = std::exchange(d->mode, mode);
    // The mode's kind and pause are part of a row's state and can change the newest row's height,
    // so it is invalidated before relayout.
    if (previous.kind != mode.kind || previous.isPaused != mode.isPaused)
        d->newestRowChanged();
    if (previous.kind != mode.kind && d->shown)
        d->lastPosition.reset(); // the rules of the new mode start from here
    d->relayout();
    d->refreshJumpButton();
    d->refreshIdleResume();
    d->refreshTicking();
    // A new current pair is centred only for a following reader; someone who has scrolled away
    // stays where they are.
    if (d->shown && !d->isLive() && mode.currentPairID && previous.currentPairID != mode.currentPairID
        && d->following) {
        d->ignoresScrollUntil = d->now() + playbackIgnoreWindow;
        d->scrollToCentre(*mode.currentPairID, true);
    }
}

void CaptionStageView::setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage)
{
    d->sourceLanguage = sourceLanguage;
    d->targetLanguage = targetLanguage;
    d->model.setLanguages(sourceLanguage, targetLanguage);
    setAccessibleName(QStringLiteral("Listening content from %1 to %2")
                          .arg(nativeName(sourceLanguage), nativeName(targetLanguage)));
}

void CaptionStageView::setFindMatches(QSet<QString> matchIDs, std::optional<QString> currentMatchID)
{
    if (matchIDs == d->findMatchIDs && currentMatchID == d->currentFindMatchID)
        return;
    // Compared before the move below overwrites the old value.
    const bool currentChanged = currentMatchID != d->currentFindMatchID;
    d->findMatchIDs = std::move(matchIDs);
    d->currentFindMatchID = std::move(currentMatchID);
    d->list->viewport()->update();
    d->refreshIdleResume();
    if (currentChanged && d->currentFindMatchID && d->shown) {
        // Following ends first, so that new captions do not pull the list away from the match.
        // This also tells the host and brings up the jump button.
        d->setFollowing(false);
        d->scrollToCentre(*d->currentFindMatchID, true);
    }
}

void CaptionStageView::setFollowingLatest(bool following)
{
    if (following == d->following)
        return;
    // The host made this change itself, so it gets no followingLatestChanged; the scroll and the
    // jump button follow as usual.
    d->following = following;
    d->followingChanged();
}

bool CaptionStageView::isFollowingLatest() const
{
    return d->following;
}

void CaptionStageView::setTimestampTapHandler(std::function<void(qint64 startMs)> handler)
{
    d->onTimestampTap = std::move(handler);
}

void CaptionStageView::setScrollRequest(std::optional<CaptionScrollRequest> request)
{
    // A request equal to the last one does nothing, so scrolling to the same place again takes a
    // different value or an empty one in between.
    if (request == d->scrollRequest)
        return;
    d->scrollRequest = std::move(request);
    if (!d->scrollRequest || !d->shown)
        return;
    d->setFollowing(false);
    if (!d->isLive())
        d->ignoresScrollUntil = d->now() + playbackIgnoreWindow;
    d->scrollToCentre(d->scrollRequest->pairID, true);
}

void CaptionStageView::setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning)
{
    d->model.setHighlights(std::move(highlights), meaning);
}

void CaptionStageView::setCaptionStyle(const CaptionStyle &style)
{
    if (style == d->look.style())
        return;
    d->look.setStyle(style);
    d->model.setLabelFlags(style.showsSource, style.showsTimestamps);
    // A new style can change the height of each row, so no measurement is kept.
    d->layout.invalidateAll();
    d->relayout();
}

qsizetype CaptionStageView::rowCount() const
{
    return qsizetype(d->model.pairs().size());
}

QWidget *CaptionStageView::jumpButton() const
{
    return d->jump;
}

bool CaptionStageView::showsJumpButton() const
{
    return d->jump->isPresent();
}

const CaptionStageModel &CaptionStageView::model() const
{
    return d->model;
}

QRect CaptionStageView::rowContentRect(qsizetype row) const
{
    return d->rowContentRect(row);
}

int CaptionStageView::scrollOffset() const
{
    return d->list->verticalScrollBar()->value();
}

std::pair<qsizetype, qsizetype> CaptionStageView::visibleRows() const
{
    // The result is half open: with rows of 100, offset 250 and a viewport of 300 it is {2, 6},
    // for rows 2 to 5. With nothing in view both numbers equal the row count.
    const int offset = scrollOffset();
    const std::optional<qsizetype> first = d->layout.rowAt(offset);
    if (!first)
        return {rowCount(), rowCount()};
    const int bottom = offset + d->list->viewport()->height();
    qsizetype end = *first;
    while (end < rowCount() && d->layout.top(end) < bottom)
        ++end;
    return {*first, end};
}

bool CaptionStageView::hasTimestampTaps() const
{
    return bool(d->onTimestampTap);
}

void CaptionStageView::playFromRow(qsizetype row)
{
    if (!d->onTimestampTap || row < 0 || row >= rowCount())
        return;
    // The raw start, negative or not: the host decides what a moment before the recording
    // means. A copy, since the host may replace its handler from within.
    const auto handler = d->onTimestampTap;
    handler(d->model.pair(row).startMs);
}

bool CaptionStageView::isScrollAnimating() const
{
    return d->spring.state() == QAbstractAnimation::Running;
}

bool CaptionStageView::isTicking() const
{
    return d->ticks.isActive();
}

qint64 CaptionStageView::measuredRowCount() const
{
    return d->layout.measuredRows();
}

std::optional<CaptionStageView::Clock::time_point> CaptionStageView::idleResumeAt() const
{
    return d->idleResume ? d->idleResume->resumeAt() : std::nullopt;
}

void CaptionStageView::setClock(std::function<Clock::time_point()> now)
{
    // A timer already running is not set anew; the next refreshIdleResume uses the new clock.
    d->clock = std::move(now);
}

void CaptionStageView::showAnimationTick(const QDateTime &tick)
{
    d->tick = tick;
    const qsizetype count = d->layout.rowCount();
    if (count == 0)
        return;
    // Only the newest row's area is repainted for a tick. If it is scrolled out of view, the area
    // lies outside the viewport and nothing is painted.
    QRect newest = d->rowContentRect(count - 1);
    newest.translate(0, -d->list->verticalScrollBar()->value());
    d->list->viewport()->update(newest);
}

QSize CaptionStageView::sizeHint() const
{
    return {maximumColumnWidth + 2 * horizontalInset, 480};
}

void CaptionStageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns; those keep the reader's place.
    if (!event->spontaneous())
        d->cameOnScreen();
}

void CaptionStageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing the list leads to viewportResized through its own resize event, which does the
    // measuring and scrolling.
    d->list->setGeometry(rect());
    d->placeJumpButton();
}

bool CaptionStageView::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        // The environment includes reduced motion, which decides whether the newest row may tick
        // at all.
        d->refreshTicking();
        d->list->viewport()->update();
    }
    return QWidget::event(event);
}
