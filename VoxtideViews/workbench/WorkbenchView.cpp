/*
 * Assembles the main window and keeps it in step with the application's state. The constructor
 * creates the navigator and the flow, builds the pages, bars, sheets and presenters, connects the
 * signals, refreshes once and only then starts the flow. From then on changes in the model, the
 * account, the navigation or the flow ask for a refresh, which reads the state afresh, shows the
 * right page, updates sheets and cards while the window is visible, and announces changed menu
 * actions or modality. User choices travel the other way, into the flow or the model.
 */
#include "workbench/WorkbenchView.h"

#include "account/AccountSheetsPresenter.h"
#include "api/ClientUpdateGate.h"
#include "app/AppSession.h"
#include "app/AppUpdater.h"
#include "audio/MicrophoneStartFailureSheet.h"
#include "auth/AccountRestrictionSheet.h"
#include "auth/EmailSignInFlowStore.h"
#include "auth/HostedAuthManager.h"
#include "auth/SessionConflictSheet.h"
#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "captions/RecordingChapters.h"
#include "insights/InsightMarkdown.h"
#include "insights/RecordingInsightsPanel.h"
#include "insights/RecordingInspectorHost.h"
#include "insights/RecordingOutlineView.h"
#include "insights/WorkbenchInspector.h"
#include "notes/NoteHistoryPanel.h"
#include "kit/KeyboardFocus.h"
#include "kit/ViewEnvironment.h"
#include "model/AppDistribution.h"
#include "library/CourseChoicePresentation.h"
#include "library/LibraryPresenter.h"
#include "library/LibraryRowActions.h"
#include "library/LibraryRoutePage.h"
#include "library/RecentlyDeletedActions.h"
#include "library/RecentlyDeletedPage.h"
#include "library/LibrarySearchPage.h"
#include "sidebar/SidebarColumn.h"
#include "sidebar/SidebarListView.h"
#include "notes/NoteConflictReviewSheet.h"
#include "notes/NotePage.h"
#include "notes/RichNoteEditorValues.h"
#include "recordings/RecordingDetailPage.h"
#include "recordings/RecordingTimestampLinks.h"
#include "settings/AppPreferences.h"
#include "shell/CourseSheetsFlow.h"
#include "shell/LibraryItemConfirmations.h"
#include "shell/LiveSessionPhase.h"
#include "shell/MainWindowNumberReader.h"
#include "shell/SidebarAccountCard.h"
#include "shell/StopRecordingConfirmation.h"
#include "shell/StopRecordingQuestion.h"
#include "shell/WorkbenchBannerColumn.h"
#include "shell/WorkbenchPrimaryItems.h"
#include "shell/WorkbenchRecordingControls.h"
#include "shell/WorkbenchShellFrame.h"
#include "shell/WorkbenchToolbar.h"
#include "workbench/QuickNoteDrafts.h"
#include "workbench/SignInPromptCard.h"
#include "workbench/UpdateRequiredOverlay.h"
#include "workbench/WorkbenchFocusKeeper.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchShellObservers.h"
#include "workspace/FileSharing.h"
#include "workspace/WorkbenchLog.h"

#include <QDesktopServices>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <QCoroTask>

namespace {

// Builds the key under which the frame files a route's page. Only kind and route are set and the
// detail field keeps its default, so registering a page, registering a factory and looking a page
// up have to go through the same helper to agree.
WorkbenchShellFrame::PageKey routeKey(WorkbenchRoute::Kind route)
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::route;
    key.route = route;
    return key;
}

WorkbenchShellFrame::PageKey detailKey(WorkbenchDetail::Kind kind)
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::detail;
    key.detail = kind;
    return key;
}

// There is one search page, so the kind alone identifies it.
WorkbenchShellFrame::PageKey searchKey()
{
    WorkbenchShellFrame::PageKey key;
    key.kind = WorkbenchShellFrame::PageKey::Kind::search;
    return key;
}

} // namespace

// Uses the shared update gate; the constructor below takes the gate as an argument and does all
// the work.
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
    , m_urlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    m_signInCardFactory = [](WorkbenchView &window, QWidget *parent) -> QWidget * {
        return new SignInPromptCard(window, parent);
    };
    setWindowTitle(QStringLiteral("Voxtide"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    // Installed before build(), so the widgets created there find the environment on their window
    // from the start.
    m_environment->install(this);
    // The flow is built on the navigator, so the navigator comes first. It also outlasts the flow:
    // Qt deletes a window's child objects only after the window's own members are gone.
    m_navigation = new WorkbenchNavigator(model().library().state(), this);
    m_flow = std::make_unique<WorkbenchFlow>(session, *m_navigation);
    m_quickNoteDrafts = std::make_unique<QuickNoteDrafts>(session.model());
    // The quick notes' time links: stamps written while recording, their names, and
    // following them where the panel is.
    m_quickNoteDrafts->setRecordingStamp([](const QString &recordingID, qint64 ms) {
        return RichNoteStamp{timestampBracketLabel(ms), recordingTimestampLink(recordingID, ms)};
    });
    m_quickNoteDrafts->setRecordingLinkName(
        [](const QUrl &url) { return timestampLinkLabel(url.toString(QUrl::FullyEncoded)); });
    m_quickNoteDrafts->setFollowRecordingLink([this](const QUrl &url, const QString &recordingID, bool isLive) {
        return m_flow && m_flow->followQuickNoteLink(url, recordingID, isLive);
    });
    // Handed over as a question, not a value, so the flow learns whether the window is active at
    // the moment it asks.
    m_flow->setActiveWindowCheck([this] { return isActiveWindow(); });
    // No pointer is kept: the window is the parent and deletes the observers with itself.
    new WorkbenchShellObservers(model(), *m_navigation, this);
    build();
    connectModel();
    connectFlow();
    // The window is not visible yet, so this picks the page and the menu actions but opens no
    // sheets. The flow starts last, so that whatever it signals finds the widgets built and the
    // connections made.
    refresh();
    m_flow->start();
}

QStringList WorkbenchView::firstFrameSymbols()
{
    return {
        QStringLiteral("waveform"),
        QStringLiteral("waveform.circle"),
        QStringLiteral("book.closed"),
        QStringLiteral("trash"),
        QStringLiteral("questionmark.bubble"),
        QStringLiteral("person.crop.circle"),
        QStringLiteral("checkmark.circle"),
        QStringLiteral("plus"),
        QStringLiteral("sparkles"),
        QStringLiteral("record.circle"),
        QStringLiteral("pip"),
        QStringLiteral("sidebar.trailing"),
        // The audio source's button shows the kind the student chose last.
        QStringLiteral("mic"),
        QStringLiteral("speaker.wave.2"),
        QStringLiteral("rectangle.on.rectangle"),
    };
}

WorkbenchView::~WorkbenchView()
{
    // The widgets going below may still forward to the flow, but it announces nothing more
    // to a window being taken apart. It goes last, withdrawing the window's stop question.
    m_flow->disconnect(this);
    // Goes before the pages. Deleting a focused widget moves the focus, and the keeper listens to
    // the focus changes of the whole application and asks the frame about them.
    delete m_focusKeeper;
    // The dialogs and cards read the environment until they are gone.
    delete m_restrictionSheet;
    delete m_conflictSheet;
    delete m_noteConflictSheet.data();
    delete m_microphoneSheet;
    // These and the course choice were built with a reference to the library presenter, so both go
    // before it.
    delete m_recentlyDeletedActions;
    delete m_courseChoice;
    delete m_libraryPresenter;
    delete m_rowActions;
    delete m_stopQuestion->dialog();
    delete m_signInSheet;
    delete m_updateOverlay;
    delete m_numberReader;
    // takeCentralWidget hands the frame and its pages over to the caller. Left to Qt, they would
    // be deleted only after the window's members, the environment among them, and could reach for
    // what no longer exists.
    delete takeCentralWidget();
    // Taken out and deleted here for the same reason as the central widget.
    removeToolBar(m_toolbar);
    delete m_toolbar;
}

WorkbenchModel &WorkbenchView::model()
{
    return m_session.model();
}

// Creates the parts in the order in which they need one another: the banner column before the
// frame, the frame before the focus keeper, the library presenter before the deletion actions and
// the course choice, and the item confirmations before the row actions. Moving a block up can hand
// a null pointer to a later constructor.
void WorkbenchView::build()
{
    m_bannerColumn = new WorkbenchBannerColumn(model().account(), model().library().state(),
                                               [this] { model().library().dismissLibraryNotice(); });
    connect(m_bannerColumn, &WorkbenchBannerColumn::openURLRequested, this, [this](const QUrl &url) {
        if (m_urlOpener)
            m_urlOpener(url);
    });
    connect(m_bannerColumn, &WorkbenchBannerColumn::signInRequested, this,
            [this] { presentSignIn(SignInReason::account); });
    m_frame = new WorkbenchShellFrame(m_bannerColumn);
    setCentralWidget(m_frame);
    m_focusKeeper = new WorkbenchFocusKeeper(*this, *m_frame);
    installCaptionFindBar(*this);
    m_livePage = new LivePage(*this);
    setRoutePage(WorkbenchRoute::Kind::live, m_livePage);
    // The pages the window opens without are made when first shown.
    for (const WorkbenchRoute::Kind route : {WorkbenchRoute::Kind::allRecordings, WorkbenchRoute::Kind::allNotes})
        m_frame->setPageFactory(routeKey(route), [this, route] { return new LibraryRoutePage(route, *this); });
    // Unlike the two library lists above, the course page also gets a callback that selects the
    // course for new notes. The notebook is optional: without one only the course is named.
    m_frame->setPageFactory(routeKey(WorkbenchRoute::Kind::course), [this] {
        auto *coursePage = new LibraryRoutePage(WorkbenchRoute::Kind::course, *this);
        coursePage->setCourseForNewNotes([this](QString courseSpaceID, std::optional<QString> notebookID) {
            return model().library().selectCourseForNewNotes(std::move(courseSpaceID), std::move(notebookID));
        });
        return coursePage;
    });
    m_frame->setPageFactory(searchKey(), [this] { return new LibrarySearchPage(*this); });
    m_frame->setPageFactory(detailKey(WorkbenchDetail::Kind::note), [this] { return new NotePage(*this); });
    m_frame->setPageFactory(detailKey(WorkbenchDetail::Kind::recording),
                            [this] { return new RecordingDetailPage(*this); });
    auto *inspector = new WorkbenchInspector(model(), *m_navigation);
    inspector->setChapterJump([this](const QString &recordingID, const RecordingChapter &chapter) {
        m_flow->jumpToChapter(recordingID, chapter);
    });
    inspector->setLiveOutlineJump([this](const LiveOutlinePoint &point) { m_flow->jumpToLiveOutlinePoint(point); });
    inspector->setUpNoteHistory([this](NoteHistoryPanel &history) {
        // Works on a fresh copy of the note presentations and clears a single flag, so whatever
        // else they hold stays as it is.
        history.setOnRestored([this] {
            WorkbenchNotePresentations next = notePresentations();
            next.isNoteHistoryPresented = false;
            setNotePresentations(std::move(next));
        });
    });
    // A recording's insights panel: its saved outline, whose points jump as a note's link to
    // their moment does, and the summary's copy text.
    inspector->setUpRecording([this](RecordingInspectorHost &recording) {
        RecordingInsightsPanel &insights = recording.panel();
        auto *savedOutline = new RecordingOutlineView(model().playback());
        insights.setOutlineView(savedOutline,
                                [this, savedOutline](const LiveOutline &outline, const QString &recordingID) {
                                    savedOutline->setOutline(outline, recordingID);
                                    // Set again with each outline, because the closure carries the
                                    // recording's ID by value. A jump then goes to the recording
                                    // the shown points belong to, even after the panel has moved
                                    // from one recording to another.
                                    savedOutline->setOnJump([this, recordingID](const LiveOutlinePoint &point) {
                                        m_flow->jumpToRecordingOutlinePoint(recordingID, point);
                                    });
                                });
        insights.setSummaryMarkdown([](const RecordingInsightResult &result) { return summaryMarkdown(result, 1); });
    });
    setInspector(inspector);
    m_sidebarColumn = new SidebarColumn(*this);
    m_sidebarColumn->setAccountCard(new SidebarAccountCard(*this));
    // The member is assigned before this call on purpose: setSidebar clears m_sidebarColumn when
    // it is given any other widget, and the connections at the end of build() still need it.
    setSidebar(m_sidebarColumn);

    m_toolbar = new WorkbenchToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setRecordingControls(new WorkbenchRecordingControls(*this));
    setPrimaryToolbarItems(new WorkbenchPrimaryItems(*this));
    // Without this QMainWindow offers its own menu on a right click, from which the toolbar could
    // be switched off.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_numberReader = new MainWindowNumberReader(
        [this](std::optional<qint64> number) { m_flow->setWindowNumber(number); }, this);

    m_stopQuestion = new StopRecordingQuestion(*this, [this](bool stop) { stopConfirmationAnswered(stop); });

    m_restrictionSheet = new AccountRestrictionSheet(*this, this);
    connect(m_restrictionSheet, &AccountRestrictionSheet::okRequested, m_flow.get(),
            &WorkbenchFlow::acknowledgeRestriction);

    m_conflictSheet = new SessionConflictSheet(*this, this);
    connect(m_conflictSheet, &SessionConflictSheet::stopRequested, this,
            [this] { m_session.stopOtherSessionAndStartHere(); });
    connect(m_conflictSheet, &SessionConflictSheet::dismissRequested, this,
            [this] { model().live().dismissSessionConflict(); });

    m_microphoneSheet = new MicrophoneStartFailureSheet(*this, this);
    connect(m_microphoneSheet, &MicrophoneStartFailureSheet::dismissRequested, this,
            [this] { model().live().dismissMicrophoneFailure(); });

    m_libraryPresenter = new LibraryPresenter(model(), m_flow->courseSheets(), *this);
    // The presenter gets a getter and a setter instead of a copy, so it reads the presentations as
    // they are when it asks and writes back through the window.
    m_accountSheets = new AccountSheetsPresenter(
        *this, model().account(), m_flow->accountDeletion(), [this]() -> const WorkbenchPresentations & {
            return presentations();
        },
        [this](WorkbenchPresentations next) { setPresentations(next); });
    // Starts from the current presentations and sets only the two flags this presenter answers
    // for. Building a fresh value here would reset the flags of the other presenters. Each flag
    // just says whether a request is pending: a restore request that holds a value gives true, an
    // empty one false.
    connect(m_libraryPresenter, &LibraryPresenter::presentationsChanged, this, [this] {
        WorkbenchPresentations presentations = this->presentations();
        presentations.libraryRestoreRequest = m_libraryPresenter->restoreRequest().has_value();
        presentations.libraryParentRestorePrompt = m_libraryPresenter->parentRestorePrompt().has_value();
        setPresentations(presentations);
    });
    m_recentlyDeletedActions = new RecentlyDeletedActions(model(), *m_libraryPresenter, *this);
    // The same pattern as for the library presenter, for the two permanent deletions that wait for
    // an answer.
    connect(m_recentlyDeletedActions, &RecentlyDeletedActions::presentationsChanged, this, [this] {
        WorkbenchPresentations presentations = this->presentations();
        presentations.libraryPendingPermanentDeletion = m_recentlyDeletedActions->pendingPermanentDeletion().has_value();
        presentations.notePendingPermanentDeletion = m_recentlyDeletedActions->notePendingPermanentDeletion().has_value();
        setPresentations(presentations);
    });
    RecentlyDeletedActions *trashActions = m_recentlyDeletedActions;
    // Registered here and not with the other factories above, because the page hands its row
    // actions to an object that needs the library presenter first.
    m_frame->setPageFactory(routeKey(WorkbenchRoute::Kind::recentlyDeleted), [this, trashActions] {
        return new RecentlyDeletedPage(*this, [trashActions](const TrashedRowAction &action, const LibraryTrashedItem &item) {
            trashActions->perform(action, item);
        });
    });
    m_courseChoice = new CourseChoicePresentation(model(), *m_flow, *m_libraryPresenter, *this);
    m_itemConfirmations = new LibraryItemConfirmations(model(), this);
    m_rowActions = new LibraryRowActions(model(), *m_itemConfirmations, *this);
    // Again only the two flags of this source are replaced: a recording and a note that wait for
    // their deletion to be confirmed.
    connect(m_itemConfirmations, &LibraryItemConfirmations::changed, this, [this] {
        WorkbenchPresentations presentations = this->presentations();
        presentations.recordingPendingDeletion = m_itemConfirmations->recordingPendingDeletion().has_value();
        presentations.notePendingDeletion = m_itemConfirmations->notePendingDeletion().has_value();
        setPresentations(presentations);
    });
    CourseSheetsFlow &courseSheets = m_flow->courseSheets();
    connect(m_sidebarColumn, &SidebarColumn::newCourseRequested, &courseSheets, &CourseSheetsFlow::openNewCourse);
    connect(m_sidebarColumn, &SidebarColumn::newNotebookRequested, &courseSheets, &CourseSheetsFlow::openNewNotebook);
    connect(m_sidebarColumn, &SidebarColumn::containerDeletionRequested, &courseSheets,
            &CourseSheetsFlow::presentContainerDeletion);
    connect(m_sidebarColumn, &SidebarColumn::conflictReviewRequested, this,
            &WorkbenchView::reviewFirstNoteConflict);
    // Does nothing until a window opener has been set.
    connect(m_sidebarColumn, &SidebarColumn::supportRequested, this, [this] {
        if (m_windowOpener)
            m_windowOpener(QStringLiteral("support"));
    });
}

// Connects the sources of state to the refresh. The signals carry no details that are used here,
// since refresh() reads the state again in full; a new kind of state that the window shows needs a
// connection here, or the window goes on showing the old value until something else changes.
void WorkbenchView::connectModel()
{
    WorkbenchModel &m = model();
    // The areas the window itself reads: the live session (phase, cards, the stop
    // route), the account (restriction card), the library and notes (the modal reading).
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &m.live().session(), &m.account().state(), &m.library().state(), &m.notes().state()})
        connect(area, &WorkbenchStateArea::changed, this, &WorkbenchView::scheduleRefresh);
    connect(m_navigation, &WorkbenchNavigator::changed, this, &WorkbenchView::scheduleRefresh);
    // The follow flags decide whether "jump to the latest caption" applies.
    connect(this, &WorkbenchView::captionViewStateChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_updateGate, &ClientUpdateGate::requiredChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_session.auth(), &HostedAuthManager::accessTokenChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_session.auth(), &HostedAuthManager::stateChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_session.auth(), &HostedAuthManager::signInProgressChanged, this, &WorkbenchView::scheduleRefresh);
    connect(&m_session, &AppSession::accessTokenApplied, this, &WorkbenchView::scheduleRefresh);
}

// The flow's signals are treated in three ways: its general change asks for a refresh, several
// others are passed on as the window's own signals so that the views need not know the flow, and
// the requests at the end make the window act.
void WorkbenchView::connectFlow()
{
    WorkbenchFlow *flow = m_flow.get();
    connect(flow, &WorkbenchFlow::changed, this, &WorkbenchView::scheduleRefresh);
    connect(flow, &WorkbenchFlow::captionViewStateChanged, this, &WorkbenchWindow::captionViewStateChanged);
    connect(flow, &WorkbenchFlow::noteEditorStateChanged, this, &WorkbenchWindow::noteEditorStateChanged);
    connect(flow, &WorkbenchFlow::captionFindFocusRequested, this, &WorkbenchWindow::captionFindFocusRequested);
    connect(flow, &WorkbenchFlow::toolbarStateChanged, this, &WorkbenchWindow::toolbarStateChanged);
    connect(flow, &WorkbenchFlow::appleLoginChanged, this, &WorkbenchView::appleLoginChanged);
    connect(flow, &WorkbenchFlow::windowNumberChanged, this, &WorkbenchView::windowNumberChanged);
    connect(flow, &WorkbenchFlow::initialLoadCompleted, this, &WorkbenchView::initialLoadCompleted);
    connect(flow, &WorkbenchFlow::signInRequested, this,
            [this](SignInReason reason) { routeLibraryHandoff(LibraryHandoff::signIn(reason)); });
    connect(flow, &WorkbenchFlow::presentationTaken, this, &WorkbenchView::performMainWindowPresentation);
    // The live page has built its stage by the next turn (it refreshes on the same change).
    connect(flow, &WorkbenchFlow::liveCaptionsFocusRequested, this,
            [this] { QMetaObject::invokeMethod(this, &WorkbenchView::focusLiveCaptions, Qt::QueuedConnection); });
}

bool WorkbenchView::event(QEvent *event)
{
    // Events reach this override before the constructor has made the flow, for example when it
    // sets the window title, so the pointer is tested first.
    if (event->type() == QEvent::WindowActivate && m_flow)
        m_flow->windowActivated();
    if (event->type() == QEvent::WindowDeactivate && m_flow)
        m_flow->windowDeactivated();
    const bool handled = QMainWindow::event(event);
    // Qt keeps isVisible true for a minimised window, which is why isMinimized is asked as well:
    // shown and restored gives true, shown but minimised gives false, hidden gives false.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // A minimised or hidden window runs none of its animations (the recording dot,
        // the clock's roll, the live caption's caret and listening line): its views read
        // this from the environment. Read from the window's own state rather than from
        // its exposure, which comes and goes as a window is first mapped.
        if (m_environment)
            m_environment->setWindowOnScreen(isVisible() && !isMinimized());
        break;
    default:
        break;
    }
    return handled;
}

void WorkbenchView::focusLiveCaptions()
{
    // The live page has built its stage by now (it refreshes on the same change).
    const auto *page = qobject_cast<LivePage *>(m_livePage.data());
    // The stage also counts as not visible while another page is in front, so a late request does
    // not pull the focus away from that page.
    if (page == nullptr || !page->stage()->isVisible())
        return;
    // Looked up by object name, so the list has to keep this name; when it is not found the focus
    // stays where it is.
    if (auto *list = page->stage()->findChild<QWidget *>(QStringLiteral("caption-stage-list")))
        list->setFocus(Qt::OtherFocusReason);
}

// Does at once what is otherwise scheduled. The banners are refreshed here because refresh() does
// not touch them.
void WorkbenchView::refreshNow()
{
    m_bannerColumn->refresh();
    refresh();
}

void WorkbenchView::refresh()
{
    m_frame->showNavigation(m_navigation->navigation());
    refreshPresentations();

    // The menus follow the value only when what it says changed, not when its closures did.
    WorkbenchCommandActions actions = macCommandActions();
    // The new value is stored before the signal goes out, so a listener that causes another
    // refresh finds the two equal and no second signal follows.
    if (m_lastCommandActions != actions) {
        m_lastCommandActions = std::move(actions);
        Q_EMIT commandActionsChanged();
    }
    // Comes last and only queues the work: the keeper compares the page and its focus home on the
    // next turn, when the page chosen above is in place. Several refreshes in one turn lead to a
    // single settling.
    m_focusKeeper->settleSoon();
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
        refreshNoteConflictReview();
        refreshUpdateOverlay();
        refreshAppleSignInProgressCard();
        m_courseChoice->refresh();
        m_accountSheets->refresh();
    }

    // Asked after the sheets were refreshed, because they may just have opened or closed. As with
    // the menu actions, the value is kept before the signal is sent.
    const bool modal = isModalPresented();
    if (modal != m_lastModal) {
        m_lastModal = modal;
        Q_EMIT modalPresentedChanged(modal);
    }
}

// --- frame slots ---------------------------------------------------------------------

void WorkbenchView::followRecordingLink(const QUrl &url)
{
    (void)m_flow->followRecordingLink(url);
}

void WorkbenchView::setRoutePage(WorkbenchRoute::Kind route, QWidget *page)
{
    m_frame->setPage(routeKey(route), page);
}

void WorkbenchView::setDetailPage(WorkbenchDetail::Kind kind, QWidget *page)
{
    m_frame->setPage(detailKey(kind), page);
}

void WorkbenchView::setSearchPage(QWidget *page)
{
    m_frame->setPage(searchKey(), page);
}

QWidget *WorkbenchView::routePage(WorkbenchRoute::Kind route) const
{
    return m_frame->page(routeKey(route));
}

QWidget *WorkbenchView::searchPage() const
{
    return m_frame->page(searchKey());
}

NotePage *WorkbenchView::notePage() const
{
    // The cast gives null when the frame holds some other widget under this key, which
    // setDetailPage allows.
    return qobject_cast<NotePage *>(m_frame->page(detailKey(WorkbenchDetail::Kind::note)));
}

RecordingDetailPage *WorkbenchView::recordingDetailPage() const
{
    return qobject_cast<RecordingDetailPage *>(m_frame->page(detailKey(WorkbenchDetail::Kind::recording)));
}

void WorkbenchView::setSidebar(QWidget *sidebar)
{
    // showEvent puts the focus on this column's list, so the pointer may not go on naming a column
    // that another widget has replaced.
    if (sidebar != m_sidebarColumn)
        m_sidebarColumn = nullptr;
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
    // The banner and the update screen read this member when a link is clicked, so a new opener
    // also applies to widgets that already exist. An empty one makes their links do nothing.
    m_urlOpener = std::move(opener);
}

// --- presentations -------------------------------------------------------------------

void WorkbenchView::setPresentations(WorkbenchPresentations presentations)
{
    m_flow->setPresentations(presentations);
}

void WorkbenchView::refreshRestrictionCard()
{
    // Held back while anything modal is up, and shown again once the last of it has gone.
    const AccountRestrictionState &restrictions = model().account().state().accountRestrictions.get();
    // An empty value only takes the card down. The alert stays in the account's state, which is
    // merely read here, so a later refresh can bring it back.
    m_restrictionSheet->setRestriction(isModalPresented() ? std::nullopt : restrictions.alert());
}

void WorkbenchView::refreshConflictCard()
{
    const WorkbenchSessionState &live = model().live().session();
    m_conflictSheet->setConflict(live.sessionConflict.get(), live.isResolvingSessionConflict.get());
}

void WorkbenchView::refreshMicrophoneCard()
{
    m_microphoneSheet->setFailure(model().live().session().microphoneFailure.get());
}

// Puts the update screen up, keeps it current or takes it down, depending on whether the gate
// holds a requirement. It runs with each refresh of a visible window, so all its steps have to
// bear repeating.
void WorkbenchView::refreshUpdateOverlay()
{
    const std::optional<ClientUpdateRequired> &required = m_updateGate.required();
    // Everything of the window but its menus is out of reach while the screen covers it:
    // no Tab, click or screen reader gets behind it. The menus keep the update check and Quit.
    const auto setWindowReachable = [this](bool reachable) {
        // Direct children are enough, because Qt disables everything inside a disabled widget.
        // Children that are windows of their own, such as dialogs, are skipped, and so are the
        // menu bar and the overlay, whose buttons have to work.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child != m_updateOverlay && child != static_cast<QWidget *>(menuBar()) && !child->isWindow())
                child->setEnabled(reachable);
        }
    };
    if (!required) {
        // The children are enabled again only when an overlay was really there. Otherwise an
        // ordinary refresh would enable widgets that were disabled for some other reason. Deleting
        // the overlay also empties the guarded pointer, so the next refresh takes the short way
        // out.
        if (m_updateOverlay) {
            delete m_updateOverlay;
            setWindowReachable(true);
        }
        return;
    }
    if (!m_updateOverlay) {
        // Made once and reused while the requirement lasts; later refreshes only pass it the
        // current screen.
        m_updateOverlay = new UpdateRequiredOverlay(
            [this](const QUrl &url) {
                if (m_urlOpener)
                    m_urlOpener(url);
            },
            [] {
                // The updater the application made, if it made one by now.
                if (AppUpdater *updater = AppUpdater::shared())
                    updater->checkForUpdates();
            },
            this);
    }
    // The cast holds because this method is what puts the widget into the member.
    static_cast<UpdateRequiredOverlay *>(m_updateOverlay.data())
        ->setScreen(UpdateRequiredScreen::make(*required, Distribution::current() == AppDistribution::direct));
    // Repeated on each refresh, together with the geometry and raise below, so that a child added
    // while the screen is up is disabled and covered too.
    setWindowReachable(false);
    m_updateOverlay->setGeometry(rect());
    m_updateOverlay->raise();
    m_updateOverlay->show();
}

void WorkbenchView::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The overlay and the card lie on top of the window outside its layout, so nothing else moves
    // them when the size changes.
    if (m_updateOverlay)
        m_updateOverlay->setGeometry(rect());
    if (m_appleSignInCard)
        m_appleSignInCard->place();
}

void WorkbenchView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window opens on the control the first Tab would reach: its page's main action (on
    // the idle stage, "Sign in" while signed out and the big Start once signed in), the
    // thing to do next. A screen reader names it as the window comes up, and Space or
    // Return acts on it at once; the focus ring waits until the keyboard moves the focus.
    // The sidebar's list takes the keyboard as the window opens: the arrow keys walk its
    // rows at once, and a screen reader names the highlighted row.
    if (focusWidget() == nullptr && m_sidebarColumn)
        m_sidebarColumn->list()->setFocus(Qt::OtherFocusReason);
    giveOpeningFocus(*this);
    // Sheets and cards are held back while the window is hidden; this refresh opens the ones that
    // are due.
    scheduleRefresh();
}

// --- stop ----------------------------------------------------------------------------

void WorkbenchView::requestStop()
{
    m_flow->requestStop();
    // The question, if the route asks it, is up when the call returns.
    refresh();
}

void WorkbenchView::confirmStopRecording()
{
    m_flow->confirmStopRecording();
}

QDialog *WorkbenchView::stopConfirmation() const
{
    return m_stopQuestion->dialog();
}

void WorkbenchView::refreshStopConfirmation()
{
    // The question follows the flag and is not opened directly, so clearing the flag and
    // refreshing is what closes it.
    m_stopQuestion->setShown(presentations().isStopConfirmationPresented);
}

void WorkbenchView::stopConfirmationAnswered(bool stop)
{
    // The flag is cleared and the question closed before the recording is stopped, so whatever the
    // stop brings up does not meet a question that is still open. When the answer is no, closing
    // it is all that happens.
    m_flow->setStopConfirmationPresented(false);
    refresh();
    if (stop)
        m_flow->confirmStopRecording();
}

void WorkbenchView::presentLibraryRowMenu(const WorkbenchDetail &row, const QPoint &globalPosition, QWidget &host)
{
    // The row actions were built with m_itemConfirmations, and a deletion waiting there for an
    // answer is counted in the presentations by the handler set in build().
    m_rowActions->showRowMenu(row, globalPosition, host);
}
