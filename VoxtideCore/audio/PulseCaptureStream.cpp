/*
 * Runs one record stream on the sound server from connection to end. start() connects and then
 * waits while callbacks on the PulseAudio thread report back. State, move and suspend reports are
 * queued to the object's own thread, so m_state is not touched on the PulseAudio thread, while
 * audio goes straight from readCallback() to the CaptureChunker. The callbacks hold raw pointers
 * to this object and the chunker, so release() must detach them before either goes.
 */
#include "audio/PulseCaptureStream.h"

#include "audio/AudioLog.h"
#include "audio/CaptureCancelled.h"
#include "audio/CaptureChunker.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/PulseContext.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/PollUntil.h"

#include <QPointer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

using namespace std::chrono_literals;

namespace {

// How long a stream may take to connect before the start gives up.
constexpr auto connectTimeout = 5s;

QString serverErrorText(int code)
{
    return QString::fromUtf8(pa_strerror(code));
}

} // namespace

PulseCaptureStream::PulseCaptureStream(PulseContext &context, CaptureStreamSpec spec, BufferHandler onBuffer,
                                       QObject *parent)
    : CaptureStream(parent)
    , m_context(&context)
    , m_spec(std::move(spec))
    , m_onBuffer(std::move(onBuffer))
{
}

PulseCaptureStream::~PulseCaptureStream()
{
    release();
}

QCoro::Task<void> PulseCaptureStream::start()
{
    if (m_state != State::idle)
        throw SystemAudioStreamError(PA_ERR_BADSTATE, QStringLiteral("The capture stream was already started"));
    if (!m_context)
        std::rethrow_exception(makeError(PA_ERR_CONNECTIONREFUSED, false));

    // connectStream() can fail with the stream half made, so release() clears it here. The state
    // stays idle, which lets start() be called again after a refusal.
    if (const std::exception_ptr refused = connectStream()) {
        release();
        std::rethrow_exception(refused);
    }
    // The server may report ready before this line runs, but the report is queued to this thread
    // and handled only once start() suspends, when the state is already connecting.
    m_state = State::connecting;

    QPointer self(this);
    std::function<bool()> condition = [self] { return !self || self->m_state != State::connecting; };
    const bool settled = co_await pollUntil(std::move(condition), connectTimeout);
    // The object may have been destroyed during the wait, so `self` is tested before any member is
    // touched.
    if (!self)
        throw CaptureCancelled();
    // No answer within 5 s counts as an end. release() detaches the callbacks, and the ended state
    // makes a ready report that is already queued do nothing.
    if (!settled) {
        release();
        m_state = State::ended;
        m_error = makeError(PA_ERR_TIMEOUT, false);
    }
    if (m_state == State::stopped)
        throw CaptureCancelled();
    if (m_state == State::ended)
        std::rethrow_exception(m_error);
}

// Makes the stream, wires its callbacks and asks for the connection in one hold of the lock, so no
// callback sees it half set up. Null means the request went out, not that the stream is ready;
// that news comes through stateCallback(). After an error the caller must call release().
std::exception_ptr PulseCaptureStream::connectStream()
{
    PulseContext::Lock lock(*m_context);
    pa_context *context = m_context->context();
    if (!context || !m_context->isReady())
        return makeError(PA_ERR_CONNECTIONREFUSED, false);

    pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, uint32_t(m_spec.format.sampleRate),
                              uint8_t(m_spec.format.channelCount)};
    // The channel count is tested before its narrowing matters: 257 cast to uint8_t is 1 and would
    // look valid, but 257 exceeds PA_CHANNELS_MAX. A negative rate becomes a huge unsigned one,
    // which pa_sample_spec_valid() rejects.
    if (m_spec.format.sampleFormat != PCMSampleFormat::float32 || m_spec.format.channelCount <= 0
        || m_spec.format.channelCount > int(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&sampleSpec)) {
        return makeError(PA_ERR_INVALID, false);
    }

    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, "Voxtide capture");
    m_stream = pa_stream_new_with_proplist(context, "Voxtide capture", &sampleSpec, nullptr, properties);
    pa_proplist_free(properties);
    if (!m_stream)
        return makeError(pa_context_errno(context), false);

    m_chunker = std::make_unique<CaptureChunker>(m_spec.format, m_spec.framesPerBuffer,
                                                 m_spec.kind == CaptureStreamSpec::Kind::microphone,
                                                 m_spec.streamToken, m_onBuffer);
    pa_stream_set_state_callback(m_stream, &PulseCaptureStream::stateCallback, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureStream::readCallback, m_chunker.get());
    pa_stream_set_moved_callback(m_stream, &PulseCaptureStream::movedCallback, this);
    pa_stream_set_suspended_callback(m_stream, &PulseCaptureStream::suspendedCallback, this);

    // Has to come before the connect call, as libpulse takes a monitor choice only on an
    // unconnected stream.
    if (m_spec.monitorSinkInput && pa_stream_set_monitor_stream(m_stream, *m_spec.monitorSinkInput) < 0)
        return makeError(pa_context_errno(context), false);

    // At least one frame, so a framesPerBuffer of zero still gives a usable size. For 2400 mono
    // float32 frames the fragment is 2400 * 4 = 9600 bytes.
    const auto fragmentBytes =
        uint32_t(std::max<qint64>(1, m_spec.framesPerBuffer) * m_spec.format.bytesPerFrame());
    pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), fragmentBytes};
    const QByteArray source = m_spec.sourceName.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // An empty source name becomes null, which selects the server's default source. Only this
    // refusal is marked as happening while opening, so a microphone source that has vanished is
    // reported as a changed format.
    if (pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attributes, flags) < 0)
        return makeError(pa_context_errno(context), true);
    return nullptr;
}

void PulseCaptureStream::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    if (!m_context || !m_stream)
        return;
    PulseContext::Lock lock(*m_context);
    // Corking finishes in the background; dropping our reference to the operation does not cancel
    // it.
    if (pa_operation *operation = pa_stream_cork(m_stream, paused ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(operation);
}

bool PulseCaptureStream::isRunning() const
{
    return m_state == State::running && !m_paused && !m_interrupted;
}

void PulseCaptureStream::stop()
{
    release();
    // An ended stream keeps its state and its error. Only a stop during connecting is announced;
    // the waiting start() then finds the stopped state and throws CaptureCancelled.
    if (m_state == State::connecting || m_state == State::running || m_state == State::idle) {
        const bool wasConnecting = m_state == State::connecting;
        m_state = State::stopped;
        if (wasConnecting)
            Q_EMIT stateChanged();
    }
}

// Runs on the PulseAudio thread; must not block.
void PulseCaptureStream::stateCallback(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    const int state = pa_stream_get_state(stream);
    if (state != PA_STREAM_READY && state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    // Read inside the callback, because the context's last error can change before the queued call
    // runs.
    const int errorCode = pa_context_errno(pa_stream_get_context(stream));
    // The stream object lives on the main thread and is only destroyed after its
    // callbacks were removed under the lock, so the queued call is safe to post.
    QMetaObject::invokeMethod(self, [self, state, errorCode] { self->handleServerState(state, errorCode); },
                              Qt::QueuedConnection);
}

// Runs on the PulseAudio thread; must not block. Peeks, skips holes, copies, drops;
// never touches a QObject.
void PulseCaptureStream::readCallback(pa_stream *stream, size_t, void *userdata)
{
    auto *chunker = static_cast<CaptureChunker *>(userdata);
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(stream, &data, &length) < 0) {
            chunker->unreadable(pa_context_errno(pa_stream_get_context(stream)));
            return;
        }
        // An empty peek leaves nothing to consume, and libpulse does not allow a drop after it.
        if (length == 0)
            return;
        if (data)
            chunker->append(data, length);
        else
            chunker->hole(length);
        // A hole has to be dropped like data, or the next peek returns it again.
        pa_stream_drop(stream);
    }
}

// Runs on the PulseAudio thread; must not block.
void PulseCaptureStream::movedCallback(pa_stream *, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    QMetaObject::invokeMethod(self, [self] { self->handleInterruption(); }, Qt::QueuedConnection);
}

// Runs on the PulseAudio thread; must not block.
void PulseCaptureStream::suspendedCallback(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseCaptureStream *>(userdata);
    if (pa_stream_is_suspended(stream) == 1)
        QMetaObject::invokeMethod(self, [self] { self->handleInterruption(); }, Qt::QueuedConnection);
}

// A report may have been queued before stop() or a timeout took effect, so each one counts only in
// a state that expects it.
void PulseCaptureStream::handleServerState(int state, int errorCode)
{
    if (state == PA_STREAM_READY) {
        if (m_state == State::connecting) {
            m_state = State::running;
            Q_EMIT stateChanged();
        }
        return;
    }
    if (m_state != State::connecting && m_state != State::running)
        return;
    const bool wasRunning = m_state == State::running;
    // A stream that ends without an error code counts as killed. For a microphone still
    // connecting, makeError() turns that into formatChangedWhileOpening, -10868; for one already
    // running it stays PA_ERR_KILLED.
    m_error = makeError(errorCode == PA_OK ? PA_ERR_KILLED : errorCode, !wasRunning);
    m_state = State::ended;
    release();
    Q_EMIT stateChanged();
    if (wasRunning)
        Q_EMIT interrupted();
}

void PulseCaptureStream::handleInterruption()
{
    // A microphone on another source, or on one that no longer delivers, is a changed
    // configuration; a monitor keeps going where the server put it.
    if (m_spec.kind != CaptureStreamSpec::Kind::microphone || m_state != State::running || m_interrupted)
        return;
    // Nothing here clears the flag, so later moves or suspensions are not reported again and
    // isRunning() stays false, although m_state is left as it was.
    m_interrupted = true;
    Q_EMIT interrupted();
}

std::exception_ptr PulseCaptureStream::makeError(int code, bool whileOpening) const
{
    const QString text = serverErrorText(code);
    if (m_spec.kind == CaptureStreamSpec::Kind::microphone) {
        // A source that vanishes while its stream opens is a device switching shape
        // (a Bluetooth headset changing profile), which a retry on a fresh stream rides out.
        if (whileOpening && (code == PA_ERR_NOENTITY || code == PA_ERR_KILLED))
            return std::make_exception_ptr(
                MicrophoneEngineError(MicrophoneEngineError::formatChangedWhileOpening, text));
        return std::make_exception_ptr(MicrophoneEngineError(code, text));
    }
    return std::make_exception_ptr(SystemAudioStreamError(code, text));
}

void PulseCaptureStream::release()
{
    if (!m_stream)
        return;
    if (!m_context) {
        // The context and its main loop are gone; nothing can call back any more.
        m_stream = nullptr;
        return;
    }
    {
        PulseContext::Lock lock(*m_context);
        // Detached before the disconnect, which would otherwise report the termination back to
        // this object.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY || pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    // Freed after the stream, whose read callback was given a raw pointer to it.
    m_chunker.reset();
}
