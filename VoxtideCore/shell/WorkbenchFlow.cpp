#include "shell/WorkbenchFlow.h"

#include "app/AppSession.h"
#include "auth/AccountRestrictionState.h"
#include "auth/EmailSignInFlowStore.h"
#include "auth/HostedAuthManager.h"
#include "model/Note.h"
#include "model/RichTextDocument.h"
#include "notes/WorkbenchNotesState.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "shell/AccountDeletionFlow.h"
#include "shell/CourseSheetsFlow.h"
#include "shell/LibraryShellObservers.h"
#include "shell/PauseRecordingRoute.h"
#include "shell/StartRecordingRoute.h"
#include "shell/StopRecordingRoute.h"
#include "shell/ToggleRecordingRoute.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// Requests name main windows by the number of their native window, which fits an int.
std::optional<int> mainWindowRequestNumber(std::optional<qint64> windowNumber)
{
    if (!windowNumber)
        return std::nullopt;
    return static_cast<int>(*windowNumber);
}

// Applies `change` to the find; false when that left it as it was.
template <typename Change>
bool changeCaptionFind(CaptionFind &find, Change &&change)
{
    CaptionFind next = find;
    change(next);
    if (next == find)
        return false;
    find = std::move(next);
    return true;
}

} // namespace

WorkbenchFlow::WorkbenchFlow(AppSession &session, WorkbenchNavigator &navigation, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_navigation(navigation)
    , m_emailSignInFlows(std::make_unique<EmailSignInFlowStore>())
    , m_courseSheets(std::make_unique<CourseSheetsFlow>(session.model(), navigation))
    , m_libraryObservers(std::make_unique<LibraryShellObservers>(session.model(), *this))
    , m_accountDeletion(std::make_unique<AccountDeletionFlow>(session))
    , m_lastInputKind(session.model().live().capture().inputKind.get())
    , m_reloadTimer(new QTimer(this))
    , m_reload([this](bool periodic) { (void)model().recordings().reloadRecordings(periodic); })
{
    m_reloadTimer->setInterval(periodicReloadIntervalMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &WorkbenchFlow::periodicReload);
    connect(m_courseSheets.get(), &CourseSheetsFlow::changed, this, &WorkbenchFlow::courseSheetsChanged);
    connect(m_accountDeletion.get(), &AccountDeletionFlow::changed, this, &WorkbenchFlow::changed);
    connect(m_accountDeletion.get(), &AccountDeletionFlow::deleted, this, [this] {
        WorkbenchPresentations presentations = m_presentations;
        presentations.isAccountDeletionPresented = false;
        setPresentations(presentations);
    });
    connectSources();
}

WorkbenchFlow::~WorkbenchFlow()
{
    if (m_registeredAsAskingToStop)
        m_session.setWindowAsksToStop(m_registeredAsAskingToStop, false);
}

WorkbenchModel &WorkbenchFlow::model() const
{
    return m_session.model();
}

void WorkbenchFlow::connectSources()
{
    WorkbenchModel &m = model();
    const WorkbenchSessionState &live = m.live().session();
    connect(&live, &WorkbenchSessionState::recordingStarted, this, &WorkbenchFlow::recordingStarted);
    connect(&live, &WorkbenchSessionState::recordingEnded, this, &WorkbenchFlow::recordingEnded);
    connect(&m.live().capture(), &WorkbenchStateArea::changed, this, &WorkbenchFlow::captureChanged);
    connect(&m_session, &AppSession::pendingPresentationChanged, this, &WorkbenchFlow::takePendingPresentation);
    connect(&m_session.auth(), &HostedAuthManager::accessTokenChanged, this, &WorkbenchFlow::accessTokenChanged);
    connect(&m_session.auth(), &HostedAuthManager::stateChanged, this, &WorkbenchFlow::authStateChanged);
    // What a start waiting for the sign-in depends on: the token, the model's workspace and
    // credentials, and the session's word that the model has taken the current token.
    connect(&m_session, &AppSession::accessTokenApplied, this, &WorkbenchFlow::scheduleStartAfterSignIn);
    connect(&m_session, &AppSession::accessTokenApplied, this, &WorkbenchFlow::updateReloadTimer);
    connect(&live, &WorkbenchStateArea::changed, this, &WorkbenchFlow::scheduleStartAfterSignIn);
    connect(&m.account().state(), &WorkbenchStateArea::changed, this, &WorkbenchFlow::scheduleStartAfterSignIn);
    connect(&m.notes().state(), &WorkbenchNotesState::selectedNoteIDChanged, this, &WorkbenchFlow::selectedNoteChanged);
    connect(&m.notes().state(), &WorkbenchNotesState::noteDraftChanged, this, &WorkbenchFlow::noteDraftChanged);
    connect(&m.recordings().state(), &WorkbenchStateArea::changed, this, &WorkbenchFlow::retryWaitingRecordingLink);
}

void WorkbenchFlow::start()
{
    m_started = true;
    updateReloadTimer();
    (void)initialLoad();
}

void WorkbenchFlow::updateReloadTimer()
{
    // Signed out there is no cloud library to keep up with: the timer rests.
    const bool signedIn = model().account().hasAPICredentials();
    if (m_started && signedIn) {
        if (!m_reloadTimer->isActive())
            m_reloadTimer->start();
    } else {
        m_reloadTimer->stop();
    }
}

// --- presentations -------------------------------------------------------------------

void WorkbenchFlow::setPresentations(WorkbenchPresentations presentations)
{
    if (m_presentations == presentations)
        return;
    m_presentations = presentations;
    registerStopConfirmation();
    Q_EMIT changed();
}

bool WorkbenchFlow::isModalPresented() const
{
    const WorkbenchModel &m = model();
    const WorkbenchModalInputs inputs{m.library().state().supportsContainerTrash.get(), m.notes().state().needsCourseChoice.get(),
                                       m.live().session().isRecording.get(),
                                       m.live().session().microphoneFailure.get().has_value()};
    return ::isModalPresented(m_presentations, inputs);
}

bool WorkbenchFlow::shouldPresentCourseChoice() const
{
    const WorkbenchModel &m = model();
    WorkbenchModalInputs inputs;
    inputs.needsCourseChoice = m.notes().state().needsCourseChoice.get();
    inputs.isRecording = m.live().session().isRecording.get();
    return isCourseChoiceWanted(m_presentations, inputs);
}

void WorkbenchFlow::setCourseChoiceDeferred(bool deferred)
{
    WorkbenchPresentations presentations = m_presentations;
    presentations.libraryCourseChoiceDeferred = deferred;
    setPresentations(presentations);
}

void WorkbenchFlow::courseChoiceDismissed()
{
    const WorkbenchModel &m = model();
    if (m.notes().state().needsCourseChoice.get() && !m.live().session().isRecording.get())
        setCourseChoiceDeferred(true);
}

bool WorkbenchFlow::isCommandModalPresented() const
{
    // A restriction alert waiting for its card blocks the commands too: the card comes up as
    // soon as nothing else is in the way.
    return isModalPresented() || model().account().state().accountRestrictions.get().alert().has_value();
}

void WorkbenchFlow::setNotePresentations(WorkbenchNotePresentations presentations)
{
    if (m_notePresentations == presentations)
        return;
    // The modal reading counts the conflict review through the window's presentation flags.
    WorkbenchPresentations flags = m_presentations;
    flags.noteConflictPresented = presentations.noteConflictPresented.has_value();
    m_notePresentations = std::move(presentations);
    // One announcement: setPresentations() makes it when the flags change too.
    if (flags == m_presentations)
        Q_EMIT changed();
    else
        setPresentations(flags);
}

void WorkbenchFlow::courseSheetsChanged()
{
    WorkbenchPresentations presentations = m_presentations;
    presentations.isCreatingCourseSpace = m_courseSheets->isCreatingCourseSpace();
    presentations.libraryNewNotebookCourseID = m_courseSheets->libraryNewNotebookCourseID().has_value();
    presentations.libraryPendingContainerDeletion = m_courseSheets->libraryPendingContainerDeletion().has_value();
    // A typed letter or a deletion held back changes no flag but what the window shows.
    if (presentations == m_presentations)
        Q_EMIT changed();
    else
        setPresentations(presentations);
}

void WorkbenchFlow::setLoginPresented(bool presented)
{
    WorkbenchPresentations presentations = m_presentations;
    presentations.isLoginPresented = presented;
    setPresentations(presentations);
}

void WorkbenchFlow::setStopConfirmationPresented(bool presented)
{
    WorkbenchPresentations presentations = m_presentations;
    presentations.isStopConfirmationPresented = presented;
    setPresentations(presentations);
}

// --- the window's number -------------------------------------------------------------

void WorkbenchFlow::setWindowNumber(std::optional<qint64> number)
{
    if (m_windowNumber == number)
        return;
    m_windowNumber = number;
    Q_EMIT windowNumberChanged(number);
    registerStopConfirmation();
    takePendingPresentation();
}

void WorkbenchFlow::takePendingPresentation()
{
    if (const auto presentation = m_session.takePendingPresentation(mainWindowRequestNumber(m_windowNumber)))
        Q_EMIT presentationTaken(*presentation);
}

void WorkbenchFlow::registerStopConfirmation()
{
    const std::optional<int> asking =
        m_presentations.isStopConfirmationPresented ? mainWindowRequestNumber(m_windowNumber) : std::nullopt;
    if (asking == m_registeredAsAskingToStop)
        return;
    m_session.setWindowAsksToStop(m_registeredAsAskingToStop, false);
    m_session.setWindowAsksToStop(asking, true);
    m_registeredAsAskingToStop = asking;
}

// --- recording -------------------------------------------------------------------------

void WorkbenchFlow::startRecording()
{
    StartRecordingRoute(m_session).request([this](SignInReason reason) { Q_EMIT signInRequested(reason); });
}

void WorkbenchFlow::toggleRecording()
{
    ToggleRecordingRoute(model()).toggle([this] { startRecording(); }, [this] { requestStop(); });
}

void WorkbenchFlow::requestStop()
{
    StopRecordingRoute(model(), m_session.preferences()).request([this] { setStopConfirmationPresented(true); });
}

void WorkbenchFlow::confirmStopRecording()
{
    StopRecordingRoute::confirm(model());
}

void WorkbenchFlow::togglePause()
{
    PauseRecordingRoute(model()).toggle();
}

void WorkbenchFlow::acknowledgeRestriction()
{
    // The alert is taken in one change of the model's state, and only then acted on.
    const AccountWorkspace::TakenRestrictionAlert taken = model().account().takeRestrictionAlert();
    // The card of a ban or a revocation that ended the session, with nobody signed in since
    // (the card was kept for the signed-out workspace that followed), signs out as well: what
    // the ended session left (its restriction, its failure) then goes, and a start asks for
    // the sign-in again. Nobody is signed in, so nothing else is signed out.
    if (taken.signsOut || (taken.ofSigningOutKind && !m_session.auth().accessToken()))
        (void)m_session.signOut();
}

void WorkbenchFlow::recordingStarted()
{
    // A new session's captions start out following the newest line, and on the live page
    // they take the focus, so that a screen reader reads them as they come.
    setSourceCaptionFollowing(true);
    if (m_navigation.navigation().isShowingLivePage())
        Q_EMIT liveCaptionsFocusRequested();
}

void WorkbenchFlow::recordingEnded()
{
    // A recording that ended closes its stop question: there is nothing left to stop.
    if (m_presentations.isStopConfirmationPresented)
        setStopConfirmationPresented(false);
    // An ended session leaves nothing to find on the live page (or under a note); a
    // recording's page keeps its search.
    if (m_isCaptionFindPresented) {
        const QList<WorkbenchDetail> &path = m_navigation.navigation().path;
        if (path.empty() || path.back().kind == WorkbenchDetail::Kind::note)
            closeCaptionFind();
    }
}

void WorkbenchFlow::captureChanged()
{
    // The area announces every write; only a change of the input kind counts here.
    const AudioInputKind kind = model().live().capture().inputKind.get();
    if (m_lastInputKind == kind)
        return;
    m_lastInputKind = kind;
    if (kind == AudioInputKind::microphone)
        model().account().bannerSink().report(std::nullopt);
    else
        (void)model().live().refreshScreenAudioTargets();
}

// --- captions ----------------------------------------------------------------------------
// Every write that changes what the caption views show announces captionViewStateChanged
// once; an unchanged write announces nothing, so the pages never refresh for nothing.

void WorkbenchFlow::showCaptionFind()
{
    if (!m_isCaptionFindPresented) {
        m_isCaptionFindPresented = true;
        Q_EMIT captionViewStateChanged();
    }
    // Also when the bar is open already: the command puts the caret back into the field.
    Q_EMIT captionFindFocusRequested();
}

void WorkbenchFlow::closeCaptionFind()
{
    // The search may have scrolled a recording's captions away from the playing line:
    // closing it lets them follow playback again. The live captions keep their own flag.
    const QList<WorkbenchDetail> &path = m_navigation.navigation().path;
    const bool changesFollowing = m_isCaptionFindPresented && !path.isEmpty()
                                  && path.last().kind == WorkbenchDetail::Kind::recording && !m_macDetailFollowing;
    if (changesFollowing)
        m_macDetailFollowing = true;
    const bool wasPresented = std::exchange(m_isCaptionFindPresented, false);
    const bool cleared = changeCaptionFind(m_captionFind, [](CaptionFind &find) { find.update(QString(), {}); });
    if (changesFollowing || wasPresented || cleared)
        Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs)
{
    if (changeCaptionFind(m_captionFind, [&](CaptionFind &find) { find.update(query, pairs); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::refreshCaptionFind(std::span<const CaptionTimelinePair> pairs)
{
    updateCaptionFind(m_captionFind.query, pairs);
}

void WorkbenchFlow::findNextCaptionMatch()
{
    if (changeCaptionFind(m_captionFind, [](CaptionFind &find) { find.selectNextMatch(); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::findPreviousCaptionMatch()
{
    if (changeCaptionFind(m_captionFind, [](CaptionFind &find) { find.selectPreviousMatch(); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::setSourceCaptionFollowing(bool following)
{
    if (m_sourceCaptionFollowing == following)
        return;
    m_sourceCaptionFollowing = following;
    Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::setDetailFollowing(bool following)
{
    if (m_macDetailFollowing == following)
        return;
    m_macDetailFollowing = following;
    Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::setCaptionScrollRequest(std::optional<CaptionScrollRequest> request)
{
    if (m_macCaptionScrollRequest == request)
        return;
    m_macCaptionScrollRequest = std::move(request);
    Q_EMIT captionViewStateChanged();
}

void WorkbenchFlow::jumpToLatest()
{
    const QList<WorkbenchDetail> &path = m_navigation.navigation().path;
    if (!path.isEmpty() && path.last().kind == WorkbenchDetail::Kind::recording)
        setDetailFollowing(true);
    else
        setSourceCaptionFollowing(true);
}

// --- navigation and toolbar ----------------------------------------------------------------

void WorkbenchFlow::selectRoute(const WorkbenchRoute &route)
{
    // One write of the whole value, so the columns move once; the inspector stays as it is.
    WorkbenchNavigation next = m_navigation.navigation();
    next.showRoute(route);
    m_navigation.setNavigation(std::move(next));
}

void WorkbenchFlow::toggleInspector()
{
    m_navigation.setInspectorPresented(!m_navigation.navigation().isInspectorPresented);
}

void WorkbenchFlow::setCaptionsPanelOpen(bool open)
{
    if (m_isCaptionsPanelOpen == open)
        return;
    m_isCaptionsPanelOpen = open;
    Q_EMIT toolbarStateChanged();
    Q_EMIT changed();
}

void WorkbenchFlow::setLanguagePopoverPresented(bool presented)
{
    if (m_isLanguagePopoverPresented == presented)
        return;
    m_isLanguagePopoverPresented = presented;
    Q_EMIT toolbarStateChanged();
}

// --- notes -------------------------------------------------------------------------------

QCoro::Task<void> WorkbenchFlow::startNewNote()
{
    QPointer self(this);
    const std::optional<QString> previous = model().notes().state().selectedNoteID.get();
    QCoro::Task<void> creating = model().notes().createNoteForActiveRecording();
    co_await std::move(creating);
    if (!self)
        co_return;
    loadSelectedNoteDraft();
    WorkbenchNotePresentations next = m_notePresentations;
    next.isNoteHistoryPresented = false;
    next.isNotesInspectorPresented = true;
    setNotePresentations(std::move(next));
    // The notes are edited on the note's page.
    openNewlySelectedNote(previous, false);
}

QCoro::Task<void> WorkbenchFlow::newNoteCommand()
{
    QPointer self(this);
    WorkbenchModel &m = model();
    const std::optional<QString> previous = m.notes().state().selectedNoteID.get();
    const QList<WorkbenchDetail> &path = m_navigation.navigation().path;
    const Recording *shown = !path.isEmpty() && path.last().kind == WorkbenchDetail::Kind::recording
                                 ? m.recordings().recording(path.last().id)
                                 : nullptr;
    if (shown) {
        const PlaybackController &playback = m.playback();
        const qint64 position = playback.recordingID() == shown->id ? playback.positionMs() : 0;
        QCoro::Task<void> creating = m.notes().createNoteForRecording(*shown, position);
        co_await std::move(creating);
    } else {
        QCoro::Task<void> creating = m.notes().createNoteForActiveRecording();
        co_await std::move(creating);
    }
    if (self)
        openNewlySelectedNote(previous, true);
}

void WorkbenchFlow::openNewlySelectedNote(const std::optional<QString> &previous, bool focusEditor)
{
    const std::optional<QString> selected = model().notes().state().selectedNoteID.get();
    if (!selected || (previous && *previous == *selected))
        return;
    if (focusEditor)
        setNoteEditorFocusID(selected);
    m_navigation.push(WorkbenchDetail::note(*selected));
}

QCoro::Task<void> WorkbenchFlow::showNote(QString noteID)
{
    QPointer self(this);
    const WorkbenchNotesState &notes = model().notes().state();
    if (notes.selectedNoteID.get() == noteID)
        co_return;
    const auto findNote = [&notes, &noteID]() -> std::optional<Note> {
        for (const Note &note : notes.notes.get())
            if (note.id == noteID)
                return note;
        return std::nullopt;
    };
    std::optional<Note> note = findNote();
    if (!note)
        co_return;
    const std::optional<QString> editing = notes.selectedNoteID.get();
    QCoro::Task<void> saving = model().notes().flushNoteSaves();
    co_await std::move(saving);
    // The page went on to another note or away meanwhile: that page's own request decides.
    if (!self || m_navigation.navigation().path.isEmpty() || m_navigation.navigation().path.last() != WorkbenchDetail::note(noteID))
        co_return;
    // Switching now would put another note's document over edits that are not written
    // anywhere yet: the note being edited stays until its save goes through.
    if (editing && notes.noteDraftDirtyIDs.contains(*editing) && notes.selectedNoteID.get() == editing)
        co_return;
    if (std::optional<Note> fresh = findNote())
        note = std::move(fresh);
    model().notes().selectNote(*note);
}

QCoro::Task<void> WorkbenchFlow::createNoteFromPanel()
{
    QPointer self(this);
    QCoro::Task<void> creating = model().notes().createNoteForActiveRecording();
    co_await std::move(creating);
    if (self)
        loadSelectedNoteDraft();
}

void WorkbenchFlow::setNoteEditorSelection(const RichTextSelection &selection)
{
    if (m_noteEditorSelection == selection)
        return;
    m_noteEditorSelection = selection;
    Q_EMIT noteEditorStateChanged();
}

void WorkbenchFlow::setNoteEditorFocusID(std::optional<QString> noteID)
{
    if (m_noteEditorFocusID == noteID)
        return;
    m_noteEditorFocusID = std::move(noteID);
    Q_EMIT noteEditorStateChanged();
}

void WorkbenchFlow::selectedNoteChanged()
{
    setNoteEditorSelection(RichTextSelection());
    loadSelectedNoteDraft();
}

void WorkbenchFlow::noteDraftChanged()
{
    model().notes().updateSelectedNoteDocument(model().notes().state().noteDraft.get());
}

void WorkbenchFlow::windowDeactivated()
{
    if (m_hasCompletedInitialLoad)
        (void)model().notes().flushNoteSaves();
}

void WorkbenchFlow::loadSelectedNoteDraft()
{
    model().notes().loadSelectedNoteDraft();
}

// --- loading -------------------------------------------------------------------------------

QCoro::Task<void> WorkbenchFlow::initialLoad()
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

void WorkbenchFlow::setActiveWindowCheck(std::function<bool()> isActive)
{
    m_isActiveWindow = std::move(isActive);
}

void WorkbenchFlow::setRecordingsReload(RecordingsReload reload)
{
    m_reload = std::move(reload);
}

void WorkbenchFlow::periodicReload()
{
    // The model decides how much of a periodic reload runs; a tick never waits for one.
    if (m_hasCompletedInitialLoad && m_isActiveWindow && m_isActiveWindow())
        m_reload(true);
}

void WorkbenchFlow::windowActivated()
{
    if (m_hasCompletedInitialLoad)
        m_reload(false);
}
