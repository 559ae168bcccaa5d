#pragma once

#include "style/DesktopAppearance.h"

#include <QString>

#include <chrono>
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
// The portal is asked asynchronously as this is made, so that its answer can come while the
// first window is built, and arrives as a change; awaitFirstAnswer() lets the start wait a
// short while for it before that window shows. Main thread only.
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

    // A window shown before the portal's first answer is drawn in the palette's word and, on
    // a desktop that says "dark" only through the portal, turns dark a moment later: a flash.
    // Takes that answer now if it has come, else waits for it at most `bound`, and announces
    // its change before returning. Returns at once once the answer or the portal's failure
    // (no portal on the bus) has been taken, and when there is no bus. A later answer still
    // arrives as a change. Blocks without running the event loop, so that nothing else of
    // the start (a second launch's link, a stop request) acts meanwhile.
    void awaitFirstAnswer(std::chrono::milliseconds bound);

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
    QDBusPendingCallWatcher *m_firstRead = nullptr; // a child, until its answer is taken
    State m_state;
};
