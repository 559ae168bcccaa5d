#include "audio/RecordingWriter.h"

#include "audio/AudioLog.h"
#include "audio/CaptureCodecs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

// Everything the writer thread touches. Shared with that thread, so that a writer
// dropped from inside its own completion does not pull the state from under it.
class RecordingWriter::State
{
public:
    struct Job
    {
        QByteArray pcm;
        bool finishes = false;
        std::function<void()> completion;
    };

    explicit State(QString path)
        : path(std::move(path))
    {
    }

    const QString path;

    // Guarded by mutex: the queue and the hooks, which the owner may set from its thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool finishQueued = false;
    bool finished = false;
    std::vector<std::function<void()>> laterCompletions; // finish() called again before the first one ran
    std::function<void()> willEncode;
    std::function<void(const RecordingWriteError &)> onFailure;

    // Writer thread only.
    std::unique_ptr<RecordingEncoder> encoder;
    qint64 writtenFrames = 0;
    bool hasFailed = false;

    void run()
    {
        pthread_setname_np(pthread_self(), "recording-write");
        while (true) {
            std::deque<Job> batch;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !jobs.empty(); });
                batch.swap(jobs);
            }
            for (Job &job : batch) {
                if (!job.finishes) {
                    append(job.pcm);
                    continue;
                }
                finish();
                std::vector<std::function<void()>> completions{std::move(job.completion)};
                {
                    const std::lock_guard lock(mutex);
                    finished = true;
                    std::move(laterCompletions.begin(), laterCompletions.end(), std::back_inserter(completions));
                    laterCompletions.clear();
                }
                for (const auto &completion : completions)
                    if (completion)
                        completion();
                return; // finish is the last job: nothing is queued after it
            }
        }
    }

private:
    std::function<void()> hook()
    {
        const std::lock_guard lock(mutex);
        return willEncode;
    }

    void append(const QByteArray &pcm)
    {
        if (hasFailed)
            return;
        try {
            if (path.isEmpty())
                throw RecordingWriteError(QStringLiteral("Not a local file"));
            if (!encoder) {
                // The reason why is in the audio log already.
                CaptureCodecs *codecs = CaptureCodecs::load();
                if (!codecs)
                    throw RecordingWriteError(QStringLiteral("The audio encoder is unavailable"));
                encoder = codecs->makeRecordingEncoder(path, RecordingEncoder::Settings{sampleRate, bitRate, fragmentIntervalSeconds});
            }
            if (const auto willEncodeHook = hook())
                willEncodeHook();
            const qsizetype samples = pcm.size() / 2;
            encoder->append(reinterpret_cast<const int16_t *>(pcm.constData()), samples);
            writtenFrames += samples;
        } catch (const RecordingWriteError &error) {
            fail(error, false);
        } catch (const std::exception &error) { // out of memory: nothing may escape this thread
            fail(RecordingWriteError(QString::fromLocal8Bit(error.what())), false);
        }
    }

    void finish()
    {
        const bool failedBefore = hasFailed;
        hasFailed = true;
        if (!encoder)
            return;
        try {
            // After a failure the muxer is in no known state: the file keeps the
            // fragments it completed, without a trailer.
            if (!failedBefore)
                encoder->finish();
        } catch (const RecordingWriteError &error) {
            fail(error, true);
        } catch (const std::exception &error) {
            fail(RecordingWriteError(QString::fromLocal8Bit(error.what())), true);
        }
        encoder.reset();
    }

    // Logs and reports only the first failure: what follows it is its consequence.
    void fail(const RecordingWriteError &error, bool whileFinishing)
    {
        if (reported)
            return;
        reported = true;
        hasFailed = true;
        if (whileFinishing)
            qCCritical(audioLog, "Recording did not finish: %s", qUtf8Printable(error.reason()));
        else
            qCCritical(audioLog, "Recording write failed: %s", qUtf8Printable(error.reason()));
        std::function<void(const RecordingWriteError &)> handler;
        {
            const std::lock_guard lock(mutex);
            handler = onFailure;
        }
        if (handler)
            handler(error);
    }

    bool reported = false;
};

RecordingWriter::RecordingWriter(QUrl url)
    : m_url(std::move(url))
    , m_state(std::make_shared<State>(m_url.isLocalFile() ? m_url.toLocalFile() : QString()))
    // The thread holds the state too, so that it outlives a writer dropped from a callback.
    , m_thread([state = m_state] { state->run(); })
{
}

RecordingWriter::~RecordingWriter()
{
    finish({});
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void RecordingWriter::setWillEncode(std::function<void()> willEncode)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->willEncode = std::move(willEncode);
}

void RecordingWriter::setOnFailure(std::function<void(const RecordingWriteError &)> onFailure)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->onFailure = std::move(onFailure);
}

void RecordingWriter::write(QByteArray pcm)
{
    if (pcm.size() < 2)
        return;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->finishQueued)
            return;
        m_state->jobs.push_back({std::move(pcm), false, {}});
    }
    m_state->wake.notify_one();
}

void RecordingWriter::finish(std::function<void()> completion)
{
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->finished) {
            lock.unlock();
            if (completion)
                completion();
            return;
        }
        if (m_state->finishQueued) {
            if (completion)
                m_state->laterCompletions.push_back(std::move(completion));
            return;
        }
        m_state->finishQueued = true;
        m_state->jobs.push_back({{}, true, std::move(completion)});
    }
    m_state->wake.notify_one();
}
