/*
 * Answers each query for displays or windows over a fresh X connection that closes when the call
 * returns, so no state carries over between calls beyond the display name. Displays are numbered
 * from the X screens in the connection's setup data; windows are gathered screen by screen, from
 * the root's client list or its child windows, then filtered to the viewable ones and given a
 * title and process ID from their properties. Requests are answered one at a time, each waiting
 * for its reply. Without a connection, there is one display and no windows.
 */
#include "audio/X11WindowSystem.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they need free() rather than
// delete.
struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// xcb_connect() returns an object even when connecting fails, and that too must go through
// xcb_disconnect(); connectTo() relies on this when it drops a failed connection.
struct Disconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connectTo(const QByteArray &displayName, int *screen = nullptr)
{
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    Connection connection(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), screen));
    if (!connection || xcb_connection_has_error(connection.get()))
        return nullptr;
    return connection;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 1 means "only if it exists": a name nobody has interned yields XCB_ATOM_NONE, which
    // property() answers with null without asking the server.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return nullptr;
    // The length limit counts 32-bit units: 1 << 16 is 65536 units, or 262144 bytes, and a longer
    // value is cut there. A property of another type comes back with its real type but no data, so
    // callers check format and length.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return nullptr;
    return reply;
}

QString textProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type, bool utf8)
{
    auto reply = property(c, window, name, type);
    if (!reply || reply->format != 8)
        return {};
    const char *data = static_cast<const char *>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return utf8 ? QString::fromUtf8(data, length) : QString::fromLatin1(data, length);
}

QList<xcb_window_t> clientList(xcb_connection_t *c, xcb_window_t root)
{
    QList<xcb_window_t> windows;
    if (auto reply = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW); reply && reply->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes hold 3 window IDs.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i)
            windows.append(ids[i]);
        return windows;
    }
    // No window manager: the top-level windows are the root's children.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        windows.append(children[i]);
    return windows;
}

bool isViewable(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // A window destroyed since it was listed gives no reply and counts as not viewable.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

QList<quint32> X11WindowSystem::displays()
{
    Connection c = connectTo(m_displayName);
    if (!c)
        return {1};
    QList<quint32> ids;
    const int count = xcb_setup_roots_length(xcb_get_setup(c.get()));
    // IDs start at 1, so two screens give 1 and 2, and the fallback {1} matches the first screen.
    for (int i = 0; i < count; ++i)
        ids.append(quint32(i + 1));
    return ids.isEmpty() ? QList<quint32>{1} : ids;
}

QList<WindowInfo> X11WindowSystem::windows()
{
    Connection c = connectTo(m_displayName);
    if (!c)
        return {};
    const xcb_atom_t netWmName = atom(c.get(), "_NET_WM_NAME");
    const xcb_atom_t utf8String = atom(c.get(), "UTF8_STRING");
    const xcb_atom_t netWmPid = atom(c.get(), "_NET_WM_PID");

    QList<WindowInfo> result;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get())); screens.rem; xcb_screen_next(&screens)) {
        for (xcb_window_t window : clientList(c.get(), screens.data->root)) {
            if (!isViewable(c.get(), window))
                continue;
            WindowInfo info;
            info.id = window;
            info.title = textProperty(c.get(), window, netWmName, utf8String, true);
            if (info.title.isEmpty())
                info.title = textProperty(c.get(), window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, false);
            // Without a usable value processID stays absent; the length check keeps the read
            // within the reply.
            if (auto pid = property(c.get(), window, netWmPid, XCB_ATOM_CARDINAL);
                pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
                info.processID = *static_cast<const quint32 *>(xcb_get_property_value(pid.get()));
            }
            result.append(std::move(info));
        }
    }
    return result;
}
