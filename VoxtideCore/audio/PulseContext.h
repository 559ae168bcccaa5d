#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct pa_context;
struct pa_threaded_mainloop;

// The one connection of this process to the sound server: a threaded main loop and a
// context on it. Reconnects with back-off (1, 2, 4 ... 30 s) whenever the server goes
// away or cannot be reached, and says so with ready() and disconnected().
//
// Main thread only, except Lock, context() and postToMainThread(), which any thread may
// use. Every object that holds libpulse handles made on this context (device
// directories, capture streams) must release them before the context is destroyed.
class PulseContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PulseContext)

public:
    // An empty server address means the usual one (PULSE_SERVER, XDG_RUNTIME_DIR ...).
    explicit PulseContext(QString serverAddress = {}, QObject *parent = nullptr);
    ~PulseContext() override;

    // Holds the main loop's lock: every libpulse call made from outside the main loop's
    // own thread must be made under it. Callbacks from libpulse already hold it.
    class Lock final
    {
    public:
        explicit Lock(const PulseContext &context);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_mainloop;
    };

    [[nodiscard]] bool isReady() const { return m_ready; }
    // The current libpulse context; null between a loss and the next connection. Use
    // under Lock; it changes at every reconnection.
    [[nodiscard]] pa_context *context() const { return m_context; }
    // Our client id on the server while connected.
    [[nodiscard]] std::optional<quint32> clientIndex() const;

    // True once the context is ready; false when the timeout passes first.
    [[nodiscard]] QCoro::Task<bool> waitUntilReady(std::chrono::milliseconds timeout);
    // Returns as soon as the server has answered a connection attempt, or `timeout` passed:
    // whether the context is ready then. Unlike waitUntilReady(), a server that refuses (or
    // an address nobody serves) ends the wait at once.
    [[nodiscard]] QCoro::Task<bool> waitUntilAnswered(std::chrono::milliseconds timeout);

    // Runs `work` on the main thread, unless this context is destroyed first. Callable
    // from the main loop's thread.
    void postToMainThread(std::function<void()> work);

Q_SIGNALS:
    void ready();
    void disconnected();

private:
    struct Connection
    {
        PulseContext *owner;
        quint64 generation;
    };

    static void contextStateCallback(pa_context *context, void *userdata);

    void connectToServer();
    void handleContextState(quint64 generation, int state);
    void dropContext();

    QString m_serverAddress;
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    // Tells the reports of the current connection from those of replaced ones.
    quint64 m_generation = 0;
    std::unique_ptr<Connection> m_connection;
    bool m_ready = false;
    // Some connection attempt has ended, in success or failure.
    bool m_answered = false;
    QTimer m_reconnectTimer;
    std::chrono::seconds m_nextDelay{1};
};
