#pragma once

#include "captions/CaptionStageView.h"
#include "captions/PlaybackBarReading.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CaptionRowModel;
class PlaybackBar;
class PlaybackController;

// The captions of a recording's page with its playback bar: the caption stage in playback
// mode, the playing row marked while the player holds this recording, or "No captions" when
// the recording has none; the bar floats 16 above the bottom edge, and the captions keep 72
// clear under their last row so that it stays readable above the bar.
//
// It follows the player on its own: each of the player's steps (30 a second while playing)
// finds the playing row by a binary search over the rows and moves the bar's slider and
// time, and nothing else of the page runs. Everything else comes from its page through
// setState(). A tap on a row's time stamp, when the recording can play from there, turns
// following on and then asks to play from the row's start.
//
// Main thread only; the player and the rows must outlive the stage or be replaced first.
class RecordingDetailStage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingDetailStage)

public:
    static constexpr int captionsBottomPadding = 72;
    static constexpr int barBottomMargin = 16;

    // What the page knows of the recording and the window.
    struct State final
    {
        // The recording's id, while the model knows the recording.
        std::optional<QString> recordingID;
        qint64 recordingDurationMs = 0;
        // The audio can be played on this computer / a live recording blocks playback.
        bool isPlayable = false;
        bool isBlockedByRecording = false;
        // A play request of this recording waits for its audio.
        bool isDownloading = false;
        std::optional<double> downloadProgress;

        friend bool operator==(const State &, const State &) = default;
    };

    explicit RecordingDetailStage(PlaybackController &playback, QWidget *parent = nullptr);
    ~RecordingDetailStage() override;

    // The rows shown (the model's rows of the recording page); none shows no rows.
    void setRowModel(CaptionRowModel *rows);
    void setState(const State &state);
    [[nodiscard]] const State &state() const { return m_state; }

    [[nodiscard]] CaptionStageView *captions() const { return m_captions; }
    [[nodiscard]] PlaybackBar *bar() const { return m_bar; }
    // "No captions", shown instead of the captions while there are no rows.
    [[nodiscard]] QWidget *unavailableView() const { return m_unavailable; }

    // The player holds this recording.
    [[nodiscard]] bool isPlaybackLoaded() const;
    // The recording can play from a time stamp: it is playable and nothing blocks it.
    [[nodiscard]] bool canPlayFromHere() const { return m_state.isPlayable && !m_state.isBlockedByRecording; }
    // A time stamp's tap: following on first, then play from `startMs`.
    void playFromHere(qint64 startMs);

    // Takes in the player's values now (it does so by itself on each of its changes).
    void refreshPlayback();

Q_SIGNALS:
    // Play the recording from `fromMs` (none: from where the player stands).
    void playRequested(std::optional<qint64> fromMs);
    void togglePlayPauseRequested();
    // The stage turned following on or off (the reader scrolled, a time stamp was tapped).
    void followingChanged(bool following);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshRowsShown();
    void placeChildren();

    PlaybackController &m_playback;
    QPointer<CaptionRowModel> m_rows;
    QList<QMetaObject::Connection> m_rowConnections;
    State m_state;
    bool m_hasTaps = false;

    CaptionStageView *m_captions;
    QWidget *m_unavailable;
    PlaybackBar *m_bar;
};
