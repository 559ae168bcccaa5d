#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the recording page's playback bar shows, read from the player and the recording
// as a pure function, so the rules are tested without a display.
struct PlaybackBarInputs final
{
    // The player holds this recording.
    bool isLoaded = false;
    // The recording's audio can be played on this computer.
    bool isPlayable = true;
    // A live recording runs, stops or is still wrapping up.
    bool isBlockedByRecording = false;
    // The recording's stored duration, shown until the audio is loaded.
    qint64 recordingDurationMs = 0;
    // The player's values (meaningful while loaded).
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    bool isPlaying = false;
    float rate = 1.0f;
    // A play request of this recording waits for its audio to download, and how far that
    // download has come (0 to 1; none while its size is unknown).
    bool isDownloading = false;
    std::optional<double> downloadProgress;

    friend bool operator==(const PlaybackBarInputs &, const PlaybackBarInputs &) = default;
};

struct PlaybackBarReading final
{
    enum class Content {
        // "Playback is off while recording" (takes precedence over the next).
        blocked,
        // "This recording can't be played on this computer yet".
        unplayable,
        // The play button, the position slider, the time and the speed menu.
        controls,
    };
    Content content = Content::controls;
    // The notice's text and symbol, for the first two.
    QString noticeText;
    QString noticeSymbol;

    // The play/pause button: "pause.fill" while loaded and playing, else "play.fill"; its
    // help text and accessible name "Pause" or "Play", or "Downloading audio" while the
    // audio downloads for it (it then shows progress instead of the symbol).
    QString playSymbol;
    QString playLabel;
    bool showsDownload = false;
    // 0 to 1; none: the download's size is unknown.
    std::optional<double> downloadFraction;

    // The slider: stands at sliderValue within 0 ... sliderMaximum (at least 1), usable
    // only while loaded and nothing downloads.
    qint64 sliderValue = 0;
    qint64 sliderMaximum = 1;
    bool sliderEnabled = false;
    // "01:05 of 03:00"
    QString sliderAccessibleValue;
    // "01:05 / 03:00"
    QString timeText;

    // "1.25×", and "Normal speed" or "1.25 times speed".
    QString rateLabel;
    QString rateAccessibleValue;

    friend bool operator==(const PlaybackBarReading &, const PlaybackBarReading &) = default;

    [[nodiscard]] static PlaybackBarReading of(const PlaybackBarInputs &inputs);

    static constexpr QStringView blockedText = u"Playback is off while recording";
    static constexpr QStringView unplayableText = u"This recording can't be played on this computer yet";
};
