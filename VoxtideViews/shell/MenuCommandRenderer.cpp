/*
 * Turns lists of commands into QActions and refreshes them in place. Both render overloads end in
 * sync, which rebuilds a menu only when its pattern of entries and separators differs, then lets
 * update copy titles, keys and callbacks over. The Drawn records tie an action to its current
 * callbacks, and triggered looks them up there, so a choice runs what the latest render supplied.
 * eventFilter sees a key press before the action does and leaves a mark that triggered then reads.
 */
#include "shell/MenuCommandRenderer.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace {

// Whether `menu` already holds one action per entry, separators where the entries have them.
bool sameLayout(const QMenu &menu, const QList<MenuCommand> &items)
{
    // Only the count and the places of separators are compared; a changed title is no new layout,
    // since update rewrites it in place.
    const QList<QAction *> actions = menu.actions();
    if (actions.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (actions[i]->isSeparator() != items[i].isSeparator())
            return false;
    }
    return true;
}

} // namespace

MenuCommandRenderer::MenuCommandRenderer(Qt::ShortcutContext shortcutContext, QObject *parent)
    : QObject(parent)
    , m_shortcutContext(shortcutContext)
{
}

MenuCommandRenderer::~MenuCommandRenderer() = default;

void MenuCommandRenderer::render(QMenuBar &bar, const QList<MenuCommandMenu> &menus)
{
    QList<QMenu *> existing;
    for (QAction *action : bar.actions()) {
        if (action->menu())
            existing.append(action->menu());
    }
    bool sameMenus = existing.size() == menus.size();
    // The size check above guards the index: with unequal sizes the loop body never runs.
    for (qsizetype i = 0; sameMenus && i < menus.size(); ++i)
        sameMenus = existing[i]->title() == menus[i].barTitle();
    if (!sameMenus) {
        // Clearing the bar only takes the menus' actions out of it; the menus themselves stay its
        // children and have to be deleted separately.
        for (QMenu *menu : existing)
            menu->deleteLater();
        bar.clear();
        existing.clear();
        for (const MenuCommandMenu &menu : menus) {
            QMenu *added = bar.addMenu(menu.barTitle());
            // A menu is a window of its own: without this it would keep the application's
            // palette when the window is drawn dark.
            added->setAttribute(Qt::WA_WindowPropagation);
            existing.append(added);
        }
    }
    for (qsizetype i = 0; i < menus.size(); ++i)
        render(*existing[i], menus[i].items);
}

void MenuCommandRenderer::render(QMenu &menu, const QList<MenuCommand> &items)
{
    sync(menu, items);
}

QAction *MenuCommandRenderer::action(const QString &id) const
{
    for (const Drawn &drawn : m_drawn) {
        if (drawn.action && drawn.action->objectName() == id)
            return drawn.action;
    }
    return nullptr;
}

void MenuCommandRenderer::sync(QMenu &menu, const QList<MenuCommand> &items)
{
    // Forget what went with its menu (a rebuilt menu bar deletes its menus).
    m_drawn.removeIf([](const Drawn &drawn) { return drawn.action.isNull(); });

    if (!sameLayout(menu, items)) {
        const QList<QAction *> old = menu.actions();
        // The records go first, while their pointers can still be compared: clear() deletes the
        // actions the menu owns.
        m_drawn.removeIf([&old](const Drawn &drawn) { return old.contains(drawn.action.data()); });
        menu.clear();
        for (const MenuCommand &item : items) {
            if (item.isSeparator()) {
                menu.addSeparator();
                continue;
            }
            QAction *action = menu.addAction(item.title);
            action->setShortcutContext(m_shortcutContext);
            // The callbacks start empty; the loop at the end of this method fills them through
            // update.
            m_drawn.append(Drawn{action, {}, {}});
            action->installEventFilter(this);
            connect(action, &QAction::triggered, this, [this, action] { triggered(action); });
        }
    }

    const QList<QAction *> actions = menu.actions();
    // The layouts agree by now, so index i means the same entry in both lists. The record is
    // searched by action because m_drawn holds the entries of several menus.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].isSeparator())
            continue;
        for (Drawn &drawn : m_drawn) {
            if (drawn.action == actions[i]) {
                update(drawn, items[i]);
                break;
            }
        }
    }
}

bool MenuCommandRenderer::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches an action as a shortcut event, which triggers it at once.
    if (event->type() == QEvent::Shortcut)
        m_triggeredByKey = qobject_cast<QAction *>(watched);
    return QObject::eventFilter(watched, event);
}

void MenuCommandRenderer::triggered(QAction *action)
{
    // Reading the mark also clears it, so a later click on the same action is not taken for a key
    // press.
    const bool byKey = std::exchange(m_triggeredByKey, nullptr) == action;
    // The entry's latest perform, looked up at the time of choosing.
    for (const Drawn &drawn : std::as_const(m_drawn)) {
        if (drawn.action != action)
            continue;
        // A copy, because the callback may cause a render that overwrites or removes this record
        // while it runs.
        const MenuCommand::Action perform = byKey && drawn.performByKey ? drawn.performByKey : drawn.perform;
        if (perform)
            perform();
        return;
    }
}

void MenuCommandRenderer::update(Drawn &drawn, const MenuCommand &item)
{
    QAction &action = *drawn.action;
    if (action.objectName() != item.id)
        action.setObjectName(item.id);
    if (action.text() != item.title)
        action.setText(item.title);
    if (action.shortcut() != item.shortcut)
        action.setShortcut(item.shortcut);
    if (action.isEnabled() != item.isEnabled)
        action.setEnabled(item.isEnabled);
    // Callbacks are replaced on each render, even when nothing visible has changed.
    drawn.perform = item.perform;
    drawn.performByKey = item.performByKey;
}
