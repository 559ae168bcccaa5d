#pragma once

#include "audio/PCMNormalizer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>

// The FFmpeg side of capture, which lives in a module of its own so that the app maps
// libavcodec, libavformat and libswresample only once a capture starts. The module
// implements these interfaces; its errors (AudioError, RecordingWriteError) come out of
// these calls with their kinds and texts as if the code were linked in.

// One input format's conversion to the normaliser's target format, with the filter's
// delay primed in silence. Used from one thread at a time.
class PCMResampler
{
public:
    virtual ~PCMResampler() = default;
    // Appends the converted samples of `frames` input frames (none: drain) to `output`.
    // Throws AudioError.
    virtual void convert(const uint8_t *input, int frames, QByteArray &output) = 0;
};

// AAC in an M4A file, as the recording writer describes it. Used from one thread at a
// time; every failure throws RecordingWriteError.
class RecordingEncoder
{
public:
    struct Settings
    {
        int sampleRate = 0;
        int bitRate = 0;
        int fragmentIntervalSeconds = 0;
    };

    virtual ~RecordingEncoder() = default; // a file not finished keeps its complete fragments
    virtual void append(const int16_t *samples, qsizetype count) = 0;
    // Encodes what is left and closes the file as one plain movie.
    virtual void finish() = 0;
};

class CaptureCodecs
{
public:
    // Throws AudioError::converterUnavailable when libswresample refuses the format.
    [[nodiscard]] virtual std::unique_ptr<PCMResampler> makeResampler(const PCMBufferFormat &input) = 0;
    // Creates the file and writes its header; throws RecordingWriteError.
    [[nodiscard]] virtual std::unique_ptr<RecordingEncoder> makeRecordingEncoder(const QString &path,
                                                                               RecordingEncoder::Settings settings) = 0;

    // The module's codecs, opened on the first call from any thread; null when the module
    // cannot be opened, with the reason logged in the audio log (once) and in `reason`.
    [[nodiscard]] static CaptureCodecs *load(QString *reason = nullptr);
    // For a thread that must not wait for the first open: openCaptureCodecsInBackground().

protected:
    ~CaptureCodecs() = default; // the module's own object, alive as long as the process
};

// The module's entry: its one object.
extern "C" {
using CaptureCodecsEntry = CaptureCodecs *(*)();
}
inline constexpr char captureCodecsModuleFile[] = "libvoxtide_capture_codecs.so";
inline constexpr char captureCodecsEntryName[] = "voxtide_capture_codecs";
