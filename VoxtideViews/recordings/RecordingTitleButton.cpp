/*
 * Draws a title and its chevron itself and leaves to QToolButton the opening of the menu. The menu
 * decides everything else: setTitleMenu() switches focus, enabled state and size together, and the
 * size hint and the painting both ask menu() whether to count the chevron. Those two must use the
 * same paddings and spacings, or a title would be cut although its hinted width was granted.
 */
#include "recordings/RecordingTitleButton.h"

#include "kit/AccessibleMenu.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QMenu>
#include <QPainter>

RecordingTitleButton::RecordingTitleButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setFont(textStyleFont(TextStyle::headline));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    openMenuWithKeys(*this);
    // Starts without a menu through the same path as later changes, so that the button is disabled
    // and out of the tab order from the beginning.
    setTitleMenu(nullptr);
}

RecordingTitleButton::~RecordingTitleButton() = default;

void RecordingTitleButton::setTitleMenu(QMenu *menu)
{
    setMenu(menu);
    setFocusPolicy(menu ? Qt::StrongFocus : Qt::NoFocus);
    setEnabled(menu != nullptr);
    // The hinted width depends on the menu, so the layout has to ask for it again; a repaint alone
    // would leave no room for the chevron.
    updateGeometry();
    update();
}

QSize RecordingTitleButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A pixel of slack: the advance is rounded, the elision measures exactly.
    int width = metrics.horizontalAdvance(text()) + 2 + 2 * padding;
    // A title 200 wide asks for 214 without a menu (2 of slack and 6 on each side) and for 230
    // with one (6 of spacing and 10 of chevron more).
    if (menu())
        width += chevronSpacing + chevronSide;
    return {width, metrics.height() + 2 * padding};
}

QSize RecordingTitleButton::minimumSizeHint() const
{
    // A long title is elided rather than pushing the page wider.
    return {2 * padding + chevronSide, sizeHint().height()};
}

void RecordingTitleButton::paintEvent(QPaintEvent *)
{
    // The base class's painting is not called, so no native frame or menu arrow appears. The
    // enabled state is not looked at either: a title without a menu is disabled but not dimmed.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QColor color = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    const QRectF inner = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    const qreal chevronRoom = menu() ? chevronSpacing + chevronSide : 0;
    const QFontMetrics metrics = fontMetrics();
    // The chevron's room is taken off before eliding. At a width of 120 with a menu, 108 lie
    // inside the padding and 92 are left for the text.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, int(inner.width() - chevronRoom));
    painter.setPen(color);
    painter.setFont(font());
    // As wide as the text drawn, not as the space available, so the chevron follows the last
    // letter instead of sticking to the right edge.
    const QRectF textRect(inner.left(), inner.top(), metrics.horizontalAdvance(shown), inner.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (menu()) {
        QColor chevron = environment.labelColor(ViewEnvironment::LabelLevel::secondary);
        const QRectF chevronRect(textRect.right() + chevronSpacing, inner.center().y() - chevronSide / 2.0,
                                 chevronSide, chevronSide);
        SymbolIcon::paint(painter, chevronRect, u"chevron.down", chevron);
    }
    m_focusRing.paint(painter, QRectF(rect()), 6);
}

void RecordingTitleButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QToolButton::focusInEvent(event);
}

void RecordingTitleButton::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QToolButton::focusOutEvent(event);
}
