#pragma once

#include "app/MainWindowRequest.h"
#include "auth/HostedAuthProvider.h"
#include "captions/CaptionFind.h"
#include "captions/CaptionScrollRequest.h"
#include "captions/RecordingChapters.h"
#include "captions/RecordingLinkAction.h"
#include "captions/CaptionTimelinePair.h"
#include "foundation/RefreshScheduler.h"
#include "model/AudioInputKind.h"
#include "model/LiveOutlinePoint.h"
#include "model/SignInReason.h"
#include "workbench/WorkbenchNavigation.h"
#include "workbench/WorkbenchNotePresentations.h"
#include "notes/RichTextSelection.h"
#include "workbench/WorkbenchPresentations.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class AppSession;
class AccountDeletionFlow;
class CourseSheetsFlow;
class EmailSignInFlowStore;
class LibraryShellObservers;
class WorkbenchNavigator;
class QTimer;
class WorkbenchModel;

// What one main window is doing, apart from its widgets: which of its sheets and cards are
// up, the find over the captions and whether the captions follow, why sign-in is asked, the
// start that waits for a sign-in, the pending Sign in with Apple, the window's number and
// the stop question it registers under it, the initial load and the periodic reload. The
// window's widgets show this state and forward the user's actions here as one-line calls;
// whatever must happen when a recording starts or ends happens here, on the live-session
// area's own announcements, so that a start and a stop within one turn are both handled.
//
// Every change of what the window shows announces `changed` (the window coalesces it into
// one refresh); a change of the captions' view state announces captionViewStateChanged.
// What only the window's widgets can do (the sign-in sheet and its card, the hand-offs that
// open other windows or URLs, the keyboard focus) is asked for by signal.
//
// Main thread only; one per main window. The session and the navigation outlive it.
class WorkbenchFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchFlow)

public:
    WorkbenchFlow(AppSession &session, WorkbenchNavigator &navigation, QObject *parent = nullptr);
    ~WorkbenchFlow() override;

    // Starts the initial load (the application session's bootstrap, then the selected note's
    // draft) and the periodic reload. Called once the window is connected to the signals.
    void start();

    // --- presentations -------------------------------------------------------------------
    [[nodiscard]] const WorkbenchPresentations &presentations() const { return m_presentations; }
    void setPresentations(WorkbenchPresentations presentations);
    // Whether a sheet, dialog or blocking card is up: the window's menu commands are
    // disabled meanwhile and the account-restriction card waits. The session-conflict card,
    // the account-restriction card and the update-required screen do not count.
    [[nodiscard]] bool isModalPresented() const;
    // A sheet, dialog or card is up, or an account restriction alert waits to be shown.
    [[nodiscard]] bool isCommandModalPresented() const;
    // The conflict review, the notes inspector and the note history.
    [[nodiscard]] const WorkbenchNotePresentations &notePresentations() const { return m_notePresentations; }
    void setNotePresentations(WorkbenchNotePresentations presentations);
    void setLoginPresented(bool presented);
    void setStopConfirmationPresented(bool presented);
    // The "New Course" and "New Notebook" prompts and the pending course or notebook
    // deletion; their presentation flags follow them.
    [[nodiscard]] CourseSheetsFlow &courseSheets() { return *m_courseSheets; }
    // The window's answers to the library's own changes: notices that go after their time,
    // the course choice asked again once a choice was made.
    [[nodiscard]] LibraryShellObservers &libraryObservers() { return *m_libraryObservers; }
    // Whether the course choice sheet is up now: the model needs a course for new notes,
    // nothing records, the user has not put it off, and no container deletion or restore
    // is waiting.
    [[nodiscard]] bool shouldPresentCourseChoice() const;
    // "Later" puts the course choice off until no choice is needed any more.
    void setCourseChoiceDeferred(bool deferred);
    // The sheet went by other means than its own buttons: that puts the choice off too,
    // but only while a choice is still needed and nothing records.
    void courseChoiceDismissed();
    // The account deletion sheet's word and failure; a deletion that succeeded closes it.
    [[nodiscard]] AccountDeletionFlow &accountDeletion() { return *m_accountDeletion; }

    // --- the window's number --------------------------------------------------------------
    // The number of the native window that hosts the window; none until it has been shown
    // and again once it is closed. The window reports it; the stop question is registered
    // under it and the session's pending request is taken with it.
    [[nodiscard]] std::optional<qint64> windowNumber() const { return m_windowNumber; }
    void setWindowNumber(std::optional<qint64> number);

    // --- the recording commands ----------------------------------------------------------
    // The start route: starts, or asks for the sign-in in this window (signInRequested).
    void startRecording();
    // The record button: the toggle route, with requestStop() and startRecording().
    void toggleRecording();
    // The stop route: acts only while a recording captures, is paused or reconnects; asks
    // "Stop the recording?" first (the presentation flag) when the user's preference says
    // so, else stops at once.
    void requestStop();
    // The stop confirmation's destructive button: stops unless nothing records or a stop
    // is already finishing.
    void confirmStopRecording();
    void togglePause();
    // The account-restriction card's OK: the alert is taken; a ban or a revocation stops a
    // running recording and keeps it, then signs out, as does the card of a session that has
    // ended already while nobody is signed in.
    void acknowledgeRestriction();

    // --- sign-in ---------------------------------------------------------------------------
    // Why sign-in is asked; the sign-in card shows it.
    [[nodiscard]] SignInReason signInReason() const { return m_signInReason; }
    void setSignInReason(SignInReason reason);
    // The window's e-mail sign-in flows: the sheet's lives from the card's first drawing until
    // the sheet closes.
    [[nodiscard]] EmailSignInFlowStore &emailSignInFlows() { return *m_emailSignInFlows; }
    // Whether a start asked for by Record waits for the sign-in to complete and the model to
    // hold the account's token.
    [[nodiscard]] bool startsAfterSignIn() const { return m_startsAfterSignIn; }

    // Which sheet asked for the Sign in with Apple that is pending or running; none when none
    // is. A request is pending from the button until its sheet has closed.
    enum class AppleLoginOrigin {
        login, // the sign-in sheet
    };
    [[nodiscard]] std::optional<AppleLoginOrigin> appleLoginOrigin() const { return m_appleLoginOrigin; }
    [[nodiscard]] bool isAppleLoginPending() const { return m_isAppleLoginPending; }
    // A provider button of a sign-in sheet: e-mail goes on in the steps; Apple in the store
    // edition is asked for from the sheet and starts once the sheet has closed; every other
    // provider starts the sign-in in the browser at once.
    void handleProvider(HostedAuthProvider provider, AppleLoginOrigin origin);
    // Asks for Sign in with Apple from a sheet: closes the sheet and marks the request
    // pending. Does nothing while a sign-in runs or another request is under way.
    void beginAppleLogin(AppleLoginOrigin origin);
    // The sheet that asked for Sign in with Apple has closed: the sign-in starts unless the
    // account has been signed in meanwhile.
    void resumeAppleLogin(AppleLoginOrigin origin);
    // Abandons the running sign-in; the manager is left signed in if it still holds a token.
    void cancelSignIn();
    // The sign-in sheet is off the screen; `shownAgain` when another opened meanwhile.
    void signInSheetClosed(bool shownAgain);

    // --- captions ----------------------------------------------------------------------------
    [[nodiscard]] const CaptionFind &captionFind() const { return m_captionFind; }
    [[nodiscard]] bool isCaptionFindPresented() const { return m_isCaptionFindPresented; }
    // Shows the find bar and asks for the keyboard focus in its field.
    void showCaptionFind();
    // Hides the find bar and clears the search; a recording's page resumes following.
    void closeCaptionFind();
    // An edit of the find field: searches `pairs` (the page's rows) for `query`.
    void updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs);
    // The page's rows changed: the current query runs again over them.
    void refreshCaptionFind(std::span<const CaptionTimelinePair> pairs);
    void findNextCaptionMatch();
    void findPreviousCaptionMatch();
    // Whether the live captions follow the newest line, and the recording page's captions
    // the playing one. Both survive switching pages.
    [[nodiscard]] bool sourceCaptionFollowing() const { return m_sourceCaptionFollowing; }
    void setSourceCaptionFollowing(bool following);
    [[nodiscard]] bool macDetailFollowing() const { return m_macDetailFollowing; }
    void setDetailFollowing(bool following);
    // A request to bring one caption row into view (a jump from the outline).
    [[nodiscard]] const std::optional<CaptionScrollRequest> &macCaptionScrollRequest() const
    {
        return m_macCaptionScrollRequest;
    }
    void setCaptionScrollRequest(std::optional<CaptionScrollRequest> request);
    // Makes the captions on screen follow the newest line (or a recording's the playing one).
    void jumpToLatest();

    // --- navigation and toolbar ---------------------------------------------------------------
    // Clears the search, the path and the library selection, and shows `route`.
    void selectRoute(const WorkbenchRoute &route);
    void toggleInspector();
    [[nodiscard]] bool isCaptionsPanelOpen() const { return m_isCaptionsPanelOpen; }
    void setCaptionsPanelOpen(bool open);
    [[nodiscard]] bool isLanguagePopoverPresented() const { return m_isLanguagePopoverPresented; }
    void setLanguagePopoverPresented(bool presented);

    // --- notes -------------------------------------------------------------------------------
    // A new-note request from the library or the account menu: creates a note (linked to the
    // running recording when new notes are), loads its draft and shows it for editing.
    [[nodiscard]] QCoro::Task<void> startNewNote();
    // The New note command: a note for the recording on top of the detail path at its
    // playback position (0 when another recording plays), else as startNewNote; then its
    // page opens with the editor focused. Nothing opens when no note was made.
    [[nodiscard]] QCoro::Task<void> newNoteCommand();
    // The note page shows `noteID`: the note being edited is written first, then the note
    // is selected and its document becomes the draft. Nothing changes for the note already
    // selected, for one not in the list, or while the note being edited could not be
    // written (its unsaved edits stay in the draft).
    [[nodiscard]] QCoro::Task<void> showNote(QString noteID);
    // The notes panel's New note: creates a note as startNewNote does and shows its
    // document in the editor (an empty one when no note ends up selected).
    [[nodiscard]] QCoro::Task<void> createNoteFromPanel();
    // The selection shared by the note editor and its formatting toolbar.
    [[nodiscard]] const RichTextSelection &noteEditorSelection() const { return m_noteEditorSelection; }
    void setNoteEditorSelection(const RichTextSelection &selection);
    // The note whose editor should take the keyboard focus; the editor clears it once it has.
    [[nodiscard]] const std::optional<QString> &noteEditorFocusID() const { return m_noteEditorFocusID; }
    void setNoteEditorFocusID(std::optional<QString> noteID);
    // Leaving the window writes every note edit still waiting for its delayed save.
    void windowDeactivated();

    // --- moments of recordings ------------------------------------------------------------------
    // A link to a moment of a recording (in a note, or handed over by the desktop): the
    // recording's page comes up and the moment is scrolled to or played, as a note link
    // decides. A recording the library does not show yet is waited for until it does (a
    // newer link replaces the wait). False when `url` is no such link.
    bool followRecordingLink(const QUrl &url);
    // Shows the recording's page and jumps to `ms` there.
    void jumpToRecordingMoment(const QString &recordingID, qint64 ms);
    // A link clicked in the quick note of `recordingID` (under the live page when `isLive`):
    // a moment of that recording is scrolled to or played where the panel is; a moment of
    // another recording does nothing. False when `url` is no such link.
    bool followQuickNoteLink(const QUrl &url, const QString &recordingID, bool isLive);
    // A point of the live outline: the live captions scroll to the first row that shows one
    // of its segments, else to the row at its start.
    void jumpToLiveOutlinePoint(const LiveOutlinePoint &point);
    // A point of the saved outline of the recording whose page shows: as a note's link to its
    // moment, with the rows of its segments preferred.
    void jumpToRecordingOutlinePoint(const QString &recordingID, const LiveOutlinePoint &point);
    // A chapter of the recording whose page shows: played, sought or scrolled to.
    void jumpToChapter(const QString &recordingID, const RecordingChapter &chapter);
    // Carries out a jump on the recording's page: a scroll request for the row, a seek with
    // the captions following, or following and playback from the moment.
    void performRecordingLinkAction(const RecordingLinkAction &action, const QString &recordingID);

    // --- loading -------------------------------------------------------------------------------
    // The initial load has finished; until then activation and the periodic reload start
    // nothing.
    [[nodiscard]] bool hasCompletedInitialLoad() const { return m_hasCompletedInitialLoad; }
    // How often the window reloads the recordings while it is the active window.
    static constexpr int periodicReloadIntervalMs = 10000;
    [[nodiscard]] const QTimer &reloadTimer() const { return *m_reloadTimer; }
    // Whether the window is the active one now; the window installs its own reading.
    void setActiveWindowCheck(std::function<bool()> isActive);
    // What a reload does; the model's recordings reload unless a test says otherwise.
    using RecordingsReload = std::function<void(bool periodic)>;
    void setRecordingsReload(RecordingsReload reload);
    // The reload timer's tick: reloads, periodically, while the window is active.
    void periodicReload();
    // The timer runs from start() on while an account is signed in, and rests otherwise.
    void updateReloadTimer();
    // Coming back to the window reloads at once; the periodic reload goes on from there.
    void windowActivated();

Q_SIGNALS:
    // After a change of anything the window shows of this state.
    void changed();
    // After a change of the captions' view state: the find, its bar, the follow flags,
    // the scroll request.
    void captionViewStateChanged();
    // The find field should take the keyboard focus.
    void captionFindFocusRequested();
    // After the captions window or the languages popover opened or closed.
    void toolbarStateChanged();
    // After the note editor's selection or its focus request changed.
    void noteEditorStateChanged();
    // After the pending or running Sign in with Apple changed.
    void appleLoginChanged();
    // After the window's number became known, changed or went away.
    void windowNumberChanged(std::optional<qint64> number);
    // The window should bring up its sign-in sheet with `reason`.
    void signInRequested(SignInReason reason);
    // Another window asked this one for a presentation through the session.
    void presentationTaken(const MainWindowPresentation &presentation);
    // A new session started while the live page shows: its captions should take the focus,
    // so that a screen reader reads them as they come.
    void liveCaptionsFocusRequested();
    void initialLoadCompleted();

private:
    WorkbenchModel &model() const;
    void connectSources();
    [[nodiscard]] QCoro::Task<void> initialLoad();
    // The draft becomes the selected note's document, or an empty note without one.
    void loadSelectedNoteDraft();
    // A new selection starts its editor at the top with the note's document; a new draft
    // is applied to the selected note.
    void selectedNoteChanged();
    void noteDraftChanged();
    // Opens the page of the note selected now unless it is `previous`; `focusEditor` asks
    // for the keyboard focus in its editor.
    void openNewlySelectedNote(const std::optional<QString> &previous, bool focusEditor);
    // A link that waited for its recording follows it once the library shows it.
    void retryWaitingRecordingLink();
    void recordingStarted();
    void recordingEnded();
    void captureChanged();
    void takePendingPresentation();
    // Keeps the session's registry of windows asking to stop in step with this window's
    // confirmation and number.
    void registerStopConfirmation();
    void accessTokenChanged();
    void courseSheetsChanged();
    void authStateChanged();
    void setAppleLogin(std::optional<AppleLoginOrigin> origin, bool pending);
    // The sign-in asked for by a start is over: the reason returns to the account's, and a
    // start that waited for the sign-in goes ahead once the model holds the account.
    void settleSignInReason();
    // Checks, on the next turn, whether the start waiting for the sign-in may go ahead.
    void scheduleStartAfterSignIn();
    void startAfterSignInIfDue();

    AppSession &m_session;
    WorkbenchNavigator &m_navigation;
    std::unique_ptr<EmailSignInFlowStore> m_emailSignInFlows;
    std::unique_ptr<CourseSheetsFlow> m_courseSheets;
    std::unique_ptr<LibraryShellObservers> m_libraryObservers;
    std::unique_ptr<AccountDeletionFlow> m_accountDeletion;

    WorkbenchPresentations m_presentations;
    WorkbenchNotePresentations m_notePresentations;
    std::optional<qint64> m_windowNumber;
    // The number this window is registered under as asking to stop, if it is.
    std::optional<int> m_registeredAsAskingToStop;

    SignInReason m_signInReason = SignInReason::account;
    std::optional<AppleLoginOrigin> m_appleLoginOrigin;
    bool m_isAppleLoginPending = false;
    bool m_startsAfterSignIn = false;
    // Coalesces the changes that may let the start go ahead into one check per turn.
    RefreshScheduler *m_startCheck = new RefreshScheduler(this, [this] { startAfterSignInIfDue(); });

    CaptionFind m_captionFind;
    bool m_isCaptionFindPresented = false;
    bool m_sourceCaptionFollowing = true;
    bool m_macDetailFollowing = true;
    // A link whose recording the library does not show yet: its id and moment.
    std::optional<std::pair<QString, qint64>> m_waitingRecordingLink;
    std::optional<CaptionScrollRequest> m_macCaptionScrollRequest;

    RichTextSelection m_noteEditorSelection;
    std::optional<QString> m_noteEditorFocusID;

    bool m_isCaptionsPanelOpen = false;
    bool m_isLanguagePopoverPresented = false;
    std::optional<AudioInputKind> m_lastInputKind;

    bool m_hasCompletedInitialLoad = false;
    QTimer *m_reloadTimer;
    bool m_started = false;
    std::function<bool()> m_isActiveWindow;
    RecordingsReload m_reload;
};
