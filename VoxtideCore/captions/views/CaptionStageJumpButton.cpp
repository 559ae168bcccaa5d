/*
 * Paints a capsule button with an arrow and a label that fades in and out. Two values carry its
 * state: m_present is the side last asked for, and m_presence is the opacity reached so far, which
 * the fade animation moves and paintEvent reads. setPlayback changes the label and with it the
 * size hint, so an owner that places the button by hand must place it again afterwards.
 */
#include "captions/views/CaptionStageJumpButton.h"

#include "shell/ShortcutText.h"
#include "shell/views/SymbolIcon.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/ViewEnvironment.h"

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
    setFocusPolicy(Qt::NoFocus);
    setPlayback(false);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_presence = value.toReal();
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        // This also runs at the end of a fade in; only a finished fade out may hide the widget.
        if (!m_present)
            hide();
    });
    hide();
}

void CaptionStageJumpButton::setPlayback(bool playback)
{
    setText(playback ? QStringLiteral("Current") : QStringLiteral("Latest"));
    // The key of the application's jump command.
    const QKeySequence jumpKey(Qt::CTRL | Qt::Key_Down);
    setToolTip(playback ? helpWithShortcut(QStringLiteral("Jump to the current caption"), jumpKey)
                        : helpWithShortcut(QStringLiteral("Jump to the latest caption"), jumpKey));
    setAccessibleName(playback ? QStringLiteral("Jump to the current caption")
                               : QStringLiteral("Jump to latest listening content"));
    updateGeometry();
}

void CaptionStageJumpButton::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    // A button that is fading out is still visible, so it lets clicks through to what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !present);
    m_fade.stop();
    if (present)
        show();
    // Under a hidden parent show() does not make the button visible, so the opacity takes its end
    // value without a fade.
    if (!isVisible()) {
        m_presence = present ? 1 : 0;
        return;
    }
    // Starting from the opacity reached keeps a reversal smooth: turned round at 0.4, the button
    // fades from 0.4 back to 0.
    m_fade.setStartValue(m_presence);
    m_fade.setEndValue(present ? 1.0 : 0.0);
    m_fade.start();
}

QSize CaptionStageJumpButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int icon = QFontInfo(font()).pixelSize();
    // The shadow under the capsule takes a few points around it (shadowMargin).
    return {2 * horizontalPadding + icon + iconSpacing + metrics.horizontalAdvance(text()) + shadowMargin,
            2 * verticalPadding + std::max(icon, metrics.height()) + shadowMargin};
}

void CaptionStageJumpButton::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence);

    // Glass: a nearly opaque sheet of the window's paper over a soft shadow, with a hairline
    // edge, brighter while pressed; the captions under it stay out of the label's way.
    const QRectF capsule = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -2.5);
    for (int ring = 2; ring >= 1; --ring) {
        QColor shadow(0, 0, 0, environment.isDark() ? 60 / ring : 22 / ring);
        // The outer ring is drawn first, at half the alpha. It spreads 1 to each side and 2 below,
        // which still fits the 2.5 left free under the capsule.
        const QRectF spread = capsule.adjusted(-ring / 2.0, 0, ring / 2.0, ring);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(spread, spread.height() / 2, spread.height() / 2);
    }
    QColor glass = environment.isDark() ? QColor::fromRgbF(0.24f, 0.24f, 0.26f, 0.985f)
                                        : QColor::fromRgbF(0.985f, 0.985f, 0.99f, 0.985f);
    // QColor::lighter darkens with a factor below 100, so a press brightens the dark sheet and
    // slightly darkens the light one.
    if (isDown())
        glass = glass.lighter(environment.isDark() ? 130 : 95);
    painter.setPen(QPen(environment.color(WorkbenchStyle::borderShade()), 1));
    painter.setBrush(glass);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QColor ink = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    const int icon = QFontInfo(font()).pixelSize();
    const int contentWidth = icon + iconSpacing + fontMetrics().horizontalAdvance(text());
    // Icon and label are centred as one block.
    const qreal left = (width() - contentWidth) / 2.0;
    SymbolIcon::paint(painter, QRectF(left, capsule.center().y() - icon / 2.0, icon, icon), u"arrow.down", ink);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(left + icon + iconSpacing, capsule.top(), width(), capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

bool CaptionStageJumpButton::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}
