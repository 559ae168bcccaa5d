#include "captions/CaptionStageScrollBar.h"
#include "captions/CaptionStageViewPrivate.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

CaptionStageList::CaptionStageList(CaptionStageView::Private &stage, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_stage(stage)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new CaptionStageScrollBar(this));
    // Without an indicator the list still scrolls: the bar holds the offset, unseen.
    setVerticalScrollBarPolicy(stage.metrics.showsScrollIndicator ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CaptionStageList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRegion &region = event->region();
    const bool whole = QRegion(viewport()->rect()).subtracted(region).isEmpty();
    // Each part of the region on its own, so that the caret of the newest row and a row
    // changed far above it do not draw every row between them. Past a few parts, the rows
    // drawn more than once would cost more than those between.
    constexpr int mostParts = 6;
    // Once for the paint, not for each part: which rows are in view does not change within it.
    m_stage.dropUnusedLayers();
    if (whole || region.rectCount() == 1 || region.rectCount() > mostParts) {
        // The clip tells the rows which of their texts are drawn again at all.
        if (!whole)
            painter.setClipRect(event->rect());
        m_stage.backdrop.fill(painter, *viewport(), event->rect());
        m_stage.paintRows(painter, event->rect(), whole);
        painter.setClipping(false);
    } else {
        for (const QRect &part : region) {
            // The parts never overlap: each row is drawn once over each pixel it covers.
            painter.setClipRect(part);
            m_stage.backdrop.fill(painter, *viewport(), part);
            m_stage.paintRows(painter, part, false);
        }
        painter.setClipping(false);
    }
    m_stage.paintCurrentRow(painter);
}

void CaptionStageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_stage.viewportResized();
}

void CaptionStageList::scrollContentsBy(int dx, int dy)
{
    // Every row moves alike: what is drawn moves with them (when the viewport is opaque),
    // and only the strip that comes into view is painted.
    if (dx != 0) {
        viewport()->scroll(dx, dy);
    } else if (m_stage.inUpdate && m_stage.rowsMovedInUpdate) {
        m_stage.heldDrawnMove += dy;
    } else {
        m_stage.moveDrawn(dy);
    }
}

void CaptionStageList::wheelEvent(QWheelEvent *event)
{
    m_stage.wheel(*event);
    QAbstractScrollArea::wheelEvent(event);
}

void CaptionStageList::keyPressEvent(QKeyEvent *event)
{
    // A key that scrolls is the reader's scrolling for as long as it moves the list.
    m_stage.readerScrolls(CaptionScrollPhase::interacting);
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
            QToolTip::showText(help->globalPos(), CaptionStageView::playFromHereText(), viewport());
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
        m_stage.pressedTimestampRow.reset();
        if (mouse->button() == Qt::LeftButton && m_stage.onTimestampTap)
            m_stage.pressedTimestampRow = m_stage.rowAtViewportPoint(mouse->position().toPoint());
        if (m_stage.pressedTimestampRow)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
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
