#pragma once

#include "settings/GlobalKeyListener.h"
#include "settings/ShortcutAction.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppPreferences;

// Turns the shortcut table of the preferences into actions: while running, it has a
// listener listen for exactly the bound combinations and hands a matched press to
// `perform`. Nothing is made or installed while no shortcut is bound, nor while a
// shortcut field records one (its keys must reach the field).
//
// The listener lives no longer than the monitor or the preferences: when the table
// empties, the monitor stops or the preferences go, the listener lets go of the desktop
// at once and is deleted once the press it may be delivering has returned.
//
// Main thread only.
class GlobalShortcutMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalShortcutMonitor)

public:
    struct Services
    {
        std::function<void(ShortcutAction)> perform;
        // Whether a modal window runs now; a shortcut then does nothing.
        std::function<bool()> isModalSessionRunning;
        // A listener for this desktop; asked for only once a shortcut is bound.
        std::function<std::unique_ptr<GlobalKeyListener>()> makeListener;
        // Where a listener of this desktop would have the shortcuts work, asked while
        // there is none; everywhere when not given.
        std::function<ShortcutScope()> expectedScope;
    };

    GlobalShortcutMonitor(AppPreferences &preferences, Services services, QObject *parent = nullptr);
    ~GlobalShortcutMonitor() override;

    // Listens from now on; again while running does nothing.
    void start();
    // Lets go of everything start() installed. Safe when not running.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // The matcher: true when the press is one of the shortcuts (consumed), whether or not
    // it performed (a repeat of a held shortcut performs nothing).
    bool handle(const GlobalKeyPress &press);

    // Where the shortcuts work: the listener's word, or everywhere while none is needed.
    [[nodiscard]] ShortcutScope scope() const;
    // Where the desktop refused the shortcuts, asks it again.
    void requestAccess();
    // Whether a listener is there now.
    [[nodiscard]] bool isListening() const { return m_listener != nullptr; }

Q_SIGNALS:
    void scopeChanged();

private:
    // Makes, retunes or lets go of the listener to suit the table and the recorder.
    void follow();
    void dropListener();

    QPointer<AppPreferences> m_preferences;
    Services m_services;
    std::unique_ptr<GlobalKeyListener> m_listener;
    bool m_running = false;
};
