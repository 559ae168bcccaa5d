/*
 * Paints the outline's rows as a list view and turns clicks and keys on them into jump requests.
 * One function lays out a row's texts and boxes for a width, and the view keeps that result per
 * row, so that measuring, painting and hit testing work from the same numbers. The model's signals
 * keep this cache in step with the row numbers, while the fades of arriving rows and of the
 * playing mark go by row key and so survive inserts and removals. The view makes itself as tall as
 * its rows and passes wheel events on, which leaves scrolling to the area around it.
 */
#include "insights/LiveOutlineRowsView.h"

#include "insights/LiveOutlineAccessible.h"
#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveOutlineView.h"
#include "kit/OutlineLevelColor.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QUrl>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

using Kind = LiveOutlineRow::Kind;

// Metrics, in points.
constexpr qreal leadingPadding = 8;
constexpr qreal pointTrailingPadding = 4;
constexpr qreal pointVerticalPadding = 4;
constexpr qreal lineSpacing = 4;
constexpr qreal headerSpacing = 8;
constexpr qreal rowCornerRadius = 8;
constexpr qreal markerWidth = 3;
// With increased contrast the bar is wider; painting picks between the two, and no text moves, as
// the leading padding of 8 holds either.
constexpr qreal markerWidthIncreasedContrast = 4;
constexpr qreal chipDot = 6;
constexpr qreal chipHorizontalPadding = 6;
constexpr qreal chipVerticalPadding = 2;
constexpr qreal chipSpacing = 4;
// Rows that arrive slide up this far as they fade in.
constexpr qreal appearOffset = 8;
constexpr int appearMs = 250;
// The spring of the playing mark (response 0.2 s, damping 0.85) as an ease-out of about the
// time it takes to settle.
constexpr int markFadeMs = 250;

// The times' grey while they can be clicked: white at 62 % on dark, black at 62 % on light.
constexpr WorkbenchStyle::Shade linkGreyDark{1.0, 0.62};
constexpr WorkbenchStyle::Shade linkGreyLight{0.0, 0.62};

QFont font(TextStyle style, bool semibold = false)
{
    QFont result = textStyleFont(style);
    if (semibold)
        result.setWeight(QFont::DemiBold);
    return result;
}

// Wrapped text at `width`, laid out from the top-left corner.
std::unique_ptr<QTextLayout> wrapped(const QString &text, const QFont &font, qreal width,
                                     const QList<QTextLayout::FormatRange> &formats = {})
{
    // A QTextLayout cannot be copied, so it lives on the heap and its ownership moves into the
    // row's geometry.
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option;
    // Breaks between words where it can and inside a word that is wider than the line, so a long
    // word does not run out of the row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after layout, so that drawing the row again on each frame of a fade
    // does not shape the text anew.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Callers subtract paddings from the row's width, which can leave zero or less in a very
        // narrow view: 1 - 8 gives -7, laid out as 1.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// The height of the laid out lines; a layout without lines counts as one line of its font, so the
// row does not collapse.
qreal heightOf(const QTextLayout &layout)
{
    return layout.lineCount() > 0 ? layout.boundingRect().height() : QFontMetricsF(layout.font()).height();
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPainterPath path;
    // Half the shorter side makes the short ends fully round: a bar 3 wide and 40 high gets a
    // radius of 1.5.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The accent bar over a playing row's leading edge, at the mark's strength.
void paintPlaybackBar(QPainter &painter, const QRectF &bar, qreal mark)
{
    if (mark <= 0)
        return;
    const qreal opacity = painter.opacity();
    // Multiplied with the opacity already set, so the bar also fades with a row that is coming in:
    // a row at 0.5 with a mark at 0.5 draws it at 0.25. The old opacity is put back for what is
    // drawn next.
    painter.setOpacity(opacity * mark);
    fillCapsule(painter, bar, ViewEnvironment::color(WorkbenchStyle::accent()));
    painter.setOpacity(opacity);
}

} // namespace

// Where the parts of a row lie, at a width: worked out for measuring, painting and clicks
// alike.
struct LiveOutlineRowGeometry
{
    // All places are relative to the row's top-left corner. The height leaves out the spacing
    // after the row, which sizeHint adds and paint takes off again.
    qreal height = 0;
    QRectF time;   // header and point: the time text (the point's bracketed stamp)
    QRectF chip;   // point
    QRectF text;   // the main text's box
    // Drawn from the top-left corner of the text box, which can be taller than this layout for a
    // point.
    std::unique_ptr<QTextLayout> main;
    // Null for a term without a definition and for the other kinds of row; painting checks it
    // first.
    std::unique_ptr<QTextLayout> second; // term: the definition
    QPointF secondAt;
    // Header and point: the time, and the point's chip label, each laid out once and drawn
    // at its place: every frame of a row coming in draws them again.
    std::unique_ptr<QTextLayout> timeText;
    // The corner to draw the layout from, which differs from the time box's own corner when the
    // line is centred in it.
    QPointF timeAt;
    std::unique_ptr<QTextLayout> tagText;
    QPointF tagAt;
};

namespace {


using CurrentPart = LiveOutlineRowsView::CurrentPart;

// The sentence of a prose row in semibold, as the rest of the text is regular.
QList<QTextLayout::FormatRange> semiboldSentence(const LiveOutlineRow &row, qsizetype sentence)
{
    // An index outside the sentences gives no format, which leaves the whole text regular.
    if (sentence < 0 || sentence >= qsizetype(row.sentences.size()))
        return {};
    QTextLayout::FormatRange range;
    // The starts are offsets into the row's joined text and run parallel to its sentences. The
    // length is that of the trimmed sentence, so white space around it is not counted.
    range.start = int(row.sentenceStarts[size_t(sentence)]);
    range.length = int(row.sentences[size_t(sentence)].text.trimmed().size());
    range.format.setFontWeight(QFont::DemiBold);
    return {range};
}

// One line of `text` drawn as QPainter::drawText draws it in `box`, left-aligned and centred
// from top to bottom.
void placeLine(std::unique_ptr<QTextLayout> &layout, QPointF &at, const QString &text, const QFont &font,
               const QRectF &box)
{
    // The line gets no width, so it takes the whole text unbroken. Its ascent and descent are read
    // after endLayout, which completes the line.
    layout = std::make_unique<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout->endLayout();
    // Centred on the line's exact height, as drawText centres it (a line's height() is
    // rounded up).
    const qreal height = line.isValid() ? line.ascent() + line.descent() : QFontMetricsF(font).height();
    at = QPointF(box.left(), box.top() + (box.height() - height) / 2);
}

// Lays out one row at a width. The current part is empty for a row that is not playing; for prose
// it is the index of the playing sentence, for other kinds only its presence counts. The result
// depends on nothing but the row, the width, this part and the fonts, which is what makes it fit
// to cache.
LiveOutlineRowGeometry geometryOf(const LiveOutlineRow &row, qreal width, CurrentPart current)
{
    const bool isCurrent = current.has_value();
    LiveOutlineRowGeometry g;
    switch (row.kind) {
    case Kind::paragraphHeader: {
        const QFontMetricsF time(monospacedDigitsFont(TextStyle::caption));
        const qreal timeWidth = time.horizontalAdvance(row.detail);
        const QFont numberFont = font(TextStyle::callout, true);
        // The time's room is set aside first, so a long number wraps instead of pushing the time
        // out: at a width of 300 with a time 40 wide, 300 - 8 - 8 - 40 leaves 244 for the number.
        const qreal available = std::max<qreal>(width - leadingPadding - headerSpacing - timeWidth, 1);
        g.main = wrapped(row.text, numberFont, available);
        // The time follows the number's own width, not its box: a number 30 wide puts the time at
        // 8 + 30 + 8 = 46. A number that wraps is capped at the available width, which puts the
        // time at the right edge.
        const qreal natural = std::min(QFontMetricsF(numberFont).horizontalAdvance(row.text), available);
        g.text = QRectF(leadingPadding, 0, available, heightOf(*g.main));
        // On the first line's baseline, after the number.
        const qreal baseline = g.main->lineCount() > 0 ? g.main->lineAt(0).ascent() : QFontMetricsF(numberFont).ascent();
        // Subtracting the time's ascent lines up the two baselines: ascents of 13 and 10 put the
        // top of the time at 3.
        g.time = QRectF(leadingPadding + natural + headerSpacing, baseline - time.ascent(), timeWidth, time.height());
        placeLine(g.timeText, g.timeAt, row.detail, monospacedDigitsFont(TextStyle::caption), g.time);
        // Whichever reaches lower decides, so neither a wrapped number nor the time is cut off.
        g.height = std::max(g.text.bottom(), g.time.bottom());
        break;
    }
    case Kind::prose:
        // The sentence playing now may wrap differently in semibold: the row is measured as
        // it is drawn, and laid out again when its height changes.
        g.main = wrapped(row.text, font(TextStyle::callout), width - leadingPadding,
                         current ? semiboldSentence(row, *current) : QList<QTextLayout::FormatRange>());
        g.text = QRectF(leadingPadding, 0, width - leadingPadding, heightOf(*g.main));
        g.height = g.text.height();
        break;
    case Kind::point: {
        const QFontMetricsF chipText(font(TextStyle::caption2, true));
        const QFontMetricsF time(monospacedDigitsFont(TextStyle::caption));
        const qreal chipHeight = chipText.height() + 2 * chipVerticalPadding;
        // The fixed parts add up to 12 + 6 + 4 = 22, so a tag 30 wide makes a chip of 52.
        const qreal chipWidth = 2 * chipHorizontalPadding + chipDot + chipSpacing + chipText.horizontalAdvance(row.tag);
        // Chip and time share one line and are both centred in it: with a chip 18 high and a time
        // 14 high, the line is 18 and the time starts 2 below the chip's top.
        const qreal lineHeight = std::max(chipHeight, time.height());
        g.chip = QRectF(leadingPadding, pointVerticalPadding + (lineHeight - chipHeight) / 2, chipWidth, chipHeight);
        g.time = QRectF(g.chip.right() + headerSpacing, pointVerticalPadding + (lineHeight - time.height()) / 2,
                        time.horizontalAdvance(row.detail), time.height());
        placeLine(g.timeText, g.timeAt, row.detail, monospacedDigitsFont(TextStyle::caption), g.time);
        // The tag starts after the padding, the dot and the gap, at 8 + 6 + 6 + 4 = 24. The box
        // passed below matters for its left edge and its vertical extent alone.
        const qreal tagLeft = g.chip.left() + chipHorizontalPadding + chipDot + chipSpacing;
        placeLine(g.tagText, g.tagAt, row.tag, font(TextStyle::caption2, true),
                  QRectF(tagLeft, g.chip.top(), g.chip.width(), g.chip.height()));
        const qreal textWidth = width - leadingPadding - pointTrailingPadding;
        // Measured semibold either way, so that a row keeps its height when it becomes current.
        g.main = wrapped(row.text, font(TextStyle::callout, isCurrent), textWidth);
        const qreal top = pointVerticalPadding + lineHeight + lineSpacing;
        // A second layout, made just for its height. The box takes this height while the text
        // drawn in it may need less.
        const qreal measured = heightOf(*wrapped(row.text, font(TextStyle::callout, true), textWidth));
        g.text = QRectF(leadingPadding, top, textWidth, measured);
        g.height = g.text.bottom() + pointVerticalPadding;
        break;
    }
    case Kind::termsHeading:
        // The heading and the terms start at the very edge, without the leading padding that the
        // other kinds keep free for the playback bar.
        g.main = wrapped(row.text, font(TextStyle::caption, true), width);
        g.text = QRectF(0, 0, width, heightOf(*g.main));
        g.height = g.text.height();
        break;
    case Kind::term:
        g.main = wrapped(row.text, font(TextStyle::callout, true), width);
        g.text = QRectF(0, 0, width, heightOf(*g.main));
        g.height = g.text.height();
        // Without a definition the row ends below the term, with no line spacing added for a
        // second text.
        if (!row.detail.isEmpty()) {
            g.second = wrapped(row.detail, font(TextStyle::caption), width);
            g.secondAt = QPointF(0, g.height + lineSpacing);
            g.height = g.secondAt.y() + heightOf(*g.second);
        }
        break;
    }
    return g;
}

} // namespace


namespace {

// Measures and paints the rows for the view. It keeps no state of its own: geometry, fades and
// marks come from the view, and whether times look clickable comes from the owner. The view is its
// parent, so it does not outlive the view it refers to.
class LiveOutlineRowDelegate final : public QStyledItemDelegate
{
public:
    LiveOutlineRowDelegate(LiveOutlineRowsView &view, LiveOutlineView &owner)
        : QStyledItemDelegate(&view)
        , m_view(view)
        , m_owner(owner)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // At least 1, as the viewport may have no width before its first layout.
        const int width = std::max(m_view.viewport()->width(), 1);
        // The spacing to the next row is part of the item's height, so it has to be left out again
        // wherever the row itself is drawn or hit.
        return {width, m_view.rowHeight(index.row(), width) + m_view.rowModel().spacingAfter(index.row())};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const LiveOutlineRowModel &model = m_view.rowModel();
        const LiveOutlineRow &row = model.row(index.row());
        const ViewEnvironment &environment = ViewEnvironment::of(&m_view);
        const bool contrast = environment.increasedContrast();
        const qreal mark = m_view.mark(index.row());
        // Takes the spacing off again: an item 50 high with a spacing of 10 paints its background
        // and bars over 40.
        const QRectF bounds(option.rect.topLeft(), QSizeF(option.rect.width(), option.rect.height()
                                                                                   - model.spacingAfter(index.row())));
        // Items as wide as the viewport ask for the width that sizeHint measured with, so this
        // finds the cached layout instead of making a new one.
        const LiveOutlineRowGeometry &g = m_view.rowGeometry(index.row(), int(bounds.width()));
        const QColor primary = environment.labelColor(ViewEnvironment::LabelLevel::primary);
        const QColor secondary = environment.labelColor(ViewEnvironment::LabelLevel::secondary);
        // The times take the link grey while the outline can jump and the tertiary label colour
        // otherwise, so their look follows what a click does.
        const QColor timeColor = m_owner.hasJump()
                                     ? ViewEnvironment::color(WorkbenchStyle::adaptiveShadeColor(
                                           environment.appearance(), contrast, linkGreyDark, linkGreyLight))
                                     : environment.labelColor(ViewEnvironment::LabelLevel::tertiary);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal appearance = m_view.appearance(index.row());
        painter->setOpacity(appearance);
        // A row at an appearance of 0.25 is drawn 8 * 0.75 = 6 below its place and reaches it at
        // 1. From here on everything is drawn in the row's own coordinates, as the geometry has
        // them.
        painter->translate(bounds.topLeft() + QPointF(0, appearOffset * (1 - appearance)));
        const QRectF local(QPointF(0, 0), bounds.size());
        const qreal marker = contrast ? markerWidthIncreasedContrast : markerWidth;
        switch (row.kind) {
        case Kind::paragraphHeader:
            painter->setPen(primary);
            g.main->draw(painter, g.text.topLeft());
            painter->setPen(timeColor);
            g.timeText->draw(painter, g.timeAt);
            break;
        case Kind::prose:
            painter->setPen(primary);
            g.main->draw(painter, g.text.topLeft());
            paintPlaybackBar(*painter, QRectF(0, 0, marker, local.height()), mark);
            break;
        case Kind::point: {
            if (const std::optional<StyleColor> fill = WorkbenchStyle::highlightFill(row.level, contrast)) {
                QPainterPath background;
                background.addRoundedRect(local, rowCornerRadius, rowCornerRadius);
                painter->fillPath(background, ViewEnvironment::color(*fill));
            }
            // The level's marker gives way to the playback bar.
            if (mark < 1 && (row.level == LiveOutlineLevel::high || row.level == LiveOutlineLevel::medium)) {
                // Marker and bar cross-fade on the same spot: at a mark of 0.3 the marker is drawn
                // at 0.7 and the bar at 0.3. At a full mark the marker is skipped.
                const qreal opacity = painter->opacity();
                painter->setOpacity(opacity * (1 - mark));
                fillCapsule(*painter, QRectF(0, 0, marker, local.height()), outlineLevelColor(row.level, environment));
                painter->setOpacity(opacity);
            }
            paintPlaybackBar(*painter, QRectF(0, 0, marker, local.height()), mark);
            const QColor level = outlineLevelColor(row.level, environment);
            QColor chipFill = level;
            chipFill.setAlphaF(float(contrast ? 0.26 : 0.14));
            fillCapsule(*painter, g.chip, chipFill);
            if (contrast) {
                QPainterPath border;
                // A pen 1 wide is centred on its path, so insetting by half of that keeps the
                // border inside the chip.
                const QRectF inside = g.chip.adjusted(0.5, 0.5, -0.5, -0.5);
                border.addRoundedRect(inside, inside.height() / 2, inside.height() / 2);
                painter->strokePath(border, QPen(level, 1));
            }
            painter->setPen(Qt::NoPen);
            painter->setBrush(level);
            const qreal dotLeft = g.chip.left() + chipHorizontalPadding;
            painter->drawEllipse(QRectF(dotLeft, g.chip.center().y() - chipDot / 2, chipDot, chipDot));
            painter->setPen(primary);
            g.tagText->draw(painter, g.tagAt);
            painter->setPen(timeColor);
            g.timeText->draw(painter, g.timeAt);
            painter->setPen(primary);
            g.main->draw(painter, g.text.topLeft());
            break;
        }
        case Kind::termsHeading:
            painter->setPen(secondary);
            g.main->draw(painter, g.text.topLeft());
            break;
        case Kind::term:
            painter->setPen(primary);
            g.main->draw(painter, g.text.topLeft());
            if (g.second) {
                painter->setPen(secondary);
                g.second->draw(painter, g.secondAt);
            }
            break;
        }
        // Drawn last, over the row's content, and before restore, so the ring slides and fades
        // along with a row that is coming in.
        if (m_view.hasKeyboardFocusRing() && m_view.currentIndex() == index)
            paintKeyboardFocusRing(*painter, local, rowCornerRadius);
        painter->restore();
    }

private:
    LiveOutlineRowsView &m_view;
    LiveOutlineView &m_owner;
};

} // namespace

// Sets the model before connecting to it below, so the base class hears each model signal first
// and may ask for geometry while the cache still has the old number of rows; rowGeometry checks
// for that.
LiveOutlineRowsView::LiveOutlineRowsView(LiveOutlineRowModel &model, LiveOutlineView &owner)
    : QListView(&owner)
    , m_model(model)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("live-outline-rows"));
    setModel(&model);
    // The delegate makes the view its parent, which deletes it; a list view does not take
    // ownership by itself.
    setItemDelegate(new LiveOutlineRowDelegate(*this, owner));
    setUpPaintedRowList(*this);
    setAccessibleName(QStringLiteral("Outline points"));
    LiveOutlineAccessible::install();
    connect(&model, &QAbstractItemModel::modelReset, this,
            [this] {
                // After a reset no row number means what it did, so every entry starts empty and
                // the marks are read afresh without a fade.
                m_geometries.assign(size_t(m_model.rowCount()), CachedGeometry());
                settleMarks();
            });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // The cache is indexed by row number. Empty entries go in where the rows went in, so the
        // layouts of later rows move along with them: rows 2 to 3 inserted add two entries at 2.
        m_geometries.insert(m_geometries.begin() + first, size_t(last - first + 1), CachedGeometry());
        bringIn(first, last);
        settleMarks();
    });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // The signal's last row is inclusive and the end of an erase is not, hence the 1 added.
        m_geometries.erase(m_geometries.begin() + first, m_geometries.begin() + last + 1);
        settleMarks();
    });
    // Covers the rows the model already had when it was set, for which no signal arrives here.
    m_geometries.assign(size_t(model.rowCount()), CachedGeometry());
}

// Rounded up to whole pixels, as item sizes are integers: 33.2 becomes 34, where rounding down
// would cut the last line.
int LiveOutlineRowsView::rowHeight(int row, int width) const
{
    return int(std::ceil(rowGeometry(row, width).height));
}

// What of a row is playing, in the form the cache compares: the sentence's index for prose, and
// for other kinds a fixed 0 that just says the row is current.
CurrentPart LiveOutlineRowsView::currentPart(int row) const
{
    if (m_model.row(row).kind == Kind::prose)
        return m_model.currentSentence(row);
    return m_model.isCurrent(row) ? CurrentPart(0) : std::nullopt;
}

// Returns the kept layout when width and current part still match, and builds it otherwise. The
// row's text is not compared, so dataChanged has to empty the entry when the text changes. The
// reference holds until the row's entry is rebuilt or dropped, so it must not be stored.
const LiveOutlineRowGeometry &LiveOutlineRowsView::rowGeometry(int row, int width) const
{
    const CurrentPart current = currentPart(row);
    if (m_geometries.size() != size_t(m_model.rowCount())) {
        // Asked between a change of the rows and its signal: nothing kept can be trusted.
        m_geometries.assign(size_t(m_model.rowCount()), CachedGeometry());
    }
    CachedGeometry &cached = m_geometries[size_t(row)];
    if (!cached.geometry || cached.width != width || cached.current != current) {
        cached.width = width;
        cached.current = current;
        // Shared, so that dataChanged can copy an entry and still read the old height after this
        // has replaced it.
        cached.geometry = std::make_shared<const LiveOutlineRowGeometry>(geometryOf(m_model.row(row), width, current));
    }
    return *cached.geometry;
}

// Finds the point that a click at a place relative to the row's corner stands for, or none where
// the row has nothing to press.
std::optional<LiveOutlinePoint> LiveOutlineRowsView::pointAt(int row, QPointF at) const
{
    const LiveOutlineRow &outlineRow = m_model.row(row);
    const LiveOutlineRowGeometry &g = rowGeometry(row, viewport()->width());
    switch (outlineRow.kind) {
    case Kind::paragraphHeader:
        // The full width of a header counts, but not the spacing below it, which belongs to the
        // same item.
        if (at.y() <= g.height)
            return outlineRow.point;
        return std::nullopt;
    case Kind::point:
        // The time is a small target, so 2 units around it count as well.
        if (g.time.adjusted(-2, -2, 2, 2).contains(at))
            return outlineRow.point;
        return std::nullopt;
    case Kind::prose: {
        const QPointF inText = at - g.text.topLeft();
        for (int i = 0; i < g.main->lineCount(); ++i) {
            const QTextLine line = g.main->lineAt(i);
            // The top edge belongs to the line and the bottom edge to the next one: a line at 17
            // that is 17 high takes 17 up to, but not including, 34.
            if (inText.y() < line.y() || inText.y() >= line.y() + line.height())
                continue;
            // The empty space after the end of a wrapped line is not part of any sentence.
            if (inText.x() > line.naturalTextWidth())
                return std::nullopt;
            // Asks for the character under the pointer; the nearest gap between characters could
            // already lie in the next sentence.
            const int position = line.xToCursor(inText.x(), QTextLine::CursorOnCharacter);
            // Finds the first start beyond the character and steps back one. With starts 0, 40 and
            // 90, character 55 stops at index 2 and gives sentence 1; character 40 gives sentence
            // 1 too, as a start belongs to its own sentence.
            const auto sentence = std::ranges::upper_bound(outlineRow.sentenceStarts, qsizetype(position));
            const qsizetype index = std::max<qsizetype>(0, (sentence - outlineRow.sentenceStarts.begin()) - 1);
            // The sentence stands for its link, which the paragraph resolves.
            return m_model.pointForLink(outlineRow.paragraph,
                                        QUrl(QStringLiteral("outline-point:") + QString::number(index)));
        }
        return std::nullopt;
    }
    case Kind::termsHeading:
    case Kind::term:
        break;
    }
    return std::nullopt;
}

void LiveOutlineRowsView::updateGeometries()
{
    QListView::updateGeometries();
    // As tall as the rows: the host scrolls.
    const int height = std::max(contentsSize().height(), 0);
    // Setting the height resizes the view, which leads back here; the comparison ends that loop.
    // The minimum is compared too, because a height that merely happens to fit is not yet fixed.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    // Sent on each pass, also when the height stayed the same.
    Q_EMIT geometriesUpdated();
}

void LiveOutlineRowsView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    // Taken only when the current state is the sole role reported. Any other list of roles, an
    // empty one included, may mean new text and goes the long way below.
    if (roles == QList<int>{LiveOutlineRowModel::isCurrentRole}) {
        // The mark keeps a point row's height; a prose row's semibold sentence may wrap
        // anew, and only then is the list laid out again.
        const int width = std::max(viewport()->width(), 1);
        // Old and new heights can be compared only while the cache matches the rows; otherwise the
        // list is laid out again.
        bool keepsHeights = m_geometries.size() == size_t(m_model.rowCount());
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            announceCurrent(row);
            followMark(row);
            // Once one height has changed the rest need no measuring, but the loop goes on, as
            // each row still has to be announced and its mark followed.
            if (!keepsHeights)
                continue;
            // Copied before rowGeometry overwrites the entry with the layout for the new current
            // part.
            const CachedGeometry before = m_geometries[size_t(row)];
            // Compared as rounded up, the way the list uses them: 51.2 and 51.9 both take 52 and
            // need no new layout, while 51.9 and 52.3 do.
            if (before.geometry && before.width == width
                && std::ceil(before.geometry->height) != std::ceil(rowGeometry(row, width).height))
                keepsHeights = false;
        }
        // Going past QListView to its base class repaints the rows without scheduling a layout of
        // the list.
        if (keepsHeights)
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        else
            QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The text may have changed, which the cache cannot tell by width and current part, so the
    // rows' layouts are dropped before the base class measures them again.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        m_geometries[size_t(row)] = CachedGeometry();
    settleMarks();
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void LiveOutlineRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_owner.hasJump())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // Both the event's position and the item's rectangle are in viewport coordinates; their
    // difference is the place within the row that pointAt expects.
    const QRect rect = visualRect(index);
    if (const std::optional<LiveOutlinePoint> point = pointAt(index.row(), event->position() - rect.topLeft()))
        Q_EMIT jumpRequested(*point);
}

void LiveOutlineRowsView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // Never the list's own copy, which would copy a header or the linked prose too.
        copyCurrentRow();
        event->accept();
        return;
    }
    // These keys do what a click does, but for the row as a whole and not for a place in it.
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                           || event->key() == Qt::Key_Space;
    if (activates && m_owner.hasJump() && currentIndex().isValid()) {
        const LiveOutlineRow &row = m_model.row(currentIndex().row());
        std::optional<LiveOutlinePoint> point = row.point;
        // A row without a point of its own jumps to its first sentence. With neither, the key goes
        // on to the base class unhandled.
        if (!point && !row.sentences.empty())
            point = row.sentences.front();
        if (point) {
            Q_EMIT jumpRequested(*point);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void LiveOutlineRowsView::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    // Gives the keys and a screen reader a row to start from. NoUpdate makes it current without
    // selecting it.
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        selectionModel()->setCurrentIndex(m_model.index(0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
    viewport()->update();
}

void LiveOutlineRowsView::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QListView::focusOutEvent(event);
    // A row stays current only while the list has the focus: a screen reader would
    // otherwise go on hearing it as focused after Tab moved on.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        selectionModel()->clearCurrentIndex();
    viewport()->update();
}

void LiveOutlineRowsView::wheelEvent(QWheelEvent *event)
{
    // The list is as tall as its rows; the scroll area around it is what scrolls, also
    // while the list's height catches up with rows just added.
    event->ignore();
}

// How far a row has come in, from 0 to 1; rows that are not arriving are at 1. Looked up by key,
// because rows inserted above change the number of a row while it fades.
qreal LiveOutlineRowsView::appearance(int row) const
{
    if (m_appearing.isEmpty())
        return 1;
    return m_appearing.value(m_model.row(row).key, 1);
}

void LiveOutlineRowsView::bringIn(int first, int last)
{
    // When the inserted rows are all there are, the outline has just been filled and shows at
    // once: rows 0 to 2 of 3 give 3 == 3.
    const bool firstRows = m_model.rowCount() == last - first + 1;
    if (firstRows || ViewEnvironment::of(this).reduceMotion() || !isVisible())
        return;
    // One animation brings in everything that is still arriving; a row that arrives while
    // others are coming in starts from nothing and catches up with them.
    for (int row = first; row <= last; ++row)
        m_appearing.insert(m_model.row(row).key, 0);
    // An animation stopped before its end does not emit finished, so the strengths reached so far
    // stay in m_appearing and the new animation starts from them.
    if (m_appear)
        m_appear->stop();
    delete m_appear.data();
    // A copy, so each frame is worked out from the fixed start and not from the previous frame. At
    // progress 0.5 a row that started at 0.6 is at 0.8 and a new one at 0.5, and both arrive at 1
    // together.
    const QHash<QString, qreal> from = m_appearing;
    m_appear = new QVariantAnimation(this);
    m_appear->setStartValue(0.0);
    m_appear->setEndValue(1.0);
    m_appear->setDuration(appearMs);
    m_appear->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_appear, &QVariantAnimation::valueChanged, this, [this, from](const QVariant &value) {
        const qreal progress = value.toReal();
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            if (m_appearing.contains(it.key()))
                m_appearing.insert(it.key(), it.value() + (1 - it.value()) * progress);
        }
        repaintAppearingRows();
    });
    connect(m_appear, &QVariantAnimation::finished, this, [this] {
        // Has to come before the clear, since the rows to repaint are picked by their keys in
        // m_appearing. The painting itself happens later and then finds the rows at 1.
        repaintAppearingRows();
        m_appearing.clear();
    });
    m_appear->start();
}

// Repaints the rows whose keys match, each with an extra strip below it for drawing that reaches
// under its place. Rows are looked up at each call, so changed row numbers do no harm.
void LiveOutlineRowsView::repaintRows(const std::function<bool(const QString &)> &matches, int below)
{
    QRegion area;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (matches(m_model.row(row).key))
            area += visualRect(m_model.index(row)).adjusted(0, 0, 0, below);
    }
    viewport()->update(area);
}

void LiveOutlineRowsView::repaintAppearingRows()
{
    // Only the rows coming in move: each is drawn up to its slide below its place.
    repaintRows([this](const QString &key) { return m_appearing.contains(key); }, int(std::ceil(appearOffset)) + 1);
}

// The strength of the playing mark, from 0 to 1. A fade under way comes first; without one,
// membership in m_marked gives the settled 1 or 0.
qreal LiveOutlineRowsView::mark(int row) const
{
    const QString &key = m_model.row(row).key;
    if (const auto fading = m_markFading.constFind(key); fading != m_markFading.cend())
        return *fading;
    return m_marked.contains(key) ? 1 : 0;
}

// Starts the fade of a row's mark when the model's current state differs from what m_marked holds,
// and records the new state at once; m_markFading then carries the strength in between.
void LiveOutlineRowsView::followMark(int row)
{
    const QString key = m_model.row(row).key;
    const bool isCurrent = m_model.isCurrent(row);
    if (isCurrent == m_marked.contains(key))
        return; // another sentence of the same prose
    // Read before the sets below change, so that a fade turned round half-way goes on from the
    // strength on screen, for instance from 0.4 back to 0, without a jump.
    const qreal from = mark(row);
    if (isCurrent)
        m_marked.insert(key);
    else
        m_marked.remove(key);
    // Ends an older fade of this row, so that two do not write the same strength. Without one this
    // deletes a null pointer, which does nothing.
    delete m_markFades.take(key).data();
    m_markFading.remove(key);
    // With no fade entry left, mark() already answers with the final 1 or 0, so one repaint of the
    // row is enough.
    if (ViewEnvironment::of(this).reduceMotion() || !isVisible()) {
        viewport()->update(visualRect(m_model.index(row)));
        return;
    }
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(from);
    fade->setEndValue(isCurrent ? 1.0 : 0.0);
    fade->setDuration(markFadeMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Stored before the fade starts, so a paint that comes ahead of its first frame shows the old
    // strength and not the final one.
    m_markFading.insert(key, from);
    m_markFades.insert(key, fade);
    // Holds the key and not the row number, which may have changed by the time a frame arrives.
    const auto repaint = [this, key] { repaintRows([&key](const QString &rowKey) { return rowKey == key; }, 0); };
    connect(fade, &QVariantAnimation::valueChanged, this, [this, key, repaint](const QVariant &value) {
        m_markFading.insert(key, value.toReal());
        repaint();
    });
    connect(fade, &QVariantAnimation::finished, this, [this, key, repaint] {
        // From here m_marked answers for the row, and it has held the end state since the fade
        // began.
        m_markFading.remove(key);
        // Deleted later, as this runs inside a signal of the very animation that is to go.
        if (QPointer<QVariantAnimation> done = m_markFades.take(key))
            done->deleteLater();
        repaint();
    });
    fade->start();
}

// Takes the marked rows from the model as they are now, with no fade. Fades already running keep
// their entries and finish by themselves.
void LiveOutlineRowsView::settleMarks()
{
    m_marked.clear();
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.isCurrent(row))
            m_marked.insert(m_model.row(row).key);
    }
}

void LiveOutlineRowsView::copyCurrentRow()
{
    if (!currentIndex().isValid())
        return;
    // Whether the outline can jump is passed along, as the model's answer may depend on it. A row
    // that gives no text leaves the clipboard as it was.
    const std::optional<QString> text
        = LiveOutlineRowModel::selectableText(m_model.row(currentIndex().row()), m_owner.hasJump());
    // Plain text only: the outline's texts are the service's, never markup.
    if (text)
        QGuiApplication::clipboard()->setText(*text, QClipboard::Clipboard);
}

void LiveOutlineRowsView::announceCurrent(int row)
{
    // The row playing now is the list's selected item to a screen reader.
    QAccessible::State changed;
    // The event names the states that changed, not their new values, so the same event serves a
    // row that starts playing and one that stops.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    // The list's accessible children are its rows in order, so the row number is the child's
    // index.
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

bool LiveOutlineRowsView::event(QEvent *event)
{
    // Colours and contrast are read from the environment at each paint, so a change of it needs a
    // repaint to show.
    if (event->type() == ViewEnvironment::changeEventType())
        viewport()->update();
    return QListView::event(event);
}
