#pragma once

#include "audio/RecordingWriteError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

// Encodes the frames of one capture to AAC and writes them into an M4A file.
//
// Writing never blocks the capture thread on encoding: write() and finish() only
// queue work for the writer's own thread, which sets the file up at the first bytes,
// encodes and writes in order. The file is fragmented every few seconds, so a process
// that dies mid-recording leaves a file that plays up to its last complete fragment.
// Finishing turns the fragments into one plain movie whose time 0 is the first sample
// written: the encoder's priming is cut by the file's edit list.
// The folder is created 0700 and the file 0600 before their first byte. The file is
// created exclusively: whatever is already at the path is kept, and the first write
// fails instead. A capture that never delivered audio leaves no file.
//
// The first failure is logged, reported once through the failure handler and turns
// the writer into a sink that drops everything after it. A writer serves one recording
// and is never restarted.
class RecordingWriter final
{
public:
    static constexpr int sampleRate = 24000;
    static constexpr int channelCount = 1;
    static constexpr int bitRate = 32000;
    static constexpr int fragmentIntervalSeconds = 5;

    explicit RecordingWriter(QUrl url);
    // Finishes the file if finish() was not called, then waits for the writer thread,
    // unless it runs on that thread (a completion or handler dropping the last owner).
    ~RecordingWriter();
    Q_DISABLE_COPY_MOVE(RecordingWriter)

    [[nodiscard]] const QUrl &url() const { return m_url; }

    // Called on the writer thread just before each buffer is encoded. Set before the first write.
    void setWillEncode(std::function<void()> willEncode);
    // Called once, on the writer thread, with the first failure of setting up, writing
    // or finishing the file. Set before the first write.
    void setOnFailure(std::function<void(const RecordingWriteError &)> onFailure);

    // Any thread; returns at once. 16-bit signed little-endian samples, 24000 Hz, mono;
    // a trailing odd byte is ignored. Dropped after finish().
    void write(QByteArray pcm);

    // Any thread; returns at once. Writes what is queued before it, closes the file and
    // then calls `completion` exactly once, on the writer thread (at once, on the
    // caller's thread, when the file is already finished).
    void finish(std::function<void()> completion);

private:
    class State;
    const QUrl m_url;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
