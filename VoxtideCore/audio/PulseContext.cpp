/*
 * Keeps a connection to the sound server and retries when it fails. connectToServer() makes a
 * context, whose state changes arrive on the PulseAudio thread and are queued to the object's own
 * thread. There handleContextState() marks the connection ready, or drops the context and starts
 * the timer that leads back to connectToServer(). A generation number ties each report to its
 * context. Outside the callbacks, calls on the context are made under Lock.
 */
#include "audio/PulseContext.h"

#include "audio/AudioLog.h"
#include "foundation/PollUntil.h"

#include <QCoreApplication>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>

using namespace std::chrono_literals;

// While this is held, the event thread runs no callbacks. It must not be taken inside a callback,
// which already runs on that thread.
PulseContext::Lock::Lock(const PulseContext &context)
    : m_mainloop(context.m_mainloop)
{
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseContext::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

PulseContext::PulseContext(QString serverAddress, QObject *parent)
    : QObject(parent)
    , m_serverAddress(std::move(serverAddress))
    , m_mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_mainloop, "voxtide-pulse");
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &PulseContext::connectToServer);
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        qCCritical(audioLog, "The sound server's event thread could not start");
    connectToServer();
}

PulseContext::~PulseContext()
{
    {
        Lock lock(*this);
        dropContext();
    }
    // Stopping waits for the event thread to finish, and that thread needs the lock to do so, so
    // the lock is released first.
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

std::optional<quint32> PulseContext::clientIndex() const
{
    Lock lock(*this);
    if (!m_context || !m_ready)
        return std::nullopt;
    const uint32_t index = pa_context_get_index(m_context);
    if (index == PA_INVALID_INDEX)
        return std::nullopt;
    return index;
}

// Waits through failed attempts and reconnects until ready or timed out, while waitUntilAnswered()
// returns at the first answer of either kind.
QCoro::Task<bool> PulseContext::waitUntilReady(std::chrono::milliseconds timeout)
{
    if (m_ready)
        co_return true;
    QPointer self(this);
    std::function<bool()> condition = [self] { return !self || self->m_ready; };
    co_await pollUntil(std::move(condition), timeout, 10ms);
    co_return self && self->m_ready;
}

QCoro::Task<bool> PulseContext::waitUntilAnswered(std::chrono::milliseconds timeout)
{
    // m_answered is not cleared when a connection is lost, so later calls return the present state
    // at once.
    if (m_answered)
        co_return m_ready;
    QPointer self(this);
    std::function<bool()> condition = [self] { return !self || self->m_answered; };
    co_await pollUntil(std::move(condition), timeout, 5ms);
    co_return self && self->m_ready;
}

void PulseContext::postToMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PulseContext::connectToServer()
{
    Lock lock(*this);
    dropContext();

    pa_proplist *properties = pa_proplist_new();
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.isEmpty() ? "Voxtide" : name.constData());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.voxtide.Voxtide");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), nullptr, properties);
    pa_proplist_free(properties);
    if (!m_context) {
        qCWarning(audioLog, "Could not make a sound server context");
        return;
    }
    // The callback's argument: it tells which generation a report came from, and has to live until
    // the callback is removed.
    m_connection = std::make_unique<Connection>(Connection{this, ++m_generation});
    pa_context_set_state_callback(m_context, &PulseContext::contextStateCallback, m_connection.get());

    const QByteArray server = m_serverAddress.toUtf8();
    // Never start a sound server of our own: the desktop runs one, or there is none.
    if (pa_context_connect(m_context, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr)
        < 0) {
        qCWarning(audioLog, "Could not connect to the sound server: %s", pa_strerror(pa_context_errno(m_context)));
        const quint64 generation = m_generation;
        // An immediate refusal is queued as a failed state, so it takes the same path, and gets
        // the same retry, as a later one.
        postToMainThread([this, generation] { handleContextState(generation, PA_CONTEXT_FAILED); });
    }
}

// Runs on the PulseAudio thread; must not block.
void PulseContext::contextStateCallback(pa_context *context, void *userdata)
{
    const auto *connection = static_cast<const Connection *>(userdata);
    PulseContext *self = connection->owner;
    const quint64 generation = connection->generation;
    const int state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        self->postToMainThread([self, generation, state] { self->handleContextState(generation, state); });
}

// The first failure report drops the context, so a second one for the same generation finds none
// and does not restart the timer.
void PulseContext::handleContextState(quint64 generation, int state)
{
    // A report from a context we already replaced says nothing about the current one.
    if (generation != m_generation || !m_context)
        return;
    m_answered = true;
    if (state == PA_CONTEXT_READY) {
        m_ready = true;
        m_nextDelay = 1s;
        Q_EMIT ready();
        return;
    }
    const bool wasReady = m_ready;
    m_ready = false;
    {
        Lock lock(*this);
        dropContext();
    }
    if (wasReady) {
        qCWarning(audioLog, "Lost the connection to the sound server; reconnecting");
        Q_EMIT disconnected();
    }
    m_reconnectTimer.start(m_nextDelay);
    // After a ready connection is lost, the waits are 1, 2, 4, 8, 16 and then 30 s, as 32 is
    // capped. The next ready state sets the delay back to 1 s.
    m_nextDelay = std::min(m_nextDelay * 2, std::chrono::seconds(30));
}

// The caller holds the lock. The callback is removed before the disconnect, which would otherwise
// report the termination, and before m_connection, its argument, is freed.
void PulseContext::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    m_connection.reset();
    m_ready = false;
}
