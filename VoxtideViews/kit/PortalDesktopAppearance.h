#pragma once

#include "style/DesktopAppearance.h"

#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

// The desktop's settings as the desktop settings portal (org.freedesktop.portal.Settings
// on the session bus) states them, following its SettingChanged signal:
// "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light), "contrast" (1 high) and
// "reduced-motion" (1 reduced), with GNOME's "enable-animations" as the older word for
// motion. Where the portal is missing or states no preference, the application
// palette decides dark or light (a dark window colour under light text), and motion
// and contrast stay at their defaults.
//
// The portal is asked asynchronously, so that a slow or hung portal never holds up the
// first window; its answer arrives as a change. Main thread only.
class PortalDesktopAppearance final : public DesktopAppearance
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalDesktopAppearance)

public:
    // An empty address means the session bus; tests give a private bus of their own.
    explicit PortalDesktopAppearance(QString busAddress = {}, QObject *parent = nullptr);
    ~PortalDesktopAppearance() override;

    [[nodiscard]] Appearance appearance() const override;
    [[nodiscard]] bool reduceMotion() const override;
    [[nodiscard]] bool increasedContrast() const override;

    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Listener;
    struct State
    {
        std::optional<Appearance> portalAppearance; // none: no preference stated
        Appearance paletteAppearance = Appearance::light;
        bool reducedMotion = false;      // the portal's own key
        bool animationsDisabled = false; // GNOME's key
        bool highContrast = false;

        friend bool operator==(const State &, const State &) = default;
    };

    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);
    void readAll();
    void readAllFinished(QDBusPendingCallWatcher *call);
    void apply(const QString &nameSpace, const QString &key, const QVariant &value, State &state) const;
    void update(State state);

    QString m_connectionName; // of a private bus connection; empty for the session bus
    Listener *m_listener = nullptr; // a child
    QString m_portalOwner; // the unique bus name of the portal that answered, once it has
    State m_state;
};
