/*
 * Draws a rounded card with a symbol, a message of up to three lines, an optional settings button
 * and a dismiss button. setContent() stores the content and refresh() hands its parts to the child
 * widgets, which measure and paint themselves. The buttons merely emit signals, so taking the
 * banner away is up to the owner. The owner also drives the appearance through setPresence(),
 * which installs a graphics effect while the banner is partly shown and drops it once it is in
 * place. The error and notice banners differ in the content they build.
 */
#include "workbench/views/WorkbenchBanner.h"

#include "shell/views/SymbolIcon.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/ViewEnvironment.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int padding = 12;
constexpr int spacing = 8;
constexpr qreal cornerRadius = 12;
constexpr int maximumLines = 3;

QFont bannerFont()
{
    return textStyleFont(TextStyle::body);
}

// The regular material without the blur behind it: a translucent grey of the appearance
// with a hairline edge, so the card stands off the page in both appearances.
QColor materialFill(const ViewEnvironment &environment)
{
    return environment.isDark() ? QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.92f)
                                : QColor::fromRgbF(0.955f, 0.955f, 0.96f, 0.92f);
}

QColor materialEdge(const ViewEnvironment &environment)
{
    QColor edge = environment.color(WorkbenchStyle::faintShade());
    // Scales the alpha the shade already has, so its strength still follows the appearance.
    edge.setAlphaF(edge.alphaF() * 0.8f);
    return edge;
}

QColor accentColor()
{
    return ViewEnvironment::color(WorkbenchStyle::accent());
}

// Fades the banner and, unless Reduce Motion is on, slides it in from the top edge.
class BannerTransitionEffect final : public QGraphicsEffect
{
public:
    explicit BannerTransitionEffect(QObject *parent)
        : QGraphicsEffect(parent)
    {
    }

    // `presence` runs from 0, invisible, to 1, fully shown; setPresence() clamps it before it gets
    // here.
    void setState(qreal presence, bool slides)
    {
        m_presence = presence;
        m_slides = slides;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // NoPad limits the pixmap to the source's own bounds, and `offset` receives the position
        // at which it has to be drawn.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(m_presence);
        // The pixmap's height is in device pixels while the painter works in logical ones. A
        // banner 60 high at a pixel ratio of 2 has a pixmap 120 high, so a presence of 0.25 moves
        // it up by 0.75 * 120 / 2 = 45.
        if (m_slides)
            painter->translate(0, -(1 - m_presence) * pixmap.height() / pixmap.devicePixelRatio());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_presence = 1;
    bool m_slides = true;
};

// A borderless button: its title or symbol in the window's tint, dimmed while pressed.
class BorderlessButton final : public QAbstractButton
{
public:
    explicit BorderlessButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Tab reaches the button but a click does not move the focus to it, so clicking leaves the
        // focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        setFont(bannerFont());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        // The size hint depends on whether there is a symbol, so the layout has to ask again.
        updateGeometry();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // A symbol takes a square of one line's height and wins over any text. A title gets 4
        // extra pixels, two on each side as it is drawn centred.
        if (!m_symbol.isEmpty())
            return {metrics.height(), metrics.height()};
        return {metrics.horizontalAdvance(text()) + 4, metrics.height()};
    }

    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = accentColor();
        if (isDown())
            color.setAlphaF(0.6f);
        // Tested last, so the disabled alpha replaces the pressed one.
        if (!isEnabled())
            color.setAlphaF(0.4f);
        if (!m_symbol.isEmpty()) {
            // The cross is drawn smaller than the text beside it, as a glyph of the font is.
            const qreal side = std::round(fontMetrics().height() * 0.7);
            const QRectF mark((width() - side) / 2, (height() - side) / 2, side, side);
            SymbolIcon::paint(painter, mark, m_symbol, color);
        } else {
            painter.setPen(color);
            painter.setFont(font());
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
        if (m_keyboardFocus) {
            QColor ring = accentColor();
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the whole
            // stroke inside the widget instead of having its outer half clipped.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // A ring only for keyboard users: a click or the window's first focus shows none.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // The base handler requests the repaint that shows the ring.
        QAbstractButton::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    QString m_symbol;
    bool m_keyboardFocus = false;
};

} // namespace

// The banner's symbol, as tall as the first line of the message so that both line up.
class BannerSymbol final : public QWidget
{
public:
    explicit BannerSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFont(bannerFont());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The size follows the font alone, so a new symbol needs a repaint but no new layout.
    void setSymbol(const QString &name, bool secondary)
    {
        m_name = name;
        m_secondary = secondary;
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const int line = fontMetrics().height();
        return {line, line};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        // The secondary form is for notices and uses a quiet label colour; otherwise the symbol
        // takes the warning colour.
        const QColor color = m_secondary ? environment.labelColor(ViewEnvironment::LabelLevel::secondary)
                                         : ViewEnvironment::color(WorkbenchStyle::warning());
        const qreal side = std::round(fontMetrics().height() * 0.9);
        SymbolIcon::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_name, color);
    }

private:
    QString m_name;
    bool m_secondary = false;
};

// The message as plain text: wrapped, at most three lines, the last one cut with an
// ellipsis when the message is longer.
class BannerMessageText final : public QWidget
{
public:
    explicit BannerMessageText(QWidget *parent)
        : QWidget(parent)
    {
        setFont(bannerFont());
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &text)
    {
        m_text = text;
        // A new text may need another number of lines, hence the new layout. The repaint is
        // requested separately because the size can also stay the same.
        updateGeometry();
        update();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        // An empty message or a width of zero still counts as one line, as lines() then returns
        // one empty string, so the height does not drop to 0.
        return int(lines(width).size()) * fontMetrics().height();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // The extra pixel keeps a short message from wrapping when its measured width is rounded.
        // Longer messages stop at the banner's maximum width and grow in height instead.
        const int width = std::min(metrics.horizontalAdvance(m_text) + 1, WorkbenchBanner::maximumBannerWidth);
        return {width, heightForWidth(width)};
    }

    // A minimum width of 0 lets the message give way when the banner is narrow, while the symbol
    // and the buttons keep their fixed sizes.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

    // The lines as drawn at `width`.
    [[nodiscard]] QStringList lines(int width) const
    {
        QStringList out;
        if (m_text.isEmpty() || width <= 0)
            return {QString()};
        QTextLayout layout(m_text, font());
        QTextOption option;
        // Breaks between words where possible and inside a word that is wider than the line, such
        // as a long path.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Reached with two lines stored. The third then takes everything from its start to the
            // end of the message, not just what fits, so that elidedText() can tell whether
            // something is cut off. A message that would need five lines gives lines one and two
            // and a shortened rest.
            if (out.size() == maximumLines - 1) {
                // The last line takes what is left, cut to fit.
                const QString rest = m_text.mid(line.textStart()).simplified();
                QString last = fontMetrics().elidedText(rest, Qt::ElideRight, width);
                // When the rest fits, elidedText() returns it unchanged and nothing is removed.
                // Otherwise the last character is the ellipsis and the one before it is tested.
                if (last != rest && last.size() >= 2 && last.at(last.size() - 2).isSpace())
                    last.remove(last.size() - 2, 1); // "goes …" reads "goes…"
                out.append(last);
                break;
            }
            // A wrapped line can include the space at which it was broken, which is dropped here.
            out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary));
        painter.setFont(font());
        const QFontMetrics metrics = fontMetrics();
        int y = 0;
        // Uses the same function as heightForWidth(), so at a given width the number of lines
        // drawn matches the height asked for.
        for (const QString &line : lines(width())) {
            painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height();
        }
    }

private:
    QString m_text;
};

WorkbenchBanner::WorkbenchBanner(WorkbenchBannerContent::Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new BannerSymbol(this))
    , m_message(new BannerMessageText(this))
{
    // Set before refresh() at the end, so the symbol suits the kind even while there is no message
    // yet.
    m_content.kind = kind;
    setMaximumWidth(maximumBannerWidth);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *settings = new BorderlessButton(this);
    // Reads the content at the time of the click, so the connection made here also serves content
    // set later.
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_content.settingsURL)
            Q_EMIT openSettingsRequested(*m_content.settingsURL);
    });
    m_settingsButton = settings;

    auto *dismiss = new BorderlessButton(this);
    dismiss->setSymbol(QStringLiteral("xmark"));
    connect(dismiss, &QAbstractButton::clicked, this, &WorkbenchBanner::dismissRequested);
    m_dismissButton = dismiss;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    // The stretch gives the message the spare width, which pushes the buttons to the far edge.
    // Aligning all four at the top keeps them beside the first line when the message wraps.
    row->addWidget(m_message, 1, Qt::AlignTop);
    row->addWidget(m_settingsButton, 0, Qt::AlignTop);
    row->addWidget(m_dismissButton, 0, Qt::AlignTop);

    refresh();
}

WorkbenchBanner::~WorkbenchBanner() = default;

QSize WorkbenchBanner::sizeHint() const
{
    // As wide as allowed, like a row with a flexible spacer; the page's column narrows it.
    return {maximumBannerWidth, heightForWidth(maximumBannerWidth)};
}

void WorkbenchBanner::setContent(WorkbenchBannerContent content)
{
    m_content = std::move(content);
    refresh();
}

void WorkbenchBanner::refresh()
{
    // Anything that is not an error gets the information symbol in the secondary colour.
    const bool isError = m_content.kind == WorkbenchBannerContent::Kind::error;
    m_symbol->setSymbol(isError ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"),
                        !isError);
    m_message->setText(m_content.message);
    m_message->setToolTip(m_content.toolTip());
    m_message->setAccessibleName(m_content.message);

    m_settingsButton->setText(m_content.settingsButtonTitle());
    m_settingsButton->setAccessibleName(m_content.settingsButtonTitle());
    // A hidden button takes no room in the layout, so the message gets its width when there is no
    // settings link.
    m_settingsButton->setVisible(m_content.settingsURL.has_value());

    m_dismissButton->setToolTip(m_content.dismissToolTip());
    m_dismissButton->setAccessibleName(m_content.dismissAccessibilityLabel());

    setAccessibleName(m_content.accessibilityLabel());
    updateGeometry();
    update();
}

void WorkbenchBanner::setPresence(qreal presence)
{
    m_presence = std::clamp<qreal>(presence, 0, 1);
    // The widget owns its effect and deletes it when another or null is set, so no pointer to it
    // is kept here. If the presence falls below 1 again, the code below creates a new one.
    if (m_presence >= 1) {
        // Drawn straight, without the effect's off-screen pass, once in place.
        setGraphicsEffect(nullptr);
        return;
    }
    // The effect class has no Q_OBJECT macro, so qobject_cast is not available for it.
    auto *effect = dynamic_cast<BannerTransitionEffect *>(graphicsEffect());
    if (!effect) {
        effect = new BannerTransitionEffect(this);
        setGraphicsEffect(effect);
    }
    // Reduce Motion is read at each step, so a change takes hold during a running transition; the
    // banner then fades in place.
    effect->setState(m_presence, !ViewEnvironment::of(this).reduceMotion());
}

void WorkbenchBanner::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the one-pixel edge in the middle of a pixel, which
    // keeps straight sides sharp and inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(materialEdge(environment), 1));
    painter.setBrush(materialFill(environment));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
}

bool WorkbenchBanner::event(QEvent *event)
{
    // The card's colours are looked up while painting and not stored, so a repaint is enough to
    // pick up the new environment. The event still goes on to the base class.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

WorkbenchErrorBanner::WorkbenchErrorBanner(const QString &message, QWidget *parent)
    : WorkbenchBanner(WorkbenchBannerContent::Kind::error, parent)
{
    // The base constructor has already filled the widgets from empty content; this replaces it
    // with the message.
    setMessage(message);
}

WorkbenchErrorBanner::~WorkbenchErrorBanner() = default;

void WorkbenchErrorBanner::setMessage(const QString &message)
{
    // Replaces the whole content and not just the text, so the titles, tooltips and settings link
    // are also those of the new content.
    setContent(WorkbenchBannerContent::error(message));
}

LibraryNoticeBanner::LibraryNoticeBanner(const QString &message, QWidget *parent)
    : WorkbenchBanner(WorkbenchBannerContent::Kind::notice, parent)
{
    setMessage(message);
}

LibraryNoticeBanner::~LibraryNoticeBanner() = default;

void LibraryNoticeBanner::setMessage(const QString &message)
{
    // As with the error banner, a new message brings a complete new content and a new layout with
    // it.
    setContent(WorkbenchBannerContent::notice(message));
}
