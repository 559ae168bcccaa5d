#include "workbench/WorkbenchView.h"

#include "api/ClientUpdateGate.h"
#include "app/AppSession.h"
#include "audio/MicrophoneStartFailureSheet.h"
#include "auth/AccountRestrictionSheet.h"
#include "auth/CognitoAuthManager.h"
#include "auth/EmailSignInFlowStore.h"
#include "auth/SessionConflictSheet.h"
#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "kit/KeyboardFocus.h"
#include "kit/ViewEnvironment.h"
#include "settings/AppPreferences.h"
#include "shell/LiveSessionPhase.h"
#include "shell/MainWindowBannerColumn.h"
#include "shell/MainWindowNumberReader.h"
#include "shell/MainWindowPrimaryItems.h"
#include "shell/MainWindowRecordingControls.h"
#include "shell/MainWindowToolbar.h"
#include "shell/StopRecordingConfirmation.h"
#include "shell/WorkbenchShellFrame.h"
#include "workbench/MainWindowNavigation.h"
#include "workbench/MainWindowShellObservers.h"
#include "workbench/SignInPromptCard.h"
#include "workbench/UpdateRequiredOverlay.h"
#include "workbench/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <QCoroTask>

namespace {

// Acknowledging a ban or a revocation: a running recording is stopped and kept first, then
// the account is signed out and the model switches to the signed-out workspace.
QCoro::Task<void> stopThenSignOut(QPointer<AppSession> session)
{
    if (session && session->model().session().isRecording.get())
        co_await session->model().stopLiveSession();
    if (session)
        session->signOut();
}

} // namespace

WorkbenchView::WorkbenchView(AppSession &session, DesktopAppearance &desktop, QWidget *parent)
    : WorkbenchView(session, desktop, ClientUpdateGate::shared(), parent)
{
}

WorkbenchView::WorkbenchView(AppSession &session, DesktopAppearance &desktop, ClientUpdateGate &updateGate,
                             QWidget *parent)
    : WorkbenchWindow(parent)
    , m_session(session)
    , m_updateGate(updateGate)
    , m_environment(std::make_unique<ViewEnvironment>(desktop))
    , m_emailSignInFlows(std::make_unique<EmailSignInFlowStore>())
    , m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    m_signInCardFactory = [](WorkbenchView &window, QWidget *parent) -> QWidget * {
        return new SignInPromptCard(window, parent);
    };
    setWindowTitle(QStringLiteral("Voxtide"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    m_environment->install(this);
    m_navigation = new MainWindowNavigation(model().library(), this);
    new MainWindowShellObservers(model(), *m_navigation, this);
    build();
    connectModel();
    m_lastRecording = model().session().isRecording.get();
    m_lastInputKind = model().capture().inputKind.get();
    refresh();

    auto *reload = new QTimer(this);
    reload->setInterval(periodicReloadIntervalMs);
    connect(reload, &QTimer::timeout, this, &WorkbenchView::periodicReload);
    reload->start();
    (void)initialLoad();
}

WorkbenchView::~WorkbenchView()
{
    if (m_registeredAsAskingToStop)
        m_session.setWindowAsksToStop(m_registeredAsAskingToStop, false);
    // The dialogs and cards read the environment until they are gone.
    delete m_restrictionSheet;
    delete m_conflictSheet;
    delete m_microphoneSheet;
    delete m_stopConfirmation;
    delete m_signInSheet;
    delete m_updateOverlay;
    delete m_numberReader;
    delete takeCentralWidget();
    removeToolBar(m_toolbar);
    delete m_toolbar;
}

WorkbenchModel &WorkbenchView::model()
{
    return m_session.model();
}

void WorkbenchView::build()
{
    m_bannerColumn = new MainWindowBannerColumn(model().banner(), model().library());
    connect(m_bannerColumn, &MainWindowBannerColumn::openURLRequested, this, [this](const QUrl &url) {
        if (m_urlOpener)
            m_urlOpener(url);
    });
    m_frame = new WorkbenchShellFrame(m_bannerColumn);
    setCentralWidget(m_frame);
    m_livePage = new LivePage(*this, *installCaptionFindBar(*this));
    setRoutePage(MacRoute::Kind::live, m_livePage);

    m_toolbar = new MainWindowToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setRecordingControls(new MainWindowRecordingControls(*this));
    setPrimaryToolbarItems(new MainWindowPrimaryItems(*this));
    setContextMenuPolicy(Qt::NoContextMenu);

    m_numberReader = new MainWindowNumberReader(
        [this](std::optional<qint64> number) {
            if (m_windowNumber == number)
                return;
            m_windowNumber = number;
            Q_EMIT windowNumberChanged(number);
            registerStopConfirmation();
            takePendingPresentation();
        },
        this);

    m_restrictionSheet = new AccountRestrictionSheet(*this, this);
    connect(m_restrictionSheet, &AccountRestrictionSheet::okRequested, this, &WorkbenchView::acknowledgeRestriction);

    m_conflictSheet = new SessionConflictSheet(*this, this);
    connect(m_conflictSheet, &SessionConflictSheet::stopRequested, this,
            [this] { m_session.stopOtherSessionAndStartHere(); });
    connect(m_conflictSheet, &SessionConflictSheet::dismissRequested, this,
            [this] { model().dismissSessionConflict(); });

    m_microphoneSheet = new MicrophoneStartFailureSheet(*this, this);
    connect(m_microphoneSheet, &MicrophoneStartFailureSheet::dismissRequested, this,
            [this] { model().session().microphoneFailure.set(std::nullopt); });
}

void WorkbenchView::connectModel()
{
    WorkbenchModel &m = model();
    // The areas the window itself reads: the live session (phase, cards, the stop
    // route), the account (restriction card), the library and notes (the modal reading).
    for (WorkbenchStateArea *area : std::initializer_list<WorkbenchStateArea *>{
             &m.session(), &m.account(), &m.library(), &m.notes()})
        connect(area, &WorkbenchStateArea::changed, this, &WorkbenchView::scheduleRefresh);
    connect(m_navigation, &MainWindowNavigation::changed, this, &WorkbenchView::scheduleRefresh);
    // The follow flags decide whether "jump to the latest caption" applies.
    connect(this, &WorkbenchView::captionViewStateChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_updateGate, &ClientUpdateGate::requiredChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_session.auth(), &CognitoAuthManager::accessTokenChanged, this, &WorkbenchView::accessTokenChanged);
    connect(&m_session.auth(), &CognitoAuthManager::stateChanged, this, &WorkbenchView::authStateChanged);
    connect(&m_session.auth(), &CognitoAuthManager::signInProgressChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m.capture(), &WorkbenchStateArea::changed, this, &WorkbenchView::captureChanged);
    connect(&m_session, &AppSession::pendingPresentationChanged, this, &WorkbenchView::takePendingPresentation);
    connect(&m_session, &AppSession::accessTokenApplied, this, &WorkbenchView::scheduleRefresh);
}

QCoro::Task<void> WorkbenchView::initialLoad()
{
    QPointer self(this);
    // Restores the stored sign-in and applies it to the model before anything loads; a
    // bootstrap already started by the application is the same work.
    co_await m_session.bootstrap();
    if (!self)
        co_return;
    loadSelectedNoteDraft();
    m_hasCompletedInitialLoad = true;
    Q_EMIT initialLoadCompleted();
}

void WorkbenchView::periodicReload()
{
    // The model decides how much of a periodic reload runs; a tick never waits for one.
    if (m_hasCompletedInitialLoad && isActiveWindow())
        (void)model().reloadRecordings(true);
}

bool WorkbenchView::event(QEvent *event)
{
    // Coming back to the window reloads at once; the periodic reload goes on from there.
    if (event->type() == QEvent::WindowActivate && m_hasCompletedInitialLoad)
        (void)model().reloadRecordings(false);
    return QMainWindow::event(event);
}

void WorkbenchView::captureChanged()
{
    // The area announces a change of any of its values; only the input kind counts here.
    const AudioInputKind kind = model().capture().inputKind.get();
    if (m_lastInputKind == kind)
        return;
    m_lastInputKind = kind;
    if (kind == AudioInputKind::microphone)
        model().bannerSink().report(std::nullopt);
    else
        (void)model().refreshScreenAudioTargets();
}

void WorkbenchView::focusLiveCaptions()
{
    // The live page has built its stage by now (it refreshes on the same change).
    const auto *page = qobject_cast<LivePage *>(m_livePage.data());
    if (page == nullptr || !page->stage()->isVisible())
        return;
    if (auto *list = page->stage()->findChild<QWidget *>(QStringLiteral("caption-stage-list")))
        list->setFocus(Qt::OtherFocusReason);
}

void WorkbenchView::refreshNow()
{
    m_bannerColumn->refresh();
    refresh();
}

void WorkbenchView::refresh()
{
    const WorkbenchSessionState &live = model().session();

    m_frame->showNavigation(m_navigation->navigation());

    // A recording that ended closes its stop question: there is nothing left to stop.
    const bool isRecording = live.isRecording.get();
    if (m_lastRecording && !isRecording && m_presentations.isStopConfirmationPresented)
        m_presentations.isStopConfirmationPresented = false;
    // A new session's captions start out following the newest line, and on the live page
    // they take the focus, so that a screen reader reads them as they come.
    if (!m_lastRecording && isRecording) {
        setSourceCaptionFollowing(true);
        if (m_navigation->navigation().isShowingLivePage())
            QMetaObject::invokeMethod(this, &WorkbenchView::focusLiveCaptions, Qt::QueuedConnection);
    }
    // An ended session leaves nothing to find on the live page (or under a note); a
    // recording's page keeps its search.
    if (m_lastRecording && !isRecording && m_isCaptionFindPresented) {
        const QList<MacDetail> &path = m_navigation->navigation().path;
        if (path.empty() || path.back().kind == MacDetail::Kind::note)
            closeCaptionFind();
    }
    m_lastRecording = isRecording;
    startAfterSignInIfDue();

    refreshPresentations();

    // The menus follow the value only when what it says changed, not when its closures did.
    WorkbenchCommandActions actions = macCommandActions();
    if (m_lastCommandActions != actions) {
        m_lastCommandActions = std::move(actions);
        Q_EMIT commandActionsChanged();
    }
}

void WorkbenchView::refreshPresentations()
{
    // Sheets and cards open over the window once it is on screen, not on their own before.
    if (isVisible()) {
        refreshSignInSheet();
        refreshStopConfirmation();
        refreshRestrictionCard();
        refreshConflictCard();
        refreshMicrophoneCard();
        refreshUpdateOverlay();
        refreshAppleSignInProgressCard();
    }

    const bool modal = isModalPresented();
    if (modal != m_lastModal) {
        m_lastModal = modal;
        Q_EMIT modalPresentedChanged(modal);
    }
}

// --- frame slots ---------------------------------------------------------------------

void WorkbenchView::setRoutePage(MacRoute::Kind route, QWidget *page)
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::route;
    key.route = route;
    m_frame->setPage(key, page);
}

void WorkbenchView::setDetailPage(MacDetail::Kind kind, QWidget *page)
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::detail;
    key.detail = kind;
    m_frame->setPage(key, page);
}

void WorkbenchView::setSearchPage(QWidget *page)
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::search;
    m_frame->setPage(key, page);
}

void WorkbenchView::setSidebar(QWidget *sidebar)
{
    m_frame->setSidebar(sidebar);
}

void WorkbenchView::setInspector(QWidget *inspector)
{
    m_frame->setInspector(inspector);
}

void WorkbenchView::setRecordingControls(QWidget *controls)
{
    m_toolbar->setLeadingGroup(controls);
}

void WorkbenchView::setPrimaryToolbarItems(QWidget *items)
{
    m_toolbar->setTrailingGroup(items);
}

QWidget *WorkbenchView::currentPage() const
{
    return m_frame->currentPage();
}

void WorkbenchView::setURLOpener(URLOpener opener)
{
    m_urlOpener = std::move(opener);
}

// --- presentations -------------------------------------------------------------------

void WorkbenchView::setPresentations(MainWindowPresentations presentations)
{
    if (m_presentations == presentations)
        return;
    m_presentations = presentations;
    registerStopConfirmation();
    scheduleRefresh();
}

bool WorkbenchView::isModalPresented() const
{
    const WorkbenchModel &m = m_session.model();
    const MainWindowModalInputs inputs{m.library().supportsContainerTrash.get(), m.notes().needsCourseChoice.get(),
                                       m.session().isRecording.get(),
                                       m.session().microphoneFailure.get().has_value()};
    return ::isModalPresented(m_presentations, inputs);
}

void WorkbenchView::refreshRestrictionCard()
{
    // Held back while anything modal is up, and shown again once the last of it has gone.
    const AccountRestrictionState &restrictions = model().account().accountRestrictions.get();
    m_restrictionSheet->setRestriction(isModalPresented() ? std::nullopt : restrictions.alert());
}

void WorkbenchView::refreshConflictCard()
{
    const WorkbenchSessionState &live = model().session();
    m_conflictSheet->setConflict(live.sessionConflict.get(), live.isResolvingSessionConflict.get());
}

void WorkbenchView::refreshMicrophoneCard()
{
    m_microphoneSheet->setFailure(model().session().microphoneFailure.get());
}

void WorkbenchView::refreshUpdateOverlay()
{
    const std::optional<ClientUpdateRequired> &required = m_updateGate.required();
    if (!required) {
        delete m_updateOverlay;
        return;
    }
    if (!m_updateOverlay)
        m_updateOverlay = new UpdateRequiredOverlay(this);
    static_cast<UpdateRequiredOverlay *>(m_updateOverlay.data())->setRequired(*required);
    m_updateOverlay->setGeometry(rect());
    m_updateOverlay->raise();
    m_updateOverlay->show();
}

void WorkbenchView::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_updateOverlay)
        m_updateOverlay->setGeometry(rect());
    if (m_appleSignInCard)
        m_appleSignInCard->place();
}

void WorkbenchView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window that opens has no control in focus: otherwise the activation hands the
    // first one in the tab chain (the toolbar's Start) a focus ring nobody asked for. The
    // frame holds the focus until the user clicks or tabs to a control.
    holdOpeningFocus(*this, *m_frame);
    scheduleRefresh();
}

void WorkbenchView::acknowledgeRestriction()
{
    // The alert is taken in one change of the model's state, and only then acted on.
    bool signsOut = false;
    bool hadAlert = false;
    model().account().accountRestrictions.modify([&](AccountRestrictionState &state) {
        signsOut = state.alertSignsOut();
        hadAlert = state.takeAlert().has_value();
    });
    if (hadAlert && signsOut)
        (void)stopThenSignOut(QPointer<AppSession>(&m_session));
}

// --- stop ----------------------------------------------------------------------------

void WorkbenchView::requestStop()
{
    switch (::liveSessionPhase(model().session())) {
    case LiveSessionPhase::capturing:
    case LiveSessionPhase::paused:
    case LiveSessionPhase::reconnecting:
        break;
    case LiveSessionPhase::idle:
    case LiveSessionPhase::finishing:
        return;
    }
    if (m_session.preferences().confirmsBeforeStopping())
        setStopConfirmationPresented(true);
    else
        (void)model().stopLiveSession();
}

void WorkbenchView::confirmStopRecording()
{
    if (model().session().hasRecordingToStop())
        (void)model().stopLiveSession();
}

void WorkbenchView::setStopConfirmationPresented(bool presented)
{
    MainWindowPresentations presentations = m_presentations;
    presentations.isStopConfirmationPresented = presented;
    setPresentations(presentations);
    refresh();
}

void WorkbenchView::refreshStopConfirmation()
{
    if (!m_presentations.isStopConfirmationPresented) {
        if (m_stopConfirmation) {
            QDialog *dialog = m_stopConfirmation;
            m_stopConfirmation = nullptr;
            dialog->disconnect(this);
            dialog->deleteLater();
        }
        return;
    }
    if (m_stopConfirmation)
        return;
    auto *dialog = new StopRecordingConfirmation(*this);
    connect(dialog, &QDialog::finished, this,
            [this](int result) { stopConfirmationAnswered(result == QDialog::Accepted); });
    m_stopConfirmation = dialog;
    dialog->show();
}

void WorkbenchView::stopConfirmationAnswered(bool stop)
{
    setStopConfirmationPresented(false);
    if (stop)
        confirmStopRecording();
}
