// The playback module's entry: the only symbol the module exports.
#include "recordings/FFmpegAudioPlayer.h"
#include "recordings/PlaybackMedia.h"

namespace {

class FFmpegPlaybackMedia final : public PlaybackMedia
{
public:
    std::shared_ptr<AudioPlaying> openPlayer(const QUrl &file) override
    {
        return std::make_shared<FFmpegAudioPlayer>(file);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) PlaybackMedia *voxtide_playback_media()
{
    static FFmpegPlaybackMedia media;
    return &media;
}
