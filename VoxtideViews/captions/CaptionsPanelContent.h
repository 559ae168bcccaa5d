#pragma once

#include "shell/CaptionsPanelState.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class CaptionRowModel;
class CaptionStageView;
class CaptionsPanelBar;
class ListeningIndicator;
class QLabel;
class QWindow;
class WorkbenchButton;

// The card of the floating captions window: black with a faint border and rounded corners,
// the live captions (or, before a session, the capture line and a Start button) above the
// control bar. The captions are the live page's caption stage in live mode, spaced for the
// small window (rows 8 apart, no scroll bar) and dimmed while paused, with the listening indicator over it until the first caption arrives; it
// follows the newest caption, and every new session makes it follow again. Dragging the
// card's background moves the window: the window manager or the compositor moves it (a
// window that moves itself is ignored under Wayland), and the card moves it itself only where
// that is refused. Main thread only.
class CaptionsPanelContent final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelContent)

public:
    static constexpr QSize minimumCardSize{360, 120};
    static constexpr double cornerRadius = 14;
    static constexpr double pausedOpacity = 0.6;

    explicit CaptionsPanelContent(QWidget *parent = nullptr);
    ~CaptionsPanelContent() override;

    // Rounded (the default) on a clear window; square, filling the window, where the window
    // system cannot show through the corners.
    void setRoundedCorners(bool rounded);
    [[nodiscard]] bool hasRoundedCorners() const { return m_roundedCorners; }

    // Hands a drag of the window to the window system; false when it refuses.
    // QWindow::startSystemMove() by default.
    using SystemMove = std::function<bool(QWindow &window)>;
    void setSystemMove(SystemMove move) { m_systemMove = std::move(move); }

    // `rows` are the rows the captions show, those of `state.pairs`; the model's shared
    // live rows while the session records, none otherwise.
    void setState(const CaptionsPanelState &state, const CaptionsPanelControls &controls, CaptionRowModel *rows);

    [[nodiscard]] CaptionStageView *stage() const { return m_stage; }
    [[nodiscard]] ListeningIndicator *listeningIndicator() const { return m_indicator; }
    [[nodiscard]] QWidget *idleContent() const { return m_idle; }
    [[nodiscard]] QLabel *captureLine() const { return m_captureLine; }
    [[nodiscard]] WorkbenchButton *idleStartButton() const { return m_idleStart; }
    [[nodiscard]] CaptionsPanelBar *bar() const { return m_bar; }
    // The captions' opacity now: 0.6 while paused unless contrast is increased.
    [[nodiscard]] double captionsOpacity() const;

Q_SIGNALS:
    void startClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeIndicator();
    // Dims the captions to `opacity`, on the card's fill where the stage can paint it.
    void refreshDimming(double opacity);

    QWidget *m_idle;
    QLabel *m_captureLine;
    WorkbenchButton *m_idleStart;
    QWidget *m_captions;
    CaptionStageView *m_stage;
    ListeningIndicator *m_indicator;
    CaptionsPanelBar *m_bar;
    LiveSessionPhase m_phase = LiveSessionPhase::idle;
    bool m_roundedCorners = true;
    SystemMove m_systemMove;
    // Where the window's top-left corner was, relative to the pointer, when a drag that the
    // window system refused began.
    std::optional<QPoint> m_dragOffset;
};
