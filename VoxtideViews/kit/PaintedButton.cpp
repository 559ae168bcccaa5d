/*
 * Adds Return and Enter clicks and the keyboard focus ring's state to a button whose painting is
 * left to subclasses.
 */
#include "kit/PaintedButton.h"

#include "kit/ReturnKeyClick.h"

#include <QFocusEvent>
#include <QKeyEvent>

PaintedButton::PaintedButton(QWidget *parent)
    : QAbstractButton(parent)
{
}

PaintedButton::~PaintedButton() = default;

void PaintedButton::keyPressEvent(QKeyEvent *event)
{
    // Keys the helper does not take, Space among them, keep the base button's handling.
    if (!ReturnKeyClick::clickOnPress(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

void PaintedButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QAbstractButton::focusOutEvent(event);
}
