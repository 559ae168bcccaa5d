#pragma once

#include "app/MainWindowRequest.h"
#include "auth/HostedAuthProvider.h"
#include "captions/CaptionFind.h"
#include "captions/CaptionScrollRequest.h"
#include "foundation/RefreshScheduler.h"
#include "model/AccountRestriction.h"
#include "model/AudioInputKind.h"
#include "model/SignInReason.h"
#include "shell/LiveSessionPhase.h"
#include "shell/WorkbenchFlow.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryHandoff.h"
#include "workbench/QuickNoteDrafts.h"
#include "workbench/WorkbenchCommandActions.h"
#include "workbench/WorkbenchNavigation.h"
#include "workbench/WorkbenchNotePresentations.h"
#include "workbench/WorkbenchPresentations.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class AccountRestrictionSheet;
class AccountSheetsPresenter;
class AppleSignInProgressCard;
class AppSession;
class ClientUpdateGate;
class CourseChoicePresentation;
class DesktopAppearance;
class EmailSignInFlowStore;
class LibraryItemConfirmations;
class LibraryPresenter;
class RecentlyDeletedActions;
class LibraryRowActions;
class WorkbenchBannerColumn;
class WorkbenchFocusKeeper;
class WorkbenchNavigator;
class MainWindowNumberReader;
class WorkbenchToolbar;
class NoteConflictReviewSheet;
class NotePage;
class RecordingDetailPage;
class MicrophoneStartFailureSheet;
class SessionConflictSheet;
class SidebarColumn;
class StopRecordingQuestion;
class ExportReadySheet;
class FileSharing;
class ViewEnvironment;
class WorkbenchModel;
class WorkbenchShellFrame;

// The root of one main window: the window itself, built once from the application's one
// AppSession. What the window is doing (which sheet or card is up, the find, following, the
// sign-in and the start that waits for it, the reload) is its flow's, a logic object the
// window shows and forwards the user's actions to; the window assembles the frame: the toolbar's two groups, the sidebar, the
// detail column with the banner column on top of the page the navigation shows, and the
// inspector. The pages, the sidebar, the inspector and the toolbar's controls come from
// other parts of the app; until one is installed its place holds a quiet placeholder, so
// installing a page changes nothing of the frame.
//
// Views follow the model by refresh(): every widget's state is set from the model's areas
// and the window's flow, after any change of those, at most once per turn of the event
// loop; a refresh starts nothing and a second one changes nothing. Sheets, alerts and cards
// are window-modal dialogs owned by this window.
//
// Several main windows may exist; all share the session and its model. Main thread only.
// The session and the desktop appearance must outlive the window.
class WorkbenchView final : public WorkbenchWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchView)

public:
    // The first window opens at the default size; the content never gets smaller than the
    // minimum.
    static constexpr QSize defaultSize{1180, 760};
    static constexpr QSize minimumContentSize{980, 680};

    // The symbols the window's first frame draws (the sidebar's rows and groups, the
    // toolbar with the audio source of any kind, the idle live page and its inspector, the
    // account card), which the start reads ahead while the window is built.
    [[nodiscard]] static QStringList firstFrameSymbols();

    // The window's appearance follows `desktop` (tests pass a FixedDesktopAppearance). The
    // update-required screen follows `updateGate`, by default the process's shared gate.
    WorkbenchView(AppSession &session, DesktopAppearance &desktop, QWidget *parent = nullptr);
    WorkbenchView(AppSession &session, DesktopAppearance &desktop, ClientUpdateGate &updateGate,
                  QWidget *parent = nullptr);
    ~WorkbenchView() override;

    [[nodiscard]] AppSession &session() override { return m_session; }
    [[nodiscard]] WorkbenchModel &model() override;
    // What the window's views read about their surroundings; the application sets the
    // preferred appearance and the on-screen flag here.
    [[nodiscard]] ViewEnvironment &environment() { return *m_environment; }
    [[nodiscard]] WorkbenchNavigator &navigation() override { return *m_navigation; }
    // What the window is doing; its widgets show it.
    [[nodiscard]] WorkbenchFlow &flow() { return *m_flow; }
    [[nodiscard]] const WorkbenchFlow &flow() const { return *m_flow; }

    // The number of the native window that hosts this root; none until the window has been
    // shown (reported on the event-loop turn after) and again once it is closed.
    [[nodiscard]] std::optional<qint64> windowNumber() const { return m_flow->windowNumber(); }

    // --- the frame's slots: each takes the widget, replacing what was there -------------
    // The page shown for a route while no detail page is open and no search runs.
    void setRoutePage(WorkbenchRoute::Kind route, QWidget *page);
    // The page of the detail on top of the path (it reads the id from the navigation).
    void setDetailPage(WorkbenchDetail::Kind kind, QWidget *page);
    // The search results, shown while the search is not blank.
    void setSearchPage(QWidget *page);
    void setSidebar(QWidget *sidebar);
    // The sidebar column built with the window; null once another sidebar replaced it.
    [[nodiscard]] SidebarColumn *sidebarColumn() const { return m_sidebarColumn; }
    void setInspector(QWidget *inspector);
    // The toolbar's leading group (start, stop, pause, clock) and trailing group.
    void setRecordingControls(QWidget *controls);
    void setPrimaryToolbarItems(QWidget *items);
    // The widget the frame shows in the detail column now (a page or its placeholder).
    [[nodiscard]] QWidget *currentPage() const override;
    [[nodiscard]] WorkbenchBannerColumn &bannerColumn() override { return *m_bannerColumn; }

    // --- presentations -------------------------------------------------------------------
    // The window's presentation flags; write them through setPresentations() so that the
    // window refreshes.
    [[nodiscard]] const WorkbenchPresentations &presentations() const { return m_flow->presentations(); }
    void setPresentations(WorkbenchPresentations presentations);
    // The library's sheets of this window: a course or notebook deletion, a restore into a
    // chosen place, and the restores from Recently Deleted; it keeps the library's flags of
    // the presentations in step.
    [[nodiscard]] LibraryPresenter &libraryPresenter() const { return *m_libraryPresenter; }
    [[nodiscard]] RecentlyDeletedActions &recentlyDeletedActions() const { return *m_recentlyDeletedActions; }
    // The sheet that asks for a course for new notes once theirs was deleted.
    [[nodiscard]] CourseChoicePresentation &courseChoice() const { return *m_courseChoice; }
    // What the library pages' rows have pending, and their menus and dialogs.
    [[nodiscard]] LibraryItemConfirmations &libraryItemConfirmations() const { return *m_itemConfirmations; }
    [[nodiscard]] LibraryRowActions &libraryRowActions() const { return *m_rowActions; }
    // Whether a sheet, dialog or blocking card is up: the window's menu commands are
    // disabled meanwhile and the account-restriction card waits. The session-conflict card,
    // the account-restriction card and the update-required screen do not count.
    [[nodiscard]] bool isModalPresented() const { return m_flow->isModalPresented(); }

    // --- sign-in (WorkbenchViewSignIn.cpp) ---------------------------------------------
    // What the sign-in sheet shows; the window installs its sign-in card, tests may put a
    // card of their own in its place. Without a card, presentSignIn() records the reason only.
    using SignInCardFactory = std::function<QWidget *(WorkbenchView &window, QWidget *parent)>;
    void setSignInCardFactory(SignInCardFactory factory);
    // Sets the reason, then opens the sign-in sheet.
    void presentSignIn(SignInReason reason) override;
    // Closes the sign-in sheet (its close button, a finished sign-in, Escape).
    void dismissSignIn();
    // Why sign-in is asked; the sign-in card shows it.
    [[nodiscard]] SignInReason signInReason() const { return m_flow->signInReason(); }
    // The window's e-mail sign-in flows: the sheet's lives from the card's first drawing until
    // the sheet closes.
    [[nodiscard]] EmailSignInFlowStore &emailSignInFlows() { return m_flow->emailSignInFlows(); }

    // Which sheet asked for the Sign in with Apple that is pending or running; none when none
    // is. A request is pending from the button until its sheet has closed.
    using AppleLoginOrigin = WorkbenchFlow::AppleLoginOrigin;
    [[nodiscard]] std::optional<AppleLoginOrigin> appleLoginOrigin() const { return m_flow->appleLoginOrigin(); }
    [[nodiscard]] bool isAppleLoginPending() const { return m_flow->isAppleLoginPending(); }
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
    // The floating progress card of Sign in with Apple, null while it is not shown.
    [[nodiscard]] AppleSignInProgressCard *appleSignInProgressCard() const;
    // The account menu's sign-out: the workspace becomes this computer's signed-out one.
    void sidebarSignOut();
    // The account menu's requests for a presentation of this window.
    void presentHandoff(const LibraryHandoff &request) override;
    void presentLibraryRowMenu(const WorkbenchDetail &row, const QPoint &globalPosition, QWidget &host) override;

    // --- requests from outside the window's content (WorkbenchViewHandoff.cpp) ---------
    // The one entry point for them: performs `request` at once.
    void routeLibraryHandoff(const LibraryHandoff &request);
    // The sidebar footer's "Review": a conflict whose note has lost its course asks where
    // this device's version is kept ("Keep Here"); any other goes to the conflict review.
    void reviewFirstNoteConflict(const NoteConflictSnapshot &conflict);
    void performLibraryHandoff(const LibraryHandoff &request);
    // The work of a new-note request: the new note's draft in the notes inspector.
    [[nodiscard]] QCoro::Task<void> startNewNote();
    // The conflict review, the notes inspector and the note history; the sheets and
    // panels clear their flags through setNotePresentations().
    [[nodiscard]] const WorkbenchNotePresentations &notePresentations() const
    {
        return m_flow->notePresentations();
    }
    void setNotePresentations(WorkbenchNotePresentations presentations);
    // Opens one of the application's other windows by its id ("support": the support
    // chat); installed by the application, which owns those windows.
    using WindowOpener = std::function<void(const QString &windowID)>;
    void setWindowOpener(WindowOpener opener);
    // A presentation another window asked of the main windows through the application
    // session: stopping runs requestStop(), everything else is routed as a hand-off. The
    // window takes the session's pending request when its number becomes known and each
    // time the request changes, if it is addressed to this window.
    void performMainWindowPresentation(const MainWindowPresentation &presentation);

    // The stop route: acts only while a recording captures, is paused or reconnects; asks
    // "Stop the recording?" first when the user's preference says so, else stops at once.
    void requestStop() override;
    // The stop confirmation's destructive button: stops unless nothing records or a stop
    // is already finishing.
    void confirmStopRecording();

    // The dialogs up now (null when none) and the card presenters, for tests and for the
    // menus' own checks.
    [[nodiscard]] QDialog *stopConfirmation() const;
    [[nodiscard]] QDialog *signInSheet() const { return m_signInSheet; }
    [[nodiscard]] AccountRestrictionSheet &restrictionSheet() const { return *m_restrictionSheet; }
    [[nodiscard]] SessionConflictSheet &sessionConflictSheet() const { return *m_conflictSheet; }
    [[nodiscard]] MicrophoneStartFailureSheet &microphoneFailureSheet() const { return *m_microphoneSheet; }
    // The review of the conflict the note presentations hold; null while none is.
    [[nodiscard]] NoteConflictReviewSheet *noteConflictReview() const;
    // The e-mail preferences sheet and the account deletion's warning and sheet.
    [[nodiscard]] AccountSheetsPresenter &accountSheets() const { return *m_accountSheets; }
    // The update-required screen over the whole window; null while the service asks for
    // no update.
    [[nodiscard]] QWidget *updateRequiredOverlay() const { return m_updateOverlay; }

    // --- the live page and the captions' view state ------------------------------------
    // (WorkbenchViewCaptions.cpp)
    [[nodiscard]] LiveSessionPhase liveSessionPhase() const override;
    // Nothing while recording; else the account's current restriction, which keeps a new
    // session from starting. The record button and the toolbar explain it.
    [[nodiscard]] std::optional<AccountRestriction> restrictionBlockingStart() const override;
    // The start route: asks the application session whether a start may go ahead, then
    // starts the live session, or asks the user to sign in first.
    void startRecording() override;
    // The record button: requestStop() while recording, else startRecording().
    void toggleRecording() override;
    // The live page, built with the window.
    [[nodiscard]] QWidget *livePage() const { return m_livePage; }
    // The page the detail column shows for a note, and for a recording. The pages the window
    // opens without are made when first shown; these make them now if they are not yet.
    [[nodiscard]] NotePage *notePage() const;
    [[nodiscard]] RecordingDetailPage *recordingDetailPage() const;
    // The page of a route, and the search results (made now as above).
    [[nodiscard]] QWidget *routePage(WorkbenchRoute::Kind route) const;
    [[nodiscard]] QWidget *searchPage() const;

    // The find over the captions, shared by the live page and a recording's page.
    [[nodiscard]] const CaptionFind &captionFind() const override { return m_flow->captionFind(); }
    [[nodiscard]] bool isCaptionFindPresented() const override { return m_flow->isCaptionFindPresented(); }
    // Shows the find bar and puts the keyboard focus into its field.
    void showCaptionFind();
    // Hides the find bar and clears the search; a recording's page resumes following.
    void closeCaptionFind() override;
    // An edit of the find field: searches `pairs` (the page's rows) for `query`.
    void updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs) override;
    // The page's rows changed: the current query runs again over them.
    void refreshCaptionFind(std::span<const CaptionTimelinePair> pairs) override;
    void findNextCaptionMatch() override;
    void findPreviousCaptionMatch() override;
    // Whether the live captions follow the newest line, and the recording page's captions
    // the playing one. Both survive switching pages.
    [[nodiscard]] bool sourceCaptionFollowing() const override { return m_flow->sourceCaptionFollowing(); }
    void setSourceCaptionFollowing(bool following) override;
    [[nodiscard]] bool macDetailFollowing() const override { return m_flow->macDetailFollowing(); }
    void setDetailFollowing(bool following) override;
    // A request to bring one caption row into view (a jump from the outline).
    [[nodiscard]] const std::optional<CaptionScrollRequest> &macCaptionScrollRequest() const override
    {
        return m_flow->macCaptionScrollRequest();
    }
    void setCaptionScrollRequest(std::optional<CaptionScrollRequest> request);

    // --- commands (WorkbenchViewCommands.cpp) -----------------------------------------
    // What this window offers the menus, the menu-bar extra and the shortcuts now.
    [[nodiscard]] WorkbenchCommandActions macCommandActions() override;
    // A sheet, dialog or card is up, or an account restriction alert waits to be shown.
    [[nodiscard]] bool isCommandModalPresented() const { return m_flow->isCommandModalPresented(); }
    [[nodiscard]] const QUuid &macCommandScopeID() const { return m_macCommandScopeID; }
    // Shows the live page: clears the search, the path and the library selection.
    void showLive() override;
    void presentExportOutcome() override;
    // The export-ready sheet while it is up; null otherwise.
    [[nodiscard]] ExportReadySheet *exportReadySheet() const;
    // Where "Share file" hands the file; by default the desktop (DesktopFileSharing). The
    // window does not own `sharing`, which must outlive it.
    void setFileSharing(FileSharing &sharing) { m_fileSharing = &sharing; }
    void selectWorkbenchRoute(const WorkbenchRoute &route);
    void toggleInspector() override;
    void togglePauseCommand();
    // Makes the captions on screen follow the newest line again. A command that came from a
    // key press while a text editor has the focus moves the editor's caret to the end of its
    // text instead, so the key keeps its text meaning there.
    void jumpToLatestCommand(bool fromKeyPress = false);
    void toggleCaptionsPanelCommand();
    [[nodiscard]] QCoro::Task<void> newNoteCommand();
    // Whether the floating captions window is open; the captions window reports it.
    [[nodiscard]] bool isCaptionsPanelOpen() const override { return m_flow->isCaptionsPanelOpen(); }
    void setCaptionsPanelOpen(bool open);
    // Opens or closes the floating captions window; it arrives with that window.
    using CaptionsPanelToggle = std::function<void(WorkbenchView &window)>;
    void setCaptionsPanelToggle(CaptionsPanelToggle toggle);
    // The toolbar's languages popover.
    [[nodiscard]] bool isLanguagePopoverPresented() const override { return m_flow->isLanguagePopoverPresented(); }
    void setLanguagePopoverPresented(bool presented) override;
    [[nodiscard]] const RichTextSelection &noteEditorSelection() const override
    {
        return m_flow->noteEditorSelection();
    }
    void setNoteEditorSelection(const RichTextSelection &selection) override;
    [[nodiscard]] const std::optional<QString> &noteEditorFocusID() const override
    {
        return m_flow->noteEditorFocusID();
    }
    void setNoteEditorFocusID(std::optional<QString> noteID) override;
    void showNote(const QString &noteID) override;
    void createNoteFromPanel() override;
    void followRecordingLink(const QUrl &url) override;
    [[nodiscard]] QuickNoteDrafts &quickNoteDrafts() override { return *m_quickNoteDrafts; }

    // Opens a URL for the window's views (a permission error's "Open Settings"); by default
    // the desktop's handler for it.
    using URLOpener = std::function<void(const QUrl &url)>;
    void setURLOpener(URLOpener opener);

    // Runs a pending refresh now instead of on the next turn of the event loop.
    void refreshNow();

    // The initial load (the application session's bootstrap, then the note draft of the
    // selected note) has finished; until then activation and the periodic reload start
    // nothing.
    [[nodiscard]] bool hasCompletedInitialLoad() const { return m_flow->hasCompletedInitialLoad(); }

Q_SIGNALS:
    // After the initial load has finished.
    void initialLoadCompleted();
    // After the number of the hosting native window became known, changed or went away.
    void windowNumberChanged(std::optional<qint64> number);
    // After the modal reading may have changed.
    void modalPresentedChanged(bool presented);
    // After the pending or running Sign in with Apple changed.
    void appleLoginChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void connectModel();
    // Coalesces the change signals of the areas into one refresh per event-loop turn.
    void scheduleRefresh() { m_refresh->schedule(); }
    void refresh();
    void refreshPresentations();
    void refreshStopConfirmation();
    void refreshRestrictionCard();
    void refreshConflictCard();
    void refreshMicrophoneCard();
    // (WorkbenchViewNoteConflict.cpp)
    void refreshNoteConflictReview();
    void closeNoteConflictReview();
    void refreshUpdateOverlay();
    void refreshSignInSheet();
    void connectFlow();
    // Hands the keyboard (and with it the screen reader's) focus to the live captions.
    void focusLiveCaptions();

    void signInSheetClosed();
    void refreshAppleSignInProgressCard();
    void stopConfirmationAnswered(bool stop);

    AppSession &m_session;
    ClientUpdateGate &m_updateGate;
    std::unique_ptr<ViewEnvironment> m_environment;
    WorkbenchNavigator *m_navigation = nullptr;
    // Outlives the widgets of the window's frame, which forward to it to their end.
    std::unique_ptr<WorkbenchFlow> m_flow;
    // Outlives the pages' quick-note docks, which hand their edits to it.
    std::unique_ptr<QuickNoteDrafts> m_quickNoteDrafts;
    MainWindowNumberReader *m_numberReader = nullptr;
    WorkbenchShellFrame *m_frame = nullptr;
    WorkbenchFocusKeeper *m_focusKeeper = nullptr;
    SidebarColumn *m_sidebarColumn = nullptr; // the frame owns it
    WorkbenchBannerColumn *m_bannerColumn = nullptr;
    QPointer<QWidget> m_updateOverlay;
    WorkbenchToolbar *m_toolbar = nullptr;

    SignInCardFactory m_signInCardFactory;
    AppleSignInProgressCard *m_appleSignInCard = nullptr;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    bool m_lastModal = false;

    URLOpener m_urlOpener;
    WindowOpener m_windowOpener;

    QPointer<QWidget> m_livePage;

    const QUuid m_macCommandScopeID = QUuid::createUuid();
    std::optional<WorkbenchCommandActions> m_lastCommandActions;
    CaptionsPanelToggle m_captionsPanelToggle;

    StopRecordingQuestion *m_stopQuestion = nullptr;
    QPointer<QDialog> m_signInSheet;
    QPointer<ExportReadySheet> m_exportSheet;
    std::unique_ptr<FileSharing> m_desktopFileSharing;
    FileSharing *m_fileSharing = nullptr;
    AccountRestrictionSheet *m_restrictionSheet = nullptr;
    SessionConflictSheet *m_conflictSheet = nullptr;
    MicrophoneStartFailureSheet *m_microphoneSheet = nullptr;
    LibraryPresenter *m_libraryPresenter = nullptr;
    RecentlyDeletedActions *m_recentlyDeletedActions = nullptr;
    CourseChoicePresentation *m_courseChoice = nullptr;
    LibraryItemConfirmations *m_itemConfirmations = nullptr;
    LibraryRowActions *m_rowActions = nullptr;
    QPointer<NoteConflictReviewSheet> m_noteConflictSheet;
    bool m_noteConflictResolving = false;
    AccountSheetsPresenter *m_accountSheets = nullptr;
};
