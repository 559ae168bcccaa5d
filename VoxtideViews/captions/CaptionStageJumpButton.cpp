/*
 * Keeps the wanted state of a fading capsule button apart from what is on screen. setPresent()
 * records the new state at once, the animation then moves the opacity that paintEvent() uses
 * toward it, and the widget is hidden only when a fade out has run to its end. Wording goes
 * through setLabels(), which drops the cached size so that sizeHint() measures the new text.
 * sizeHint() and paintEvent() both add up icon, spacing and text width, so a change to one needs
 * the same change in the other.
 */
#include "captions/CaptionStageJumpButton.h"

#include "kit/AccessibleText.h"
#include "kit/GlassMaterial.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "shell/ShortcutText.h"

#include <QEvent>
#include <QPainter>

namespace {

QFont labelFont()
{
    QFont font = textStyleFont(TextStyle::callout);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

CaptionStageJumpButton::CaptionStageJumpButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setPlayback(false);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_presence = value.toReal();
        update();
    });
    // A fade in ends here too, so the wanted state decides whether to hide.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_present)
            hide();
    });
    hide();
}

void CaptionStageJumpButton::setPlayback(bool playback)
{
    // The key of the application's jump command.
    const QKeySequence jumpKey = commandShortcut(WorkbenchCommand::jumpToLatestCaption);
    setLabels(playback ? QStringLiteral("Current") : QStringLiteral("Latest"),
              playback ? helpWithShortcut(QStringLiteral("Jump to the current caption"), jumpKey)
                       : helpWithShortcut(QStringLiteral("Jump to the latest caption"), jumpKey),
              playback ? QStringLiteral("Jump to the current caption")
                       : QStringLiteral("Jump to latest listening content"));
}

void CaptionStageJumpButton::setLabels(const QString &text, const QString &help, const QString &accessibleName)
{
    if (toolTip() != help)
        setToolTip(help);
    setAccessibleNameIfChanged(*this, accessibleName);
    // The help and the name are set before this check, since they can change while the text stays
    // the same.
    if (text == this->text())
        return;
    setText(text);
    m_sizeHint.reset();
    updateGeometry();
}

void CaptionStageJumpButton::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    setAttribute(Qt::WA_TransparentForMouseEvents, !present);
    // stop() does not emit finished(), so turning a fade out around cannot hide the button that is
    // now wanted.
    m_fade.stop();
    if (present)
        show();
    // Even after show() this holds while an ancestor is hidden. Nobody would see a fade then, so
    // the opacity takes its end value directly.
    if (!isVisible()) {
        m_presence = present ? 1 : 0;
        return;
    }
    // Starting from the current opacity avoids a jump when a fade is reversed: one stopped at 0.4
    // goes from 0.4 to 0.
    m_fade.setStartValue(m_presence);
    m_fade.setEndValue(present ? 1.0 : 0.0);
    m_fade.start();
}

QSize CaptionStageJumpButton::sizeHint() const
{
    if (m_sizeHint)
        return *m_sizeHint;
    const QFontMetrics metrics(font());
    // QFontInfo gives a pixel size even for a font set in points. With an icon of 13, a text 40
    // wide and a line height of 16, the hint is 24 + 13 + 5 + 40 + 3 = 85 wide and 12 + 16 + 3 =
    // 31 high.
    const int icon = QFontInfo(font()).pixelSize();
    // The shadow under the capsule takes a few points around it (shadowMargin).
    m_sizeHint = QSize(2 * horizontalPadding + icon + iconSpacing + metrics.horizontalAdvance(text()) + shadowMargin,
                       2 * verticalPadding + std::max(icon, metrics.height()) + shadowMargin);
    return *m_sizeHint;
}

void CaptionStageJumpButton::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence);

    // Thick glass over a soft shadow, so the captions under it stay out of the label's way;
    // the shadow spreads into the margin left beside and below the capsule.
    const QRectF glassBounds = QRectF(rect()).adjusted(1, 0, -1, -2);
    GlassMaterial{.thickness = GlassMaterial::Thickness::thick, .castsShadow = true, .pressed = isDown()}
        .paintCapsule(painter, glassBounds, environment);
    const QRectF capsule = glassBounds.adjusted(0.5, 0.5, -0.5, -0.5);

    const QColor ink = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    const int icon = QFontInfo(font()).pixelSize();
    const int contentWidth = icon + iconSpacing + fontMetrics().horizontalAdvance(text());
    // Icon and text are centred as one group: at a width of 85 and a content width of 58, the icon
    // starts at 13.5.
    const qreal left = (width() - contentWidth) / 2.0;
    SymbolIcon::paint(painter, QRectF(left, capsule.center().y() - icon / 2.0, icon, icon), u"arrow.down", ink);
    painter.setPen(ink);
    painter.setFont(font());
    // The text is left-aligned in a box wider than it needs, so rounding in its measured width
    // cannot cut it off.
    painter.drawText(QRectF(left + icon + iconSpacing, capsule.top(), width(), capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

bool CaptionStageJumpButton::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    // Reset before the base class handles the event, which can lead a layout to ask for the size
    // again.
    if (event->type() == QEvent::FontChange)
        m_sizeHint.reset();
    return QAbstractButton::event(event);
}
