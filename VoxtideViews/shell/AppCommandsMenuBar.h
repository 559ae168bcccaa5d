#pragma once

#include "foundation/RefreshScheduler.h"
#include "shell/AppCommands.h"

#include <QObject>
#include <QPointer>

class MenuCommandRenderer;
class QAction;
class QMenuBar;

// The application's menu commands drawn into a window's menu bar, the Edit menu opening
// with the standard text-editing entries for the focused text field. The entries follow the
// focused window's command actions and the focused field: the menus are drawn again after a change of focus,
// before a menu opens, and whenever the application says that the actions may have changed
// (a main window's commandActionsChanged). Their keys work in every window of the app. Each
// menu opens with Alt and its title's underlined letter, and F10 opens the first one when no
// command of the app's own takes that key.
//
// Main thread only; lives as long as the menu bar (its child).
class AppCommandsMenuBar final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppCommandsMenuBar)

public:
    AppCommandsMenuBar(QMenuBar &bar, AppCommandsEnvironment environment);
    ~AppCommandsMenuBar() override;

    // Draws the menus again on the next turn of the event loop (several calls, one drawing).
    void scheduleRefresh() { m_refresh->schedule(); }
    // Draws them now.
    void refresh();

    // The action of the entry with `id` ("start-stop-recording"), for tests and reports.
    [[nodiscard]] QAction *action(const QString &id) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the first menu of a menu bar drawn in the window; says whether one opened.
    bool openFirstMenu();

    QPointer<QMenuBar> m_bar;
    AppCommandsEnvironment m_environment;
    MenuCommandRenderer *m_renderer = nullptr;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
