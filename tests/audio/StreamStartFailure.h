#pragma once

// How a capture stream fails to start, for the tests of a sound server that cannot give
// one: which error its start threw, by the stream's kind, and what the error says.

#include "audio/AudioCaptureBackend.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/SystemAudioStreamError.h"
#include "support/RunCoro.h"

#include <QString>

#include <chrono>

struct StreamStartFailure
{
    enum class Error
    {
        none, // the stream started
        microphone,
        systemAudio,
        noStream, // the backend gave no stream at all
    };
    Error error = Error::none;
    QString description;
    bool runsAfterwards = false; // a failed start must leave nothing running
};

// The two kinds of stream, each with the error its start throws when it cannot start.
struct StreamKindCase
{
    const char *name;
    CaptureStreamSpec::Kind kind;
    StreamStartFailure::Error error;
};
inline constexpr StreamKindCase streamKindCases[] = {
    {"a microphone", CaptureStreamSpec::Kind::microphone, StreamStartFailure::Error::microphone},
    {"a monitor", CaptureStreamSpec::Kind::monitor, StreamStartFailure::Error::systemAudio},
};

// Starts a stream of `kind` from `sourceName` on `backend` and says how it failed.
inline StreamStartFailure startFailureOf(AudioCaptureBackend &backend, CaptureStreamSpec::Kind kind,
                                         const QString &sourceName)
{
    using namespace std::chrono_literals;
    CaptureStreamSpec spec;
    spec.kind = kind;
    spec.sourceName = sourceName;
    spec.format = PCMBufferFormat{PCMSampleFormat::float32, 48000, 1};
    spec.framesPerBuffer = 4800;
    CaptureStreamPtr stream = backend.createStream(spec, [](CapturedBuffer) {});
    if (!stream)
        return {StreamStartFailure::Error::noStream, {}};
    StreamStartFailure failure;
    try {
        runCoro(stream->start(), 10s);
    } catch (const MicrophoneEngineError &error) {
        failure = {StreamStartFailure::Error::microphone, error.errorDescription()};
    } catch (const SystemAudioStreamError &error) {
        failure = {StreamStartFailure::Error::systemAudio, error.errorDescription()};
    }
    failure.runsAfterwards = stream->isRunning();
    return failure;
}
