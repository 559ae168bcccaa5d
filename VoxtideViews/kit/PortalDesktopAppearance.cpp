/*
 * Merges two sources, the application palette and the settings portal on D-Bus, into one State
 * that the getters read. The constructor fills in the palette's word first and then sends an
 * asynchronous ReadAll; its reply and later SettingChanged signals go through apply(), which edits
 * a copy of the state. Palette changes edit a copy as well, through the event filter. Each copy
 * ends in update(), which stores it and emits changed() only if a getter's answer differs. The
 * first reply can be taken by the watcher's signal or by awaitFirstAnswer(), whichever comes
 * first.
 */
#include "kit/PortalDesktopAppearance.h"

#include "workspace/WorkbenchLog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QUuid>

#include <algorithm>
#include <thread>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

// The empty name stands for the shared session bus; any other name looks up a connection opened
// earlier under it.
QDBusConnection busFor(const QString &connectionName)
{
    return connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
}

// The portal wraps values in variants, and some versions wrap them twice.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Gives a number only for a value that arrived as an integer. The string "1" would convert too,
// but the type test turns it into nullopt.
std::optional<uint> unsignedValue(const QVariant &value)
{
    bool ok = false;
    const uint number = value.toUInt(&ok);
    if (!ok || (value.userType() != QMetaType::UInt && value.userType() != QMetaType::Int))
        return std::nullopt;
    return number;
}

Appearance paletteAppearance()
{
    // No application object (a test without one): the desktop draws light.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return Appearance::light;
    const QPalette palette = QGuiApplication::palette();
    // A window of lightness 40 under text of lightness 230 counts as dark; equal values count as
    // light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::dark
               : Appearance::light;
}

} // namespace

// Receives the portal's SettingChanged signal. Its slot names QtDBus types, which the
// class's header keeps out of sight of its includers; QtDBus needs them complete.
class PortalDesktopAppearance::Listener final : public QObject
{
    Q_OBJECT

public:
    explicit Listener(PortalDesktopAppearance &owner)
        : QObject(&owner)
        , m_owner(owner)
    {
    }

public Q_SLOTS:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
    {
        m_owner.settingChanged(nameSpace, key, value.variant());
    }

private:
    PortalDesktopAppearance &m_owner;
};

PortalDesktopAppearance::PortalDesktopAppearance(QString busAddress, QObject *parent)
    : DesktopAppearance(parent)
{
    m_state.paletteAppearance = paletteAppearance();
    // A filter on the application object sees the events of its objects too, hence the test of
    // `watched` in eventFilter().
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);

    if (!busAddress.isEmpty()) {
        // Connections are found by name across the process, so a random suffix keeps two instances
        // from sharing, and closing, the same one.
        m_connectionName = QStringLiteral("voxtide-portal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        (void)QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    QDBusConnection bus = busFor(m_connectionName);
    // Returning here leaves m_listener and m_firstRead null, so awaitFirstAnswer() has nothing to
    // wait for and the palette stays in charge.
    if (!bus.isConnected()) {
        qCInfo(workbenchLog, "appearance: no session bus; the palette decides dark or light");
        return;
    }
    m_listener = new Listener(*this);
    readAll();
}

PortalDesktopAppearance::~PortalDesktopAppearance()
{
    // The owner's name is set only once the subscription has succeeded, so there is a match to
    // remove exactly when it is filled in. The listener is a child and still alive here; QObject's
    // destructor deletes it afterwards.
    if (!m_portalOwner.isEmpty()) {
        busFor(m_connectionName)
            .disconnect(m_portalOwner, QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("SettingChanged"), m_listener,
                        SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    // Only a private connection is closed. The session bus is shared with the rest of the process.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

Appearance PortalDesktopAppearance::appearance() const
{
    // A preference stated by the portal wins over the palette, which is still kept up to date for
    // the moment the portal withdraws its preference.
    return m_state.portalAppearance.value_or(m_state.paletteAppearance);
}

bool PortalDesktopAppearance::reduceMotion() const
{
    // Either word is enough, and they are stored apart so that clearing one does not undo the
    // other.
    return m_state.reducedMotion || m_state.animationsDisabled;
}

bool PortalDesktopAppearance::increasedContrast() const
{
    return m_state.highContrast;
}

bool PortalDesktopAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        State next = m_state;
        next.paletteAppearance = paletteAppearance();
        update(next);
    }
    return DesktopAppearance::eventFilter(watched, event);
}

void PortalDesktopAppearance::readAll()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("ReadAll"));
    call << QStringList{appearanceNamespace, gnomeInterfaceNamespace};
    m_firstRead = new QDBusPendingCallWatcher(busFor(m_connectionName).asyncCall(call), this);
    connect(m_firstRead, &QDBusPendingCallWatcher::finished, this, &PortalDesktopAppearance::readAllFinished);
}

void PortalDesktopAppearance::awaitFirstAnswer(std::chrono::milliseconds bound)
{
    if (m_firstRead == nullptr)
        return;
    // QtDBus's own thread takes the reply and marks the call finished at once; the watcher
    // would only tell through the event loop, which must not run here. A missing portal's
    // error comes from the bus at once, so only a slow or hung portal is waited for.
    const QDeadlineTimer deadline(bound);
    // isFinished() is polled because the watcher's signal needs the event loop. An answer that is
    // already there skips the loop, even with a bound of zero.
    while (!m_firstRead->isFinished()) {
        if (deadline.hasExpired()) {
            qCInfo(workbenchLog, "appearance: the settings portal has not answered in %lld ms; the palette decides "
                                 "dark or light until it does",
                   static_cast<long long>(bound.count()));
            // m_firstRead stays set, so the late reply is still taken through the watcher's
            // signal.
            return;
        }
        // Sleeps for 1 ms, or for what is left when that is less, so the last step does not run
        // past the deadline.
        std::this_thread::sleep_for(
            std::min(std::chrono::milliseconds(1), std::chrono::milliseconds(deadline.remainingTime())));
    }
    readAllFinished(m_firstRead);
}

void PortalDesktopAppearance::readAllFinished(QDBusPendingCallWatcher *call)
{
    // Taken once: the watcher's own signal, when the answer was taken early, comes to nothing.
    if (call != m_firstRead)
        return;
    m_firstRead = nullptr;
    // Deleted later, not at once, because this may be running inside the watcher's own signal.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(workbenchLog, "appearance: no settings portal (%s); the palette decides dark or light",
               qPrintable(reply.errorName()));
        return;
    }
    // a{sa{sv}}: namespace → key → value. Anything of another shape is ignored, so a
    // portal that answers oddly leaves the palette's word standing.
    // Changes are heard from the portal that answered, by its unique name: a well-known
    // name would have to be resolved to its owner first, and a signal arriving before
    // that is dropped.
    const bool listening = busFor(m_connectionName)
                               .connect(reply.service(), QString::fromLatin1(path), QString::fromLatin1(interface),
                                        QStringLiteral("SettingChanged"), m_listener,
                                        SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Subscribed before the reply's contents are looked at, so a reply of an unexpected shape
    // still leaves later changes followed.
    if (listening)
        m_portalOwner = reply.service();
    const QVariant first = reply.arguments().constFirst();
    if (first.userType() != qMetaTypeId<QDBusArgument>())
        return;
    const auto argument = first.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType)
        return;
    // One copy gathers the whole reply, so several settings in it give at most one changed().
    State next = m_state;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString nameSpace;
        QVariantMap values;
        argument.beginMapEntry();
        argument >> nameSpace >> values;
        argument.endMapEntry();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            apply(nameSpace, it.key(), it.value(), next);
    }
    argument.endMap();
    update(next);
}

void PortalDesktopAppearance::settingChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    State next = m_state;
    apply(nameSpace, key, value, next);
    update(next);
}

// Writes one setting into `state` and leaves the members alone for namespaces and keys it does not
// know. It emits nothing itself; callers pass the result to update().
void PortalDesktopAppearance::apply(const QString &nameSpace, const QString &key, const QVariant &rawValue,
                                    State &state) const
{
    const QVariant value = unwrapped(rawValue);
    if (nameSpace == appearanceNamespace) {
        const std::optional<uint> number = unsignedValue(value);
        if (key == QLatin1String("color-scheme")) {
            // An empty optional equals neither 1u nor 2u, so a value of the wrong type ends in
            // reset(), as any other number does, and the palette decides again.
            if (number == 1u)
                state.portalAppearance = Appearance::dark;
            else if (number == 2u)
                state.portalAppearance = Appearance::light;
            else
                state.portalAppearance.reset();
        } else if (key == QLatin1String("contrast")) {
            state.highContrast = number == 1u;
        } else if (key == QLatin1String("reduced-motion")) {
            state.reducedMotion = number == 1u;
        }
    } else if (nameSpace == gnomeInterfaceNamespace && key == QLatin1String("enable-animations")) {
        // A value that is not a boolean counts as animations being on.
        state.animationsDisabled = value.userType() == QMetaType::Bool && !value.toBool();
    }
}

// Compares what the getters answer, not the raw fields. With the portal saying dark, a palette
// that turns from dark to light is stored without a signal; so is GNOME's key when the portal's
// own has already reduced motion.
void PortalDesktopAppearance::update(State state)
{
    // The old answers must be read before m_state is replaced, since the getters read it.
    const Appearance oldAppearance = appearance();
    const bool oldMotion = reduceMotion();
    const bool oldContrast = increasedContrast();
    m_state = state;
    if (appearance() != oldAppearance || reduceMotion() != oldMotion || increasedContrast() != oldContrast)
        Q_EMIT changed();
}

#include "PortalDesktopAppearance.moc"
