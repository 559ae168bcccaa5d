/*
 * Plays the audio server for capture code under test. The backend makes streams and keeps weak
 * pointers to them; a stream's start() takes its outcome from the backend's queue, waits while
 * starts are held, then throws or marks itself started, after which deliver(), end() and
 * interrupt() have an effect. The waits poll flags, and check afterwards that their objects still
 * exist.
 */
#include "audio/FakeCaptureBackend.h"

#include "audio/CaptureCancelled.h"
#include "foundation/PollUntil.h"

#include <QPointer>

#include <cstring>

FakeCaptureStream::FakeCaptureStream(FakeCaptureBackend &backend, CaptureStreamSpec spec, BufferHandler onBuffer)
    : m_backend(backend)
    , m_spec(std::move(spec))
    , m_onBuffer(std::move(onBuffer))
{
}

QCoro::Task<void> FakeCaptureStream::start()
{
    ++m_backend.m_startCount;
    std::exception_ptr outcome;
    // The outcome is taken before the wait, so held starts get their outcomes in the order they
    // were called, not the order they finish.
    if (!m_backend.startOutcomes.empty()) {
        outcome = m_backend.startOutcomes.front();
        m_backend.startOutcomes.pop_front();
    }
    QPointer backend(&m_backend);
    QPointer self(this);
    std::function<bool()> condition
        = [self, backend] { return !self || self->m_stopped || !backend || !backend->holdStarts; };
    co_await pollUntil(std::move(condition), std::chrono::seconds(30));
    // self is tested first: the stream may have been deleted during the wait, and m_stopped is its
    // member. A stopped stream throws CaptureCancelled even if an error was queued for it.
    if (!self || m_stopped)
        throw CaptureCancelled();
    if (outcome)
        std::rethrow_exception(outcome);
    m_started = true;
}

void FakeCaptureStream::stop()
{
    m_stopped = true;
    if (m_backend.holdStarts)
        Q_EMIT m_backend.startsReleased();
}

void FakeCaptureStream::deliver(qint64 frames, float value, qint64 skipFrames)
{
    if (!isRunning() || !m_onBuffer)
        return;
    // Lost frames move the position before the buffer is stamped: after 480 delivered frames,
    // delivering 480 more with 100 skipped stamps 580 and leaves 1060.
    m_position += skipFrames;
    CapturedBuffer buffer;
    buffer.format = m_spec.format;
    buffer.bytes.resize(frames * m_spec.format.bytesPerFrame());
    auto *samples = reinterpret_cast<float *>(buffer.bytes.data());
    for (qint64 i = 0; i < frames * m_spec.format.channelCount; ++i)
        samples[i] = value;
    if (m_spec.kind == CaptureStreamSpec::Kind::microphone)
        buffer.sampleTime = m_position;
    buffer.streamToken = m_spec.streamToken;
    m_position += frames;
    m_onBuffer(std::move(buffer));
}

void FakeCaptureStream::end(std::exception_ptr error)
{
    // Must be read before m_ended is set. A paused stream still signals its end; a second end()
    // only replaces the error.
    const bool wasRunning = m_started && !m_ended && !m_stopped;
    m_ended = true;
    m_error = std::move(error);
    if (wasRunning)
        Q_EMIT interrupted();
}

void FakeCaptureStream::interrupt()
{
    if (!m_started || m_ended || m_stopped || m_interrupted)
        return;
    m_interrupted = true;
    Q_EMIT interrupted();
}

FakeCaptureBackend::FakeCaptureBackend(QObject *parent)
    : QObject(parent)
{
}

FakeCaptureBackend::~FakeCaptureBackend() = default;

CaptureStreamPtr FakeCaptureBackend::createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer)
{
    auto *stream = new FakeCaptureStream(*this, std::move(spec), std::move(onBuffer));
    streams.append(stream);
    return CaptureStreamPtr(stream);
}

QCoro::Task<bool> FakeCaptureBackend::requestMicrophonePermission()
{
    QPointer self(this);
    std::function<bool()> condition = [self] { return !self || !self->holdPermission; };
    co_await pollUntil(std::move(condition), std::chrono::seconds(30));
    // Read after the wait, so the value given to answerPermission() counts; a deleted backend
    // answers false.
    co_return self && self->permissionGranted;
}

void FakeCaptureBackend::releaseStarts()
{
    holdStarts = false;
    Q_EMIT startsReleased();
}

void FakeCaptureBackend::answerPermission(bool granted)
{
    permissionGranted = granted;
    holdPermission = false;
    Q_EMIT permissionAnswered();
}

FakeCaptureStream *FakeCaptureBackend::lastStream() const
{
    for (auto it = streams.crbegin(); it != streams.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}
