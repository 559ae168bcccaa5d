// What the caption stage tells a screen reader: the rows that come and go, the new captions
// it speaks, and the row the keyboard is on.

#include "captions/CaptionStageViewPrivate.h"
#include "kit/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <tuple>

bool CaptionStageView::isSettledCaption(const CaptionTimelinePair &pair, bool isNewest, bool translates)
{
    if (pair.source && !pair.source->isFinal)
        return false;
    if (pair.translation && !pair.translation->isFinal)
        return false;
    // The newest row's translation may still be on its way; an older row has had its turn.
    return pair.translation.has_value() || !isNewest || !translates;
}

std::optional<qsizetype> CaptionStageView::Private::newestSettledRow() const
{
    const std::vector<CaptionTimelinePair> &pairs = model.pairs();
    const qsizetype count = qsizetype(pairs.size());
    const bool translates = model.sourceLanguage() != model.targetLanguage();
    // Captions change only near the end: what has not settled there never will.
    const qsizetype stop = std::max<qsizetype>(0, count - 1 - CaptionRowModel::unsettledMargin);
    for (qsizetype row = count - 1; row >= stop; --row) {
        if (isSettledCaption(pairs[size_t(row)], row == count - 1, translates))
            return row;
    }
    return std::nullopt;
}

void CaptionStageView::Private::hearCaptionsSilently()
{
    announcementTimer.stop();
    pendingSpeechAt.reset();
    heard.reset();
    if (const std::optional<qsizetype> row = newestSettledRow())
        heard = HeardCaption{model.pair(*row).startMs, model.pair(*row).id};
}

void CaptionStageView::Private::announceCaptions()
{
    announcementTimer.stop();
    pendingSpeechAt.reset();
    if (!announces || !isLive())
        return;
    const std::optional<qsizetype> row = newestSettledRow();
    if (!row)
        return;
    const CaptionTimelinePair &pair = model.pair(*row);
    // Only a caption after the last one heard is news: never one twice, never an older one.
    if (heard && std::tie(pair.startMs, pair.id) <= std::tie(heard->startMs, heard->id))
        return;
    const Clock::time_point at = now();
    if (lastSpokenAt && at < *lastSpokenAt + announcementGap) {
        // The newest caption by then is spoken when the gap is over.
        pendingSpeechAt = *lastSpokenAt + announcementGap;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*pendingSpeechAt - at);
        announcementTimer.start(std::max<int>(1, int(wait.count())));
        return;
    }
    heard = HeardCaption{pair.startMs, pair.id};
    const QString text = model.announcementText(*row);
    if (text.isEmpty())
        return;
    lastSpokenAt = at;
    announceForAccessibility(&q, text);
}

void CaptionStageView::Private::reportRowChanges()
{
    if (!resetInUpdate && !rowsWentInUpdate && insertedFirst < 0)
        return;
    QAccessibleInterface *stageInterface = QAccessible::queryAccessibleInterface(&q);
    if (!stageInterface)
        return;
    if (resetInUpdate || rowsWentInUpdate) {
        // Other rows stand in the list: its children as a whole.
        QAccessibleEvent reorder(&q, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
        return;
    }
    // The new rows in view are new children of the list.
    const auto [first, end] = q.visibleRows();
    for (qsizetype row = std::max(first, insertedFirst); row < std::min(end, insertedLast + 1); ++row) {
        if (QAccessibleInterface *child = stageInterface->child(int(row - first))) {
            QAccessibleEvent created(child, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        }
    }
}

std::optional<qsizetype> CaptionStageView::Private::currentRowIndex() const
{
    return currentPairID ? model.rowOf(*currentPairID) : std::nullopt;
}

bool CaptionStageView::Private::moveCurrentRow(const QKeyEvent &event)
{
    if (event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return false;
    const std::optional<qsizetype> current = currentRowIndex();
    const qsizetype count = qsizetype(model.pairs().size());
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // What a tap on the row's time stamp does, when time stamps play.
        if (!current || !onTimestampTap)
            return false;
        q.playFromRow(*current);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        return false;
    }
    if (count == 0)
        return false;
    const auto [first, end] = q.visibleRows();
    const qsizetype page = std::max<qsizetype>(1, end - first - 1);
    const qsizetype from = current.value_or(end > first ? end - 1 : count - 1);
    qsizetype to = from;
    switch (event.key()) {
    case Qt::Key_Up:
        to = from - 1;
        break;
    case Qt::Key_Down:
        to = from + 1;
        break;
    case Qt::Key_PageUp:
        to = from - page;
        break;
    case Qt::Key_PageDown:
        to = from + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    default:
        to = count - 1;
        break;
    }
    to = std::clamp<qsizetype>(to, 0, count - 1);
    currentRowShown = true;
    const bool up = to < from || event.key() == Qt::Key_Home || event.key() == Qt::Key_PageUp;
    setCurrentRow(to);
    // Reading back leaves the newest captions, as a scroll up by hand does; End goes back to
    // them, as the jump button does.
    if (up && isLive())
        setFollowing(false);
    if (event.key() == Qt::Key_End && isLive()) {
        // At once, so that the row is reported where it stays.
        stopSpring();
        readerScrolls(CaptionScrollPhase::interacting);
        scrollToBottom();
        readerScrolls(CaptionScrollPhase::idle);
        setFollowing(true);
    } else {
        revealCurrentRow();
    }
    reportCurrentRowFocus();
    return true;
}

void CaptionStageView::Private::setCurrentRow(qsizetype row)
{
    updateCurrentRowArea();
    currentPairID = model.pair(row).id;
    updateCurrentRowArea();
}

void CaptionStageView::Private::revealCurrentRow()
{
    const std::optional<qsizetype> row = currentRowIndex();
    if (!row)
        return;
    QScrollBar *bar = list->verticalScrollBar();
    if (layout.measure(*row))
        bar->setRange(0, maximumOffset());
    const QRect rect = rowContentRect(*row);
    const int height = list->viewport()->height();
    int offset = bar->value();
    if (rect.top() < offset)
        offset = rect.top();
    else if (rect.bottom() + 1 > offset + height)
        offset = std::min(rect.top(), rect.bottom() + 1 - height);
    offset = std::clamp(offset, 0, maximumOffset());
    if (offset == bar->value())
        return;
    // The reader's own move of the list, as a key that scrolls it is.
    stopSpring();
    readerScrolls(CaptionScrollPhase::interacting);
    bar->setValue(offset);
    readerScrolls(CaptionScrollPhase::idle);
}

void CaptionStageView::Private::reportCurrentRowFocus()
{
    if (!q.hasFocus())
        return;
    const std::optional<qsizetype> row = currentRowIndex();
    if (!row)
        return;
    const auto [first, end] = q.visibleRows();
    if (*row < first || *row >= end)
        return;
    QAccessibleEvent focus(&q, QAccessible::Focus);
    focus.setChild(int(*row - first));
    QAccessible::updateAccessibility(&focus);
}

void CaptionStageView::Private::updateCurrentRowArea()
{
    const std::optional<qsizetype> row = currentRowIndex();
    if (!row || *row >= layout.rowCount())
        return;
    // The ring's line lies inside the row; a pixel more for its antialiasing.
    list->viewport()->update(drawnArea(rowContentRect(*row)).adjusted(-1, -1, 1, 1));
}

void CaptionStageView::Private::paintCurrentRow(QPainter &painter) const
{
    if (!currentRowShown || !q.hasFocus())
        return;
    const std::optional<qsizetype> row = currentRowIndex();
    if (!row || *row >= layout.rowCount())
        return;
    QRect rect = rowContentRect(*row).translated(0, -list->verticalScrollBar()->value());
    if (!motion.isEmpty())
        rect.translate(0, int(std::lround(motion.glideOffset(motionAt))));
    paintKeyboardFocusRing(painter, QRectF(rect), CaptionStageRow::cornerRadius);
}

// --- the view -------------------------------------------------------------------------

void CaptionStageView::setAnnouncesCaptions(bool announces)
{
    if (announces == d->announces)
        return;
    d->announces = announces;
    // What is there already was shown before the stage spoke: only what comes now is news.
    d->hearCaptionsSilently();
}

bool CaptionStageView::announcesCaptions() const
{
    return d->announces;
}

std::optional<CaptionStageView::Clock::time_point> CaptionStageView::pendingAnnouncementAt() const
{
    return d->pendingSpeechAt;
}

std::optional<qsizetype> CaptionStageView::currentRow() const
{
    return d->currentRowIndex();
}

bool CaptionStageView::showsCurrentRow() const
{
    return d->currentRowShown && hasFocus() && d->currentRowIndex().has_value();
}

void CaptionStageView::keyPressEvent(QKeyEvent *event)
{
    if (d->moveCurrentRow(*event)) {
        event->accept();
        return;
    }
    // The list's own keys; one it does not take goes on to the stage's host.
    d->list->scrollByKey(event);
}

void CaptionStageView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    d->currentRowShown = isKeyboardFocus(*event);
    if (!d->currentRowIndex() && rowCount() > 0) {
        // The newest row in view: where the reader of a following list is.
        const auto [first, end] = visibleRows();
        d->currentPairID = d->model.pair(end > first ? end - 1 : rowCount() - 1).id;
    }
    d->updateCurrentRowArea();
    // Qt reports the list's own focus once this returns: the row's comes after it.
    QMetaObject::invokeMethod(this, [this] { d->reportCurrentRowFocus(); }, Qt::QueuedConnection);
}

void CaptionStageView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    d->updateCurrentRowArea();
    d->currentRowShown = false;
}
