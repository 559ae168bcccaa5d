#include "audio/SoundServerOnFirstUse.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/CaptureCancelled.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/PulseAudio.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/OpenOnPool.h"
#include "foundation/PollUntil.h"

#include <QPointer>

#include <utility>

using namespace std::chrono_literals;

namespace {

// How long the first use waits for the server to answer; an address nobody serves answers
// at once, a server that hangs is waited for this long.
constexpr auto soundServerAnswerTimeout = 2s;
// The error code of a stream that could not be made at all: no server code applies.
constexpr int noSoundServerModule = -1;

// PulseAudio::load() without waiting on the main thread for the first open (mapping
// libpulse and its libraries): the module is opened on a pool thread, and the awaiting
// coroutine resumes on its own thread. Once the module is open, it returns at once.
QCoro::Task<PulseAudio *> openPulseAudioInBackground()
{
    return openOnPool(PulseAudio::isSettled(), &PulseAudio::load);
}

// A stream that cannot be made because the sound-server module is missing: it fails to
// start with the error of its kind, naming the module.
class UnavailableCaptureStream final : public CaptureStream
{
public:
    UnavailableCaptureStream(CaptureStreamSpec::Kind kind, QString reason)
        : m_kind(kind)
        , m_reason(std::move(reason))
    {
    }

    QCoro::Task<void> start() override
    {
        if (m_stopped)
            throw CaptureCancelled();
        const QString text = QStringLiteral("The sound server cannot be reached: %1").arg(m_reason);
        if (m_kind == CaptureStreamSpec::Kind::microphone)
            throw MicrophoneEngineError(noSoundServerModule, text);
        throw SystemAudioStreamError(noSoundServerModule, text);
        co_return;
    }
    void setPaused(bool) override {}
    bool isRunning() const override { return false; }
    bool hasEnded() const override { return false; }
    std::exception_ptr endError() const override { return {}; }
    void stop() override { m_stopped = true; }

private:
    CaptureStreamSpec::Kind m_kind;
    QString m_reason;
    bool m_stopped = false;
};

} // namespace

// The directory the app holds from its start: empty until its first refresh() connects,
// then a copy of the module's directory, following each of its snapshots.
class SoundServerOnFirstUse::Directory final : public AudioDeviceDirectory
{
public:
    explicit Directory(QString serverAddress)
        : m_serverAddress(std::move(serverAddress))
    {
    }

    ~Directory() override
    {
        // The module's directory and streams go before anything that follows them here.
        if (m_connection)
            disconnect(&m_connection->directory(), nullptr, this, nullptr);
    }

    [[nodiscard]] const AudioDeviceSnapshot &snapshot() const override { return m_snapshot; }
    [[nodiscard]] bool hasListed() const override { return m_listed; }

    QCoro::Task<void> refresh() override
    {
        QPointer self(this);
        co_await connectOnce();
        if (!self)
            co_return;
        if (m_connection) {
            co_await m_connection->directory().refresh();
            if (!self)
                co_return;
            adopt(m_connection->directory().snapshot());
        } else {
            adopt(AudioDeviceSnapshot{});
        }
    }

    [[nodiscard]] SoundServerConnection *connection() const { return m_connection.get(); }

    // The connection now, opening the module on this thread if nothing opened it yet;
    // null without the module, with the reason in `reason`.
    SoundServerConnection *connectNow(QString *reason)
    {
        if (!m_connection && m_state != State::unavailable) {
            if (PulseAudio *module = PulseAudio::load(&m_failure))
                makeConnection(*module);
            else
                m_state = State::unavailable;
        }
        if (!m_connection && reason)
            *reason = m_failure;
        return m_connection.get();
    }

private:
    enum class State { idle, connecting, done, unavailable };

    void store(AudioDeviceSnapshot snapshot) override { m_snapshot = std::move(snapshot); }

    // Opens the module and connects, once; a second caller waits for the first.
    QCoro::Task<void> connectOnce()
    {
        QPointer self(this);
        if (m_state == State::connecting) {
            std::function<bool()> settled = [self] { return !self || self->m_state != State::connecting; };
            co_await pollUntil(std::move(settled), -1ms);
            co_return;
        }
        if (m_state != State::idle)
            co_return;
        m_state = State::connecting;
        PulseAudio *module = co_await openPulseAudioInBackground();
        if (!self)
            co_return;
        if (!module) {
            (void)PulseAudio::load(&m_failure); // settled: only the reason, logged once already
            m_state = m_connection ? State::done : State::unavailable;
            co_return;
        }
        if (!m_connection)
            makeConnection(*module);
        // Still connecting: later callers wait for this answer, so that none lists an empty
        // server meanwhile.
        (void)co_await m_connection->waitUntilAnswered(soundServerAnswerTimeout);
        if (self)
            m_state = State::done;
    }

    void makeConnection(PulseAudio &module)
    {
        m_connection = module.connect(m_serverAddress);
        AudioDeviceDirectory &source = m_connection->directory();
        connect(&source, &AudioDeviceDirectory::snapshotChanged, this, [this] {
            adopt(m_connection->directory().snapshot());
        });
        if (m_state != State::connecting)
            m_state = State::done;
    }

    // Takes a snapshot of the server. The first one says what the server has even when it
    // equals the empty snapshot of before: the microphones' owners hear of it all the same.
    void adopt(AudioDeviceSnapshot next)
    {
        const bool first = !m_listed;
        m_listed = true;
        const bool unchanged = next == m_snapshot;
        publish(std::move(next));
        if (first && unchanged)
            Q_EMIT inputDevicesChanged();
    }

    const QString m_serverAddress;
    State m_state = State::idle;
    QString m_failure;
    AudioDeviceSnapshot m_snapshot;
    bool m_listed = false;
    // Last: its directory's signals reach the fields above.
    std::unique_ptr<SoundServerConnection> m_connection;
};

class SoundServerOnFirstUse::Backend final : public AudioCaptureBackend
{
public:
    explicit Backend(Directory &directory)
        : m_directory(directory)
    {
    }

    CaptureStreamPtr createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer) override
    {
        // Capture lists the devices first, which connects; this opens the module only for
        // a caller that did not.
        QString reason;
        if (SoundServerConnection *connection = m_directory.connectNow(&reason))
            return connection->captureBackend().createStream(std::move(spec), std::move(onBuffer));
        return CaptureStreamPtr(new UnavailableCaptureStream(spec.kind, reason));
    }

    QCoro::Task<bool> requestMicrophonePermission() override
    {
        // The desktop's sound server asks no one.
        co_return true;
    }

private:
    Directory &m_directory;
};

SoundServerOnFirstUse::SoundServerOnFirstUse(QString serverAddress)
    : m_directory(std::make_unique<Directory>(std::move(serverAddress)))
    , m_backend(std::make_unique<Backend>(*m_directory))
{
}

SoundServerOnFirstUse::~SoundServerOnFirstUse() = default;

AudioDeviceDirectory &SoundServerOnFirstUse::directory()
{
    return *m_directory;
}

AudioCaptureBackend &SoundServerOnFirstUse::captureBackend()
{
    return *m_backend;
}

SoundServerConnection *SoundServerOnFirstUse::connection() const
{
    return m_directory->connection();
}
