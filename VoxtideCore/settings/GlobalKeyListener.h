#pragma once

#include "settings/ShortcutScope.h"
#include "settings/ShortcutTable.h"

#include <QObject>

// One key press of a shortcut, as a listener saw it.
struct GlobalKeyPress
{
    quint16 keyCode = 0;                 // a virtual key code, as the stored tables have them
    KeyCombination::ModifierFlags flags; // every modifier bit the press came with
    bool isRepeat = false;               // the key is held and repeats

    friend bool operator==(const GlobalKeyPress &, const GlobalKeyPress &) = default;
};

// What tells the app of its global shortcuts while other applications have the focus:
// only the combinations it is given, never every keystroke. A listener that listens for
// nothing holds nothing of the desktop (no grab, no portal session).
//
// Main thread only; pressed() is sent on the main thread's event loop, and whoever
// answers it may call listen() again or let go of the listener (deleteLater) meanwhile.
class GlobalKeyListener : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalKeyListener)

public:
    using QObject::QObject;
    ~GlobalKeyListener() override = default;

    // From now on, exactly these combinations (the actions name them to the desktop);
    // empty lets go of everything.
    virtual void listen(const ShortcutTable &shortcuts) = 0;
    // Where the combinations listened for reach the app.
    [[nodiscard]] virtual ShortcutScope scope() const = 0;
    // Where the desktop refused the shortcuts, asks it again (it may ask the user).
    virtual void requestAccess() {}

Q_SIGNALS:
    void pressed(const GlobalKeyPress &press);
    void scopeChanged();
};
