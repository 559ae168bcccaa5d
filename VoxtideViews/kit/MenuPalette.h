#pragma once

class QComboBox;
class QMenu;
class QPalette;
class QWidget;
class ViewEnvironment;

// The colours of an open menu in a window's appearance: the window's own, on a surface a
// step above the page in the dark appearance, so that the menu, its edge and its
// separators stand out from the black window behind it.
[[nodiscard]] QPalette menuPalette(const ViewEnvironment &environment);

// The menu and its submenus, each a window of its own, take `palette`.
void setMenuPalette(QMenu &menu, const QPalette &palette);

// Gives `menu` and its submenus, each a window of its own that takes no colours from the
// widget it opens from, the menu palette of `source`'s appearance each time it opens, so
// that it follows a change of appearance made while it was closed. Main thread only;
// `source` outlives the menu's openings.
void followMenuAppearance(QMenu &menu, const QWidget &source);

// The list `picker` has just opened, a window of its own that Qt gives a plain menu's
// colours, takes the menu palette of the picker's window. Main thread only.
void setPopupMenuPalette(QComboBox &picker);
