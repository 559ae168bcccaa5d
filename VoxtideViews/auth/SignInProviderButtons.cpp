/*
 * Draws the provider buttons in three layers: a mark made of vector shapes or a symbol, a label
 * that lays out mark, title and setup note, and a button that paints the box behind the label. The
 * button hands the text colour down through setForeground, while the label reads the opacity from
 * its parent button when it paints. The label calls the static LoginProviderMark::paint directly,
 * so it holds no mark widget. Sizes are computed anew on each request, from the same fonts and
 * spacings that painting uses.
 */
#include "auth/SignInProviderButtons.h"

#include "auth/EmailSignInControls.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QFocusEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor srgb(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

// One outline of the ring mark from its list of steps: "M x y" moves, "L x y" draws a
// line, "C x y x1 y1 x2 y2" a curve to (x, y) through the two control points, "Z" closes.
QPainterPath outline(std::initializer_list<std::pair<char, std::array<qreal, 6>>> steps)
{
    QPainterPath path;
    // With the winding rule, parts of an outline that overlap in the same direction stay filled;
    // the default odd-even rule would cut them out.
    path.setFillRule(Qt::WindingFill);
    for (const auto &[kind, p] : steps) {
        switch (kind) {
        case 'M':
            path.moveTo(p[0], p[1]);
            break;
        case 'L':
            path.lineTo(p[0], p[1]);
            break;
        case 'C':
            // The list names the end point first, but cubicTo takes it last. {29.4182, 18.1818,
            // 29.6, 19.5182, 29.5364, 18.8364} becomes the controls (29.6, 19.5182) and (29.5364,
            // 18.8364) with the end at (29.4182, 18.1818).
            path.cubicTo(p[2], p[3], p[4], p[5], p[0], p[1]);
            break;
        // Any letter other than M, L and C closes the subpath; the six numbers, zero for an empty
        // list, are not read.
        default:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

// The symbol marks are drawn as large as the font size they would be set in.
void paintSymbol(QPainter &painter, const QRectF &square, QStringView symbol, qreal pointSize,
                 const QColor &color)
{
    // Only the centre of the square counts: a size of 17 gives a 17 by 17 box however large the
    // square is.
    const QRectF rect(square.center().x() - pointSize / 2, square.center().y() - pointSize / 2, pointSize,
                      pointSize);
    SymbolIcon::paint(painter, rect, symbol, color);
}

} // namespace

// MARK: - Mark

LoginProviderMark::LoginProviderMark(HostedAuthProvider provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
{
    setFixedSize(side, side);
    setAccessibleName(QString());
}

QSize LoginProviderMark::sizeHint() const
{
    return {side, side};
}

const std::array<LoginProviderMark::ColoredPath, 4> &LoginProviderMark::ringPaths()
{
    // Built on the first call and shared by later paints. The coordinates are those of the
    // outlines, not of a widget; paint maps them to the ring.
    static const std::array<ColoredPath, 4> paths{
        ColoredPath{outline({
                        {'M', {29.6, 20.2273}},
                        {'C', {29.4182, 18.1818, 29.6, 19.5182, 29.5364, 18.8364}},
                        {'L', {20, 18.1818}},
                        {'L', {20, 22.05}},
                        {'L', {25.3818, 22.05}},
                        {'C', {23.3864, 25.0682, 25.15, 23.3, 24.4455, 24.3591}},
                        {'L', {23.3864, 27.5773}},
                        {'L', {26.6182, 27.5773}},
                        {'C', {29.6, 20.2273, 28.5091, 25.8364, 29.6, 23.2727}},
                        {'Z', {}},
                    }),
                    srgb(66, 133, 244)},
        ColoredPath{outline({
                        {'M', {20, 30}},
                        {'C', {26.6181, 27.5773, 22.7, 30, 24.9636, 29.1045}},
                        {'L', {23.3863, 25.0682}},
                        {'C', {20, 26.0227, 22.4909, 25.6682, 21.3454, 26.0227}},
                        {'C', {14.4045, 21.9, 17.3954, 26.0227, 15.1909, 24.2636}},
                        {'L', {11.0636, 21.9}},
                        {'L', {11.0636, 24.4909}},
                        {'C', {20, 30, 12.7091, 27.7591, 16.0909, 30}},
                        {'Z', {}},
                    }),
                    srgb(52, 168, 83)},
        ColoredPath{outline({
                        {'M', {14.4045, 21.9}},
                        {'C', {14.0909, 20, 14.2045, 21.3, 14.0909, 20.6591}},
                        {'C', {14.4045, 18.1, 14.0909, 19.3409, 14.2045, 18.7}},
                        {'L', {14.4045, 15.5091}},
                        {'L', {11.0636, 15.5091}},
                        {'C', {10, 20, 10.3864, 16.8591, 10, 18.3864}},
                        {'C', {11.0636, 24.4909, 10, 21.6136, 10.3864, 23.1409}},
                        {'L', {14.4045, 21.9}},
                        {'Z', {}},
                    }),
                    srgb(251, 188, 4)},
        ColoredPath{outline({
                        {'M', {20, 13.9773}},
                        {'C', {23.8227, 15.4727, 21.4681, 13.9773, 22.7863, 14.4818}},
                        {'L', {26.6909, 12.6045}},
                        {'C', {20, 10, 24.9591, 10.9909, 22.6954, 10}},
                        {'C', {11.0636, 15.5091, 16.0909, 10, 12.7091, 12.2409}},
                        {'L', {14.4045, 18.1}},
                        {'C', {20, 13.9773, 15.1909, 15.7364, 17.3954, 13.9773}},
                        {'Z', {}},
                    }),
                    srgb(233, 66, 53)},
    };
    return paths;
}

void LoginProviderMark::paint(QPainter &painter, const QRectF &square, HostedAuthProvider provider,
                              const QColor &foreground)
{
    // The label goes on to draw its title with this same painter, so the translation, scale, pen
    // and brush set below must not leak out.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = square.center();
    // The foreground colours only the two symbol marks; the squares and the ring bring fixed
    // colours of their own.
    switch (provider) {
    case HostedAuthProvider::email:
        paintSymbol(painter, square, u"envelope", 15, foreground);
        break;
    case HostedAuthProvider::apple:
        paintSymbol(painter, square, u"apple.logo", 17, foreground);
        break;
    case HostedAuthProvider::microsoft: {
        // Two cells and one gap fill the side: a side of 16 with a gap of 2 would give cells of 7.
        const qreal cell = (squaresSide - squaresGap) / 2;
        const QPointF origin(centre.x() - squaresSide / 2, centre.y() - squaresSide / 2);
        const std::array colors{srgb(242, 80, 34), srgb(127, 186, 0), srgb(0, 164, 239), srgb(255, 185, 0)};
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            // Counts row by row: i % 2 is the column and i / 2, an integer division, the row. So i
            // = 2 is the lower left square and takes the third colour.
            const QPointF topLeft = origin + QPointF((i % 2) * (cell + squaresGap), (i / 2) * (cell + squaresGap));
            painter.fillRect(QRectF(topLeft, QSizeF(cell, cell)), colors[std::size_t(i)]);
        }
        break;
    }
    case HostedAuthProvider::google: {
        // The outlines lie between 10 and 30: scale the 20 units to the ring's side
        // and move their corner to the ring's.
        const QRectF ring(centre.x() - ringSide / 2, centre.y() - ringSide / 2, ringSide, ringSide);
        // The transform set last acts first on the coordinates: (10, 10) moves to (0, 0), is
        // scaled, and lands on the ring's top left corner, while (30, 30) lands on its bottom
        // right. Swapping these calls would shift the mark.
        painter.translate(ring.topLeft());
        painter.scale(ring.width() / 20, ring.height() / 20);
        painter.translate(-10, -10);
        painter.setPen(Qt::NoPen);
        for (const ColoredPath &part : ringPaths()) {
            painter.setBrush(part.color);
            painter.drawPath(part.path);
        }
        break;
    }
    }
    painter.restore();
}

void LoginProviderMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_provider, palette().color(QPalette::WindowText));
}

// MARK: - Label

namespace {

constexpr qreal regularSpacing = 10;
constexpr qreal compactSpacing = 6;
// The smallest share of its normal size a title may shrink to before it is cut with an ellipsis;
// compact titles may shrink further.
constexpr qreal regularMinimumScale = 0.85;
constexpr qreal compactMinimumScale = 0.6;

QFont titleFontOf(bool compact)
{
    return textStyleFont(compact ? TextStyle::caption : TextStyle::subheadline, QFont::DemiBold);
}

QFont setupRequiredFont()
{
    return textStyleFont(TextStyle::caption2);
}

} // namespace

const QString LoginProviderLabel::setupRequiredText = QStringLiteral("Setup required");

LoginProviderLabel::LoginProviderLabel(HostedAuthProvider provider, bool enabled, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_enabled(enabled)
    , m_compact(compact)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The label covers most of its button, so mouse events have to pass through it for the button
    // to be pressed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString LoginProviderLabel::title() const
{
    return m_compact ? SignInProviders::displayName(m_provider) : SignInProviders::buttonLabel(m_provider);
}

void LoginProviderLabel::setForeground(const QColor &color)
{
    // The button calls this from its own paintEvent. The label is see-through, so repainting it
    // paints the button again; an update without this check would keep the two repainting each
    // other endlessly.
    if (color == m_foreground)
        return;
    m_foreground = color;
    update();
}

LoginProviderLabel::Layout LoginProviderLabel::layout() const
{
    Layout out;
    const qreal spacing = m_compact ? compactSpacing : regularSpacing;
    const qreal markSide = LoginProviderMark::side;
    const QString text = title();

    // Zero also stands for "no note" in the rest of the method.
    qreal setupWidth = 0;
    if (showsSetupRequired())
        setupWidth = QFontMetricsF(setupRequiredFont()).horizontalAdvance(setupRequiredText);
    // Room for the title: the width less the mark and, regular, the trailing text with a
    // spacing on either side of the flexible gap.
    const qreal room = std::max<qreal>(0, width() - markSide - spacing - (setupWidth > 0 ? setupWidth + spacing : 0));

    out.titleFont = titleFontOf(m_compact);
    qreal textWidth = QFontMetricsF(out.titleFont).horizontalAdvance(text);
    // Shrinks first and elides after. With room for 90, a regular title of 100 is scaled by 0.9
    // and fits. One of 120 would need 0.75, is held at 0.85, stays about 102 wide and is then
    // elided.
    if (textWidth > room && textWidth > 0) {
        const qreal scale = std::max(m_compact ? compactMinimumScale : regularMinimumScale, room / textWidth);
        // Rounded down so that the title does not outgrow the room: 13 pixels at 0.9 give 11. This
        // relies on a font sized in pixels, since one sized in points reports -1 and would end up
        // at 1 pixel.
        out.titleFont.setPixelSize(std::max(1, int(std::floor(out.titleFont.pixelSize() * scale))));
        textWidth = QFontMetricsF(out.titleFont).horizontalAdvance(text);
    }
    out.titleText = QFontMetricsF(out.titleFont).elidedText(text, Qt::ElideRight, room);
    // The measured width is that of the whole text, which can still exceed the room at the
    // smallest scale; the cap keeps the title's rectangle off the setup note.
    textWidth = std::min(textWidth, room);

    const qreal contentWidth = markSide + spacing + textWidth;
    // Compact centres mark and title together: a width of 100 with 60 of content starts at 20.
    // Regular starts at the left edge, with the note at the right. The lower bound keeps the mark
    // inside when the content is wider than the label.
    const qreal left = m_compact ? std::max<qreal>(0, (width() - contentWidth) / 2) : 0;
    const qreal middle = height() / 2.0;
    out.mark = QRectF(left, middle - markSide / 2, markSide, markSide);
    out.title = QRectF(left + markSide + spacing, 0, textWidth, height());
    if (setupWidth > 0)
        out.setupRequired = QRectF(width() - setupWidth, 0, setupWidth, height());
    return out;
}

QSize LoginProviderLabel::sizeHint() const
{
    const qreal spacing = m_compact ? compactSpacing : regularSpacing;
    // The same sum as in layout: at this width the room equals the full title, so nothing is
    // shrunk or cut. Rounding up below keeps that true for fractional widths.
    qreal width = LoginProviderMark::side + spacing + QFontMetricsF(titleFontOf(m_compact)).horizontalAdvance(title());
    if (showsSetupRequired())
        width += spacing + QFontMetricsF(setupRequiredFont()).horizontalAdvance(setupRequiredText);
    return {int(std::ceil(width)), minimumHeight};
}

QSize LoginProviderLabel::minimumSizeHint() const
{
    // Only the mark is held to; the title may shrink and be elided as far as the width demands.
    return {LoginProviderMark::side, minimumHeight};
}

void LoginProviderLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The label is drawn at its button's opacity: dimmed when not set up, faded while pressed.
    if (const auto *button = qobject_cast<const LoginProviderButton *>(parentWidget()))
        painter.setOpacity(button->drawnOpacity());
    // A label whose colour was never set falls back to the primary label colour.
    const QColor foreground = m_foreground.isValid()
        ? m_foreground
        : ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);
    const Layout parts = layout();
    LoginProviderMark::paint(painter, parts.mark, m_provider, foreground);
    painter.setFont(parts.titleFont);
    painter.setPen(foreground);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter, parts.titleText);
    if (!parts.setupRequired.isEmpty()) {
        painter.setFont(setupRequiredFont());
        // The note keeps its grey whatever the foreground is, on a prominent button too; the
        // opacity set above still applies to it.
        painter.setPen(ViewEnvironment::of(this).color(EmailSignInColors::secondaryGrey()));
        painter.drawText(parts.setupRequired, Qt::AlignRight | Qt::AlignVCenter, setupRequiredText);
    }
}

// MARK: - Button

LoginProviderButton::LoginProviderButton(HostedAuthProvider provider, bool enabled, bool compact, bool prominent,
                                         QWidget *parent)
    : PaintedButton(parent)
    , m_prominent(prominent)
{
    // The enabled flag goes to the label alone; nothing here disables the button itself.
    m_label = new LoginProviderLabel(provider, enabled, compact, this);
    // paintEvent does not draw this text, since the label does; taking it from the label keeps the
    // spoken name equal to the visible title.
    setText(m_label->title());
    setAccessibleName(m_label->title());
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(minimumHeight);
    refreshColors();
}

QSize LoginProviderButton::sizeHint() const
{
    const QSize label = m_label->sizeHint();
    // Adds the same padding that resizeEvent takes off, so at this size the label gets its own
    // full hint.
    return {label.width() + 2 * horizontalPadding, std::max(minimumHeight, label.height())};
}

QSize LoginProviderButton::minimumSizeHint() const
{
    return {m_label->minimumSizeHint().width() + 2 * horizontalPadding, minimumHeight};
}

void LoginProviderButton::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
    // The label is a widget of its own that paints at the button's drawnOpacity, so it needs its
    // own repaint.
    m_label->update();
}

void LoginProviderButton::refreshColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // Prominent content is black on the white ink of the dark appearance and white on
    // the black ink of the light one.
    m_label->setForeground(m_prominent
                               ? environment.color(WorkbenchStyle::AdaptiveColor::shades(
                                     WorkbenchStyle::Shade{0, 1}, WorkbenchStyle::Shade{1, 1}))
                               : environment.labelColor(ViewEnvironment::LabelLevel::primary));
}

void LoginProviderButton::paintEvent(QPaintEvent *)
{
    // The appearance may have changed since the label last took its colour.
    refreshColors();
    QPainter painter(this);
    painter.setOpacity(drawnOpacity());
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor fill = environment.color(m_prominent ? WorkbenchStyle::ink() : EmailSignInColors::fieldFill());
    // A prominent button has no visible outline, yet goes through the same box painting with a
    // transparent one.
    const QColor border = m_prominent ? QColor(Qt::transparent) : environment.color(EmailSignInColors::idleBorder());
    paintEmailFieldBox(painter, QRectF(rect()), fill, border, 1.0);
    focusRing().paint(painter, QRectF(rect()), cornerRadius);
}

void LoginProviderButton::resizeEvent(QResizeEvent *event)
{
    // No layout manages the label; its geometry is set here alone, over the full height between
    // the paddings.
    m_label->setGeometry(rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0));
    QAbstractButton::resizeEvent(event);
}

bool LoginProviderButton::event(QEvent *event)
{
    // Takes the colours again at once and repaints the box, whose fill and border also come from
    // the environment.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        refreshColors();
        update();
    }
    return QAbstractButton::event(event);
}
