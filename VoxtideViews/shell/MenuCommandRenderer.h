#pragma once

#include "shell/MenuCommand.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;

// Draws lists of MenuCommand into Qt menus and keeps them current: one renderer for the
// main window's menu bar and the tray icon's menu. A render with the same entries (by
// title kind, separators and count) updates the existing actions in place, so an open menu
// stays open while a recording's clock ticks; a different layout rebuilds the menu.
//
// Choosing an entry runs the `perform` of the latest render. Main thread only.
class MenuCommandRenderer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuCommandRenderer)

public:
    // `shortcutContext` decides where an entry's key works: the menu bar's keys work in
    // every window of the application; the tray menu only shows its keys.
    explicit MenuCommandRenderer(Qt::ShortcutContext shortcutContext, QObject *parent = nullptr);
    ~MenuCommandRenderer() override;

    // The menus of a menu bar, in order.
    void render(QMenuBar &bar, const QList<MenuCommandMenu> &menus);
    // The entries of one menu.
    void render(QMenu &menu, const QList<MenuCommand> &items);

    // The action drawn for the entry with `id`; null when none is drawn.
    [[nodiscard]] QAction *action(const QString &id) const;

protected:
    // Notes that the next trigger of an action comes from its key.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Drawn
    {
        QPointer<QAction> action;
        MenuCommand::Action perform;
        MenuCommand::Action performByKey;
    };

    void triggered(QAction *action);

    void sync(QMenu &menu, const QList<MenuCommand> &items);
    void update(Drawn &drawn, const MenuCommand &item);

    Qt::ShortcutContext m_shortcutContext;
    QList<Drawn> m_drawn;
    QAction *m_triggeredByKey = nullptr;
};
