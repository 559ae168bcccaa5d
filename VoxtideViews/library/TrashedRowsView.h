#pragma once

#include "kit/KeyboardFocus.h"
#include "library/TrashedItemActions.h"

#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

class BorderlessButton;
class TrashedListModel;
class WorkbenchButton;

// The painted rows of Recently Deleted (see TrashedListModel): each deleted item's symbol,
// title and detail lines, and at its trailing edge "Restore" and the trash button that
// erases it, or a "Restore" menu for an item deleted with its course or notebook, or, while
// it is being erased, "Deleting…" in their place. Only the rows in view are painted.
//
// From the keyboard the arrow keys move between items; Return, Space, the menu key and a
// right-click open the item's menu of its actions (disabled while it is being erased), and
// Delete asks to erase an item that offers it. To a screen reader each item is a list item
// holding its controls as buttons.
//
// Main thread only. The model must outlive the view.
class TrashedRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashedRowsView)

public:
    explicit TrashedRowsView(TrashedListModel &model, QWidget *parent = nullptr);
    ~TrashedRowsView() override;

    [[nodiscard]] TrashedListModel &trashedModel() const { return m_model; }

    // One trailing control of an item: "Restore", the trash button, or the "Restore" menu.
    struct Control
    {
        enum class Kind {
            restore,
            deletePermanently,
            restoreMenu,
        };
        Kind kind = Kind::restore;
        QString accessibleName;
        QRect rect; // in the viewport
    };
    // The item's controls, none while it is being erased or for a header.
    [[nodiscard]] std::vector<Control> controls(int row) const;
    // What a press of the control does: an action, or the item's menu.
    void pressControl(int row, Control::Kind kind);
    // The item's menu of its actions, at `globalPosition`; it runs until closed.
    void openMenu(int row, const QPoint &globalPosition);
    // The menu up now, for tests; null when none.
    [[nodiscard]] QMenu *openedMenu() const { return m_menu; }

    [[nodiscard]] bool hasKeyboardFocusRing() const { return m_focusRing.isShown() && hasFocus(); }

    // The stamps the delegate paints the controls with.
    [[nodiscard]] WorkbenchButton &restoreStamp() const { return *m_restoreStamp; }
    [[nodiscard]] WorkbenchButton &menuStamp() const { return *m_menuStamp; }
    [[nodiscard]] BorderlessButton &trashStamp() const { return *m_trashStamp; }

Q_SIGNALS:
    void actionChosen(const TrashedRowAction &action, const LibraryTrashedItem &item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] bool isItem(int row) const;
    void choose(int row, const TrashedRowAction &action);

    TrashedListModel &m_model;
    KeyboardFocusRing m_focusRing;
    // Never shown: painted into the rows, in the window's appearance.
    WorkbenchButton *m_restoreStamp;
    WorkbenchButton *m_menuStamp;
    BorderlessButton *m_trashStamp;
    QPointer<QMenu> m_menu;
};
