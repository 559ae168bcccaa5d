#pragma once

#include "recordings/AudioPlaying.h"

#include <QString>
#include <QUrl>

#include <memory>

// The player of this computer lives in a module of its own (FFmpeg's decoders and
// filters, Qt Multimedia's audio sink), so that the app maps those libraries only once
// something is played. AudioPlayerError comes out of openPlayer() with its kind and text
// as if the player were linked in.
class PlaybackMedia
{
public:
    // Opens, checks and measures the file; throws AudioPlayerError when it cannot be played.
    // Main thread only, like the player it returns.
    [[nodiscard]] virtual std::shared_ptr<AudioPlaying> openPlayer(const QUrl &file) = 0;

    // The module's player factory, opened on the first call; null when the module cannot
    // be opened, with the reason logged in the audio log (once) and in `reason`.
    [[nodiscard]] static PlaybackMedia *load(QString *reason = nullptr);

protected:
    ~PlaybackMedia() = default; // the module's own object, alive as long as the process
};

extern "C" {
using PlaybackMediaEntry = PlaybackMedia *(*)();
}
inline constexpr char playbackMediaModuleFile[] = "libvoxtide_playback_media.so";
inline constexpr char playbackMediaEntryName[] = "voxtide_playback_media";
