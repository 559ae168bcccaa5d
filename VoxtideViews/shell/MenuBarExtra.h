#pragma once

#include "shell/MenuBarMenuModel.h"
#include "shell/MenuCommand.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class MenuBarStatus;
class MenuCommandRenderer;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu, drawn from the status: the recording controls with the
// elapsed time, the captions window, "Open Voxtide", "Settings…" and "Quit Voxtide". The
// icon exists only where the desktop has a tray; the menu is made with it, or when it is
// first asked for, and kept up to date from then on.
// Choosing an entry hands its kind to `perform` (a MenuBarCommands made for the action).
//
// Main thread only; the status must outlive it.
class MenuBarExtra final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarExtra)

public:
    using Perform = std::function<void(MenuBarMenuModel::Item::Kind)>;

    MenuBarExtra(MenuBarStatus &status, Perform perform, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    [[nodiscard]] QMenu &menu();
    // Null where the desktop has no tray, and until the main window's first frame is on
    // screen (see AfterFirstPaint).
    [[nodiscard]] QSystemTrayIcon *trayIcon() const { return m_tray; }
    [[nodiscard]] QAction *action(MenuBarMenuModel::Item::Kind kind) const;

    // Whether the icon is in the tray (the "show the menu-bar icon" setting).
    void setIconShown(bool shown);
    // The window whose appearance (light or dark) the menu takes each time it opens; the
    // menu belongs to no window of its own. Without one it keeps the desktop's.
    void setAppearanceSource(QWidget *window);

    // The menu's entries as the renderer draws them.
    [[nodiscard]] static QList<MenuCommand> entries(const MenuBarMenuModel &menu, const Perform &perform);

private:
    void makeTrayIcon();
    void makeMenu();
    void refreshMenu();
    void refreshIcon();

    MenuBarStatus &m_status;
    Perform m_perform;
    std::unique_ptr<QMenu> m_menu; // made on first use
    MenuCommandRenderer *m_renderer = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_iconShown = false; // the setting, applied to the icon once it is made
    QPointer<QWidget> m_appearanceSource;
};
