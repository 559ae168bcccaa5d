/*
 * Runs the floating captions window: it gathers model and preference values into one state for the
 * card, and turns clicks, shortcuts and dialog answers into calls on the recording routes. Source
 * changes are scheduled on m_refresh, which calls refresh(); the clock goes straight to
 * showElapsed(). An opening passes through setVisible(), which applies the window settings, then
 * showEvent(), which places the window and starts the error monitor and the application event
 * filter; hideEvent() stops those two. Beside this, an opening can remember the window that was
 * active and hand the keyboard back to it once.
 */
#include "captions/CaptionsPanel.h"

#include "app/AppSession.h"
#include "captions/CaptionsPanelBar.h"
#include "captions/CaptionsPanelContent.h"
#include "captions/CaptionsPanelErrorAlert.h"
#include "captions/CaptionsPanelFrameKeeper.h"
#include "captions/CaptionStyle.h"
#include "kit/AccessibleWindow.h"
#include "kit/KeyboardFocus.h"
#include "kit/ViewEnvironment.h"
#include "kit/WindowCompositing.h"
#include "kit/WindowOnScreenReader.h"
#include "model/AccountRestriction.h"
#include "settings/AppPreferences.h"
#include "shell/CaptionsPanelErrorMonitor.h"
#include "shell/LiveSessionPhase.h"
#include "shell/PauseRecordingRoute.h"
#include "shell/ShortcutText.h"
#include "shell/StartRecordingRoute.h"
#include "shell/StopRecordingConfirmation.h"
#include "shell/StopRecordingQuestion.h"
#include "shell/StopRecordingRoute.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchBannerContent.h"
#include "workbench/WorkbenchModel.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

std::unique_ptr<CaptionsPanelFrameKeeper> applicationFrameKeeper(AppPreferences &preferences)
{
    // The keeper gets functions rather than values, so the mouse button and the toolbars are read
    // at the moment it asks, not as they were when it was made.
    return std::make_unique<CaptionsPanelFrameKeeper>(
        preferences, &CaptionsPanelFrameKeeper::applicationScreens,
        [] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton); },
        [] { return mainWindowToolbars(QApplication::topLevelWidgets()); });
}

// Tells which event types can change what is on screen. The application's filter sees the events
// of every widget, so this cheap test comes before the casts in eventFilter().
bool isWindowEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Expose:
        return true;
    default:
        return false;
    }
}

} // namespace

CaptionsPanel::CaptionsPanel(AppSession &session, DesktopAppearance &desktop, QWidget *parent)
    : QWidget(parent, FloatingWindowConfigurator::windowFlags(true))
    , m_session(session)
    , m_model(session.model())
    , m_environment(new ViewEnvironment(desktop, this))
    , m_content(new CaptionsPanelContent(this))
    , m_monitor(new CaptionsPanelErrorMonitor(
          m_model.account().banner(), [] { return isMainWindowOnScreen(QApplication::topLevelWidgets()); }, this))
    , m_frameKeeper(applicationFrameKeeper(session.preferences()))
    , m_stopQuestion(new StopRecordingQuestion(*this, [this](bool stop) { stopQuestionAnswered(stop); }))
    , m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // A window to a screen reader, named as the Window menu names it.
    readAsAccessibleWindow(staticMetaObject);
    setObjectName(QString::fromLatin1(captionsWindowName));
    setWindowTitle(QStringLiteral("Floating Captions"));
    // Rounded corners need a compositor to show the desktop through them; without one the
    // card fills the window, square.
    const bool rounded = WindowCompositing::isActive();
    setAttribute(Qt::WA_TranslucentBackground, rounded);
    m_content->setRoundedCorners(rounded);
    resize(defaultSize);
    // The card prefers the dark look in every appearance.
    m_environment->setPreferredAppearance(Appearance::dark);
    m_environment->install(this);
    tracksWindowOnScreen(*m_content, *m_environment);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    // The bar and the card call the same methods that commandActions() hands out, so a click and a
    // menu command take one path.
    connect(m_content, &CaptionsPanelContent::startClicked, this, &CaptionsPanel::startRecording);
    CaptionsPanelBar *bar = m_content->bar();
    connect(bar, &CaptionsPanelBar::startStopClicked, this, [this] { commandActions().toggleRecording(); });
    connect(bar, &CaptionsPanelBar::pauseClicked, this, &CaptionsPanel::togglePause);
    connect(bar, &CaptionsPanelBar::pinClicked, this, &CaptionsPanel::togglePin);
    connect(bar, &CaptionsPanelBar::closeClicked, this, &CaptionsPanel::closePanel);
    connect(m_monitor, &CaptionsPanelErrorMonitor::presentationChanged, this, &CaptionsPanel::refreshErrorAlert);
    // The recording commands' keys act on the captions while their window has the keyboard,
    // as the menus' do in a main window.
    const auto addCommand = [this](const QKeySequence &keys, void (*perform)(const WorkbenchCommandActions &)) {
        // The action has no button or menu; adding it to the widget is what makes its shortcut
        // work, and the window context lets it fire whichever child has the focus.
        auto *action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The actions are built when the key is pressed, so the canToggle checks below judge the
        // phase of that moment and not the one at construction.
        connect(action, &QAction::triggered, this, [this, perform] { perform(commandActions()); });
        addAction(action);
    };
    addCommand(commandShortcut(WorkbenchCommand::startStopRecording), [](const WorkbenchCommandActions &actions) {
        if (actions.canToggleRecording())
            actions.toggleRecording();
    });
    addCommand(commandShortcut(WorkbenchCommand::pauseResume), [](const WorkbenchCommandActions &actions) {
        if (actions.canTogglePause())
            actions.togglePause();
    });
    connectSources();
    // The card gets a first state before any show. As the window is not configured yet, that state
    // has canPin and isPinned false; the refresh scheduled by showEvent() corrects both.
    refresh();
}

CaptionsPanel::~CaptionsPanel()
{
    // The filter goes before anything is torn down, so no application event enters eventFilter()
    // while the members it uses are being released.
    qApp->removeEventFilter(this);
    // The frame keeper watches this window: it goes first.
    m_frameKeeper.reset();
}

StopRecordingConfirmation *CaptionsPanel::stopConfirmation() const
{
    return m_stopQuestion->dialog();
}

CaptionsPanelErrorAlert *CaptionsPanel::errorAlert() const
{
    return m_errorAlert;
}

void CaptionsPanel::setMainWindowOpener(MainWindowOpener opener)
{
    m_mainWindowOpener = std::move(opener);
}

void CaptionsPanel::setURLOpener(URLOpener opener)
{
    m_urlOpener = std::move(opener);
}

// Replaces the keeper and destroys the former one. Once the window has been shown, showEvent() no
// longer attaches, so the new keeper is attached here; before that, the first show does it.
void CaptionsPanel::setFrameKeeper(std::unique_ptr<CaptionsPanelFrameKeeper> keeper)
{
    m_frameKeeper = std::move(keeper);
    if (m_isWindowConfigured)
        m_frameKeeper->attach(*this);
}

void CaptionsPanel::connectSources()
{
    // These four areas feed refresh(). Several of them changing in one turn of the event loop
    // still cost one refresh, because each only schedules it.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &m_model.live().session(), &m_model.live().captions(), &m_model.live().capture(), &m_model.account().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // A second of the recording moves the bar's time on, and nothing else.
    connect(&m_model.live().clock(), &WorkbenchStateArea::changed, this, &CaptionsPanel::showElapsed);
    connect(&m_session.preferences(), &AppPreferences::changed, this, [this](const QString &key) {
        // The opacity and all-spaces keys change the window itself, not the card. A hidden window
        // can skip them, since setVisible() configures it again at the next opening.
        if ((key == PreferenceKey::captionsPanelOpacity || key == PreferenceKey::captionsPanelOnAllSpaces)
            && isVisible())
            configureWindow();
        if (CaptionStyle::dependsOn(key))
            m_refresh->schedule();
    });
    connect(m_environment, &ViewEnvironment::changed, m_refresh, &RefreshScheduler::schedule);
    // A recording that ended another way takes the question with it: nothing is left to stop.
    connect(&m_model.live().session(), &WorkbenchSessionState::recordingEnded, this,
            [this] { setStopConfirmationPresented(false); });
}

LiveSessionPhase CaptionsPanel::phase() const
{
    return liveSessionPhase(m_model.live().session());
}

// Builds a snapshot of what can be done now; the flags do not follow the model afterwards, so
// refresh() makes a new one and compares it with the last.
WorkbenchCommandActions CaptionsPanel::commandActions()
{
    const LiveSessionPhase current = phase();
    WorkbenchCommandActions actions;
    actions.scopeID = m_commandScopeID;
    // Everything but idle counts as recording. A paused session thus gives isRecording and
    // isPaused true with isFinishing false, and a finishing one gives isRecording and isFinishing
    // true.
    actions.isRecording = current != LiveSessionPhase::idle;
    actions.isFinishing = current == LiveSessionPhase::finishing;
    actions.isPaused = current == LiveSessionPhase::paused;
    // An error counts as modal from the moment the monitor presents it, whether or not its alert
    // has been made yet.
    actions.isModalPresented = stopConfirmation() != nullptr || m_monitor->presentation().has_value();
    if (const std::optional<AccountRestriction> restriction = m_model.account().currentAccountRestriction())
        actions.restrictionHelp = restriction->titleAndReason();
    actions.isCaptionsPanelOpen = true;
    actions.hasWorkbench = false;
    // The actions are copied out to menus and may outlive the window. With a guarded pointer, a
    // call after its destruction does nothing instead of reaching a deleted object.
    const QPointer self(this);
    actions.startRecording = [self] {
        if (self)
            self->startRecording();
    };
    actions.requestStop = [self] {
        if (self)
            self->requestStop();
    };
    actions.togglePause = [self] {
        if (self)
            self->togglePause();
    };
    actions.toggleCaptionsPanel = [self] {
        if (self)
            self->closePanel();
    };
    return actions;
}

void CaptionsPanel::startRecording()
{
    // A copy: bringing up the main window must not pull the opener from under its own call.
    const MainWindowOpener opener = m_mainWindowOpener;
    StartRecordingRoute(m_session).requestFromOutside(opener);
}

void CaptionsPanel::requestStop()
{
    // The callback merely puts up the question. The stop then waits for stopQuestionAnswered(),
    // which calls confirmStop() if the answer is yes.
    StopRecordingRoute(m_model, m_session.preferences()).request([this] { setStopConfirmationPresented(true); });
}

void CaptionsPanel::confirmStop()
{
    StopRecordingRoute::confirm(m_model);
}

void CaptionsPanel::togglePause()
{
    PauseRecordingRoute(m_model).toggle();
}

void CaptionsPanel::togglePin()
{
    m_isPinned = !m_isPinned;
    // A hidden window needs no new level here: its next opening sets the pin again and configures
    // it.
    if (isVisible())
        configureWindow();
    refresh();
}

void CaptionsPanel::closePanel()
{
    hide();
}

void CaptionsPanel::openWithFocusHandBack()
{
    // Read before show(), which may make this panel the active window and lose the answer.
    m_rememberedKeyWindow = QApplication::activeWindow();
    m_openedAt = Clock::now();
    show();
    raise();
    // A panel that is already active gets no further activation event, so the hand-back is settled
    // here. If show() activated it at once, event() has already cleared m_openedAt and this call
    // finds no window.
    if (isActiveWindow())
        handBackFocus();
}

QWidget *CaptionsPanel::mainWindowToRefocus(QWidget *remembered, const QWidget *panel,
                                            std::optional<Clock::time_point> openedAt, Clock::time_point now)
{
    // An activation 1500 ms after the opening passes, and so does one at exactly 2000 ms; at 2001
    // ms the opening is too old and the panel keeps the keyboard.
    if (!openedAt || now - *openedAt > focusHandBackWindow)
        return nullptr;
    // The cast also turns away dialogs and other tool windows: the keyboard goes back to a
    // WorkbenchWindow or nowhere.
    if (!remembered || remembered == panel || !qobject_cast<WorkbenchWindow *>(remembered))
        return nullptr;
    return remembered;
}

void CaptionsPanel::handBackFocus()
{
    // The window is worked out first and the memory cleared next, before any early return, so a
    // later activation by the user is not taken for part of this opening.
    QWidget *window = mainWindowToRefocus(m_rememberedKeyWindow, this, m_openedAt, Clock::now());
    m_rememberedKeyWindow.clear();
    m_openedAt.reset();
    // Activated by a click that is still under way: the user chose the panel.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (window && window->isVisible())
        window->activateWindow();
}

bool CaptionsPanel::event(QEvent *event)
{
    // m_openedAt is set only between openWithFocusHandBack() and its hand-back, so ordinary
    // activations pass by untouched.
    if (event->type() == QEvent::WindowActivate && m_openedAt)
        handBackFocus();
    return QWidget::event(event);
}

void CaptionsPanel::setStopConfirmationPresented(bool presented)
{
    // Asking for the state already shown does nothing. An answer and the end of the recording can
    // therefore both withdraw the question without registering or refreshing twice.
    if (presented == (stopConfirmation() != nullptr))
        return;
    m_stopQuestion->setShown(presented);
    registerStopQuestion(presented);
    refresh();
}

void CaptionsPanel::stopQuestionAnswered(bool stop)
{
    // The question is withdrawn and the session told so before the stop begins, so that the
    // changes a stop brings do not meet a question still registered as open.
    setStopConfirmationPresented(false);
    if (stop)
        confirmStop();
}

void CaptionsPanel::registerStopQuestion(bool asking)
{
    // The window's number, as the main windows and the menus name windows; none before the
    // window has been shown.
    std::optional<int> number;
    // winId() creates the native window when there is none, so the attribute is tested first to
    // keep this call free of that side effect.
    if (testAttribute(Qt::WA_WState_Created))
        number = static_cast<int>(winId());
    m_session.setWindowAsksToStop(number, asking);
}

// Brings the alert in line with the monitor. From message A to B the first block closes A and the
// second opens B; from A to none only the first runs; with A unchanged neither does.
void CaptionsPanel::refreshErrorAlert()
{
    const std::optional<RecordingErrorPresentation> &presentation = m_monitor->presentation();
    if (m_errorAlert && (!presentation || m_errorAlert->message() != presentation->message)) {
        // Withdrawn (a main window shows the banner now) or replaced by another message.
        CaptionsPanelErrorAlert *alert = m_errorAlert;
        m_errorAlert.clear();
        // Closing a dialog emits finished. Without the disconnect, that would run
        // errorAlertFinished() and dismiss the banner as if the user had answered.
        alert->disconnect(this);
        alert->close();
        // Deleted later, not now, because this can be reached from within a signal while the alert
        // is still on the call stack.
        alert->deleteLater();
    }
    if (presentation && !m_errorAlert) {
        auto *alert = new CaptionsPanelErrorAlert(*this, presentation->message);
        m_errorAlert = alert;
        connect(alert, &QDialog::finished, this, &CaptionsPanel::errorAlertFinished);
        alert->placeBeside(*this);
        alert->open();
    }
    m_refresh->schedule();
}

void CaptionsPanel::errorAlertFinished(int result)
{
    CaptionsPanelErrorAlert *alert = m_errorAlert;
    if (!alert)
        return;
    // Cleared before the banner and the presentation change, so a refreshErrorAlert() they set off
    // does not close this alert a second time.
    m_errorAlert.clear();
    alert->deleteLater();
    // The alert is still readable after deleteLater(), which waits for the event loop. Rejecting
    // it skips the settings page, but the banner is dismissed either way.
    if (result == QDialog::Accepted && alert->settingsURL() && m_urlOpener)
        m_urlOpener(*alert->settingsURL());
    m_model.account().dismissBanner();
    m_monitor->setPresentation(std::nullopt);
}

void CaptionsPanel::setVisible(bool visible)
{
    // Every opening starts pinned, with its level set before the window is mapped.
    if (visible && !isVisible()) {
        m_isPinned = true;
        configureWindow();
    }
    QWidget::setVisible(visible);
}

void CaptionsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_isWindowConfigured) {
        m_isWindowConfigured = true;
        // The native window exists by the first show, so its screen signal can be connected here;
        // the flag above keeps later shows from connecting it again.
        if (QWindow *handle = windowHandle())
            connect(handle, &QWindow::screenChanged, this, &CaptionsPanel::configureWindow);
        m_frameKeeper->attach(*this);
    } else {
        // Later openings put the window back through the keeper attached at the first one.
        m_frameKeeper->restoreFrame();
    }
    // The window opens on its first control, named for a screen reader, without a ring.
    giveOpeningFocus(*this);
    // Installing a filter that is already there moves it to the front rather than adding a second,
    // so a show after a spontaneous hide does not double the events.
    qApp->installEventFilter(this);
    m_monitor->start();
    m_refresh->schedule();
    Q_EMIT openChanged(true);
}

void CaptionsPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised. The panel
    // still counts as open then, so the monitor and the filter stay and openChanged is not
    // emitted.
    if (event->spontaneous())
        return;
    m_monitor->stop();
    qApp->removeEventFilter(this);
    registerStopQuestion(false);
    Q_EMIT openChanged(false);
}

bool CaptionsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the panel is the user's choice of it: the keyboard stays, and the click
    // is not lost to a hand-back in the middle of it.
    if (event->type() == QEvent::MouseButtonPress && m_openedAt) {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (widget && widget->window() == this) {
            // Forgetting both values makes a following activation find no opening to hand back
            // from. The press itself goes on to its widget.
            m_rememberedKeyWindow.clear();
            m_openedAt.reset();
        }
    }
    // Any window shown, hidden, minimised, restored, activated, exposed or closed may have
    // uncovered or hidden a main window.
    if (isWindowEvent(event->type())) {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // Child widgets get Show and Hide events too, so the object must be a top-level widget or
        // a QWindow before the monitor looks again.
        if ((widget && widget->isWindow()) || qobject_cast<const QWindow *>(watched))
            m_monitor->windowsChanged();
    }
    return QWidget::eventFilter(watched, event);
}

void CaptionsPanel::configureWindow()
{
    const AppPreferences &preferences = m_session.preferences();
    const FloatingWindowConfigurator::Settings settings{m_isPinned, preferences.captionsPanelOnAllSpaces(),
                                                        preferences.captionsPanelOpacity()};
    // The largest size follows the screen the window is on.
    const std::optional<QRect> available =
        screen() ? std::optional<QRect>(screen()->availableGeometry()) : std::nullopt;
    // Nothing is applied when both the settings and the screen area match the last time. Moving to
    // a screen with the same available area is skipped; a new opacity, pin or area is not.
    if (m_applied == settings && m_appliedScreen == available)
        return;
    FloatingWindowConfigurator::configure(*this, settings);
    m_applied = settings;
    m_appliedScreen = available;
}

void CaptionsPanel::refreshNow()
{
    m_refresh->flush();
}

void CaptionsPanel::showElapsed()
{
    // Worded as CaptionsPanelControls words them, for the phase the card shows: a change of
    // phase refreshes the whole card anyway.
    const qint64 elapsedMs = m_model.live().clock().elapsedMs.get();
    // Kept in step with the bar, so shownState() reports the time on display even when no full
    // refresh has run since.
    m_shownState.elapsedMs = elapsedMs;
    m_content->bar()->setElapsed(captionTimestampText(elapsedMs),
                                 elapsedTimeAccessibilityLabel(elapsedMs, m_shownState.phase));
}

void CaptionsPanel::refresh()
{
    const WorkbenchSessionState &live = m_model.live().session();
    const bool isRecording = live.isRecording.get();

    CaptionsPanelState state;
    state.phase = phase();
    // A hidden window shows no rows and follows none: its stage has nothing to redraw.
    CaptionRowModel *rows = nullptr;
    // Without a recording or a visible window, rows stays null and pairs empty, and the content is
    // handed that null in place of a model to follow.
    if (isRecording && isVisible()) {
        rows = &m_model.live().liveCaptionRows();
        state.pairs = rows->rows();
    }
    state.sourceLanguage = m_model.live().capture().sourceLanguage.get();
    state.targetLanguage = m_model.live().capture().selectedOutput.get();
    state.audioSourceName = m_model.live().audioSourceName();
    state.elapsedMs = m_model.live().clock().elapsedMs.get();
    if (const std::optional<AccountRestriction> restriction = m_model.account().currentAccountRestriction())
        state.restrictionHelp = restriction->titleAndReason();
    state.style = CaptionStyle::fromPreferences(m_session.preferences());
    // The wish to be pinned is true from construction, but it is shown as a fact only once the
    // window has been configured by a first show.
    state.isPinned = m_isPinned && m_isWindowConfigured;
    state.canPin = m_isWindowConfigured;

    const WorkbenchCommandActions actions = commandActions();
    m_content->setState(state, CaptionsPanelControls::make(state, actions), rows);
    // Stored before the signal below, so a slot that reads shownState() finds the state the card
    // has just been given.
    m_shownState = state;
    // m_lastActions starts empty, so the first refresh counts as a change; after that, listeners
    // hear only of actions that differ from the last ones.
    if (m_lastActions != actions) {
        m_lastActions = actions;
        Q_EMIT commandActionsChanged();
    }
}
