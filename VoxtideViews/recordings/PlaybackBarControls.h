#pragma once

#include "kit/KeyboardFocus.h"
#include "kit/PaintedButton.h"

#include <QSlider>
#include <QString>
#include <QToolButton>

#include <optional>

// The controls of the recording page's playback bar that paint or speak in ways Qt's own
// do not. Main thread only.

// The play/pause button: the symbol in a frame 20 wide, or while the recording's audio
// downloads a ring that fills with the download (spinning while its size is unknown).
class PlaybackPlayButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackPlayButton)

public:
    static constexpr int symbolFrameWidth = 20;

    explicit PlaybackPlayButton(QWidget *parent = nullptr);
    ~PlaybackPlayButton() override;

    void setSymbol(const QString &symbol);
    [[nodiscard]] const QString &symbol() const { return m_symbol; }
    // None: the symbol shows. A fraction: the ring shows it (and the accessible description
    // its percentage); indeterminate: it spins.
    struct Download
    {
        std::optional<double> fraction;
        friend bool operator==(const Download &, const Download &) = default;
    };
    void setDownload(std::optional<Download> download);
    [[nodiscard]] const std::optional<Download> &download() const { return m_download; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QString m_symbol;
    std::optional<Download> m_download;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

// The position slider: a screen reader hears its value as "01:05 of 03:00", told of each
// new time as the recording plays, and its number in whole seconds.
class PlaybackPositionSlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackPositionSlider)

public:
    static constexpr int minimumWidth = 100;
    static constexpr int idealWidth = 240;

    explicit PlaybackPositionSlider(QWidget *parent = nullptr);
    ~PlaybackPositionSlider() override;

    void setValueText(const QString &text);
    [[nodiscard]] const QString &valueText() const { return m_valueText; }

    [[nodiscard]] QSize sizeHint() const override;

private:
    QString m_valueText;
};

// The speed menu's button: borderless, its label the current rate; a screen reader hears
// its value as "Normal speed" or "1.5 times speed", and reads the open menu under it. A
// click, Space, Return or Down opens the menu.
class PlaybackSpeedButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackSpeedButton)

public:
    explicit PlaybackSpeedButton(QWidget *parent = nullptr);
    ~PlaybackSpeedButton() override;

    void setValueText(const QString &text);
    [[nodiscard]] const QString &valueText() const { return m_valueText; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_valueText;
    KeyboardFocusRing m_focusRing;
};
