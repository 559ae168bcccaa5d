#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>

class QAbstractButton;
class QMenu;
class QWidget;

// A popup menu as a screen reader reads it. Qt opens a menu from a button or a context
// request as a popup window, which it leaves out of the application's tree: a reader hears
// the rows' focus but cannot reach the menu, walk it or choose from it. A menu given here is
// read, while it is open, as the last child of its host (the control it opens from, or the
// widget that holds that control), as a menu bar's menus are read under their titles. Each
// row is an item with its text, whether it is enabled, checkable and checked, and whether
// it has the keyboard; the arrow keys move the keyboard through the rows as Qt's own focus
// events say, and a reader's press chooses a row as a click does. The submenus the menu holds
// when it is given are read the same way, each beside it while open, and a press on a
// submenu's row opens it as the Right key does. Section titles and
// dividers read as separators.
//
// The host is either a widget whose accessibility would be a plain widget's (a QWidget
// subclass with no interface of its own, such as a page or a card), whose interface this
// then makes, or one whose own interface derives from MenuHostAccessible. Call this in the
// host's constructor, before a screen reader could have read the host (an earlier reading
// is replaced, which a reader holding it would lose), or readMenusUnder() there when its
// menus are made later, one per opening. Main thread only.
void readMenuUnder(QMenu &menu, QWidget &host);
// Makes `host` a host of menus given to readMenuUnder() later; the same rule of its first
// reading holds.
void readMenusUnder(QWidget &host);

// Return and Down open the menu of `button` as Space does, the keys of a menu button (Return
// stays with a container that answers it). The button opens its menu when clicked.
void openMenuWithKeys(QAbstractButton &button);

// The interface of a host: the widget's own children, then the open menus read under it.
class MenuHostAccessible : public QAccessibleWidget
{
public:
    explicit MenuHostAccessible(QWidget *host, QAccessible::Role role = QAccessible::Client);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;

private:
    [[nodiscard]] QList<QMenu *> openMenus() const;
};
