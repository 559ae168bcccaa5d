#pragma once

#include "settings/GlobalKeyListener.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class PortalReplies;

// The global shortcuts of a Wayland desktop: bound through the desktop portal's global
// shortcuts (org.freedesktop.portal.GlobalShortcuts), one per action, with the
// combination as the trigger it would like. The desktop has the last word on the keys
// and may ask the user; until it has bound them, and where it refuses, presses into the
// app's own (XWayland) windows still work through `whileFrontmost`.
//
// Main thread only. The portal session is opened by the first listen() that has a
// shortcut and closed when the listener goes.
class PortalGlobalKeyListener final : public GlobalKeyListener
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalGlobalKeyListener)

public:
    // Whether the session bus has a portal that offers global shortcuts.
    [[nodiscard]] static bool isOffered();

    explicit PortalGlobalKeyListener(std::unique_ptr<GlobalKeyListener> whileFrontmost, QObject *parent = nullptr);
    ~PortalGlobalKeyListener() override;

    void listen(const ShortcutTable &shortcuts) override;
    [[nodiscard]] ShortcutScope scope() const override { return m_scope; }
    void requestAccess() override;

    // The trigger the portal is asked for, in the desktop's shortcut notation
    // ("CTRL+SHIFT+k", "LOGO+F5"); empty for a key it has no name for.
    [[nodiscard]] static QString preferredTrigger(const KeyCombination &combination);

private:
    friend class PortalReplies;
    void onResponse(uint response, const QVariantMap &results, const QString &requestPath);
    void onActivated(const QString &session, const QString &shortcutID);

    void createSession();
    void bind();
    // Listens for the portal's answer on the request object it will answer through.
    [[nodiscard]] QString expectResponse(const QString &token);
    void setScope(ShortcutScope scope);

    std::unique_ptr<GlobalKeyListener> m_whileFrontmost;
    // Receives the portal's signals (the bus delivers them to slots by name).
    PortalReplies *m_replies;
    ShortcutTable m_shortcuts;
    QString m_session;          // the session's object path, once created
    QString m_pendingRequest;   // the request whose answer is awaited
    bool m_creating = false;
    ShortcutScope m_scope = ShortcutScope::frontmostUntilAllowed;
};
