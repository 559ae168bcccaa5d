/*
 * Recolours the option list after each opening, once QComboBox has shown it.
 */
#include "kit/PopupPicker.h"

#include "kit/MenuPalette.h"

PopupPicker::~PopupPicker() = default;

void PopupPicker::showPopup()
{
    QComboBox::showPopup();
    setPopupMenuPalette(*this);
}
