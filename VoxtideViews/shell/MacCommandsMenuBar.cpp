/*
 * Draws the command menus into a menu bar and redraws them when the focused window or widget
 * changes and right before a menu opens. Focus changes go through the scheduler, while an opening
 * menu calls refresh directly, since its entries have to be current before it appears.
 */
#include "shell/MacCommandsMenuBar.h"

#include "kit/ViewEnvironment.h"
#include "shell/MenuCommandRenderer.h"
#include "shell/TextEditingCommands.h"

#include <QApplication>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>

MacCommandsMenuBar::MacCommandsMenuBar(QMenuBar &bar, MacCommandsEnvironment environment)
    : QObject(&bar)
    , m_bar(&bar)
    , m_environment(std::move(environment))
    , m_renderer(new MenuCommandRenderer(Qt::ApplicationShortcut, this))
{
    refresh();
    connect(qApp, &QGuiApplication::focusWindowChanged, m_refresh, &RefreshScheduler::schedule);
    // The text-editing entries follow the field that has the keyboard.
    connect(qApp, &QApplication::focusChanged, m_refresh, &RefreshScheduler::schedule);
}

MacCommandsMenuBar::~MacCommandsMenuBar() = default;

void MacCommandsMenuBar::refresh()
{
    if (!m_bar)
        return;
    QList<MenuCommandMenu> menus = MacCommands::menus(m_environment);
    TextEditingCommands::prependToEditMenu(menus, QApplication::focusWidget());
    m_renderer->render(*m_bar, menus);
    // A menu about to open shows the state of this moment.
    for (QAction *action : m_bar->actions()) {
        QMenu *menu = action->menu();
        if (menu)
            menu->setPalette(menuPalette(ViewEnvironment::of(m_bar)));
        // The property marks a menu that already has its connection. A menu kept across redraws
        // would otherwise gain another one with each refresh, and a single opening would then
        // redraw several times.
        if (menu && !menu->property("voxtideRefreshes").toBool()) {
            menu->setProperty("voxtideRefreshes", true);
            connect(menu, &QMenu::aboutToShow, this, &MacCommandsMenuBar::refresh);
        }
    }
}

QAction *MacCommandsMenuBar::action(const QString &id) const
{
    return m_renderer->action(id);
}
