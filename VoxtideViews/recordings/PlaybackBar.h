#pragma once

#include "captions/PlaybackBarReading.h"

#include <QWidget>

#include <optional>

class PlaybackPlayButton;
class PlaybackPositionSlider;
class PlaybackSpeedButton;
class QLabel;
class QMenu;

// The floating bar of a recording's page: on a capsule of thick glass, either a notice ("Playback is
// off while recording", "This recording can't be played on this computer yet") or the play/pause
// button, the position slider, the time and the speed menu, 12 apart, padded 16 at the
// sides and 8 above and below. Tab reaches the controls in that order.
//
// It shows what its host sets (setInputs) and reports what the user asks; it calls nothing
// itself. Setting the same inputs again changes nothing, and a new position moves the slider
// and the time alone, so that a playing recording repaints the bar's two changing controls
// 30 times a second and nothing else of the page. Main thread only.
class PlaybackBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackBar)

public:
    static constexpr int spacing = 12;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 8;

    explicit PlaybackBar(QWidget *parent = nullptr);
    ~PlaybackBar() override;

    void setInputs(const PlaybackBarInputs &inputs);
    [[nodiscard]] const PlaybackBarInputs &inputs() const { return m_inputs; }
    [[nodiscard]] const PlaybackBarReading &reading() const { return m_reading; }

    [[nodiscard]] PlaybackPlayButton *playButton() const { return m_play; }
    [[nodiscard]] PlaybackPositionSlider *positionSlider() const { return m_slider; }
    [[nodiscard]] QLabel *timeLabel() const { return m_time; }
    [[nodiscard]] PlaybackSpeedButton *speedButton() const { return m_speed; }
    [[nodiscard]] QMenu *speedMenu() const { return m_speedMenu; }
    // The notice shown instead of the controls; its text is its accessible name.
    [[nodiscard]] QWidget *notice() const { return m_notice; }

Q_SIGNALS:
    // The play/pause button: toggle while the player holds the recording, else play it.
    void playRequested();
    void togglePlayPauseRequested();
    // The slider moved by the user, to whole milliseconds.
    void seekRequested(qint64 positionMs);
    // A speed chosen in the menu.
    void rateChosen(float rate);
    // The bar has laid its content out anew (a notice came or went, the time grew): its
    // host places it again by its size hint.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void apply(const PlaybackBarReading &reading);
    void applyRateMenu(float rate);
    void applyColors();

    PlaybackBarInputs m_inputs;
    PlaybackBarReading m_reading;
    bool m_applied = false;
    std::optional<float> m_menuRate;

    QWidget *m_controls;
    QWidget *m_notice;
    QLabel *m_noticeText;
    class NoticeSymbol;
    NoticeSymbol *m_noticeSymbol;
    PlaybackPlayButton *m_play;
    PlaybackPositionSlider *m_slider;
    QLabel *m_time;
    PlaybackSpeedButton *m_speed;
    QMenu *m_speedMenu;
};
