/*
 * Provides sidebar buttons that paint themselves while QAbstractButton handles the pressing.
 * SidebarButton sets how they take focus and draws the ring, which each subclass paints after its
 * content. The row button fills a SidebarLook::Row and hands it to paintRow, so it looks like an
 * entry of the list.
 */
#include "sidebar/SidebarRowButton.h"

#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"
#include "sidebar/SidebarLook.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

SidebarButton::SidebarButton(QWidget *parent)
    : PaintedButton(parent)
{
    // Tab can focus the button but a click does not, so clicking it leaves the keyboard with the
    // list.
    setFocusPolicy(Qt::TabFocus);
}

SidebarButton::~SidebarButton() = default;

void SidebarButton::paintFocusRing(QPainter &painter, qreal radius) const
{
    if (hasFocus())
        focusRing().paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), radius);
}

SidebarRowButton::SidebarRowButton(const QString &title, const QString &systemImage, QWidget *parent)
    : SidebarButton(parent)
    , m_systemImage(systemImage)
{
    setText(title);
    setAccessibleName(title);
    // Makes Qt send the hover events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SidebarRowButton::~SidebarRowButton() = default;

QSize SidebarRowButton::sizeHint() const
{
    return QSize(160, SidebarLook::rowHeight);
}

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SidebarLook::Row row;
    row.title = text();
    row.systemImage = m_systemImage;
    // isDown() shows the fill for a press with Space too, when the pointer is elsewhere.
    row.isHovered = underMouse() || isDown();
    SidebarLook::paintRow(painter, QRectF(rect()), row, this);
    paintFocusRing(painter, WorkbenchStyle::cornerRadius);
}

bool SidebarRowButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

SidebarHeaderButton::SidebarHeaderButton(const QString &systemImage, QWidget *parent)
    : SidebarButton(parent)
    , m_systemImage(systemImage)
{
    setFixedSize(SidebarLook::headerButtonSize, SidebarLook::headerButtonSize);
}

SidebarHeaderButton::~SidebarHeaderButton() = default;

QSize SidebarHeaderButton::sizeHint() const
{
    return QSize(SidebarLook::headerButtonSize, SidebarLook::headerButtonSize);
}

void SidebarHeaderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first and gives 0.5; a pressed button gets 0.6.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.5);
    const qreal side = 14;
    // Centred: 14 in a 20 wide button leaves 3 on each side.
    const QRectF area((width() - side) / 2, (height() - side) / 2, side, side);
    SymbolIcon::paint(painter, area, m_systemImage, ViewEnvironment::of(this).color(SidebarLook::mutedShade()));
    // Back to full opacity, or the ring would fade with a pressed button.
    painter.setOpacity(1);
    paintFocusRing(painter, 5);
}
