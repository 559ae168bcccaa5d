#pragma once

#include "audio/CaptureStream.h"

#include <QPointer>

#include <memory>

class CaptureChunker;
class PulseContext;
struct pa_stream;

// A record stream on the sound server: a microphone's source, a sink's monitor, or one
// application's playback through the monitor (a monitor stream bound to its sink
// input). Never moved by the server: where capture goes is the coordinator's choice,
// so a vanished source ends the stream instead.
class PulseCaptureStream final : public CaptureStream
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PulseCaptureStream)

public:
    PulseCaptureStream(PulseContext &context, CaptureStreamSpec spec, BufferHandler onBuffer,
                       QObject *parent = nullptr);
    ~PulseCaptureStream() override;

    [[nodiscard]] QCoro::Task<void> start() override;
    void setPaused(bool paused) override;
    [[nodiscard]] bool isRunning() const override;
    [[nodiscard]] bool hasEnded() const override { return m_state == State::ended; }
    [[nodiscard]] std::exception_ptr endError() const override { return m_error; }
    void stop() override;

private:
    enum class State { idle, connecting, running, ended, stopped };

    static void stateCallback(pa_stream *stream, void *userdata);
    static void readCallback(pa_stream *stream, size_t length, void *userdata);
    static void movedCallback(pa_stream *stream, void *userdata);
    static void suspendedCallback(pa_stream *stream, void *userdata);

    // Under the main loop's lock; the error when the server refused at once.
    [[nodiscard]] std::exception_ptr connectStream();
    void handleServerState(int state, int errorCode);
    void handleInterruption();
    [[nodiscard]] std::exception_ptr makeError(int code, bool whileOpening) const;
    void release();

    QPointer<PulseContext> m_context;
    CaptureStreamSpec m_spec;
    BufferHandler m_onBuffer;
    pa_stream *m_stream = nullptr;
    // Touched by the read callback only; lives as long as m_stream.
    std::unique_ptr<CaptureChunker> m_chunker;

    State m_state = State::idle;
    bool m_paused = false;
    bool m_interrupted = false;
    std::exception_ptr m_error;
};
