#include "settings/X11GlobalKeyListener.h"

#include "settings/ShortcutsLog.h"
#include "settings/VirtualKeyCodes.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Caps Lock and Num Lock, on every X server Qt runs on (Num Lock is Mod2 there).
constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct Free
{
    void operator()(void *p) const { std::free(p); }
};

} // namespace

X11GlobalKeyListener::X11GlobalKeyListener(ShortcutScope scope, QObject *parent)
    : GlobalKeyListener(parent)
    , m_scope(scope)
{
}

X11GlobalKeyListener::~X11GlobalKeyListener()
{
    ungrabAll();
    if (m_filtering)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11GlobalKeyListener::listen(const ShortcutTable &shortcuts)
{
    ungrabAll();
    xcb_connection_t *c = connection();
    const xcb_window_t root = c ? rootWindow(c) : xcb_window_t(XCB_WINDOW_NONE);
    int refused = 0;
    for (const KeyCombination &combination : shortcuts) {
        const std::optional<quint8> key = VirtualKeyCodes::xKeyCode(combination.keyCode);
        if (!key || root == XCB_WINDOW_NONE)
            continue;
        const quint16 modifiers = VirtualKeyCodes::xModifiers(combination.modifiers);
        for (const quint16 lock : lockVariants) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 0, root, modifiers | lock, *key,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (std::unique_ptr<xcb_generic_error_t, Free> error{xcb_request_check(c, cookie)}) {
                ++refused;
                continue;
            }
            m_grabs.append({*key, quint16(modifiers | lock)});
        }
    }
    if (c)
        xcb_flush(c);
    // Which keys, never: a shortcut says what the user types.
    if (refused)
        qCWarning(shortcutsLog, "shortcuts: %d of the key grabs are held by another application", refused);
    const bool filter = !m_grabs.isEmpty();
    if (filter != m_filtering) {
        if (filter)
            QCoreApplication::instance()->installNativeEventFilter(this);
        else
            QCoreApplication::instance()->removeNativeEventFilter(this);
        m_filtering = filter;
    }
}

void X11GlobalKeyListener::ungrabAll()
{
    xcb_connection_t *c = connection();
    if (!c) {
        m_grabs.clear();
        return;
    }
    const xcb_window_t root = rootWindow(c);
    for (const Grab &grab : std::as_const(m_grabs))
        xcb_ungrab_key(c, grab.keyCode, root, grab.modifiers);
    if (!m_grabs.isEmpty())
        xcb_flush(c);
    m_grabs.clear();
    m_heldKey = 0;
}

bool X11GlobalKeyListener::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // A passive grab reports its presses on the window it was made on, the root; keys
    // typed into the app's own windows come on those.
    if (m_grabs.isEmpty() || key->event != rootWindow(connection()))
        return false;
    if (type == XCB_KEY_RELEASE) {
        if (m_heldKey == key->detail)
            m_heldKey = 0;
        return true;
    }
    const std::optional<quint16> code = VirtualKeyCodes::virtualKeyCode(key->detail);
    if (!code)
        return true;
    // Qt asks the server for detectable auto-repeat, so a held key repeats its press
    // without releases between.
    const bool repeat = m_heldKey == key->detail;
    m_heldKey = key->detail;
    Q_EMIT pressed({*code, VirtualKeyCodes::flagsOfXState(key->state), repeat});
    return true;
}

std::optional<QString> X11GlobalKeyListener::layoutCharacter(quint16 keyCode)
{
    xcb_connection_t *c = connection();
    const std::optional<quint8> key = VirtualKeyCodes::xKeyCode(keyCode);
    if (!c || !key)
        return std::nullopt;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, Free> mapping{
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, *key, 1), nullptr)};
    if (!mapping)
        return std::nullopt;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    // The core mapping lists each layout's two levels in turn; the first level of the
    // first layout that types ASCII there, as with Ctrl held. Latin-1 key symbols are
    // their characters.
    for (int i = 0; i < count; i += 2) {
        const xcb_keysym_t symbol = symbols[i];
        if (symbol > 32 && symbol < 127)
            return QString(QChar(char16_t(symbol))).toLower();
    }
    return std::nullopt;
}
