#pragma once

#include "audio/AudioCaptureBackend.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <exception>

class FakeCaptureBackend;

// A record stream that a test drives: it delivers what the test hands it, on the
// test's thread, and ends or is interrupted when the test says so.
class FakeCaptureStream final : public CaptureStream
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeCaptureStream)

public:
    FakeCaptureStream(FakeCaptureBackend &backend, CaptureStreamSpec spec, BufferHandler onBuffer);

    [[nodiscard]] QCoro::Task<void> start() override;
    void setPaused(bool paused) override { m_paused = paused; }
    [[nodiscard]] bool isRunning() const override
    {
        return m_started && !m_paused && !m_interrupted && !m_ended && !m_stopped;
    }
    [[nodiscard]] bool hasEnded() const override { return m_ended; }
    [[nodiscard]] std::exception_ptr endError() const override { return m_error; }
    void stop() override;

    // Hands `frames` frames of a constant sample value to the capture, as the server
    // would; the sample time follows the frames delivered, plus `skipFrames` lost first.
    void deliver(qint64 frames, float value = 0.25f, qint64 skipFrames = 0);
    // The server ended the stream.
    void end(std::exception_ptr error);
    // The stream was moved or its source suspended.
    void interrupt();

    [[nodiscard]] const CaptureStreamSpec &spec() const { return m_spec; }
    [[nodiscard]] bool isPaused() const { return m_paused; }
    [[nodiscard]] bool isStopped() const { return m_stopped; }
    [[nodiscard]] bool isStarted() const { return m_started; }

private:
    friend class FakeCaptureBackend;

    FakeCaptureBackend &m_backend;
    CaptureStreamSpec m_spec;
    BufferHandler m_onBuffer;
    qint64 m_position = 0;
    bool m_started = false;
    bool m_paused = false;
    bool m_interrupted = false;
    bool m_ended = false;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

// The capture backend of tests: streams that the test drives, starts that fail or
// wait on request, and a microphone permission the test answers.
class FakeCaptureBackend final : public QObject, public AudioCaptureBackend
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeCaptureBackend)

public:
    explicit FakeCaptureBackend(QObject *parent = nullptr);
    ~FakeCaptureBackend() override;

    [[nodiscard]] CaptureStreamPtr createStream(CaptureStreamSpec spec, CaptureStream::BufferHandler onBuffer) override;
    [[nodiscard]] QCoro::Task<bool> requestMicrophonePermission() override;

    // Outcomes of the next starts, in order: an error to throw, or null to succeed.
    // Once they are used up, starts succeed.
    std::deque<std::exception_ptr> startOutcomes;
    // While set, starts wait for releaseStarts() (or for the stream's stop).
    bool holdStarts = false;
    void releaseStarts();

    bool permissionGranted = true;
    // While set, the permission question waits for answerPermission().
    bool holdPermission = false;
    void answerPermission(bool granted);

    // Every stream made so far, oldest first; null once deleted.
    QList<QPointer<FakeCaptureStream>> streams;
    [[nodiscard]] FakeCaptureStream *lastStream() const;
    [[nodiscard]] int startCount() const { return m_startCount; }

Q_SIGNALS:
    void startsReleased();
    void permissionAnswered();

private:
    friend class FakeCaptureStream;
    int m_startCount = 0;
};
