/*
 * Receives global shortcuts from the desktop's GlobalShortcuts portal over D-Bus. listen stores
 * the table, then opens a session or binds the table in the one already open. Both calls go out
 * without waiting, and each outcome comes later as a Response signal that PortalReplies passes to
 * onResponse, where m_pendingRequest and m_creating tell which answer it is. Once the table is
 * bound, Activated signals turn into pressed; when it is not, the second listener, if there is
 * one, holds the shortcuts instead.
 */
#include "settings/PortalGlobalKeyListener.h"

#include "foundation/RawEnum.h"
#include "settings/ShortcutsLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QUuid>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut as the portal takes it: an id and its properties.
struct PortalShortcut
{
    // The raw value of a ShortcutAction. The portal sends it back in Activated, where onActivated
    // turns it into the action again.
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// Gives the D-Bus structure (sa{sv}) that BindShortcuts expects for each element of its array, so
// the order of the two members is fixed.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs both operators, and this one has to read the members in the order
// the other writes them.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The desktop's names of the keys a stored table names (X key symbol names).
QString keySymbolName(quint16 keyCode)
{
    const std::optional<Qt::Key> key = keyForKeyCode(keyCode);
    if (!key)
        return {};
    // X names a letter key by its small letter, while Qt's value is the capital: key code 40 gives
    // Key_K (0x4B), then "k".
    if (*key >= Qt::Key_A && *key <= Qt::Key_Z)
        return QString(QChar(char16_t(*key))).toLower();
    if (*key >= Qt::Key_0 && *key <= Qt::Key_9)
        return QString(QChar(char16_t(*key)));
    if (*key >= Qt::Key_F1 && *key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(*key - Qt::Key_F1 + 1);
    // Some X names differ from Qt's words: PageUp is "Prior", PageDown is "Next" and the keypad's
    // Enter is "KP_Enter". A key with no case gives an empty name, for which preferredTrigger
    // returns no trigger.
    switch (*key) {
    case Qt::Key_Equal: return QStringLiteral("equal");
    case Qt::Key_Minus: return QStringLiteral("minus");
    case Qt::Key_BracketRight: return QStringLiteral("bracketright");
    case Qt::Key_BracketLeft: return QStringLiteral("bracketleft");
    case Qt::Key_Apostrophe: return QStringLiteral("apostrophe");
    case Qt::Key_Semicolon: return QStringLiteral("semicolon");
    case Qt::Key_Backslash: return QStringLiteral("backslash");
    case Qt::Key_Comma: return QStringLiteral("comma");
    case Qt::Key_Slash: return QStringLiteral("slash");
    case Qt::Key_Period: return QStringLiteral("period");
    case Qt::Key_QuoteLeft: return QStringLiteral("grave");
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backspace: return QStringLiteral("BackSpace");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Enter: return QStringLiteral("KP_Enter");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_PageUp: return QStringLiteral("Prior");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_PageDown: return QStringLiteral("Next");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_Help: return QStringLiteral("Help");
    default: return {};
    }
}

QString newToken()
{
    // The token becomes an element of a D-Bus object path, which may hold only letters, digits and
    // underscores. Id128 gives plain hex digits, without the dashes and braces of the usual UUID
    // text.
    return QStringLiteral("voxtide_") + QUuid::createUuid().toString(QUuid::Id128);
}

QDBusMessage portalCall(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

class PortalReplies final : public QObject
{
    Q_OBJECT

public:
    // As a child of the listener this object is deleted along with it, so it needs no owner
    // besides.
    explicit PortalReplies(PortalGlobalKeyListener &listener)
        : QObject(&listener)
        , m_listener(listener)
    {
    }

public Q_SLOTS:
    // QtDBus fills in the trailing QDBusMessage itself; its path is the request path by which
    // onResponse tells one answer from another.
    void response(uint response, const QVariantMap &results, const QDBusMessage &message)
    {
        m_listener.onResponse(response, results, message.path());
    }
    // The unused parameters have to stay, as the SLOT text in onResponse names all four types.
    void activated(const QDBusObjectPath &session, const QString &shortcutID, qulonglong, const QVariantMap &)
    {
        m_listener.onActivated(session.path(), shortcutID);
    }

private:
    PortalGlobalKeyListener &m_listener;
};

bool PortalGlobalKeyListener::isOffered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because the bus interface is of use only once there is a bus.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(service).value())
        return false;
    // The portal service can run without this interface, so its version property is read as a
    // test: an error in reply means it is not offered. The call blocks for up to 2000 ms, and a
    // timeout counts as an error too.
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalGlobalKeyListener::PortalGlobalKeyListener(std::unique_ptr<GlobalKeyListener> whileFrontmost, QObject *parent)
    : GlobalKeyListener(parent)
    , m_whileFrontmost(std::move(whileFrontmost))
    , m_replies(new PortalReplies(*this))
{
    // Both the element and the list must be registered before bind sends them, or QtDBus cannot
    // marshal the argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Passes the signal straight on, so users connect to this object alone, whichever source a
    // press comes from.
    if (m_whileFrontmost)
        connect(m_whileFrontmost.get(), &GlobalKeyListener::pressed, this, &GlobalKeyListener::pressed);
}

PortalGlobalKeyListener::~PortalGlobalKeyListener()
{
    if (!m_session.isEmpty()) {
        const QDBusMessage close = QDBusMessage::createMethodCall(service, m_session,
                                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                                  QStringLiteral("Close"));
        QDBusConnection::sessionBus().asyncCall(close);
    }
}

QString PortalGlobalKeyListener::preferredTrigger(const KeyCombination &combination)
{
    using Flags = KeyCombination::ModifierFlags;
    // Without a key name there is no trigger at all, since modifiers alone would name no key.
    const QString key = keySymbolName(combination.keyCode);
    if (key.isEmpty())
        return {};
    QString trigger;
    static const std::pair<Flags, QLatin1StringView> names[] = {
        {Flags::command, QLatin1StringView("CTRL+")},
        {Flags::option, QLatin1StringView("ALT+")},
        {Flags::shift, QLatin1StringView("SHIFT+")},
        {Flags::control, QLatin1StringView("LOGO+")},
    };
    // In the portal's words command is CTRL and control is LOGO: command and shift with key code
    // 40 give "CTRL+SHIFT+k".
    for (const auto &[flag, name] : names) {
        if (combination.modifiers.contains(flag))
            trigger += name;
    }
    return trigger + key;
}

void PortalGlobalKeyListener::listen(const ShortcutTable &shortcuts)
{
    // Stored before anything is sent, because onResponse binds from m_shortcuts once the session
    // is open. A table that changes in the meantime is thus bound in its latest form.
    m_shortcuts = shortcuts;
    // While the desktop holds the shortcuts the second listener gets an empty table, so that one
    // press is not reported twice.
    if (m_whileFrontmost)
        m_whileFrontmost->listen(m_scope == ShortcutScope::everywhere ? ShortcutTable{} : shortcuts);
    if (shortcuts.isEmpty())
        return;
    if (m_session.isEmpty())
        createSession();
    else
        bind();
}

void PortalGlobalKeyListener::requestAccess()
{
    if (!m_session.isEmpty())
        bind();
}

// Subscribes to the path on which the portal will answer. Callers must do this before they send
// the call, or a quick answer could be missed.
QString PortalGlobalKeyListener::expectResponse(const QString &token)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The portal derives the path from the caller's unique bus name, without its colon and with
    // dots as underscores: ":1.42" and token "abc" end in "request/1_42/abc".
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Only the newest request is awaited; the answer to one it replaces is no longer wanted.
    if (!m_pendingRequest.isEmpty())
        bus.disconnect(service, m_pendingRequest, requestInterface, QStringLiteral("Response"), m_replies,
                       SLOT(response(uint, QVariantMap, QDBusMessage)));
    bus.connect(service, request, requestInterface, QStringLiteral("Response"), m_replies,
                SLOT(response(uint, QVariantMap, QDBusMessage)));
    m_pendingRequest = request;
    return request;
}

void PortalGlobalKeyListener::createSession()
{
    // A second request would replace the pending path, and the answer that carries the first
    // session would be ignored.
    if (m_creating)
        return;
    m_creating = true;
    const QString token = newToken();
    (void)expectResponse(token);
    QDBusMessage call = portalCall(QStringLiteral("CreateSession"));
    // Two separate tokens: the first names the request whose Response is awaited, the second goes
    // into the name of the session.
    call << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), newToken()}};
    QDBusConnection::sessionBus().asyncCall(call);
}

void PortalGlobalKeyListener::bind()
{
    PortalShortcuts shortcuts;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        QVariantMap properties{{QStringLiteral("description"), title(it.key())}};
        // A key without an X name is still offered, only with no suggestion of a trigger.
        if (const QString trigger = preferredTrigger(*it); !trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts.append({rawValue(it.key()), properties});
    }
    const QString token = newToken();
    (void)expectResponse(token);
    QDBusMessage call = portalCall(QStringLiteral("BindShortcuts"));
    // The session must be wrapped as an object path: a plain QString would be sent as a D-Bus
    // string, and the call's signature would not match.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    QDBusConnection::sessionBus().asyncCall(call);
}

void PortalGlobalKeyListener::onResponse(uint response, const QVariantMap &results, const QString &requestPath)
{
    if (requestPath != m_pendingRequest)
        return;
    // Cleared before bind is called below, since bind sets a new pending path that a later clear
    // would wipe out.
    m_pendingRequest.clear();
    // Answers to CreateSession and BindShortcuts arrive through the same slot, and this flag tells
    // them apart.
    if (m_creating) {
        m_creating = false;
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (response != 0 || m_session.isEmpty()) {
            qCWarning(shortcutsLog, "shortcuts: the desktop opened no global shortcut session (%u)", response);
            setScope(ShortcutScope::frontmostUntilAllowed);
            return;
        }
        // Connected before the first bind, so no press that follows the binding goes unheard.
        QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("Activated"), m_replies,
                                              SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        // The table may have been emptied since the session was asked for.
        if (!m_shortcuts.isEmpty())
            bind();
        return;
    }
    const bool bound = response == 0;
    qCInfo(shortcutsLog, "shortcuts: the desktop %s the global shortcuts", bound ? "bound" : "refused");
    setScope(bound ? ShortcutScope::everywhere : ShortcutScope::frontmostUntilAllowed);
    // Moves the keys along with the scope: a bound table is taken from the second listener, a
    // refused one is given back to it whole.
    if (m_whileFrontmost)
        m_whileFrontmost->listen(bound ? ShortcutTable{} : m_shortcuts);
}

void PortalGlobalKeyListener::onActivated(const QString &session, const QString &shortcutID)
{
    // The signal comes from the portal's common path and names its session only as an argument, so
    // other sessions are turned away here.
    if (session != m_session)
        return;
    const std::optional<ShortcutAction> action = fromRawValue<ShortcutAction>(shortcutID);
    // A press can still arrive for an action that has since left the table.
    if (!action || !m_shortcuts.contains(*action))
        return;
    // The desktop sends only the id, so the stored combination is reported, even if the user gave
    // the shortcut another trigger there.
    const KeyCombination combination = m_shortcuts.value(*action);
    Q_EMIT pressed({combination.keyCode, combination.modifiers, false});
}

void PortalGlobalKeyListener::setScope(ShortcutScope scope)
{
    if (scope == m_scope)
        return;
    // Set before the signal, so a listener that asks for the scope gets the new one.
    m_scope = scope;
    Q_EMIT scopeChanged();
}

#include "PortalGlobalKeyListener.moc"
