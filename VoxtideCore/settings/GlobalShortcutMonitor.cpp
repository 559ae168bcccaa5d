/*
 * Keeps one key listener in step with the stored shortcut table, the running flag and the shortcut
 * recorder. A change of any of these leads to follow() or stop(), which make, retune or drop the
 * listener. Its presses come back to handle(), which reads the table again and hands the matching
 * action to the `perform` service.
 */
#include "settings/GlobalShortcutMonitor.h"

#include "settings/AppPreferences.h"
#include "settings/KeyRecorderSession.h"
#include "settings/ShortcutsLog.h"
#include "settings/VirtualKeyCodes.h"

#include <utility>

GlobalShortcutMonitor::GlobalShortcutMonitor(AppPreferences &preferences, Services services, QObject *parent)
    : QObject(parent)
    , m_preferences(&preferences)
    , m_services(std::move(services))
{
    connect(&preferences, &AppPreferences::changed, this, [this](const QString &key) {
        if (key == PreferenceKey::shortcuts)
            follow();
    });
    // The preferences asked for the listener: it goes with them.
    connect(&preferences, &QObject::destroyed, this, [this] { stop(); });
    connect(&KeyRecorderSession::notifier(), &ShortcutRecordingNotifier::changed, this,
            &GlobalShortcutMonitor::follow);
}

GlobalShortcutMonitor::~GlobalShortcutMonitor()
{
    // Letting the member's destructor delete the listener could destroy it in the middle of
    // delivering a press; stop() leaves the deletion to the event loop.
    stop();
}

void GlobalShortcutMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    follow();
    qCInfo(shortcutsLog, "shortcuts: started, %s", m_listener ? "listening" : "nothing bound");
}

void GlobalShortcutMonitor::stop()
{
    // Cleared first: dropListener() sends scopeChanged, and a follow() set off by whoever answers
    // it must not make a new listener.
    m_running = false;
    dropListener();
}

bool GlobalShortcutMonitor::handle(const GlobalKeyPress &press)
{
    if (!m_preferences || KeyRecorderSession::isAnyFieldRecording())
        return false;
    if (m_services.isModalSessionRunning && m_services.isModalSessionRunning())
        return false;
    const ShortcutTable table = m_preferences->shortcuts();
    // Modifier bits outside the mask are ignored, but those inside must match exactly: a shortcut
    // does not fire with a further masked modifier held.
    const KeyCombination::ModifierFlags held = press.flags & VirtualKeyCodes::shortcutMask;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it->keyCode != press.keyCode || it->modifiers != held)
            continue;
        // `table` is this call's own, so the action may change the stored shortcuts while it runs.
        // If two actions share a combination, the first in the table's order performs.
        if (!press.isRepeat && m_services.perform)
            m_services.perform(it.key());
        return true;
    }
    return false;
}

ShortcutScope GlobalShortcutMonitor::scope() const
{
    if (m_listener)
        return m_listener->scope();
    return m_services.expectedScope ? m_services.expectedScope() : ShortcutScope::everywhere;
}

void GlobalShortcutMonitor::requestAccess()
{
    if (m_listener)
        m_listener->requestAccess();
}

void GlobalShortcutMonitor::follow()
{
    const ShortcutTable table = m_preferences ? m_preferences->shortcuts() : ShortcutTable{};
    if (!m_running || table.isEmpty() || KeyRecorderSession::isAnyFieldRecording()) {
        dropListener();
        return;
    }
    if (!m_listener) {
        if (!m_services.makeListener || !(m_listener = m_services.makeListener()))
            return;
        connect(m_listener.get(), &GlobalKeyListener::pressed, this, [this](const GlobalKeyPress &press) {
            (void)handle(press);
        });
        connect(m_listener.get(), &GlobalKeyListener::scopeChanged, this, &GlobalShortcutMonitor::scopeChanged);
    }
    // A listener that already exists is kept and given the whole new table, which replaces what it
    // listened for.
    m_listener->listen(table);
    Q_EMIT scopeChanged();
}

void GlobalShortcutMonitor::dropListener()
{
    if (!m_listener)
        return;
    // This may run inside the listener's own delivery of a press (a shortcut that clears
    // the table, preferences that go): it lets go of the desktop and hears nothing more
    // at once, and is deleted once that delivery has returned.
    GlobalKeyListener *listener = m_listener.release();
    // Disconnected before it lets go, so a scopeChanged it sends meanwhile is not passed on. The
    // one sent below comes with m_listener already empty, when scope() answers from expectedScope.
    listener->disconnect(this);
    listener->listen({});
    listener->deleteLater();
    Q_EMIT scopeChanged();
}
