#include "shell/AppCommandsMenuBar.h"

#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "shell/MenuCommandRenderer.h"
#include "shell/TextEditingCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>

AppCommandsMenuBar::AppCommandsMenuBar(QMenuBar &bar, AppCommandsEnvironment environment)
    : QObject(&bar)
    , m_bar(&bar)
    , m_environment(std::move(environment))
    , m_renderer(new MenuCommandRenderer(Qt::ApplicationShortcut, this))
{
    refresh();
    connect(qApp, &QGuiApplication::focusWindowChanged, m_refresh, &RefreshScheduler::schedule);
    // The text-editing entries follow the field that has the keyboard.
    connect(qApp, &QApplication::focusChanged, m_refresh, &RefreshScheduler::schedule);
    // F10 reaches the window only when no shortcut and no control inside took it.
    if (QWidget *window = bar.window(); window != &bar)
        window->installEventFilter(this);
}

AppCommandsMenuBar::~AppCommandsMenuBar() = default;

void AppCommandsMenuBar::refresh()
{
    if (!m_bar)
        return;
    QList<MenuCommandMenu> menus = AppCommands::menus(m_environment);
    TextEditingCommands::prependToEditMenu(menus, QApplication::focusWidget());
    m_renderer->render(*m_bar, menus);
    // A menu about to open shows the state of this moment.
    for (QAction *action : m_bar->actions()) {
        QMenu *menu = action->menu();
        if (menu)
            menu->setPalette(menuPalette(ViewEnvironment::of(m_bar)));
        if (menu && !menu->property("voxtideRefreshes").toBool()) {
            menu->setProperty("voxtideRefreshes", true);
            connect(menu, &QMenu::aboutToShow, this, &AppCommandsMenuBar::refresh);
        }
    }
}

bool AppCommandsMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_bar && watched == m_bar->window()) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier && !key.isAutoRepeat()
            && openFirstMenu())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool AppCommandsMenuBar::openFirstMenu()
{
    // A menu bar the desktop shows outside the window has no menu to open here.
    if (!m_bar->isVisible() || m_bar->isNativeMenuBar())
        return false;
    for (QAction *action : m_bar->actions()) {
        if (action->menu() && action->isVisible() && action->isEnabled()) {
            m_bar->setActiveAction(action);
            return true;
        }
    }
    return false;
}

QAction *AppCommandsMenuBar::action(const QString &id) const
{
    return m_renderer->action(id);
}
