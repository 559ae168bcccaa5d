#pragma once

#include "audio/AudioDeviceSnapshot.h"
#include "audio/CapturedBuffer.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What one record stream captures, and how.
struct CaptureStreamSpec
{
    enum class Kind {
        microphone, // a microphone; its buffers carry the stream's sample clock
        monitor,    // what an output plays, or one application's playback
    };

    Kind kind = Kind::microphone;
    QString sourceName;                           // the source to record from
    std::optional<AudioObjectID> monitorSinkInput; // only this playback stream of the source's sink
    PCMBufferFormat format;                       // what to record in
    qint64 framesPerBuffer = 0;                   // buffer length handed on, in frames
    quint64 streamToken = 0;                      // copied into every buffer

    friend bool operator==(const CaptureStreamSpec &, const CaptureStreamSpec &) = default;
};

// One record stream on the sound server.
//
// Main thread only, except the buffer handler, which runs on the sound server's
// thread. The stream hands over copies; the handler must return at once.
//
// Owners release a stream through CaptureStreamPtr, which stops it and deletes it
// later: a stream is never destroyed under a coroutine that awaits it.
class CaptureStream : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureStream)

public:
    using BufferHandler = std::function<void(CapturedBuffer)>;

    using QObject::QObject;
    ~CaptureStream() override = default;

    // Connects and resolves once buffers flow. Throws MicrophoneEngineError (a
    // microphone) or SystemAudioStreamError (a monitor) when the server refuses, and
    // CaptureCancelled when stop() arrives first.
    [[nodiscard]] virtual QCoro::Task<void> start() = 0;
    // Pauses or resumes delivery without giving up the stream.
    virtual void setPaused(bool paused) = 0;
    // Started, not paused, and not interrupted.
    [[nodiscard]] virtual bool isRunning() const = 0;
    // Ended by the server (the source or the application went away, the server
    // stopped); the error says why.
    [[nodiscard]] virtual bool hasEnded() const = 0;
    [[nodiscard]] virtual std::exception_ptr endError() const = 0;
    // After this returns the buffer handler is not called again.
    virtual void stop() = 0;

Q_SIGNALS:
    // The stream stopped delivering on its own: the server ended it, moved it to
    // another source or suspended its source.
    void interrupted();
    // Internal progress of start(); also useful to tests.
    void stateChanged();
};

struct CaptureStreamDeleter
{
    void operator()(CaptureStream *stream) const
    {
        stream->stop();
        stream->deleteLater();
    }
};
using CaptureStreamPtr = std::unique_ptr<CaptureStream, CaptureStreamDeleter>;
