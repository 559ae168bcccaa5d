/*
 * Drives a workbench window through model changes and user actions and checks what it shows, holds
 * back or announces. A typical test writes state through ModelTestAccess or calls a route such as
 * requestStop(), lets the window catch up with settle(), then reads pages, sheets, the model and
 * signal counts. Where a check follows a write with no settle() between, the effect has to be
 * immediate; work that ends on the event loop is polled with qWaitFor. The pixel and position
 * checks rely on the default layout: 1180 by 760, with 240 for the sidebar and 300 for the
 * inspector.
 */
#include "audio/MicrophoneStartFailureSheet.h"
#include "auth/AccountRestrictionCard.h"
#include "captions/CaptionFindBar.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/RecordingInspectorHost.h"
#include "library/LibraryRoutePage.h"
#include "library/LibrarySearchPage.h"
#include "library/RecentlyDeletedPage.h"
#include "notes/NoteHistoryPanel.h"
#include "notes/NotePage.h"
#include "recordings/RecordingDetailPage.h"
#include "auth/AccountRestrictionSheet.h"
#include "auth/SessionConflictCard.h"
#include "auth/SessionConflictSheet.h"
#include "kit/FinishingIndicator.h"
#include "kit/SymbolIcon.h"
#include "kit/WorkbenchBanner.h"
#include "kit/WorkbenchButton.h"
#include "model/AccountRestriction.h"
#include "shell/StopRecordingConfirmation.h"
#include "shell/WorkbenchBannerColumn.h"
#include "shell/WorkbenchRecordingControls.h"
#include "shell/WorkbenchToolbar.h"
#include "support/AccessibilityEventLog.h"
#include "support/ScreenshotStage.h"
#include "workbench/UpdateRequiredOverlay.h"
#include "workbench/WorkbenchNavigator.h"
#include "WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>

using namespace WorkbenchWindowTest;

namespace {

// Each channel has to be 246 or more, so a slightly tinted white still passes, while a light grey
// such as 230 on every channel does not. That gap is what lets the divider check tell a hairline
// from the background.
bool isWhite(const QColor &color)
{
    return color.red() > 245 && color.green() > 245 && color.blue() > 245;
}

// The texts a person can read in `widget`: every visible label's.
QStringList visibleTexts(const QWidget &widget)
{
    QStringList texts;
    // isVisibleTo() asks whether the label would show if `widget` itself were shown, so the result
    // does not depend on the window being on screen. The search goes through nested children too,
    // and text comes back as it was set, markup included.
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Matches either the text or the accessible name, so a button without text can be found by what a
// screen reader says. The first match wins, and nullptr means none; callers have to check before
// clicking.
QAbstractButton *buttonNamed(const QWidget &widget, const QString &name)
{
    for (QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        if (button->text() == name || button->accessibleName() == name)
            return button;
    return nullptr;
}

// Shared fixture for the tests below. The window, the session, the model, the update gate and
// settle() come from the base; this class adds the two setup steps that the stop and modal tests
// repeat.
class WorkbenchWindowView : public WindowTest
{
protected:
    void startRecording()
    {
        // Writes the flag straight into the model instead of going through the start button, so a
        // test gets the recording state without a start sequence. settle() then lets the window
        // react before the caller goes on.
        ModelTestAccess::session(model().live()).isRecording.set(true);
        settle();
    }

    void setPreferenceToConfirmStops() { session->preferences().setConfirmsBeforeStopping(true); }
};

} // namespace

TEST_F(WorkbenchWindowView, TheWindowOpensWithOnlyWhatItsFirstFrameShowsAndMakesTheRestWhenFirstShown)
{
    // What the live page's first frame does not show is not made, so that nothing matches
    // fonts or lays out text for it at start.
    const auto count = [this]<typename Widget>(Widget *) { return window->findChildren<Widget *>().size(); };
    // The null pointer only carries the widget type into the lambda's template parameter and is
    // never read. findChildren() also counts subclasses and deeply nested children, so a zero
    // means that no such widget exists anywhere in the window, hidden ones included.
    EXPECT_EQ(count((LibraryRoutePage *)nullptr), 0);
    EXPECT_EQ(count((LibrarySearchPage *)nullptr), 0);
    EXPECT_EQ(count((RecentlyDeletedPage *)nullptr), 0);
    EXPECT_EQ(count((NotePage *)nullptr), 0);
    EXPECT_EQ(count((RecordingDetailPage *)nullptr), 0);
    EXPECT_EQ(count((CaptionFindBar *)nullptr), 0);
    EXPECT_EQ(count((RecordingInspectorHost *)nullptr), 0);
    EXPECT_EQ(count((NoteHistoryPanel *)nullptr), 0);
    EXPECT_EQ(count((LiveOutlineFollowingView *)nullptr), 0);

    // Each is made the first time it is shown, once.
    for (const WorkbenchRoute &route : {WorkbenchRoute::allRecordings(), WorkbenchRoute::allNotes(),
                                        WorkbenchRoute::allRecordings(), WorkbenchRoute::recentlyDeleted()}) {
        // All recordings comes up twice in the list, first and third, so the loop also covers
        // going back to a page that was already made.
        window->selectWorkbenchRoute(route);
        settle();
        EXPECT_EQ(window->currentPage(), window->routePage(route.kind()));
    }
    // Three visits to library routes leave two pages: one for recordings and one for notes, with
    // the return visit adding none. They are counted after the window moved on to Recently
    // Deleted, so a page that is left is kept, not destroyed.
    EXPECT_EQ(count((LibraryRoutePage *)nullptr), 2);
    EXPECT_EQ(count((RecentlyDeletedPage *)nullptr), 1);
    EXPECT_EQ(count((RecordingDetailPage *)nullptr), 0);

    window->selectWorkbenchRoute(WorkbenchRoute::live());
    window->showCaptionFind();
    settle();
    // This has to be an ASSERT, because the next line dereferences the bar that was found.
    ASSERT_EQ(count((CaptionFindBar *)nullptr), 1);
    EXPECT_TRUE(window->findChild<CaptionFindBar *>()->isVisible());
}

TEST_F(WorkbenchWindowView, TheFirstFrameDrawsOnlySymbolsTheStartReadsAhead)
{
    // The start reads these on a thread while the window is built; a symbol the first frame
    // draws beyond them would be read on the main thread's way to that frame.
    const QStringList ahead = WorkbenchView::firstFrameSymbols();
    // Checks the list itself first: a misspelt or removed symbol name would otherwise sit in it
    // unnoticed, since the loop further down looks only at symbols that were drawn.
    for (const QString &symbol : ahead)
        EXPECT_TRUE(SymbolIcon::exists(symbol)) << symbol.toStdString();

    // The record is emptied right before the grab so that the list read afterwards belongs to this
    // one drawing. Symbols read earlier, while the window was being built, would otherwise blur
    // the result.
    SymbolIcon::forgetReadSymbols();
    (void)window->grab();
    const QStringList drawn = SymbolIcon::readSymbols();
    // Without this check an empty list would let the loop below pass without comparing anything.
    EXPECT_FALSE(drawn.isEmpty());
    for (const QString &symbol : drawn)
        EXPECT_TRUE(ahead.contains(symbol)) << symbol.toStdString() << " is drawn in the first frame, not read ahead";
}

TEST_F(WorkbenchWindowView, TheEmptyWindowOpensAtItsDefaultSizeOnTheLivePage)
{
    // The sample points and column sums in this file are worked out from this size. A change of
    // the default has to be carried through to them as well.
    EXPECT_EQ(window->size(), QSize(1180, 760));
    EXPECT_EQ(window->minimumSize(), QSize(980, 680));
    EXPECT_TRUE(window->navigation().navigation().isShowingLivePage());
    EXPECT_FALSE(window->isModalPresented());

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shoot(s("main-window-empty"), appearance);
        // The page, the sidebar and the inspector on the page background; hairlines between
        // the columns and under the toolbar.
        for (const QPointF point : {QPointF(600, 400), QPointF(120, 400), QPointF(1050, 400)}) {
            // With the sidebar ending at 240 and the inspector starting at 1180 - 300 = 880, x =
            // 120 falls in the sidebar, 600 in the page and 1050 in the inspector. All three are
            // expected to share one background.
            const QColor color = ScreenshotStage::colorAt(image, point);
            EXPECT_TRUE(appearance == Appearance::dark ? isBlack(color) : isWhite(color))
                << color.name().toStdString() << " at " << point.x();
        }
        // Just past the sidebar's edge at 240, where the hairline runs. The check asks only that
        // the colour differs from the background, so the exact shade of the line can change
        // freely.
        const QColor divider = ScreenshotStage::colorAt(image, QPointF(240.25, 400));
        EXPECT_FALSE(appearance == Appearance::dark ? isBlack(divider) : isWhite(divider)) << divider.name().toStdString();
    }
    EXPECT_EQ(window->bannerColumn().errorBanner(), nullptr);
    EXPECT_TRUE(window->bannerColumn().isHidden()) << "an empty banner column takes no room";
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    ASSERT_NE(window->findChild<WorkbenchRecordingControls *>(), nullptr);
    EXPECT_FALSE(window->findChild<WorkbenchRecordingControls *>()->startStopFinishing()->isVisible());
    EXPECT_NE(window->windowNumber(), std::nullopt) << "the window learns its number once shown";
}

TEST_F(WorkbenchWindowView, AnErrorShowsInABannerAtTheTopOfThePageAsPlainTextAndItsCloseButtonClearsIt)
{
    // The markup in the message is deliberate: the banner's content and accessible name are
    // compared with the whole string, so tags that were stripped or interpreted on the way would
    // fail the test.
    const QString message = s("The service refused the session: <b>quota</b> reached.");
    ModelTestAccess::banner(model().account()).bannerError.set(message);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shoot(s("main-window-error-banner"), appearance);
        WorkbenchBanner *banner = window->bannerColumn().errorBanner();
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->content().message, message);
        EXPECT_EQ(banner->accessibleName(), s("Error: ") + message);
        // At the top of the detail column, centred between the sidebar and the inspector.
        const QRect frame(banner->mapTo(window.get(), QPoint(0, 0)), banner->size());
        // The banner's position was mapped into window coordinates, so it can be compared with the
        // toolbar's height. Together with the next line this keeps its top edge below the toolbar
        // and above y = 90.
        EXPECT_GT(frame.top(), window->findChild<WorkbenchToolbar *>()->height());
        EXPECT_LT(frame.top(), 90);
        // The detail column runs from 240 to 1180 - 300 = 880, so its middle is (240 + 880) / 2 =
        // 560. Centring on the whole window would give 590, which is well outside the tolerance of
        // 4.
        EXPECT_NEAR(frame.center().x(), (240 + 1180 - 300) / 2, 4);
        const QColor page = ScreenshotStage::colorAt(image, QPointF(600, 500));
        EXPECT_TRUE(appearance == Appearance::dark ? isBlack(page) : isWhite(page));
    }

    QAbstractButton *dismiss = buttonNamed(*window->bannerColumn().errorBanner(), s("Dismiss error"));
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    // The model loses the error at the click, but the banner widget stays until its closing
    // animation has run. That is why the widget checks come after waitForAnimations() and this one
    // before it.
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
    ASSERT_TRUE(waitForAnimations(*window)) << "the banner going";
    EXPECT_EQ(window->bannerColumn().errorBanner(), nullptr);
    EXPECT_TRUE(window->bannerColumn().isHidden());
}

TEST_F(WorkbenchWindowView, WhileAStopIsFinishingTheFrameShowsTheFinishingIndicator)
{
    ModelTestAccess::session(model().live()).isRecording.set(true);
    // Finishing is a phase within a recording, not after it: isRecording stays true while
    // isFinishingRecording is set. The stop routes have to look at both flags.
    ModelTestAccess::session(model().live()).isFinishingRecording.set(true);
    WorkbenchRecordingControls *controls = window->findChild<WorkbenchRecordingControls *>();
    ASSERT_NE(controls, nullptr);
    // The indicator exists before it is needed. The same pointer is used until the end of the
    // test, so the controls have to show and hide this widget and may not delete and remake it.
    FinishingIndicator *indicator = controls->startStopFinishing();
    ASSERT_NE(indicator, nullptr);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("main-window-finishing"), appearance);
        EXPECT_TRUE(indicator->isVisible());
        EXPECT_EQ(indicator->text(), s("Finishing…"));
        EXPECT_EQ(controls->startStopButton()->toolTip(), s("Waiting for the last captions and the AI outline"));
        // In the toolbar's leading group.
        const QPoint at = indicator->mapTo(window.get(), QPoint(0, 0));
        // Both coordinates are relative to the window: within 60 of the left edge and above the
        // toolbar's lower edge.
        EXPECT_LT(at.x(), 60);
        EXPECT_LT(at.y(), WorkbenchToolbar::barHeight);
    }

    ModelTestAccess::session(model().live()).isFinishingRecording.set(false);
    ModelTestAccess::session(model().live()).isRecording.set(false);
    settle();
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(WorkbenchWindowView, TheStopRouteAsksFirstWhenThePreferenceSaysSo)
{
    // Nothing to stop: the route does nothing, even with the preference on.
    setPreferenceToConfirmStops();
    // The preference is already on here, so a missing question can only come from there being
    // nothing to stop.
    window->requestStop();
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);

    startRecording();
    window->requestStop();
    // Read without a settle() in between: requestStop() has to open the question before it
    // returns. Callers here depend on getting the dialog at once.
    QDialog *dialog = window->stopConfirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Window modality blocks the parent window, not the whole application, so other windows stay
    // usable while this one asks. It needs the window as parent, which the next line checks.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_TRUE(window->presentations().isStopConfirmationPresented);
    EXPECT_TRUE(window->isModalPresented());
    // Comparing the whole list also proves that no second visible label is there. The button texts
    // do not appear in it because visibleTexts() collects labels only.
    EXPECT_EQ(visibleTexts(*dialog), QStringList{s("Stop the recording?")});
    // stopConfirmation() hands out a plain QDialog. The cast is unchecked and holds as long as the
    // window builds its question as a StopRecordingConfirmation.
    auto *confirmation = static_cast<StopRecordingConfirmation *>(dialog);
    EXPECT_EQ(confirmation->stopButton()->text(), s("Stop Recording"));
    EXPECT_TRUE(confirmation->stopButton()->isDestructive());
    EXPECT_EQ(confirmation->cancelButton()->text(), s("Cancel"));
    EXPECT_TRUE(confirmation->stopButton()->isEnabled());
    EXPECT_TRUE(confirmation->cancelButton()->isEnabled());

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shoot(s("main-window-stop-confirmation"), appearance, dialog);
        // The dialog is expected in the middle of the window, so half the leftover space gives its
        // top left corner, and 6 more steps inside its edge. A dialog 300 wide would be sampled at
        // (1180 - 300) / 2 + 6 = 446.
        const QColor dialogBackground = ScreenshotStage::colorAt(
            image, QPointF((window->width() - dialog->width()) / 2.0 + 6, (window->height() - dialog->height()) / 2.0 + 6));
        EXPECT_TRUE(appearance == Appearance::dark ? isBlack(dialogBackground) : isWhite(dialogBackground));
    }

    // Cancel only closes the question.
    confirmation->cancelButton()->click();
    settle();
    // Three readings have to go back together: the dialog, the flag in the presentations and the
    // modal state. A flag left set would make a later refresh put the question up again.
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    EXPECT_FALSE(window->presentations().isStopConfirmationPresented);
    EXPECT_FALSE(window->isModalPresented());
    EXPECT_TRUE(model().live().session().isRecording.get());

    // A recording that ends while the question is up takes the question with it.
    window->requestStop();
    ASSERT_NE(window->stopConfirmation(), nullptr);
    // The recording is ended in the model, without touching the dialog, so the window itself has
    // to notice that the question no longer applies.
    ModelTestAccess::session(model().live()).isRecording.set(false);
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    EXPECT_FALSE(window->presentations().isStopConfirmationPresented);
}

// A refresh only shows what the window's flow and the model hold: a second one changes
// nothing, and neither closes the question nor announces anything again.
TEST_F(WorkbenchWindowView, ASecondRefreshChangesNothing)
{
    setPreferenceToConfirmStops();
    startRecording();
    window->requestStop();
    QDialog *dialog = window->stopConfirmation();
    ASSERT_NE(dialog, nullptr);
    // This first refresh works off whatever the setup left pending. The snapshots and spies come
    // after it, so they see the second refresh alone.
    window->refreshNow();
    const WorkbenchPresentations presentations = window->presentations();
    const WorkbenchCommandActions actions = window->macCommandActions();
    QSignalSpy actionsChanged(window.get(), &WorkbenchWindow::commandActionsChanged);
    QSignalSpy modalChanged(window.get(), &WorkbenchView::modalPresentedChanged);
    QSignalSpy captionsChanged(window.get(), &WorkbenchWindow::captionViewStateChanged);

    window->refreshNow();

    // The same pointer is expected, not just some open dialog: closing and reopening the question
    // would also pass a visibility check, but would take the focus and be read out again.
    EXPECT_EQ(window->stopConfirmation(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(window->presentations(), presentations);
    EXPECT_EQ(window->macCommandActions(), actions);
    EXPECT_EQ(actionsChanged.size(), 0);
    EXPECT_EQ(modalChanged.size(), 0);
    EXPECT_EQ(captionsChanged.size(), 0);
    EXPECT_TRUE(model().live().session().isRecording.get());
    EXPECT_FALSE(model().live().session().isFinishingRecording.get());
}

TEST_F(WorkbenchWindowView, TheStopRouteDoesNothingWhileAStopIsFinishing)
{
    setPreferenceToConfirmStops();
    ModelTestAccess::session(model().live()).isRecording.set(true);
    ModelTestAccess::session(model().live()).isFinishingRecording.set(true);
    settle();
    // Recording is still true here, so the finishing flag is the one thing that makes the route
    // decline to ask.
    window->requestStop();
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);

    // A question left open from before the stop began: pressing Stop starts no second stop.
    WorkbenchPresentations presentations = window->presentations();
    // requestStop() will not open the question in this state, so the flag is set by hand. Changing
    // a copy of the current presentations leaves the other fields as they were.
    presentations.isStopConfirmationPresented = true;
    window->setPresentations(presentations);
    window->refreshNow();
    auto *confirmation = static_cast<StopRecordingConfirmation *>(window->stopConfirmation());
    ASSERT_NE(confirmation, nullptr);
    confirmation->stopButton()->click();
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    // Stop closes the question but leaves both flags as the test set them. The lifecycle check
    // below is the direct evidence that no stop was begun, since the finishing flag was already
    // true beforehand.
    EXPECT_TRUE(model().live().session().isRecording.get());
    EXPECT_TRUE(model().live().session().isFinishingRecording.get());
    EXPECT_FALSE(model().live().lifecycle().isStopping());
}

TEST_F(WorkbenchWindowView, AnAccountRestrictionWaitsForTheModalQuestionAndItsOKSignsOutABan)
{
    // The window shows the signed-in workspace when the ban arrives.
    ModelTestAccess::setAnonymousWorkspace(model().account(), false);
    setPreferenceToConfirmStops();
    startRecording();
    window->requestStop();
    // Everything after this depends on a modal question being up; without it the restriction card
    // would have no reason to wait.
    ASSERT_TRUE(window->isModalPresented());

    ModelTestAccess::state(model().account()).accountRestrictions.modify(
        [](AccountRestrictionState &state) { (void)state.record(AccountRestriction::make(AccountRestriction::Kind::banned)); });
    settle();
    EXPECT_FALSE(window->restrictionSheet().isPresented()) << "held back while the stop question is up";

    static_cast<StopRecordingConfirmation *>(window->stopConfirmation())->cancelButton()->click();
    settle();
    // Nothing records the restriction a second time: the alert stayed in the model while the
    // question was up, and closing the question is enough to bring the card out.
    ASSERT_TRUE(window->restrictionSheet().isPresented());
    AccountRestrictionCard *card = window->restrictionSheet().card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->restriction().kind(), AccountRestriction::Kind::banned);
    EXPECT_FALSE(window->isModalPresented()) << "the restriction card itself does not count";

    // OK takes the alert at once; the recording is stopped before the sign-out.
    card->okButton()->click();
    // Checked before settle(), so a second click or refresh in the meantime finds no alert left to
    // act on.
    EXPECT_EQ(model().account().state().accountRestrictions.get().alert(), std::nullopt);
    EXPECT_FALSE(model().account().state().accountRestrictions.get().alertSignsOut());
    settle();
    EXPECT_FALSE(window->restrictionSheet().isPresented());
    // Stopping and signing out both finish on the event loop. Each wait returns as soon as its
    // condition holds, and 10 seconds is the upper limit, not the usual delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().live().session().isRecording.get(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().account().isAnonymousWorkspace(); }, 10000));
}

TEST_F(WorkbenchWindowView, ASuspensionCardOnlyClearsItsAlert)
{
    // Starting signed in is what gives the isAnonymousWorkspace() check at the end its meaning:
    // with an anonymous workspace there would be no sign-out to notice.
    ModelTestAccess::setAnonymousWorkspace(model().account(), false);
    // The spy is in place before the restriction is recorded, so an auth change at any point from
    // there on would be counted.
    QSignalSpy tokens(&session->auth(), &HostedAuthManager::stateChanged);
    ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) {
        (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended));
    });
    settle();
    ASSERT_TRUE(window->restrictionSheet().isPresented());
    window->restrictionSheet().card()->okButton()->click();
    settle();
    EXPECT_EQ(model().account().state().accountRestrictions.get().alert(), std::nullopt);
    // alert() and current() are separate: OK marks the message as seen, while the suspension
    // itself stays in force. Clearing both would make the account look unrestricted.
    ASSERT_TRUE(model().account().state().accountRestrictions.get().current().has_value());
    EXPECT_FALSE(window->restrictionSheet().isPresented());
    QTest::qWait(50); // bounded: a sign-out, which must not come, would arrive asynchronously
    EXPECT_FALSE(model().account().isAnonymousWorkspace());
    EXPECT_EQ(tokens.count(), 0);
}

TEST_F(WorkbenchWindowView, TheSessionConflictCardFollowsTheModelAndItsButtonsReachIt)
{
    ModelTestAccess::session(model().live()).sessionConflict.set(SessionConflict::make(s("session-7")));
    settle();
    ASSERT_TRUE(window->sessionConflictSheet().isPresented());
    EXPECT_FALSE(window->isModalPresented()) << "the conflict card does not count as modal";

    // The card is already up when resolving begins, so this covers the change in an open card:
    // Cancel has to stay within reach while the conflict is being worked on.
    ModelTestAccess::session(model().live()).isResolvingSessionConflict.set(true);
    settle();
    SessionConflictCard *card = window->sessionConflictSheet().card();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->cancelButton(), nullptr);
    EXPECT_TRUE(card->cancelButton()->isVisible());

    card->cancelButton()->click();
    settle();
    // Cancel has to clear the conflict and the resolving flag alike. With the conflict still in
    // the model the card would have a reason to stay.
    EXPECT_EQ(model().live().session().sessionConflict.get(), std::nullopt);
    EXPECT_FALSE(model().live().session().isResolvingSessionConflict.get());
    EXPECT_FALSE(window->sessionConflictSheet().isPresented());
}

TEST_F(WorkbenchWindowView, TheMicrophoneFailureCardIsModalUntilDismissed)
{
    ModelTestAccess::session(model().live()).microphoneFailure.set(MicrophoneStartFailure::make(-10868, s("Desk")));
    settle();
    ASSERT_TRUE(window->microphoneFailureSheet().isPresented());
    EXPECT_TRUE(window->isModalPresented());

    // Emitting the signal stands in for the person's click in the card. The failure has to leave
    // the model too, because the sheet and the modal state both follow from it.
    Q_EMIT window->microphoneFailureSheet().dismissRequested();
    settle();
    EXPECT_EQ(model().live().session().microphoneFailure.get(), std::nullopt);
    EXPECT_FALSE(window->microphoneFailureSheet().isPresented());
    EXPECT_FALSE(window->isModalPresented());
}

TEST_F(WorkbenchWindowView, AnUpdateDemandCoversTheWholeWindowWithTheServiceMessageAsPlainText)
{
    // The overlay is made on demand, so there is none until the gate publishes a demand.
    EXPECT_EQ(window->updateRequiredOverlay(), nullptr);
    const QString message = s("This version is too old. <a href=\"https://example.com\">Update</a>");
    gate.publish(ClientUpdateRequired{s("client_update_required"), message, QUrl(s("https://example.com/download"))});
    window->show();
    settle();
    QWidget *overlay = window->updateRequiredOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), window->rect());
    EXPECT_EQ(static_cast<UpdateRequiredOverlay *>(overlay)->message(), message);
    const QList<QLabel *> labels = overlay->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    // QLabel's default format guesses, and would turn the anchor in this message into a live link.
    // Setting plain text explicitly keeps whatever the service sends as literal characters.
    EXPECT_EQ(labels.first()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(window->isModalPresented()) << "the update screen does not count as modal";

    // 1000 by 700 lies above the minimum of 980 by 680, so the resize takes full effect and the
    // overlay really has a new size to follow.
    window->resize(1000, 700);
    settle();
    EXPECT_EQ(overlay->geometry(), window->rect());

    // A refresh with the same demand does not read the overlay out again.
    AccessibilityEventLog log;
    window->refreshNow();
    settle();
    // The log is created after the overlay first appeared, so that first announcement is not
    // counted, and a single event here means the refresh announced it again.
    EXPECT_EQ(log.of(QAccessible::NameChanged, overlay).size(), 0);
}

TEST_F(WorkbenchWindowView, PagesInstalledLaterTakeTheirPlaceByTheNavigation)
{
    // Plain labels are enough as pages, since the test compares pointers and never looks at what a
    // page contains.
    auto *recordings = new QLabel(s("All recordings page"));
    auto *search = new QLabel(s("Search page"));
    auto *note = new QLabel(s("Note page"));
    auto *inspector = new QLabel(s("Inspector"));
    window->setRoutePage(WorkbenchRoute::Kind::allRecordings, recordings);
    window->setSearchPage(search);
    window->setDetailPage(WorkbenchDetail::Kind::note, note);
    window->setInspector(inspector);
    window->show();
    settle();
    EXPECT_NE(window->currentPage(), recordings) << "the live page's place still shows";

    WorkbenchNavigation navigation;
    navigation.route = WorkbenchRoute::allRecordings();
    // Replaces the whole navigation state, so path, search text and the rest start from their
    // defaults and the route alone decides the page.
    window->navigation().setNavigation(navigation);
    settle();
    EXPECT_EQ(window->currentPage(), recordings);

    window->navigation().push(WorkbenchDetail::note(s("n1")));
    settle();
    // A pushed detail covers the page of its route, and further down a search that is not blank
    // covers both. The note is still on the path while the search page shows.
    EXPECT_EQ(window->currentPage(), note);

    window->navigation().setSearchText(s("  "));
    settle();
    EXPECT_EQ(window->currentPage(), note) << "a search of spaces is blank";
    window->navigation().setSearchText(s("bio"));
    settle();
    EXPECT_EQ(window->currentPage(), search);

    EXPECT_TRUE(inspector->isVisible());
    window->navigation().setInspectorPresented(false);
    settle();
    EXPECT_FALSE(inspector->isVisible());

    // A page installed while its place shows replaces the placeholder in place.
    auto *replacement = new QLabel(s("Search page 2"));
    window->setSearchPage(replacement);
    // No settle() here: a page given for the place on show has to become current within the call.
    EXPECT_EQ(window->currentPage(), replacement);
}

TEST_F(WorkbenchWindowView, TheSignInSheetOpensWithItsCardAndClosingItResetsTheReason)
{
    // Without a card the request only records its reason.
    window->setSignInCardFactory(nullptr);
    window->presentSignIn(SignInReason::startTranslation);
    EXPECT_EQ(window->signInSheet(), nullptr);
    EXPECT_FALSE(window->presentations().isLoginPresented);

    window->setSignInCardFactory([](WorkbenchView &view, QWidget *parent) -> QWidget * {
        // The label's text is chosen from the reason at the moment the card is built. Finding "to
        // start" later therefore proves that presentSignIn() stored the reason before it called
        // the factory.
        return new QLabel(view.signInReason() == SignInReason::startTranslation ? s("to start") : s("account"),
                          parent);
    });
    window->presentSignIn(SignInReason::startTranslation);
    QDialog *sheet = window->signInSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->height(), 640);
    EXPECT_GE(sheet->width(), 330);
    EXPECT_LE(sheet->width(), 390);
    EXPECT_EQ(visibleTexts(*sheet), QStringList{s("to start")});
    EXPECT_TRUE(window->isModalPresented());

    // A restriction met meanwhile waits for the sheet.
    ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) {
        (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended));
    });
    settle();
    // Recorded while the sheet is open and never recorded again, so the card seen at the end of
    // the test comes from this alert having been kept.
    EXPECT_FALSE(window->restrictionSheet().isPresented());

    sheet->reject();
    // What follows the sheet's going runs once it is off the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInReason() == SignInReason::account; }, 5000));
    EXPECT_EQ(window->signInSheet(), nullptr);
    EXPECT_FALSE(window->presentations().isLoginPresented);
    EXPECT_TRUE(window->restrictionSheet().isPresented());
}

TEST_F(WorkbenchWindowView, TheModalReadingIsAnnouncedWhenItChanges)
{
    QSignalSpy modal(window.get(), &WorkbenchView::modalPresentedChanged);
    WorkbenchPresentations presentations;
    presentations.isExportSharePresented = true;
    window->setPresentations(presentations);
    settle();
    // Exactly one signal for the change from false to true, carrying the new value. Repeats for an
    // unchanged value would count here too.
    ASSERT_EQ(modal.count(), 1);
    EXPECT_TRUE(modal.last().at(0).toBool());

    // The course choice counts only while no recording runs.
    window->setPresentations(WorkbenchPresentations());
    // The presentations were reset just before, so from here the modal state can come from the
    // course choice alone.
    ModelTestAccess::state(model().notes()).needsCourseChoice.set(true);
    settle();
    EXPECT_TRUE(window->isModalPresented());
    startRecording();
    // needsCourseChoice is still true at this point; the running recording is what stops it from
    // counting.
    EXPECT_FALSE(window->isModalPresented());
}

TEST_F(WorkbenchWindowView, DetailPagesOfDeletedNotesAndTrashedRecordingsLeaveThePath)
{
    const auto note = [](const char *id) {
        Note n;
        n.id = s(id);
        return n;
    };
    ModelTestAccess::state(model().notes()).notes.set({note("n1"), note("n2")});
    QHash<QString, Recording> details;
    Recording r1;
    r1.id = s("r1");
    details.insert(s("r1"), r1);
    ModelTestAccess::state(model().recordings()).detailRecordings.set(details);

    WorkbenchNavigation navigation;
    navigation.route = WorkbenchRoute::allNotes();
    // Three entries of mixed kinds, so that the removals below hit the front and the middle of the
    // path and not just the page on top.
    navigation.path = {WorkbenchDetail::note(s("n1")), WorkbenchDetail::recording(s("r1")), WorkbenchDetail::note(s("n2"))};
    navigation.librarySelection = WorkbenchDetail::note(s("n1"));
    window->navigation().setNavigation(navigation);
    EXPECT_EQ(model().notes().state().noteListScope.get(), NoteListScope::all) << "All notes shows every note";

    // Another write of the same notes changes nothing.
    ModelTestAccess::state(model().notes()).notes.set({note("n1"), note("n2")});
    EXPECT_EQ(window->navigation().navigation().path.size(), 3);

    // n1 is gone from the notes, so the path n1, r1, n2 shrinks to r1, n2. The entries that remain
    // keep their order, and the library selection, which pointed at n1 as well, is emptied.
    ModelTestAccess::state(model().notes()).notes.set({note("n2")});
    const QList<WorkbenchDetail> afterNote{WorkbenchDetail::recording(s("r1")), WorkbenchDetail::note(s("n2"))};
    EXPECT_EQ(window->navigation().navigation().path, afterNote);
    EXPECT_EQ(window->navigation().navigation().librarySelection, std::nullopt);

    // Restoring a recording from the trash changes nothing; moving one there closes it.
    Recording trashed;
    trashed.id = s("r1");
    ModelTestAccess::state(model().library()).trashedRecordings.set({trashed});
    EXPECT_EQ(window->navigation().navigation().path, QList<WorkbenchDetail>{WorkbenchDetail::note(s("n2"))});
    // The trash is emptied again, yet r1 does not return to the path: closing a page is not undone
    // when its recording comes back.
    ModelTestAccess::state(model().library()).trashedRecordings.set({});
    EXPECT_EQ(window->navigation().navigation().path, QList<WorkbenchDetail>{WorkbenchDetail::note(s("n2"))});

    // A playback waiting for a recording that is no longer on the path is called off.
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(s("r9"));
    const qint64 generation = ModelTestAccess::bookkeeping(model().recordings()).playbackRequestGeneration;
    window->navigation().push(WorkbenchDetail::recording(s("r2")));
    // r9 was never on the path, and pushing r2 makes the window compare the two. The push has to
    // come after the pending ID is set, since the change of path sets off the check.
    EXPECT_EQ(model().recordings().state().pendingPlaybackRecordingID.get(), std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model().recordings()).playbackRequestGeneration, generation + 1);

    // The detail copy of a recording going away closes its page.
    ModelTestAccess::state(model().recordings()).detailRecordings.set({});
    // The path is n2, r2, and both stay. r2 never had a detail copy, so clearing the copies takes
    // nothing away from it; a copy that is merely missing, perhaps not loaded yet, must not close
    // a page.
    EXPECT_EQ(window->navigation().navigation().path.size(), 2);
    details.clear();
    Recording r2;
    r2.id = s("r2");
    details.insert(s("r2"), r2);
    ModelTestAccess::state(model().recordings()).detailRecordings.set(details);
    // Now r2 had a copy and loses it, and that step from present to absent is what closes its
    // page.
    ModelTestAccess::state(model().recordings()).detailRecordings.set({});
    EXPECT_EQ(window->navigation().navigation().path, QList<WorkbenchDetail>{WorkbenchDetail::note(s("n2"))});
}

TEST_F(WorkbenchWindowView, ACardWaitsUntilItsWindowIsOnScreen)
{
    window->hide();
    ModelTestAccess::session(model().live()).microphoneFailure.set(MicrophoneStartFailure::make(-10868, s("Desk")));
    settle();
    EXPECT_FALSE(window->microphoneFailureSheet().isPresented());
    // The modal state follows the model and not the card on screen, so it is already true while
    // the window is hidden and the card still waits.
    EXPECT_TRUE(window->isModalPresented());

    window->show();
    settle();
    EXPECT_TRUE(window->microphoneFailureSheet().isPresented());
}

TEST_F(WorkbenchWindowView, TheInitialLoadBootstrapsTheSessionAndStartsAnEmptyDraft)
{
    // The load runs on the event loop after the window opens. The draft is read only after it has
    // completed, because starting the draft is part of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    EXPECT_TRUE(session->hasBootstrapped());
    const RichTextDocument &draft = model().notes().state().noteDraft.get();
    EXPECT_EQ(draft.schema, s("voxtide.note"));
    EXPECT_EQ(draft.version, 1);
    EXPECT_EQ(draft.blocks.size(), RichTextDocument::emptyBlocks().size());
}

TEST_F(WorkbenchWindowView, ChoosingTheMicrophoneClearsTheBannerError)
{
    // Begins from the system input so that the later switch to the microphone is a real change.
    // The error is set after settle(), so nothing from this first switch can clear it.
    ModelTestAccess::capture(model().live()).inputKind.set(AudioInputKind::system);
    settle();
    ModelTestAccess::banner(model().account()).bannerError.set(s("Screen recording permission was denied."));
    // A write of the same kind is no choice.
    ModelTestAccess::capture(model().live()).inputKind.set(AudioInputKind::system);
    EXPECT_TRUE(model().account().banner().bannerError.get().has_value());
    ModelTestAccess::capture(model().live()).inputKind.set(AudioInputKind::microphone);
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

TEST_F(WorkbenchWindowView, StopRecordingInTheQuestionStopsTheRecordingAndWithoutThePreferenceTheRouteStopsAtOnce)
{
    setPreferenceToConfirmStops();
    startRecording();
    window->requestStop();
    auto *confirmation = static_cast<StopRecordingConfirmation *>(window->stopConfirmation());
    ASSERT_NE(confirmation, nullptr);
    confirmation->stopButton()->click();
    // The click only starts the stop; the model reports its end later. The question is checked
    // after that, once settle() has let the window follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().live().session().isRecording.get(); }, 10000));
    settle();
    EXPECT_EQ(window->stopConfirmation(), nullptr);

    session->preferences().setConfirmsBeforeStopping(false);
    startRecording();
    window->requestStop();
    // Looked at straight after the call, at the moment the question would be up if the route still
    // asked.
    EXPECT_EQ(window->stopConfirmation(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().live().session().isRecording.get(); }, 10000));
}

TEST_F(WorkbenchWindowView, ARequestFromAnotherWindowIsTakenByTheMainWindowItIsAddressedTo)
{
    using P = MainWindowPresentation;
    using Target = MainWindowRequest::Target;
    // A sign-in request opens a sheet only when there is a factory for its card, so both windows
    // in this test need one.
    window->setSignInCardFactory([](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(parent); });
    const int number = static_cast<int>(window->windowNumber().value());

    // Addressed to the window that is being opened: this older window leaves it alone, the
    // new one takes it once it knows its number.
    session->setPendingPresentation({P::signIn(SignInReason::startTranslation), Target::newWindow({number})});
    // newWindow() lists the windows that already exist, here just this one. A window whose number
    // is on the list has to pass the request over and leave it pending for the next.
    settle();
    EXPECT_EQ(window->signInSheet(), nullptr);
    ASSERT_TRUE(session->pendingPresentation().has_value());
    auto opened = std::make_unique<WorkbenchView>(*session, desktop, gate);
    // Set before show(), since the new window can take the waiting request as soon as it has its
    // number.
    opened->setSignInCardFactory([](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(parent); });
    opened->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->signInSheet() != nullptr; }, 10000));
    EXPECT_EQ(opened->signInReason(), SignInReason::startTranslation);
    // Taking a request also removes it from the session, so no second window can act on it.
    EXPECT_EQ(session->pendingPresentation(), std::nullopt);
    EXPECT_EQ(window->signInSheet(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened->hasCompletedInitialLoad(); }, 10000));
    opened.reset();

    // Addressed to a number that this window does not have, so it has to stay in the session
    // untouched. The next request then replaces it.
    session->setPendingPresentation({P::emailPreferences(), Target::window(number + 1)});
    settle();
    EXPECT_TRUE(session->pendingPresentation().has_value());
    session->setPendingPresentation({P::signIn(SignInReason::account), Target::window(number)});
    ASSERT_NE(window->signInSheet(), nullptr);
    EXPECT_EQ(window->signInReason(), SignInReason::account);
    window->signInSheet()->reject();
    settle();
}

TEST_F(WorkbenchWindowView, AStopRequestAsksLikeTheStopButtonAndTheQuestionIsRegisteredWhileUp)
{
    using P = MainWindowPresentation;
    using Target = MainWindowRequest::Target;
    const int number = static_cast<int>(window->windowNumber().value());
    setPreferenceToConfirmStops();
    startRecording();

    session->setPendingPresentation({P::stopRecording(), Target::window(number)});
    auto *confirmation = static_cast<StopRecordingConfirmation *>(window->stopConfirmation());
    ASSERT_NE(confirmation, nullptr);
    // The registry belongs to the session and holds window numbers, so it can tell which windows
    // have the question up. An entry has to go with its dialog, whichever way that closes.
    EXPECT_EQ(session->windowsAskingToStop(), QSet<int>{number});
    confirmation->cancelButton()->click();
    settle();
    EXPECT_TRUE(session->windowsAskingToStop().isEmpty());
    EXPECT_TRUE(model().live().session().isRecording.get());

    // A window that goes while it asks leaves the registry.
    window->requestStop();
    EXPECT_EQ(session->windowsAskingToStop(), QSet<int>{number});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    // The window is destroyed with its question still open, and the next line runs without a turn
    // of the event loop, so the entry has to be removed during destruction. `window` is null from
    // here on.
    window.reset();
    EXPECT_TRUE(session->windowsAskingToStop().isEmpty());
}
