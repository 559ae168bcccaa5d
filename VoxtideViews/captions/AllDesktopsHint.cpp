/*
 * Puts a window on all X11 desktops or takes it back to one, talking to the server through xcb.
 * The route depends on whether the widget is visible: a hidden window has its property written or
 * deleted directly, a visible one has a client message sent to the root window. Both routes share
 * the atom lookup and end in the same flush.
 */
#include "captions/AllDesktopsHint.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr quint32 allDesktops = 0xFFFFFFFF;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // xcb hands replies over as malloc'd memory, hence std::free as the deleter. Each lookup waits
    // for a server round trip, and the 0 lets the server create a name it does not know yet.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The desktop the user looks at now; 0 when the window manager does not say.
quint32 currentDesktop(xcb_connection_t *connection, xcb_window_t root)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root, atom(connection, "_NET_CURRENT_DESKTOP"),
                                                XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    // The length is in bytes, and a missing property gives 0, so the value is read only once a
    // whole 32-bit item has arrived.
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(quint32)))
        return 0;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

} // namespace

void setOnAllDesktops(QWidget &window, bool onAll)
{
    // The interface is null when Qt runs on another platform, such as Wayland.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t desktopAtom = atom(connection, "_NET_WM_DESKTOP");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);

    if (!window.isVisible()) {
        // Before mapping the window says it itself.
        if (onAll)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktopAtom, XCB_ATOM_CARDINAL, 32, 1,
                                &allDesktops);
        else
            xcb_delete_property(connection, id, desktopAtom);
    } else if (root != xcb_window_t(XCB_WINDOW_NONE)) {
        // Once mapped, the window manager moves it.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = desktopAtom;
        // Leaving all desktops needs a concrete number, so the window stays on the desktop in
        // view.
        message.data.data32[0] = onAll ? allDesktops : currentDesktop(connection, root);
        message.data.data32[1] = 1; // from an application
        // The window manager listens on the root with these masks, so the event goes there and
        // message.window names the window meant.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
    }
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(connection);
}
