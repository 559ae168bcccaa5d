#pragma once

#include "settings/GlobalKeyListener.h"

#include <QAbstractNativeEventFilter>

#include <memory>

// The global shortcuts on X11 (and XWayland): a passive grab of each combination on the
// root window, so the X server hands the app those presses and no other, whichever
// window has the focus. Each is grabbed with the lock keys' variants (Caps Lock, Num
// Lock), which would otherwise make the server see another combination.
//
// Under XWayland only presses into X windows reach it: the scope it is made with says so.
// Main thread only; needs Qt's xcb platform (no grab and no filter without it).
class X11GlobalKeyListener final : public GlobalKeyListener, private QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11GlobalKeyListener)

public:
    explicit X11GlobalKeyListener(ShortcutScope scope, QObject *parent = nullptr);
    ~X11GlobalKeyListener() override;

    void listen(const ShortcutTable &shortcuts) override;
    [[nodiscard]] ShortcutScope scope() const override { return m_scope; }

    // The lower-case character the key at a virtual key code types on the first layout
    // of the X server's keyboard that has one in ASCII; none without one, or without X.
    [[nodiscard]] static std::optional<QString> layoutCharacter(quint16 keyCode);

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void ungrabAll();

    struct Grab
    {
        quint8 keyCode;
        quint16 modifiers;
    };

    const ShortcutScope m_scope;
    QList<Grab> m_grabs;
    bool m_filtering = false;
    quint8 m_heldKey = 0; // for telling a held key's repeats from a new press
};
