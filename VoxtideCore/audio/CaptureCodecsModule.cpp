// The capture module's entry: the only symbol the module exports.
#include "audio/CaptureCodecs.h"
#include "audio/FFmpegResampler.h"
#include "audio/M4AEncoder.h"

namespace {

// Keeps no state of its own, so one object can serve every caller.
class FFmpegCaptureCodecs final : public CaptureCodecs
{
public:
    std::unique_ptr<PCMResampler> makeResampler(const PCMBufferFormat &input) override
    {
        return makeFFmpegResampler(input);
    }

    std::unique_ptr<RecordingEncoder> makeRecordingEncoder(const QString &path, RecordingEncoder::Settings settings) override
    {
        return std::make_unique<M4AEncoder>(path, settings);
    }
};

} // namespace

// C linkage keeps the symbol's name as written, so it must match captureCodecsEntryName.
extern "C" __attribute__((visibility("default"))) CaptureCodecs *voxtide_capture_codecs()
{
    // Callers get a pointer to this static and must not delete it.
    static FFmpegCaptureCodecs codecs;
    return &codecs;
}
