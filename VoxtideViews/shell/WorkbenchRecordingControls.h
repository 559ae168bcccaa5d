#pragma once

#include "foundation/RefreshScheduler.h"
#include "model/AccountRestriction.h"
#include "shell/LiveSessionPhase.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class FinishingIndicator;
class RecordingClock;
class QLabel;
class QVariantAnimation;
class WorkbenchButton;
class WorkbenchWindow;

// The start/stop button as the live session's phase has it.
struct StartStopButtonLook
{
    enum class Tint {
        ink,          // idle
        recordingRed, // capturing, paused, reconnecting
        secondary,    // finishing
    };

    bool showsFinishing = false; // the finishing indicator in place of the label
    QString text;
    QString symbol;
    Tint tint = Tint::ink;
    bool isEnabled = true;
    QString help;
    QString accessibleName;

    friend bool operator==(const StartStopButtonLook &, const StartStopButtonLook &) = default;

    // `restriction` is what keeps a new session from starting (none while recording).
    [[nodiscard]] static StartStopButtonLook of(LiveSessionPhase phase, bool isRecording,
                                                const std::optional<AccountRestriction> &restriction);
};

// The pause/resume button, shown only while capturing, paused or reconnecting.
struct PauseButtonLook
{
    QString text;
    QString symbol;
    QString help;
    QString accessibleName;

    [[nodiscard]] static PauseButtonLook of(bool isTranslationPaused);
};

// The button that leads back to the live page from elsewhere while a recording runs.
struct ReturnButtonLook
{
    bool showsFinishing = false; // else the clock is its label
    QString help;
    QString accessibleName;

    [[nodiscard]] static ReturnButtonLook of(LiveSessionPhase phase, qint64 elapsedMs);
};

// The help text of the clock on the live page.
[[nodiscard]] QString recordingClockHelp(LiveSessionPhase phase);

// The toolbar's leading group. On the live page: the start/stop button, the pause/resume
// button while a recording captures, is paused or reconnects, and the clock. Elsewhere,
// while recording: one button back to the recording. Else nothing.
//
// Every child's state comes from the window and its model on each refresh, which runs
// once per turn of the event loop after any change it reads; a second of the recording
// only moves the time on. The group keeps no state of its own. Main thread only; the
// window outlives the group.
class WorkbenchRecordingControls final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchRecordingControls)

public:
    // The space between the buttons of one toolbar group.
    static constexpr int groupSpacing = 8;

    // How a change of the start/stop button's label is shown.
    enum class LabelTransition {
        symbolReplace, // the old label shrinks away as it fades
        opacity,       // under Reduce Motion: a plain cross-fade
    };

    explicit WorkbenchRecordingControls(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~WorkbenchRecordingControls() override;

    [[nodiscard]] WorkbenchButton *startStopButton() const { return m_startStop; }
    [[nodiscard]] FinishingIndicator *startStopFinishing() const { return m_startStopFinishing; }
    [[nodiscard]] WorkbenchButton *pauseButton() const { return m_pause; }
    [[nodiscard]] RecordingClock *clock() const { return m_clock; }
    [[nodiscard]] WorkbenchButton *returnButton() const { return m_return; }
    [[nodiscard]] RecordingClock *returnClock() const { return m_returnClock; }
    [[nodiscard]] FinishingIndicator *returnFinishing() const { return m_returnFinishing; }
    [[nodiscard]] const StartStopButtonLook &startStopLook() const { return m_startStopLook; }
    // The transition of the last label change; none before the first.
    [[nodiscard]] std::optional<LabelTransition> lastLabelTransition() const { return m_lastTransition; }

    // Runs a pending refresh now.
    void refresh();

protected:
    bool event(QEvent *event) override;

private:
    // Moves the clocks on to the recording's time, on each second of it.
    void showElapsed();
    // The parts that show the time: both clocks and the return button's size and name.
    void applyElapsed(LiveSessionPhase phase, qint64 elapsedMs);
    void applyStartStop(const StartStopButtonLook &look);
    // Enables the start/stop button or not, the keyboard focus staying with it.
    void keepFocusAcross(bool enabled);
    void applyColors();
    void transitionLabel();
    void startStopClicked();

    WorkbenchWindow &m_window;
    WorkbenchButton *m_startStop;
    FinishingIndicator *m_startStopFinishing;
    WorkbenchButton *m_pause;
    RecordingClock *m_clock;
    WorkbenchButton *m_return;
    RecordingClock *m_returnClock;
    FinishingIndicator *m_returnFinishing;
    StartStopButtonLook m_startStopLook;
    bool m_hasLook = false;
    // The phase of the last refresh; none before the first.
    std::optional<LiveSessionPhase> m_shownPhase;
    std::optional<LabelTransition> m_lastTransition;
    QPointer<QLabel> m_fadingLabel;
    QPointer<QVariantAnimation> m_labelAnimation;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
