/*
 * Builds synthetic audio for tests and measures which frequencies a run of samples holds. A signal
 * is a function from seconds to amplitude; tone makes one, and writeRecording samples it as 16-bit
 * PCM and blocks until the writer reports that it has finished. On the listening side,
 * dominantFrequency tries one frequency per hertz and keeps the one strengthOf rates highest.
 */
#include "PlaybackTestAudio.h"

#include "audio/RecordingWriter.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>

bool writeRecording(const QString &path, double seconds, const std::function<double(double)> &signal)
{
    using namespace std::chrono_literals;
    RecordingWriter writer(QUrl::fromLocalFile(path));
    constexpr int frameSamples = RecordingWriter::sampleRate / 10;
    // Rounded to whole frames: 0.25 s gives lround(2.5) = 3 frames, which is 0.3 s of audio.
    const int frames = int(std::lround(seconds * 10));
    for (int frame = 0; frame < frames; ++frame) {
        QByteArray pcm(frameSamples * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<int16_t *>(pcm.data());
        for (int i = 0; i < frameSamples; ++i) {
            // Time runs on across frames, so the signal has no jump where two frames meet.
            const double t = double(frame * frameSamples + i) / RecordingWriter::sampleRate;
            samples[i] = int16_t(std::lround(32767 * std::clamp(signal(t), -1.0, 1.0)));
        }
        writer.write(pcm);
    }
    // Shared with the callback, so the promise outlives this function if the wait times out.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    writer.finish([finished] { finished->set_value(); });
    return done.wait_for(60s) == std::future_status::ready;
}

std::function<double(double)> tone(double frequency)
{
    return [frequency](double t) { return 0.5 * std::sin(2 * std::numbers::pi * frequency * t); };
}

double strengthOf(std::span<const float> samples, int sampleRate, double frequency)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (const float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

double dominantFrequency(std::span<const float> samples, int sampleRate, double from, double to)
{
    double best = from;
    // Silence has strength 0, which beats -1 once, so `from` is returned. Ties keep the lower
    // frequency.
    double bestStrength = -1;
    for (double frequency = from; frequency <= to; frequency += 1) {
        const double strength = strengthOf(samples, sampleRate, frequency);
        if (strength > bestStrength) {
            bestStrength = strength;
            best = frequency;
        }
    }
    return best;
}
