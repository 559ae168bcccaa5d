#pragma once

#include <QString>

#include <functional>
#include <span>

// Recordings made for the playback tests, and what the tests hear in audio.

// Writes `seconds` of `signal` (of the time in seconds, -1...1) through the recording
// writer, in the 100 ms frames a capture delivers; false when the writer did not finish.
[[nodiscard]] bool writeRecording(const QString &path, double seconds, const std::function<double(double)> &signal);

// A tone of `frequency` Hz at half the full scale.
[[nodiscard]] std::function<double(double)> tone(double frequency);

// The strength of `frequency` in the samples (Goertzel), comparable between frequencies
// on the same samples.
[[nodiscard]] double strengthOf(std::span<const float> samples, int sampleRate, double frequency);

// The frequency with the most energy between `from` and `to` Hz, to the nearest Hz.
[[nodiscard]] double dominantFrequency(std::span<const float> samples, int sampleRate, double from = 100,
                                       double to = 2000);
