/*
 * Paints a button whose look is held in a handful of fields. Setters that can alter its size go
 * through changeLayout(), the purely visual ones only ask for a repaint, and colours are looked up
 * while painting. labelSize() is the one measure of the label: sizeHint() adds the padding to it,
 * labelRect() centres it, and paintEvent() walks through it from left to right, so a change to its
 * sums must be matched there. shape() likewise serves the fill, the border, the focus ring and the
 * hit test.
 */
#include "kit/WorkbenchButton.h"

#include "kit/FinishingIndicator.h"
#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Between a symbol and the text beside it.
constexpr int symbolSpacing = 6;
// The menu's chevron after the label: smaller than the text, a little apart from it.
constexpr double menuIndicatorScale = 0.6;
constexpr int menuIndicatorSpacing = 4;

} // namespace

WorkbenchButton::WorkbenchButton(Style style, const QString &text, QWidget *parent)
    : PaintedButton(parent)
    , m_style(style)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed both ways keeps a layout at exactly sizeHint(), which is why a change that affects the
    // size has to announce itself through changeLayout().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void WorkbenchButton::setControlSize(ControlSize size)
{
    if (size == m_controlSize)
        return;
    m_controlSize = size;
    changeLayout();
}

void WorkbenchButton::setOn(bool on)
{
    if (on == m_isOn)
        return;
    m_isOn = on;
    update();
}

void WorkbenchButton::setDestructive(bool destructive)
{
    if (destructive == m_isDestructive)
        return;
    m_isDestructive = destructive;
    update();
}

void WorkbenchButton::setLabelShade(std::optional<WorkbenchStyle::AdaptiveColor> shade)
{
    if (shade == m_labelShade)
        return;
    m_labelShade = shade;
    update();
}

void WorkbenchButton::setTint(std::optional<StyleColor> tint)
{
    // The hosts set their looks again with each change of their state (the recording
    // controls with every second of the clock): an unchanged look repaints nothing.
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

// Switches the metrics that contentPadding() and sizeHint() take for an icon button, hence a new
// layout and not just a repaint.
void WorkbenchButton::setCircular(bool circular)
{
    if (circular == m_circular)
        return;
    m_circular = circular;
    changeLayout();
}

void WorkbenchButton::setSymbol(const QString &symbolName)
{
    if (symbolName == m_symbol)
        return;
    m_symbol = symbolName;
    changeLayout();
}

void WorkbenchButton::setShowsMenuIndicator(bool shows)
{
    if (shows == m_showsMenuIndicator)
        return;
    m_showsMenuIndicator = shows;
    changeLayout();
}

void WorkbenchButton::setShowsProgress(bool shows)
{
    // This also covers hiding an indicator that was never made: showsProgress() is then false,
    // equal to `shows`, so m_progress is not null below.
    if (shows == showsProgress())
        return;
    if (shows && !m_progress) {
        // The indicator without a message: only its mark, as large as its font's size.
        m_progress = new FinishingIndicator(QString(), this);
        m_progress->setSpacing(0);
        QFont markFont = font();
        markFont.setPixelSize(progressSide);
        m_progress->setFont(markFont);
        // Clicks on the mark fall through to the button beneath it.
        m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A hidden indicator stops its animation.
    m_progress->setVisible(shows);
    // Must follow setVisible(), because labelSize() counts the indicator only when it is not
    // hidden. Its position is set later, by placeProgress() during painting.
    changeLayout();
}

bool WorkbenchButton::showsProgress() const
{
    // isHidden() and not !isVisible(): a child of a window that is not on screen yet is invisible
    // but not hidden, and its room must already be counted in the size hint.
    return m_progress && !m_progress->isHidden();
}

// Both calls are needed: updateGeometry() tells the parent layout that the size hint is stale, and
// update() repaints even if the size comes out the same, as when one symbol replaces another.
void WorkbenchButton::changeLayout()
{
    updateGeometry();
    update();
}

int WorkbenchButton::symbolSide() const
{
    if (m_symbol.isEmpty())
        return 0;
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size in pixels that the
    // font resolves to.
    return font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
}

int WorkbenchButton::menuIndicatorSide() const
{
    if (!m_showsMenuIndicator)
        return 0;
    const int fontSide = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // For a 13 pixel font, 13 × 0.6 = 7.8 gives a chevron of 8.
    return static_cast<int>(std::round(fontSide * menuIndicatorScale));
}

// Adds up the parts, with a gap only between parts that exist. A 13 pixel symbol and a text 40
// wide make 13 + 6 + 40 = 59; a chevron of 8 makes it 59 + 4 + 8 = 71; the progress mark makes it
// 16 + 8 + 71 = 95. The height is that of the tallest part.
QSize WorkbenchButton::labelSize() const
{
    const QFontMetrics metrics = fontMetrics();
    const int symbolSide = this->symbolSide();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int spacing = symbolSide > 0 && textWidth > 0 ? symbolSpacing : 0;
    const int height = text().isEmpty() ? symbolSide : std::max(symbolSide, metrics.height());
    QSize size(symbolSide + spacing + textWidth, height);
    if (const int indicator = menuIndicatorSide(); indicator > 0)
        size = QSize(size.width() + (size.width() > 0 ? menuIndicatorSpacing : 0) + indicator,
                     std::max(indicator, size.height()));
    if (showsProgress())
        size = QSize(progressSide + (size.width() > 0 ? progressSpacing : 0) + size.width(),
                     std::max(progressSide, size.height()));
    return size;
}

QRectF WorkbenchButton::labelRect() const
{
    QRectF label(QPointF(0, 0), QSizeF(labelSize()));
    label.moveCenter(QRectF(rect()).center());
    return label;
}

void WorkbenchButton::placeProgress(const QRectF &label, const QColor &color)
{
    // Widget geometry is in whole pixels while the centred label may start on a half, so both
    // coordinates are rounded. This runs on each paint with progress, and the geometry is set only
    // when it moved.
    const QRect mark(static_cast<int>(std::round(label.left())),
                     static_cast<int>(std::round(label.center().y() - progressSide / 2.0)), progressSide,
                     progressSide);
    if (m_progress->geometry() != mark)
        m_progress->setGeometry(mark);
    // The indicator is a widget of its own, so the painter's opacity does not reach it:
    // it is drawn in the label's colour with the button's opacity folded into the alpha.
    QColor dimmed = color;
    dimmed.setAlphaF(static_cast<float>(color.alphaF() * WorkbenchButtonMetrics::opacity(isEnabled(), isDown())));
    QPalette palette = m_progress->palette();
    // All three groups get the same colour, so that disabling the button or deactivating its
    // window does not bring in another one on top of the dimming.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, dimmed);
    m_progress->setPalette(palette);
}

QSizeF WorkbenchButton::contentPadding() const
{
    if (m_style == Style::icon) {
        const double padding = WorkbenchButtonMetrics::iconButton(m_circular).padding;
        return {padding, padding};
    }
    const ButtonPadding padding = WorkbenchButtonMetrics::padding(m_controlSize);
    return {padding.horizontal, padding.vertical};
}

QSize WorkbenchButton::sizeHint() const
{
    const QSizeF padding = contentPadding();
    // Rounded up after doubling, so a fractional padding never takes room from the label.
    QSize size = labelSize() + QSize(static_cast<int>(std::ceil(2 * padding.width())),
                                     static_cast<int>(std::ceil(2 * padding.height())));
    if (m_style == Style::icon) {
        const auto side = static_cast<int>(WorkbenchButtonMetrics::iconButton(m_circular).minimumSide);
        size = size.expandedTo(QSize(side, side));
    }
    return size;
}

QSize WorkbenchButton::minimumSizeHint() const
{
    return sizeHint();
}

QPainterPath WorkbenchButton::shape() const
{
    // Half a line in, so that the one-point outline lies wholly inside the button.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    if (m_style == Style::icon && m_circular) {
        // The circle takes the shorter side and stays centred: a 60 × 44 button has bounds of 59 ×
        // 43 and a circle 43 across.
        const qreal side = std::min(bounds.width(), bounds.height());
        path.addEllipse(QRectF(bounds.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
    } else {
        path.addRoundedRect(bounds, WorkbenchStyle::cornerRadius, WorkbenchStyle::cornerRadius);
    }
    return path;
}

QColor WorkbenchButton::labelColor() const
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    switch (m_style) {
    case Style::primary:
        // A tint and its white label are converted without an environment, unlike the ink and
        // paper pair, which is resolved against the current one.
        if (m_tint)
            return ViewEnvironment::color(WorkbenchStyle::glyphWhite());
        return environment.color(WorkbenchStyle::paperShade());
    case Style::secondary: {
        const auto colors = WorkbenchButtonMetrics::secondaryColors(m_isOn, m_isDestructive);
        // A label colour that comes with the on or destructive state outranks m_labelShade; with
        // neither, the palette colour below applies.
        if (colors.label)
            return environment.color(*colors.label);
        if (m_labelShade)
            return environment.color(*m_labelShade);
        break;
    }
    case Style::icon:
        break;
    }
    // The platform's label colour; the button dims itself when disabled, so the
    // palette's own disabled colour would dim it twice.
    return palette().color(QPalette::Active, QPalette::ButtonText);
}

void WorkbenchButton::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(WorkbenchButtonMetrics::opacity(isEnabled(), isDown()));

    const QPainterPath path = shape();
    std::optional<QColor> fill;
    std::optional<QColor> border;
    switch (m_style) {
    case Style::primary:
        fill = m_tint ? ViewEnvironment::color(*m_tint) : environment.color(WorkbenchStyle::ink());
        break;
    case Style::secondary: {
        const auto colors = WorkbenchButtonMetrics::secondaryColors(m_isOn, m_isDestructive);
        if (colors.fill)
            fill = environment.color(*colors.fill);
        if (colors.border)
            border = environment.color(*colors.border);
        break;
    }
    case Style::icon:
        border = environment.color(WorkbenchStyle::borderShade());
        break;
    }
    if (fill)
        painter.fillPath(path, *fill);
    if (border)
        painter.strokePath(path, QPen(*border, WorkbenchButtonMetrics::borderWidth));

    // The label, centred.
    const QColor color = labelColor();
    const QRectF labelRect = this->labelRect();
    painter.setFont(font());
    painter.setPen(color);
    qreal x = labelRect.left();
    if (showsProgress()) {
        placeProgress(labelRect, color);
        x += progressSide + progressSpacing;
    }
    if (!m_symbol.isEmpty()) {
        const qreal side = symbolSide();
        SymbolIcon::paint(painter, QRectF(x, labelRect.center().y() - side / 2, side, side), m_symbol, color);
        x += side + (text().isEmpty() ? 0 : symbolSpacing);
    }
    const qreal indicator = menuIndicatorSide();
    // Undoes the chevron's share of labelSize(). In a label 71 wide starting at 0, with a 13 pixel
    // symbol and a chevron of 8, the text runs from 19 to 71 - 8 - 4 = 59, exactly its 40.
    const qreal textRight = labelRect.right() - (indicator > 0 ? indicator + menuIndicatorSpacing : 0);
    if (!text().isEmpty())
        painter.drawText(QRectF(x, labelRect.top(), textRight - x, labelRect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (indicator > 0)
        SymbolIcon::paint(painter,
                          QRectF(labelRect.right() - indicator, labelRect.center().y() - indicator / 2, indicator,
                                 indicator),
                          QStringLiteral("chevron.down"), color);

    // Undimmed, and round where the button is.
    painter.setOpacity(1);
    focusRing().paint(painter, path);
}

bool WorkbenchButton::hitButton(const QPoint &pos) const
{
    // Primary buttons and circular icon buttons take their whole frame; the others only
    // their rounded rectangle.
    if (m_style == Style::primary
        || (m_style == Style::icon && WorkbenchButtonMetrics::iconButton(m_circular).hitsWholeFrame))
        return rect().contains(pos);
    // `pos` names a pixel by its top left corner; the half moves the test to the pixel's centre.
    // Without it column 0 would be tested at x = 0, outside a shape that starts at 0.5.
    return shape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

bool WorkbenchButton::event(QEvent *event)
{
    // No colour is cached, so a repaint is enough to take on the new environment.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}
