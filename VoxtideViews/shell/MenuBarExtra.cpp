#include "shell/MenuBarExtra.h"

#include "foundation/AfterFirstPaint.h"
#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "shell/MenuBarIcon.h"
#include "shell/MenuBarStatus.h"
#include "shell/MenuCommandRenderer.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QString idOf(MenuBarMenuModel::Item::Kind kind)
{
    using Kind = MenuBarMenuModel::Item::Kind;
    switch (kind) {
    case Kind::recording:
        return QStringLiteral("tray-start-stop-recording");
    case Kind::pause:
        return QStringLiteral("tray-pause-resume");
    case Kind::panel:
        return QStringLiteral("tray-floating-captions");
    case Kind::open:
        return QStringLiteral("tray-open");
    case Kind::settings:
        return QStringLiteral("tray-settings");
    case Kind::quit:
        return QStringLiteral("tray-quit");
    }
    return {};
}

} // namespace

MenuBarExtra::MenuBarExtra(MenuBarStatus &status, Perform perform, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_perform(std::move(perform))
    // The keys are shown beside the entries; the menu bar's commands own them.
    , m_renderer(new MenuCommandRenderer(Qt::WidgetShortcut, this))
{
    // Asking the desktop for its tray and placing the icon there are round trips to the
    // session bus or the display server, and the tray is no part of the main window's first
    // frame: both wait until that frame is on screen, and so does making the icon's menu.
    AfterFirstPaint::run(this, [this] { makeTrayIcon(); });
    connect(&m_status, &MenuBarStatus::menuChanged, this, &MenuBarExtra::refreshMenu);
}

MenuBarExtra::~MenuBarExtra() = default;

QMenu &MenuBarExtra::menu()
{
    makeMenu();
    return *m_menu;
}

void MenuBarExtra::makeMenu()
{
    if (m_menu)
        return;
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("tray-menu"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_appearanceSource)
            m_menu->setPalette(menuPalette(ViewEnvironment::of(m_appearanceSource)));
    });
    refreshMenu();
}

void MenuBarExtra::makeTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setContextMenu(&menu());
    connect(&m_status, &MenuBarStatus::isRecordingChanged, this, &MenuBarExtra::refreshIcon);
    refreshIcon();
    m_tray->setVisible(m_iconShown);
}

QAction *MenuBarExtra::action(MenuBarMenuModel::Item::Kind kind) const
{
    // Made on a const path: the menu that is made is the tray's own.
    const_cast<MenuBarExtra *>(this)->makeMenu();
    return m_renderer->action(idOf(kind));
}

void MenuBarExtra::setAppearanceSource(QWidget *window)
{
    m_appearanceSource = window;
}

void MenuBarExtra::setIconShown(bool shown)
{
    m_iconShown = shown;
    if (m_tray)
        m_tray->setVisible(shown);
}

QList<MenuCommand> MenuBarExtra::entries(const MenuBarMenuModel &menu, const Perform &perform)
{
    QList<MenuCommand> entries;
    for (const MenuBarMenuModel::Item &item : menu.items()) {
        MenuCommand entry;
        entry.id = idOf(item.kind);
        entry.title = item.title;
        entry.shortcut = MenuBarMenuModel::shortcut(item.kind);
        entry.isEnabled = item.isEnabled;
        entry.perform = [perform, kind = item.kind] {
            if (perform)
                perform(kind);
        };
        entries.append(entry);
        if (MenuBarMenuModel::isFollowedBySeparator(item.kind))
            entries.append(MenuCommand::separator());
    }
    return entries;
}

void MenuBarExtra::refreshMenu()
{
    if (m_menu)
        m_renderer->render(*m_menu, entries(m_status.menu(), m_perform));
}

void MenuBarExtra::refreshIcon()
{
    // Only when recording starts or ends: every new icon goes to the desktop's panel.
    if (!m_tray)
        return;
    const bool recording = m_status.isRecording();
    m_tray->setIcon(MenuBarIcon::image(recording));
    m_tray->setToolTip(MenuBarIcon::accessibilityDescription(recording));
}
