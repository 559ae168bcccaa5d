/*
 * Turns one snapshot of player and recording state into everything the playback bar displays,
 * keeping nothing between calls. The notice is settled first, yet the button, slider, time and
 * speed are filled in whatever the content, so a blocked or unplayable reading carries them too.
 * Whether the player holds the recording decides if the numbers come from the player or from the
 * recording's stored duration.
 */
#include "captions/PlaybackBarReading.h"

#include "captions/CaptionStyle.h"
#include "recordings/PlaybackRateText.h"

#include <algorithm>
#include <cmath>

PlaybackBarReading PlaybackBarReading::of(const PlaybackBarInputs &inputs)
{
    PlaybackBarReading reading;
    if (inputs.isBlockedByRecording) {
        reading.content = Content::blocked;
        reading.noticeText = blockedText.toString();
        reading.noticeSymbol = QStringLiteral("mic");
    } else if (!inputs.isPlayable) {
        reading.content = Content::unplayable;
        reading.noticeText = unplayableText.toString();
        reading.noticeSymbol = QStringLiteral("speaker.slash");
    }

    const bool playing = inputs.isLoaded && inputs.isPlaying;
    reading.playSymbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    reading.playLabel = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    // While its audio downloads the player does not hold the recording yet.
    reading.showsDownload = inputs.isDownloading && !inputs.isLoaded;
    if (reading.showsDownload) {
        reading.playLabel = QStringLiteral("Downloading audio");
        // NaN would pass through the clamp, so a non-finite progress is treated like a missing one
        // and leaves the fraction empty.
        if (inputs.downloadProgress && std::isfinite(*inputs.downloadProgress))
            reading.downloadFraction = std::clamp(*inputs.downloadProgress, 0.0, 1.0);
    }

    const qint64 duration = inputs.isLoaded ? inputs.durationMs : inputs.recordingDurationMs;
    // With a duration of 0 the range is still 0 to 1, while the total in the texts below is made
    // from the duration itself.
    reading.sliderMaximum = std::max<qint64>(duration, 1);
    // A slider cannot stand outside its range.
    reading.sliderValue = inputs.isLoaded ? std::clamp<qint64>(inputs.positionMs, 0, reading.sliderMaximum) : 0;
    reading.sliderEnabled = inputs.isLoaded && !reading.showsDownload;

    // captionTimestampText reads a negative time as 00:00.
    const QString position = captionTimestampText(inputs.isLoaded ? inputs.positionMs : 0);
    const QString total = captionTimestampText(duration);
    reading.sliderAccessibleValue = position + QStringLiteral(" of ") + total;
    reading.timeText = position + QStringLiteral(" / ") + total;

    reading.rateLabel = playbackRateLabel(inputs.rate);
    reading.rateAccessibleValue = playbackRateAccessibleValue(inputs.rate);
    return reading;
}
