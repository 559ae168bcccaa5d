#pragma once

#include "app/MainWindowRequest.h"
#include "captions/FloatingWindowConfigurator.h"
#include "foundation/RefreshScheduler.h"
#include "shell/CaptionsPanelState.h"
#include "workbench/WorkbenchCommandActions.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AppSession;
class CaptionsPanelContent;
class CaptionsPanelErrorAlert;
class CaptionsPanelErrorMonitor;
class CaptionsPanelFrameKeeper;
class DesktopAppearance;
class StopRecordingConfirmation;
class StopRecordingQuestion;
class ViewEnvironment;
class WorkbenchModel;

// The floating captions window: a small frameless utility window, 520 × 180 at first, kept
// above the other windows while pinned, that shows the live captions of the running session
// with its own Start, Stop and Pause. It starts, stops and pauses through the same routes as
// the main window and the tray (a signed-out start asks the main window for the sign-in; a
// stop asks "Stop the recording?" over this window first when the user wants that, and
// tells the session that it asks),
// shows the model's errors as its own alert while no main window is on screen, and opens
// again where the user left it for the same arrangement of screens.
//
// The window reads the model's areas it shows, the preferences and the sign-in, and updates
// at most once per turn of the event loop, and only while it is shown. Closing it only hides
// it; a recording keeps running. Main thread only; the session and the desktop appearance
// must outlive it.
class CaptionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanel)

public:
    static constexpr QSize defaultSize{520, 180};

    CaptionsPanel(AppSession &session, DesktopAppearance &desktop, QWidget *parent = nullptr);
    ~CaptionsPanel() override;

    // Brings up the main window (raising it, or opening a new one) and names it: a
    // signed-out start leaves its sign-in request there. Without one, such a start does
    // nothing.
    using MainWindowOpener = std::function<MainWindowRequest::Target()>;
    void setMainWindowOpener(MainWindowOpener opener);
    // Opens the privacy settings of a permission error; by default the desktop's handler.
    using URLOpener = std::function<void(const QUrl &url)>;
    void setURLOpener(URLOpener opener);
    // The screens and the left button the frame memory reads; the application's by default.
    // Takes effect for windows attached afterwards, so set it before the first show.
    void setFrameKeeper(std::unique_ptr<CaptionsPanelFrameKeeper> keeper);

    [[nodiscard]] LiveSessionPhase phase() const;
    // What the card showed at the last update.
    [[nodiscard]] const CaptionsPanelState &shownState() const { return m_shownState; }
    // What the panel offers the menus and shortcuts while it has the focus.
    [[nodiscard]] WorkbenchCommandActions commandActions();

    void startRecording();
    void requestStop();
    void confirmStop();
    void togglePause();
    void togglePin();
    // Hides the window; a recording keeps running.
    void closePanel();
    // Shows the window and, when it takes the keyboard within `focusHandBackWindow` of
    // this call, gives the keyboard back to the main window that had it: opening the
    // captions from the main window leaves the user typing there.
    void openWithFocusHandBack();

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds focusHandBackWindow{2000};
    // The main window to make active again as the panel becomes active at `now`: the one
    // remembered at the opening, when it is a main window other than the panel and the
    // opening was at most two seconds ago; otherwise none.
    [[nodiscard]] static QWidget *mainWindowToRefocus(QWidget *remembered, const QWidget *panel,
                                                      std::optional<Clock::time_point> openedAt, Clock::time_point now);

    [[nodiscard]] bool isPinnedWish() const { return m_isPinned; }
    [[nodiscard]] bool isWindowConfigured() const { return m_isWindowConfigured; }
    [[nodiscard]] const std::optional<FloatingWindowConfigurator::Settings> &appliedSettings() const
    {
        return m_applied;
    }
    [[nodiscard]] CaptionsPanelContent &content() const { return *m_content; }
    [[nodiscard]] CaptionsPanelErrorMonitor &errorMonitor() const { return *m_monitor; }
    [[nodiscard]] CaptionsPanelFrameKeeper &frameKeeper() const { return *m_frameKeeper; }
    [[nodiscard]] ViewEnvironment &environment() const { return *m_environment; }
    // The dialogs up now; null when none.
    [[nodiscard]] StopRecordingConfirmation *stopConfirmation() const;
    [[nodiscard]] CaptionsPanelErrorAlert *errorAlert() const;

    // Runs a pending update now.
    void refreshNow();

    // Every opening starts pinned: the level is set before the window is mapped.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // The window was shown or hidden.
    void openChanged(bool open);
    void commandActionsChanged();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSources();
    void refresh();
    // Sets the elapsed time alone, on each second of the recording.
    void showElapsed();
    void configureWindow();
    void setStopConfirmationPresented(bool presented);
    void stopQuestionAnswered(bool stop);
    void refreshErrorAlert();
    void errorAlertFinished(int result);
    // Consumes the focus hand-back of the last opening, whatever it decides.
    void handBackFocus();
    // Whether the window asks "Stop the recording?" now, in the session's registry.
    void registerStopQuestion(bool asking);

    AppSession &m_session;
    WorkbenchModel &m_model;
    ViewEnvironment *m_environment;
    CaptionsPanelContent *m_content;
    CaptionsPanelErrorMonitor *m_monitor;
    std::unique_ptr<CaptionsPanelFrameKeeper> m_frameKeeper;
    MainWindowOpener m_mainWindowOpener;
    StopRecordingQuestion *m_stopQuestion;
    URLOpener m_urlOpener;
    QUuid m_commandScopeID = QUuid::createUuid();

    bool m_isPinned = true;
    bool m_isWindowConfigured = false;
    std::optional<FloatingWindowConfigurator::Settings> m_applied;
    std::optional<QRect> m_appliedScreen; // the available area of the screen it was applied on
    QPointer<CaptionsPanelErrorAlert> m_errorAlert;
    // The focus hand-back of the last openWithFocusHandBack(), used at most once.
    QPointer<QWidget> m_rememberedKeyWindow;
    std::optional<Clock::time_point> m_openedAt;

    CaptionsPanelState m_shownState;
    std::optional<WorkbenchCommandActions> m_lastActions;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
