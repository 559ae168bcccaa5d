#include "captions/CaptionStageView.h"

#include "captions/CaptionStageAccessible.h"
#include "captions/CaptionStageScrollBar.h"
#include "captions/CaptionStageViewPrivate.h"
#include "captions/LiveCaretText.h"
#include "kit/AccessibleText.h"
#include "kit/FramePacedRepaint.h"
#include "kit/OnScreenActivity.h"
#include "kit/ViewEnvironment.h"
#include "kit/WholePixelScale.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

CaptionStageView::Private::Private(CaptionStageView &view, const CaptionStageMetrics &stageMetrics)
    : q(view)
    , metrics(stageMetrics)
    , layout([this](qsizetype row) { return look.height(model.pair(row), rowState(row), columnWidth()); },
             [this](qsizetype row) { return look.estimatedHeight(model.pair(row), rowState(row), columnWidth()); },
             stageMetrics)
{
    look.setMetrics(stageMetrics);
    look.setStyle(CaptionStyle{});
    spring.setStartValue(0.0);
    spring.setEndValue(1.0);
    spring.setDuration(springMilliseconds);
    QEasingCurve curve;
    curve.setCustomType(Private::springProgress);
    spring.setEasingCurve(curve);
    idleTimer.setSingleShot(true);
    wheelSettle.setSingleShot(true);
    wheelSettle.setInterval(wheelSettleMilliseconds);
}

int CaptionStageView::Private::columnWidth() const
{
    const int available = list->viewport()->width() - 2 * metrics.horizontalInset;
    return std::max(1, std::min(metrics.maximumColumnWidth, available));
}

int CaptionStageView::Private::columnLeft() const
{
    // The padded column is centred in the whole width.
    const int padded = columnWidth() + 2 * metrics.horizontalInset;
    return (list->viewport()->width() - padded) / 2 + metrics.horizontalInset;
}

QRect CaptionStageView::Private::rowContentRect(qsizetype row) const
{
    return {columnLeft(), layout.top(row), columnWidth(), layout.height(row)};
}

CaptionStageRow::State CaptionStageView::Private::rowState(qsizetype row) const
{
    const CaptionTimelinePair &pair = model.pair(row);
    CaptionStageRow::State state;
    state.distanceFromLatest = qsizetype(model.pairs().size()) - 1 - row;
    state.isLive = isLive();
    state.isPaused = isLive() && mode.isPaused;
    state.isPlaying = !isLive() && mode.currentPairID == pair.id;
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
    return rect.center().y() - list->viewport()->height() / 2;
}

std::optional<qsizetype> CaptionStageView::Private::rowAtViewportPoint(QPoint point) const
{
    if (!look.style().showsTimestamps)
        return std::nullopt;
    const int y = point.y() + list->verticalScrollBar()->value();
    const std::optional<qsizetype> row = layout.rowAt(y);
    if (!row)
        return std::nullopt;
    const QRectF stamp = look.timestampRect(model.pair(*row), QRectF(rowContentRect(*row)));
    return stamp.contains(QPointF(point.x(), y)) ? row : std::nullopt;
}

void CaptionStageView::Private::paintRows(QPainter &painter, const QRect &exposed, bool whole) const
{
    const ViewEnvironment &environment = ViewEnvironment::of(&q);
    const int offset = list->verticalScrollBar()->value();
    const qsizetype count = layout.rowCount();
    // Every row lies in the column, overhanging it a little: a part of the margins beside it
    // (a strip drawn again under a widget over the list's edge) shows the backdrop alone.
    if (exposed.right() < columnLeft() - rowOverhang || exposed.left() > columnLeft() + columnWidth() + rowOverhang)
        return;
    if (motion.isEmpty()) {
        const int bottom = offset + exposed.bottom();
        for (std::optional<qsizetype> row = layout.rowAt(offset + exposed.top()); row && *row < count; ++*row) {
            QRect rect = rowContentRect(*row);
            if (rect.top() > bottom)
                break;
            rect.translate(0, -offset);
            paintFadingRow(painter, QRectF(rect), model.pair(*row), rowState(*row), environment, {});
            ++paintedRows;
        }
        return;
    }

    // While rows move, each is drawn off its place by the stack's glide and its own
    // transition (an entering row lies below its place), and rows taken away still leave.
    if (whole)
        motionAt = now();
    const Clock::time_point at = motionAt;
    const qreal glide = motion.glideOffset(at);
    // The rows drawn in the exposed area lie the glide above it, or up to an entrance
    // further up.
    const int shift = int(std::lround(glide));
    const int bottom = offset + exposed.bottom() - shift;
    const int top = offset + exposed.top() - shift - int(std::ceil(CaptionStageMotion::enteringDistance));
    for (std::optional<qsizetype> row = layout.rowAt(std::max(0, top)); row && *row < count; ++*row) {
        QRect rect = rowContentRect(*row);
        if (rect.top() > bottom)
            break;
        rect.translate(0, -offset);
        const CaptionTimelinePair &pair = model.pair(*row);
        CaptionStageRow::Motion rowMotion = motion.row(pair.id, at);
        rowMotion.offset += glide;
        paintFadingRow(painter, QRectF(rect), pair, rowState(*row), environment, rowMotion);
        ++paintedRows;
    }
    for (auto [leaving, rowMotion] : motion.leaving(at)) {
        rowMotion.offset += glide;
        const QRectF rect = leaving->rect.translated(0, -offset);
        if (!rect.translated(0, rowMotion.offset).intersects(exposed))
            continue;
        paintFadingRow(painter, rect, leaving->pair, leaving->state, environment, rowMotion);
        ++paintedRows;
    }
}

namespace {

// The distance from the newest row at which the live fade reaches its floor.
qsizetype fadeFloorDistance()
{
    qsizetype distance = 0;
    while (CaptionStageRow::opacity(distance, true, false) > CaptionStageRow::lowestOpacity)
        ++distance;
    return distance;
}

} // namespace

void CaptionStageView::Private::dropUnusedLayers() const
{
    if (rowLayers.empty())
        return;
    const auto [first, end] = q.visibleRows();
    const qsizetype newest = layout.rowCount() - 1;
    static const qsizetype floor = fadeFloorDistance();
    std::erase_if(rowLayers, [&](const RowLayer &layer) {
        if (!layer.key.textsAlone)
            return motion.isEmpty();
        const std::optional<qsizetype> row = model.rowOf(layer.pairID);
        // A row a step past the floor looks the same from here on: it is drawn as it stands.
        return !row || *row < first || *row >= end || newest - *row > floor;
    });
}

void CaptionStageView::Private::paintFadingRow(QPainter &painter, const QRectF &rect, const CaptionTimelinePair &pair,
                                               const CaptionStageRow::State &state,
                                               const ViewEnvironment &environment,
                                               const CaptionStageRow::Motion &rowMotion) const
{
    // A row fading in or out is laid whole at the fade's opacity. A row at rest that the live
    // fade dims has its texts laid at the fade over its fills, drawn as they stand: each new
    // caption steps the fade of every row near the newest, and a step then blends an image
    // instead of drawing every glyph again. A row at full strength, or one whose translation
    // cross-fades (two texts at two opacities), is drawn as it stands.
    // So is a row on a device that scales by a fraction of a pixel, where a layer's pixels
    // would not fall on the device's.
    const std::optional<int> wholeScale = wholePixelScale(painter);
    const double fade = CaptionStageRow::opacity(state.distanceFromLatest, state.isLive,
                                                 environment.increasedContrast());
    const bool asAWhole = rowMotion.opacity < 1;
    if (rowMotion.opacity <= 0 || rowMotion.previousTranslation || (!asAWhole && (fade >= 1 || state.isLiveNewest()))
        || !wholeScale) {
        look.paint(painter, rect, pair, state, environment, tick, rowMotion);
        return;
    }
    const qreal scale = *wholeScale;
    const QPointF whole(std::floor(rect.left()), std::floor(rect.top()));
    const QPointF fraction = rect.topLeft() - whole;
    // The live newest row draws its caret or "Translating…" on ticks. A caret's layer holds
    // between two blinks; "Translating…", whose sheen moves on every tick, is left out of the
    // layer and drawn as it stands over it, the rest of the row staying in the layer.
    RowLayer::Key key{pair.startMs,
                      pair.source ? std::optional(pair.source->text) : std::nullopt,
                      pair.translation ? std::optional(pair.translation->text) : std::nullopt,
                      state,
                      !asAWhole,
                      rect.size(),
                      fraction,
                      scale,
                      std::nullopt,
                      environment.appearance(),
                      environment.increasedContrast(),
                      environment.reduceMotion(),
                      environment.isWindowOnScreen()};
    if (key.textsAlone) {
        // The fills and marks are drawn as they stand over the texts' layer.
        key.state.distanceFromLatest = 0;
        key.state.find = CaptionStageRow::FindMark::none;
        key.state.level.reset();
    }
    std::optional<QRect> tickedApart;
    if (state.isLiveNewest() && pair.translation) {
        const LiveCaretText caret{pair.translation->text, !state.isPaused, look.translationFont()};
        // A caret that does not blink looks the same on every tick.
        if (caret.blinks(environment.reduceMotion(), environment.isWindowOnScreen()))
            key.caretShows = LiveCaretText::caretShowsAt(tick);
    } else if (state.isLiveNewest()) {
        tickedApart = look.tickedRect(pair, rect).toAlignedRect();
    }
    auto found = std::ranges::find_if(rowLayers, [&](const RowLayer &layer) { return layer.key == key; });
    if (found != rowLayers.end()) {
        ++layeredRows;
    } else if (key.textsAlone && fade <= CaptionStageRow::lowestOpacity) {
        // At the fade's floor the row's look holds from here on: a layer would not be laid
        // again.
        look.paint(painter, rect, pair, state, environment, tick, rowMotion);
        return;
    } else {
        constexpr int margin = rowOverhang;
        RowLayer layer{pair.id, key, QPoint(-margin, -margin), {}, {}};
        const QSize size(int(std::ceil(rect.width() + fraction.x())) + 2 * margin,
                         int(std::ceil(rect.height() + fraction.y())) + 2 * margin);
        layer.image = QImage(size * scale, QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(scale);
        layer.image.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer.image);
            layerPainter.translate(QPointF(margin, margin) - whole);
            if (tickedApart) {
                const QRect all = QRectF(whole - QPointF(margin, margin), QSizeF(size)).toAlignedRect();
                layerPainter.setClipRegion(QRegion(all).subtracted(*tickedApart));
            }
            look.paint(layerPainter, rect, pair, state, environment, tick, {},
                       key.textsAlone ? CaptionStageRow::Parts::texts : CaptionStageRow::Parts::all);
        }
        // Bands of a few pixel rows, each cut to what it inks.
        constexpr int band = 12;
        const QImage &image = layer.image;
        for (int top = 0; top < image.height(); top += band) {
            const int bottom = std::min(image.height(), top + band);
            int left = image.width();
            int right = -1;
            for (int y = top; y < bottom; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < left; ++x) {
                    if (qAlpha(line[x]) != 0) {
                        left = x;
                        break;
                    }
                }
                for (int x = image.width() - 1; x > right; --x) {
                    if (qAlpha(line[x]) != 0) {
                        right = x;
                        break;
                    }
                }
            }
            if (right >= left)
                layer.inked.emplace_back(left, top, right - left + 1, bottom - top);
        }
        // One layer a row at each scale it is drawn at: what the row was drawn for before
        // is gone.
        std::erase_if(rowLayers,
                      [&](const RowLayer &kept) { return kept.pairID == pair.id && kept.key.scale == scale; });
        rowLayers.push_back(std::move(layer));
        found = std::prev(rowLayers.end());
    }
    // The fills and bars of a row laid by its texts alone, as they stand, under them.
    if (key.textsAlone)
        look.paint(painter, rect, pair, state, environment, tick, rowMotion, CaptionStageRow::Parts::fillsAndBars);
    // The layer at the fade's opacity, moved by whole pixels as a row drawn directly is.
    painter.save();
    painter.setOpacity(painter.opacity() * rowMotion.opacity * (key.textsAlone ? fade : 1));
    const qreal moved = std::round(rowMotion.offset);
    const QPointF at = whole + QPointF(found->origin) + QPointF(0, moved);
    for (const QRect &part : found->inked)
        painter.drawImage(at + QPointF(part.topLeft()) / scale, found->image, part);
    painter.restore();
    if (tickedApart) {
        painter.save();
        painter.setClipRect(tickedApart->translated(0, int(moved)), Qt::IntersectClip);
        look.paint(painter, rect, pair, state, environment, tick, rowMotion);
        painter.restore();
    }
}

bool CaptionStageView::Private::animatesChanges() const
{
    return shown && q.isVisible() && ViewEnvironment::of(&q).isWindowOnScreen();
}

CaptionStageView::Private::RowsBefore CaptionStageView::Private::rowsBefore() const
{
    RowsBefore before;
    before.count = layout.rowCount();
    before.offset = list->verticalScrollBar()->value();
    const auto [first, end] = q.visibleRows();
    for (qsizetype row = first; row < end; ++row)
        before.rows.push_back({row, layout.top(row), layout.height(row), model.pair(row), rowState(row)});
    return before;
}

std::optional<QRegion> CaptionStageView::Private::transitionArea(const std::vector<QString> &ids,
                                                                 Clock::time_point at) const
{
    const int offset = list->verticalScrollBar()->value();
    const int shift = int(std::lround(motion.glideOffset(at)));
    // An entering or leaving row lies up to its entering distance below its place; a
    // pixel more on each side for the rounding of its move.
    const int reach = int(std::ceil(CaptionStageMotion::enteringDistance)) + 1;
    const int width = list->viewport()->width();
    QRegion area;
    for (const QString &id : ids) {
        const std::optional<qsizetype> row = model.rowOf(id);
        if (!row)
            return std::nullopt;
        const QRect rect = rowContentRect(*row);
        area += QRect(0, rect.top() - offset + shift - reach, width, rect.height() + 2 * reach);
    }
    for (const auto &[leaving, rowMotion] : motion.leaving(at)) {
        const QRect rect = leaving->rect.toAlignedRect();
        area += QRect(0, rect.top() - offset + shift - reach, width, rect.height() + 2 * reach);
    }
    return area;
}

QRect CaptionStageView::Private::drawnArea(const QRect &content) const
{
    const QRect area = content.translated(0, -list->verticalScrollBar()->value());
    if (motion.isEmpty())
        return area;
    const int shift = int(std::lround(motion.glideOffset(motionAt)));
    const int reach = int(std::ceil(CaptionStageMotion::enteringDistance)) + 1;
    return area.translated(0, shift).adjusted(0, -reach, 0, reach);
}

void CaptionStageView::Private::animateChange(const RowsBefore &before)
{
    const Clock::time_point at = now();
    // Rows already moving stay drawn as at the last frame, which the next frame moves on
    // from: a change that repaints part of the list draws that part likewise.
    if (motion.isEmpty())
        motionAt = at;
    const bool reduced = reduceMotion();
    const qsizetype count = layout.rowCount();
    const int offset = list->verticalScrollBar()->value();

    // A replaced translation on a row in view cross-fades; the live newest row's caret
    // text just grows.
    for (const RowBefore &was : before.rows) {
        if (was.row >= count)
            continue;
        const CaptionTimelinePair &pair = model.pair(was.row);
        if (pair.id != was.pair.id || !pair.translation || !was.pair.translation
            || pair.translation->text == was.pair.translation->text || rowState(was.row).isLiveNewest())
            continue;
        motion.crossFade(pair.id, was.pair.translation->text, at, reduced);
    }

    if (count != before.count) {
        // The rows both before and after glide from where they were drawn to their new
        // places: for a caption appended while following, the list slides up. Rows change
        // only at the end, so all of them moved alike; the last one in view tells by how much.
        const qsizetype common = std::min(count, before.count);
        qreal moved = 0;
        if (common > 0) {
            int wasTop = layout.top(common - 1);
            qsizetype anchor = common - 1;
            for (const RowBefore &was : before.rows) {
                if (was.row < common) {
                    anchor = was.row;
                    wasTop = was.top;
                }
            }
            const int displacement = (wasTop - before.offset) - (layout.top(anchor) - offset);
            moved = motion.glide(displacement, list->viewport()->height(), at, reduced);
        }
        // New rows in view come in from below, fading in.
        const auto [first, end] = q.visibleRows();
        for (qsizetype row = std::max(first, before.count); row < end; ++row)
            motion.enter(model.pair(row).id, at, reduced);
        // Rows taken away leave from where they were drawn.
        for (const RowBefore &was : before.rows) {
            if (was.row < count)
                continue;
            const QRectF rect(columnLeft(), was.top - before.offset + offset - moved, columnWidth(), was.height);
            motion.leave({was.pair, was.state, rect}, at, reduced);
        }
    }

    if (motion.isEmpty())
        return;
    moving->setWanted(true);
    if (!moving->isRunning())
        motion.clear();
}

void CaptionStageView::Private::repaintMovedRows(const std::optional<RowsBefore> &before, bool wasMoving)
{
    QWidget *viewport = list->viewport();
    const int held = std::exchange(heldDrawnMove, 0);
    const int scrolled = before ? list->verticalScrollBar()->value() - before->offset : 0;
    const bool appendedOnly = before && !rowsWentInUpdate && !resetInUpdate && before->count == countBeforeUpdate
                              && insertedFirst == before->count;
    // A glide already under way was drawn at an offset of its own, and a glide cut short at
    // the list's height does not start where the rows were drawn.
    if (!appendedOnly || wasMoving || scrolled == 0 || std::lround(motion.glideOffset(motionAt)) != scrolled) {
        viewport->update();
        return;
    }
    // The rows glide from where they were drawn, which is where what is drawn stays: the
    // scroll to the new end moved none of it (a scroll earlier in the update, before the rows
    // came, did), and only the rows whose look changed (their fade by distance from the
    // newest row, the caret of the one that was newest) and the new ones are drawn again.
    if (scrolled + held != 0)
        moveDrawn(scrolled + held);
    const bool increasedContrast = ViewEnvironment::of(&q).increasedContrast();
    const auto looksAlike = [increasedContrast](CaptionStageRow::State was, CaptionStageRow::State now) {
        if (was.isLiveNewest() != now.isLiveNewest()
            || CaptionStageRow::opacity(was.distanceFromLatest, was.isLive, increasedContrast)
                   != CaptionStageRow::opacity(now.distanceFromLatest, now.isLive, increasedContrast))
            return false;
        was.distanceFromLatest = now.distanceFromLatest = 0;
        return was == now;
    };
    const auto rowArea = [&](qsizetype row) {
        const QRect rect = rowContentRect(row);
        return drawnArea(QRect(0, rect.top(), viewport->width(), rect.height()));
    };
    QRegion area;
    for (const RowBefore &was : before->rows) {
        if (!looksAlike(was.state, rowState(was.row)))
            area += rowArea(was.row);
    }
    for (qsizetype row = before->count; row < layout.rowCount(); ++row)
        area += rowArea(row);
    viewport->update(area);
}

void CaptionStageView::Private::rowsAboutToUpdate()
{
    inUpdate = true;
    rowsMovedInUpdate = false;
    heldDrawnMove = 0;
    countBeforeUpdate = layout.rowCount();
    insertedFirst = insertedLast = -1;
    rowsWentInUpdate = resetInUpdate = false;
    const std::vector<CaptionTimelinePair> &pairs = model.pairs();
    pendingLastBefore = pairs.empty() ? std::nullopt : std::optional(pairs.back());
    pendingBefore.reset();
    if (animatesChanges())
        pendingBefore = rowsBefore();
}

void CaptionStageView::Private::rowsUpdated()
{
    const std::optional<CaptionTimelinePair> lastBefore = std::exchange(pendingLastBefore, std::nullopt);
    const std::optional<RowsBefore> before = std::exchange(pendingBefore, std::nullopt);
    // A new caption, or the newest one grown: a following live list shows it. The count
    // change itself needs no scroll animation of its own.
    const std::vector<CaptionTimelinePair> &pairs = model.pairs();
    const bool lastChanged = pairs.empty() ? lastBefore.has_value() : !(lastBefore == pairs.back());
    const bool wasMoving = !motion.isEmpty();
    if (lastChanged && shown && following && isLive())
        scrollToBottom();
    if (before)
        animateChange(*before);
    inUpdate = false;
    if (std::exchange(rowsMovedInUpdate, false))
        repaintMovedRows(before, wasMoving);

    reportRowChanges();
    if (currentPairID && !model.rowOf(*currentPairID))
        currentPairID.reset();
    // A transcript brought in whole is history, not news.
    const qsizetype inserted = insertedFirst < 0 ? 0 : insertedLast - insertedFirst + 1;
    if (resetInUpdate || (countBeforeUpdate == 0 && inserted > 1))
        hearCaptionsSilently();
    else
        announceCaptions();
    insertedFirst = insertedLast = -1;
    rowsWentInUpdate = resetInUpdate = false;
}

void CaptionStageView::Private::holdRepaintForNews()
{
    // A live session's captions arrive several times a second, between the ticks that draw
    // the caret and the indicators anyway: each is shown with the next tick instead of on a
    // repaint of its own. A recording's rows follow the player at once.
    if (isLive() && shown)
        FramePacedRepaint::holdUntilTick(q);
}

void CaptionStageView::Private::measureAppendedCaption(qsizetype first, qsizetype last)
{
    // A caption or two appended to a following live list come into view with the scroll to
    // the new end: their texts are laid out now, where an estimate of their heights, made to
    // place the scroll bar, would be replaced by the measure a moment later. A transcript
    // brought in whole is estimated as ever.
    constexpr qsizetype fewRows = 2;
    if (!shown || !following || !isLive() || measuring || !q.isVisible() || first == 0
        || last != layout.rowCount() - 1 || last - first + 1 > fewRows)
        return;
    for (qsizetype row = first; row <= last; ++row)
        layout.measure(row);
}

void CaptionStageView::Private::newestRowChanged()
{
    const qsizetype count = layout.rowCount();
    if (count == 0)
        return;
    layout.invalidate(count - 1, count - 1);
}

CaptionStageView::CaptionStageView(QWidget *parent)
    : CaptionStageView(CaptionStageMetrics::stage(), parent)
{
}

CaptionStageView::CaptionStageView(const CaptionStageMetrics &metrics, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(*this, metrics))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    CaptionStageAccessible::install();
    d->list = new CaptionStageList(*d, this);
    d->list->setObjectName(QStringLiteral("caption-stage-list"));
    // The stage itself, the named list assistive technologies see, takes the focus: a
    // click on the rows or a focus given to the scroll view lands on it.
    setFocusPolicy(Qt::StrongFocus);
    d->list->setFocusProxy(this);
    d->jump = new CaptionStageJumpButton(this);
    d->jump->setObjectName(QStringLiteral("caption-stage-jump"));
    setLanguages(LanguageCode::english, LanguageCode::english);

    connect(d->jump, &QAbstractButton::clicked, this, [this] { d->setFollowing(true); });

    QScrollBar *bar = d->list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { d->scrolled(); });
    connect(bar, &QScrollBar::sliderPressed, this, [this] { d->readerScrolls(CaptionScrollPhase::tracking); });
    connect(bar, &QScrollBar::sliderReleased, this, [this] { d->readerScrolls(CaptionScrollPhase::idle); });
    connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
        // Clicks on the bar's arrows and track move the list by the reader's hand; the
        // move itself follows this signal.
        if (action == QAbstractSlider::SliderMove || d->list->verticalScrollBar()->isSliderDown())
            return;
        d->readerScrolls(CaptionScrollPhase::interacting);
        QTimer::singleShot(0, this, [this] {
            if (d->scrollPhase == CaptionScrollPhase::interacting && !d->wheelSettle.isActive())
                d->readerScrolls(CaptionScrollPhase::idle);
        });
    });
    connect(&d->wheelSettle, &QTimer::timeout, this, [this] { d->readerScrolls(CaptionScrollPhase::idle); });
    connect(&d->idleTimer, &QTimer::timeout, this, [this] {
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
        const int offset = int(std::lround(d->springStart + (*target - d->springStart) * progress));
        d->list->verticalScrollBar()->setValue(std::clamp(offset, 0, d->maximumOffset()));
    });
    connect(&d->spring, &QVariantAnimation::finished, this, [this] {
        d->setPhase(CaptionScrollPhase::idle);
        // Rows laid out on the way may have moved the target after the last frame.
        if (d->springTarget)
            d->scrollTo(std::exchange(d->springTarget, {}), false);
    });

    // `emptiedOrFilled`: the list may have gone from no rows to some or back, which brings
    // or takes away the jump button's somewhere to jump; a caption more leaves it be.
    const auto rowsMoved = [this](bool emptiedOrFilled) {
        // The newest row draws its caret or "Translating…"; a row that stops being the
        // newest loses them. Within an update, what is drawn again waits for its end, and
        // so does moving what is drawn for the scroll to the new end (see heldDrawnMove).
        d->rowsMovedInUpdate = d->rowsMovedInUpdate || d->inUpdate;
        d->relayout(!d->inUpdate);
        if (emptiedOrFilled)
            d->refreshJumpButton();
        d->refreshTicking();
    };
    connect(&d->model, &QAbstractItemModel::rowsInserted, this,
            [this, rowsMoved](const QModelIndex &, int first, int last) {
                d->layout.invalidate(first - 1, first - 1);
                d->layout.rowsInserted(first, last - first + 1);
                d->measureAppendedCaption(first, last);
                rowsMoved(first == 0);
            });
    connect(&d->model, &QAbstractItemModel::rowsRemoved, this,
            [this, rowsMoved](const QModelIndex &, int first, int last) {
                d->layout.rowsRemoved(first, last - first + 1);
                d->newestRowChanged();
                rowsMoved(d->model.rowCount() == 0);
            });
    connect(&d->model, &CaptionStageModel::rowsAboutToUpdate, this, [this] {
        d->holdRepaintForNews();
        d->rowsAboutToUpdate();
    });
    connect(&d->model, &CaptionStageModel::rowsUpdated, this, [this] { d->rowsUpdated(); });
    connect(&d->model, &QAbstractItemModel::modelReset, this, [this, rowsMoved] {
        d->layout.rowsRemoved(0, d->layout.rowCount());
        d->layout.rowsInserted(0, d->model.rowCount());
        rowsMoved(true);
    });
    connect(&d->model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) {
                    d->holdRepaintForNews();
                    d->rowsChanged(topLeft.row(), bottomRight.row());
                    d->refreshTicking();
                } else {
                    // A row's look beside its texts (its outline level): its height stays.
                    d->rowsRepainted(topLeft.row(), bottomRight.row());
                }
            });

    // What each update did to the rows, for assistive technologies and the spoken captions.
    connect(&d->model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        d->insertedFirst = d->insertedFirst < 0 ? first : std::min<qsizetype>(d->insertedFirst, first);
        d->insertedLast = std::max<qsizetype>(d->insertedLast, last);
    });
    connect(&d->model, &QAbstractItemModel::rowsRemoved, this, [this] { d->rowsWentInUpdate = true; });
    connect(&d->model, &QAbstractItemModel::modelReset, this, [this] { d->resetInUpdate = true; });
    d->announcementTimer.setSingleShot(true);
    connect(&d->announcementTimer, &QTimer::timeout, this, [this] { d->announceCaptions(); });

    d->moving = new OnScreenActivity(*d->list->viewport(), [this](bool running) {
        if (running) {
            d->motionFrames = AnimationTicker::motion().subscribe(this, [this](const QDateTime &) { advanceMotion(); });
            return;
        }
        d->motionFrames.reset();
        // Off screen nothing animates: what was under way is there at once.
        if (!d->motion.isEmpty()) {
            d->motion.clear();
            d->list->viewport()->update();
        }
    });

    d->ticking = new OnScreenActivity(*d->list->viewport(), [this](bool running) {
        if (!running) {
            d->ticks.reset();
            return;
        }
        AnimationTicker &schedule = d->ticksOnCaretSchedule ? AnimationTicker::caretBlink() : AnimationTicker::frames();
        d->ticks = schedule.subscribe(this, [this](const QDateTime &tick) { showAnimationTick(tick); });
    });
}

CaptionStageView::~CaptionStageView()
{
    // The list goes after the stage's state: its activities must not call back into it.
    delete std::exchange(d->moving, nullptr);
    delete std::exchange(d->ticking, nullptr);
}

QString CaptionStageView::playFromHereText()
{
    return QStringLiteral("Play from here");
}

void CaptionStageView::setRowModel(CaptionRowModel *rows)
{
    d->model.setRows(rows);
}

void CaptionStageView::setPairs(std::span<const CaptionTimelinePair> pairs)
{
    d->ownRows.setRows(pairs);
}

void CaptionStageView::setMode(const Mode &mode)
{
    if (mode == d->mode)
        return;
    const Mode previous = std::exchange(d->mode, mode);
    if (previous.kind != mode.kind && d->isLive())
        d->hearCaptionsSilently(); // the rows were there before the stage went live
    if (previous.kind != mode.kind || previous.isPaused != mode.isPaused)
        d->newestRowChanged();
    if (previous.kind != mode.kind && d->shown)
        d->lastPosition.reset(); // the rules of the new mode start from here
    d->relayout();
    d->refreshJumpButton();
    d->refreshIdleResume();
    d->refreshTicking();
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
    setAccessibleNameIfChanged(*this, QStringLiteral("Listening content from %1 to %2")
                                          .arg(nativeName(sourceLanguage), nativeName(targetLanguage)));
}

void CaptionStageView::setFindMatches(QSet<QString> matchIDs, std::optional<QString> currentMatchID)
{
    if (matchIDs == d->findMatchIDs && currentMatchID == d->currentFindMatchID)
        return;
    const bool currentChanged = currentMatchID != d->currentFindMatchID;
    d->findMatchIDs = std::move(matchIDs);
    d->currentFindMatchID = std::move(currentMatchID);
    d->list->viewport()->update();
    d->refreshIdleResume();
    if (currentChanged && d->currentFindMatchID && d->shown) {
        d->setFollowing(false);
        d->scrollToCentre(*d->currentFindMatchID, true);
    }
}

void CaptionStageView::setFollowingLatest(bool following)
{
    if (following == d->following)
        return;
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
    d->layout.invalidateAll();
    d->rowLayers.clear();
    d->relayout();
}

void CaptionStageView::setBackdrop(const std::optional<WorkbenchStyle::AdaptiveColor> &color)
{
    d->backdrop.set(*d->list->viewport(), color);
    if (auto *bar = qobject_cast<CaptionStageScrollBar *>(d->list->verticalScrollBar()))
        bar->setBackdrop(color);
}

// --- dimming --------------------------------------------------------------------------

void CaptionStageView::setDimming(double opacity, const std::optional<WorkbenchStyle::AdaptiveColor> &backdrop)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    // Drawn directly at full opacity: then, with a backdrop, a frame of the stage repaints
    // the stage alone and nothing behind it.
    if (opacity >= 1.0) {
        if (effect)
            setGraphicsEffect(nullptr); // deletes the effect
        setBackdrop(backdrop);
        return;
    }
    setBackdrop(std::nullopt);
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect); // takes ownership
    }
    effect->setOpacity(opacity);
}

double CaptionStageView::dimmedOpacity() const
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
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

bool CaptionStageView::isAnimatingRows() const
{
    return d->motionFrames.isActive();
}

CaptionStageRow::Motion CaptionStageView::rowMotion(qsizetype row) const
{
    const Clock::time_point at = d->now();
    CaptionStageRow::Motion motion = d->motion.row(d->model.pair(row).id, at);
    motion.offset += d->motion.glideOffset(at);
    return motion;
}

std::vector<std::pair<QString, CaptionStageRow::Motion>> CaptionStageView::leavingRows() const
{
    const Clock::time_point at = d->now();
    std::vector<std::pair<QString, CaptionStageRow::Motion>> rows;
    for (auto [leaving, motion] : d->motion.leaving(at)) {
        motion.offset += d->motion.glideOffset(at);
        rows.emplace_back(leaving->pair.id, std::move(motion));
    }
    return rows;
}

void CaptionStageView::advanceMotion()
{
    // Between two frames the rows without a transition of their own only glide: what is
    // drawn of them moves by the glide's whole pixels, and only the rows that enter, leave
    // or cross-fade, and the strip the glide uncovers, are drawn again.
    QWidget *viewport = d->list->viewport();
    const Clock::time_point was = d->motionAt;
    const Clock::time_point at = d->now();
    const std::vector<QString> ids = d->motion.rowsInTransition();
    const std::optional<QRegion> before = d->transitionArea(ids, was);
    const int shiftBefore = int(std::lround(d->motion.glideOffset(was)));
    if (!d->motion.settle(at))
        d->moving->setWanted(false);
    // The layers of rows that no longer fade in or out go. Most frames hold none but the
    // texts of rows the live fade dims, which stay.
    if (std::ranges::any_of(d->rowLayers, [](const Private::RowLayer &layer) { return !layer.key.textsAlone; })) {
        const auto leaving = d->motion.leaving(at);
        std::erase_if(d->rowLayers, [this, at, &leaving](const Private::RowLayer &layer) {
            if (layer.key.textsAlone || d->motion.row(layer.pairID, at).opacity < 1)
                return false;
            return std::ranges::none_of(leaving, [&layer](const auto &row) { return row.first->pair.id == layer.pairID; });
        });
    }
    d->motionAt = at;
    const std::optional<QRegion> after = d->transitionArea(ids, at);
    const bool tickWaited = std::exchange(d->tickWaitsForFrame, false);
    if (!before || !after) {
        viewport->update();
        return;
    }
    // Marked before the move, the old places move with what is drawn there.
    viewport->update(*before);
    const int shift = int(std::lround(d->motion.glideOffset(at))) - shiftBefore;
    if (shift != 0)
        d->moveDrawn(shift);
    viewport->update(*after);
    if (tickWaited && d->layout.rowCount() > 0)
        viewport->update(d->drawnArea(d->rowContentRect(d->layout.rowCount() - 1)));
}

qint64 CaptionStageView::measuredRowCount() const
{
    return d->layout.measuredRows();
}

qint64 CaptionStageView::paintedRowCount() const
{
    return d->paintedRows;
}

qint64 CaptionStageView::layeredRowCount() const
{
    return d->layeredRows;
}

qint64 CaptionStageView::rowLayerBytes() const
{
    qint64 bytes = 0;
    for (const Private::RowLayer &layer : d->rowLayers)
        bytes += layer.image.sizeInBytes();
    return bytes;
}

qint64 CaptionStageView::textLayoutCount() const
{
    return d->look.texts().layoutCount();
}

std::optional<CaptionStageView::Clock::time_point> CaptionStageView::idleResumeAt() const
{
    return d->idleResume ? d->idleResume->resumeAt() : std::nullopt;
}

void CaptionStageView::setClock(std::function<Clock::time_point()> now)
{
    d->clock = std::move(now);
}

void CaptionStageView::showAnimationTick(const QDateTime &tick)
{
    d->tick = tick;
    const qsizetype count = d->layout.rowCount();
    if (count == 0)
        return;
    // Only the newest row draws on the schedule. While rows move, the next frame draws it
    // with them, in one paint rather than two; otherwise it is drawn again now.
    if (d->motionFrames.isActive()) {
        d->tickWaitsForFrame = true;
        return;
    }
    const QRect newest = d->rowContentRect(count - 1);
    const QRectF ticked = d->look.tickedRect(d->model.pair(count - 1), QRectF(newest));
    d->list->viewport()->update(d->drawnArea(ticked.toAlignedRect()));
}

QSize CaptionStageView::sizeHint() const
{
    const int column = std::min(d->metrics.maximumColumnWidth, maximumColumnWidth);
    return {column + 2 * d->metrics.horizontalInset, 480};
}

void CaptionStageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        d->cameOnScreen();
}

void CaptionStageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->list->setGeometry(rect());
    d->placeJumpButton();
}

bool CaptionStageView::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        d->refreshTicking();
        d->list->viewport()->update();
    }
    return QWidget::event(event);
}
