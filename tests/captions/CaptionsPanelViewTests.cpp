/*
 * Drives the floating captions window through shown widgets and checks it against the main
 * window's live page, with which it shares one session and one set of caption rows. The fixture
 * tests change the model through test access or click the panel's own buttons, let the event loop
 * settle, and then read the result back from the widgets, the preferences or the model. The order
 * matters: a check made before the loop has run may still see the previous state. Three plain
 * tests at the end cover the bar and the error alert without a session.
 */
#include "captions/CaptionRowModel.h"
#include "captions/CaptionsPanel.h"
#include "captions/CaptionsPanelBar.h"
#include "captions/CaptionsPanelContent.h"
#include "captions/CaptionsPanelErrorAlert.h"
#include "captions/CaptionsPanelFrameKeeper.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "captions/ListeningIndicator.h"
#include "captions/LivePage.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "LiveCaptionsTestSupport.h"
#include "shell/CaptionsPanelErrorMonitor.h"
#include "shell/StopRecordingConfirmation.h"
#include "shell/WorkbenchToolbar.h"
#include "standin/StandInAnswer.h"
#include "support/AccessibilityEventLog.h"
#include "support/EventLoopWaits.h"
#include "support/LayoutRequests.h"
#include "support/ScreenshotStage.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <memory>

using namespace WorkbenchWindowTest;
using namespace LiveCaptionsTest;

namespace {

using L = LanguageCode;

// A lecture heard in English and read in Spanish; each translation names its line.
std::vector<TranscriptSegment> lecture(int lines)
{
    // Both tables are indexed with n % 3, so they must stay the same length and in the same order;
    // a line added to one alone would pair a sentence with the wrong translation.
    static const char *const english[] = {
        "Today we look at how proteins fold into their working shape.",
        "A chain of amino acids settles where its energy is lowest.",
        "Chaperone proteins help the chain avoid the wrong folds.",
    };
    static const char *const spanish[] = {
        "Hoy vemos cómo las proteínas se pliegan en su forma de trabajo.",
        "Una cadena de aminoácidos se asienta donde su energía es mínima.",
        "Las chaperonas ayudan a la cadena a evitar los pliegues erróneos.",
    };
    std::vector<TranscriptSegment> segments;
    for (int n = 0; n < lines; ++n) {
        const QString id = s("seg-%1").arg(n + 1);
        segments.push_back(segment(id, L::english, s(english[n % 3]), 3000 + n * 3000));
        // The translation carries its line's id as a prefix and the same start time: seg-2 is
        // followed by seg-2:translation:es, both at 6000.
        segments.push_back(
            segment(id + s(":translation:es"), L::spanish, s(spanish[n % 3]), 3000 + n * 3000, L::spanish));
    }
    return segments;
}

// Collects the texts a person could read in a widget. Visibility is judged relative to the root,
// so a label hidden inside it is left out while a root that is itself not shown does not empty the
// list.
QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// Adds a shown captions panel to the main window of the base fixture, both on the same session.
// Actions that would leave the test, such as opening a link, are replaced with recorders before
// the panel is shown.
class CaptionsPanelTest : public LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        // A fatal assertion in the base set-up returns from that function only, so without this
        // check the lines below would go on to use a session or window that may not exist.
        if (HasFatalFailure())
            return;
        // English is heard and Spanish is read, matching the segments of lecture(). The panel's
        // capture line and the pairing of rows with their translations are checked against this
        // choice.
        ModelTestAccess::capture(model().live()).sourceLanguage.set(L::english);
        ModelTestAccess::capture(model().live()).selectedOutput.set(L::spanish);
        panel = std::make_unique<CaptionsPanel>(*session, desktop);
        // Answers the panel's request for a main window by showing the existing one and naming it
        // by its window id. The count lets a test tell that the panel asked, and how often.
        panel->setMainWindowOpener([this] {
            ++mainWindowOpenings;
            window->show();
            return MainWindowRequest::Target::window(static_cast<int>(window->winId()));
        });
        panel->setURLOpener([this](const QUrl &url) { openedURLs.append(url); });
        // An empty label takes the place of the sign-in card, so the sheet can open and be
        // rejected without the card's own content.
        window->setSignInCardFactory([](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(parent); });
        panel->show();
        settle();
    }

    void TearDown() override
    {
        // The panel was built on a reference to the session, so it is destroyed before the base
        // fixture takes its own objects down.
        panel.reset();
        LiveCaptionsWindowTest::TearDown();
    }

    [[nodiscard]] CaptionsPanelContent &card() const { return panel->content(); }
    // Both accessors go through the current panel, so after a test replaces the panel they reach
    // the new one; a pointer kept from before the replacement would dangle.
    [[nodiscard]] CaptionsPanelBar &bar() const { return *card().bar(); }

    // The panel as a person sees it, written as `<name>-light.png` or `<name>-dark.png`,
    // with a dialog that is up where it stands on the screen beside or over the panel.
    QImage shootPanel(const QString &name, Appearance appearance, QWidget *dialog = nullptr)
    {
        desktop.setAppearance(appearance);
        // The appearance is switched first and its animation waited out, because a picture taken
        // at once could show colours between the two appearances.
        EXPECT_TRUE(waitForAnimations(*panel)) << "the panel drawn in its new appearance";
        // The captions as read, not halfway through coming in.
        EXPECT_TRUE(waitUntil([&] {
            // No stage counts as ready, since there are no captions to wait for. With one, both
            // the rows coming in and the scrolling have to be at rest.
            const CaptionStageView *stage = card().stage();
            return !stage || (!stage->isAnimatingRows() && !stage->isScrollAnimating());
        })) << "the captions done coming in";
        QRect area = panel->geometry();
        // With a dialog, the picture covers both windows and a margin of 20 around them. For a
        // panel at (100, 200) and a dialog at (200, 388), the area starts at (80, 180), so the
        // panel is drawn at (20, 20) and the dialog at (120, 208).
        if (dialog)
            area = area.united(dialog->geometry()).adjusted(-20, -20, 20, 20);
        QImage image((QSizeF(area.size()) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        // The image is allocated in device pixels, and the ratio is set before the painter starts
        // so that the drawing below can use the windows' logical coordinates.
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(QColor(128, 128, 128)); // the desktop behind the rounded corners
        QPainter painter(&image);
        panel->render(&painter, panel->geometry().topLeft() - area.topLeft());
        if (dialog)
            dialog->render(&painter, dialog->geometry().topLeft() - area.topLeft());
        // Painting has to end before the image is saved and returned, and the directory is created
        // first because QImage::save() does not make missing folders.
        painter.end();
        QDir().mkpath(ScreenshotStage::directory());
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(name + (appearance == Appearance::dark ? s("-dark.png") : s("-light.png"))));
        return image;
    }

    // Held by pointer so that a test can replace it with a fresh one, as a new launch would, while
    // the session and its preferences live on.
    std::unique_ptr<CaptionsPanel> panel;
    int mainWindowOpenings = 0;
    QList<QUrl> openedURLs;
};

} // namespace

// Follows one panel through its pin states: pinned when first opened, unpinned by its button,
// closed in that state, and pinned again on reopening. The close must happen while unpinned, or
// the last step would prove nothing.
TEST_F(CaptionsPanelTest, OpensAt520By180AsAPinnedUtilityWindowAndEveryOpeningStartsPinned)
{
    EXPECT_EQ(panel->size(), QSize(520, 180));
    EXPECT_EQ(panel->windowTitle(), s("Floating Captions"));
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window type is compared under its mask because Qt's types share bits: Qt::Tool contains
    // the bits of Qt::Dialog, so testing single flags could not tell them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->shownState().canPin);
    EXPECT_TRUE(panel->shownState().isPinned);
    EXPECT_NEAR(panel->windowOpacity(), 0.92, 0.01) << "nothing stored";
    const QRect available = panel->screen()->availableGeometry();
    // The height limit is half the available height rounded down, so 1055 available pixels allow
    // 527. The width may take the full available width.
    EXPECT_EQ(panel->maximumSize(), QSize(available.width(), int(std::floor(available.height() * 0.5))));
    EXPECT_EQ(card().minimumSize(), QSize(360, 120));
    bar().pinButton()->click();
    settle();
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "unpinned: the normal level";
    // QWidget::setWindowFlags() hides a shown widget, so a change of level made that way needs the
    // window shown again; this check guards that.
    EXPECT_TRUE(panel->isVisible()) << "changing the level does not hide the window";
    EXPECT_EQ(bar().pinButton()->accessibleName(), s("Pin on top"));

    // Stored opacity is not taken as it comes: 0.3 lies below the lowest value the panel uses and
    // is shown as 0.5. The panel is open here, so the change must also reach a visible window.
    session->preferences().setCaptionsPanelOpacity(0.3);
    settle();
    EXPECT_NEAR(panel->windowOpacity(), 0.5, 0.01) << "clamped";

    bar().closeButton()->click();
    settle();
    EXPECT_FALSE(panel->isVisible());
    panel->show();
    settle();
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "pinned again";
    EXPECT_EQ(bar().pinButton()->accessibleName(), s("Unpin from top"));

    // The panel's commands while it has the focus.
    WorkbenchCommandActions actions = panel->commandActions();
    EXPECT_TRUE(actions.isCaptionsPanelOpen);
    EXPECT_FALSE(actions.hasWorkbench);
    EXPECT_FALSE(actions.canFind);
    // The toggle closes a panel that is open, and does so before the call returns, as no settling
    // comes between it and the check.
    actions.toggleCaptionsPanel();
    EXPECT_FALSE(panel->isVisible());
}

// Takes both views from idle through listening to captions. The listening line belongs to the time
// between the start of capture and the first caption, so it must go as soon as rows arrive.
TEST_F(CaptionsPanelTest, ShowsTheNewestCaptionPairsOfTheSessionBesideTheLivePageAndBothStayInStep)
{
    EXPECT_TRUE(card().idleContent()->isVisible());
    EXPECT_EQ(card().captureLine()->text(), model().live().audioSourceName() + s(" · English → Español"));
    EXPECT_EQ(card().idleStartButton()->text(), s("Start"));

    setPhase(LiveSessionPhase::capturing);
    EXPECT_FALSE(card().idleContent()->isVisible());
    EXPECT_TRUE(card().listeningIndicator()->isVisible());
    EXPECT_EQ(card().listeningIndicator()->text(), s("Listening…"));

    auto *page = qobject_cast<LivePage *>(window->livePage());
    ASSERT_NE(page, nullptr);
    std::vector<TranscriptSegment> segments = lecture(3);
    setTranscript(segments);
    EXPECT_EQ(card().stage()->rowCount(), 3);
    EXPECT_EQ(page->stage()->rowCount(), 3);
    EXPECT_FALSE(card().listeningIndicator()->isVisible());
    EXPECT_TRUE(card().stage()->isFollowingLatest());

    // The newest translation grows in place while the window reads the shared rows just
    // before the page: the page must still see the change.
    for (int round = 0; round < 2; ++round) {
        segments.back().text += s(" Otra frase.");
        // The store is changed directly and the views are refreshed by hand, so the round decides
        // which one reads first: the panel in round 0, the page in round 1. If the first reader
        // used up the change in the shared rows, the second would keep the old text.
        ModelTestAccess::captions(model().live()).transcriptSegments.modify(
            [&](CaptionTranscript &transcript) { transcript.assign(segments); });
        if (round == 0) {
            panel->refreshNow();
            page->refreshNow();
        } else {
            page->refreshNow();
            panel->refreshNow();
        }
        for (const CaptionStageView *stage : {card().stage(), page->stage()}) {
            ASSERT_EQ(stage->model().pairs().size(), 3u);
            EXPECT_EQ(stage->model().pairs().back().translation->text, segments.back().text) << round;
        }
    }

    // A new row.
    segments.push_back(segment(s("seg-4"), L::english, s("Misfolded proteins can clump."), 20000));
    // The new segment starts at 20000, after the last line's 9000, so it belongs at the end. It
    // has no translation yet and still makes a row: seven segments give four rows.
    setTranscript(segments);
    EXPECT_EQ(card().stage()->rowCount(), 4);
    EXPECT_EQ(page->stage()->rowCount(), 4);
    EXPECT_EQ(panel->shownState().pairs.size(), 4u);
}

namespace {

// What one view of the shared caption rows receives: its model's row signals.
struct CaptionViewSignals
{
    // The spies start counting on construction, so an instance is made after the transcript it
    // should ignore has been loaded.
    explicit CaptionViewSignals(const CaptionStageModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
    {
    }

    // Whether exactly one signal came since the last call, for the one row `row`: inserted
    // or changed.
    [[nodiscard]] bool onlyRow(QSignalSpy &spy, int row)
    {
        // The spy passed in must be one of this object's own members. Requiring a total of one
        // over the four spies rejects a view that reports the right row but also resets itself or
        // touches another row.
        const bool one = spy.count() == 1 && inserted.count() + removed.count() + changed.count() + reset.count() == 1;
        // The arguments are copied out because the spies are cleared before the result is
        // returned. When the count is wrong the list stays empty, and the tests of `one` below
        // keep it from being indexed.
        const QVariantList arguments = one ? spy.at(0) : QVariantList();
        // The two kinds of signal carry their rows differently: dataChanged has the first and last
        // model index at positions 0 and 1, while rowsInserted has the parent at 0 and the first
        // and last row number at 1 and 2. First and last must both equal the row, so a range of
        // two rows fails.
        const bool atRow = &spy == &changed
            ? one && arguments[0].toModelIndex().row() == row && arguments[1].toModelIndex().row() == row
            : one && arguments[1].toInt() == row && arguments[2].toInt() == row;
        // Cleared on failure as well as on success, so signals left over from one step cannot
        // spoil the check of the next.
        for (QSignalSpy *each : {&inserted, &removed, &changed, &reset})
            each->clear();
        return atRow;
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;
};

} // namespace

// Guards the cost of a growing transcript: with 40 rows loaded, one more segment must touch one
// row in each view and pair the shared rows once, not once per view. Both windows have to be
// visible, as asserted below, for the count to mean two open views.
TEST_F(CaptionsPanelTest, AnAppendedCaptionUpdatesOneRowInEachOpenView)
{
    setPhase(LiveSessionPhase::capturing);
    auto *page = qobject_cast<LivePage *>(window->livePage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(panel->isVisible());
    setTranscript(lecture(40));

    // Both windows view the model's one set of rows; neither holds rows of its own.
    const CaptionRowModel &rows = model().live().captions().liveCaptionRows;
    const std::array<const CaptionStageView *, 2> stages{page->stage(), card().stage()};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    std::vector<std::unique_ptr<CaptionViewSignals>> views;
    for (const CaptionStageView *stage : stages) {
        ASSERT_EQ(stage->rowCount(), 40);
        EXPECT_EQ(&stage->model().rows(), &rows);
        // The testers are attached before the changes so that they watch them, and in fatal mode a
        // breach of the item model's contract ends the run at the point where it happens. They
        // take a non-const model, hence the cast.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            const_cast<CaptionStageModel *>(&stage->model()), QAbstractItemModelTester::FailureReportingMode::Fatal));
        // QSignalSpy can be neither copied nor moved, so each set of spies is kept behind a
        // pointer in the vector.
        views.push_back(std::make_unique<CaptionViewSignals>(stage->model()));
    }
    // The baseline is read after both views have loaded the 40 rows; from here the difference
    // counts only the pairings caused by the two appends.
    const qint64 pairings = rows.counters().computeCount;

    // A new caption: one row inserted in each view, the rows paired once for both.
    const qint64 startMs = 3000 + 40 * 3000;
    ModelTestAccess::captions(model().live()).transcriptSegments.modify([&](CaptionTranscript &transcript) {
        transcript.append(segment(s("seg-41"), L::english, s("Misfolded proteins can clump."), startMs));
    });
    settle();
    for (size_t view = 0; view < views.size(); ++view) {
        EXPECT_TRUE(views[view]->onlyRow(views[view]->inserted, 40)) << "view " << view;
        EXPECT_EQ(stages[view]->rowCount(), 41);
    }
    EXPECT_EQ(rows.counters().computeCount, pairings + 1);

    // Its translation: that row alone changes in each view.
    ModelTestAccess::captions(model().live()).transcriptSegments.modify([&](CaptionTranscript &transcript) {
        // The translation repeats its line's id and start time. It therefore joins row 40 instead
        // of making a row of its own, which is why the views report a change and not an insertion.
        transcript.append(segment(s("seg-41:translation:es"), L::spanish, s("Las proteínas mal plegadas se agrupan."),
                                  startMs, L::spanish));
    });
    settle();
    for (size_t view = 0; view < views.size(); ++view) {
        EXPECT_TRUE(views[view]->onlyRow(views[view]->changed, 40)) << "view " << view;
        EXPECT_EQ(stages[view]->model().pair(40).translation->text, s("Las proteínas mal plegadas se agrupan."));
    }
    EXPECT_EQ(rows.counters().computeCount, pairings + 2);
}

TEST_F(CaptionsPanelTest, ItsTightColumnKeepsTheNewestCaptionsInViewWithoutAScrollBar)
{
    setPhase(LiveSessionPhase::capturing);
    setTranscript(lecture(3));
    ASSERT_EQ(panel->size(), QSize(520, 180));
    const CaptionStageView &stage = *card().stage();
    ASSERT_EQ(stage.rowCount(), 3);
    // The positions below subtract the scroll offset, so they hold only once the list has stopped
    // moving at its end.
    ASSERT_TRUE(waitUntil([&] { return stage.isFollowingLatest() && !stage.isScrollAnimating(); }));

    // Padded 16 at the sides and 8 at the top, the rows 8 apart without padding of their own,
    // and an 8-high anchor under the last row.
    EXPECT_EQ(stage.rowContentRect(0).top(), 8);
    EXPECT_EQ(stage.rowContentRect(0).left(), 16);
    // QRect::right() is the last pixel inside the rectangle, not the edge after it: in a stage 520
    // wide the row would end at 520 - 1 - 16 = 503. The + 1 after bottom() in the checks below
    // corrects for the same convention.
    EXPECT_EQ(stage.rowContentRect(0).right(), stage.width() - 1 - 16);
    for (qsizetype row = 1; row < stage.rowCount(); ++row)
        EXPECT_EQ(stage.rowContentRect(row).top(), stage.rowContentRect(row - 1).bottom() + 1 + 8) << row;

    // No scroll bar takes width or draws over the captions.
    for (const QScrollBar *bar : stage.findChildren<QScrollBar *>())
        EXPECT_FALSE(bar->isVisible());

    // Following the newest caption, the list ends 16 below it (its spacing and the anchor),
    // and most of the caption before it is in view too.
    const QRect newest = stage.rowContentRect(2).translated(0, -stage.scrollOffset());
    // Row rectangles are in list coordinates, and subtracting the scroll offset turns them into
    // positions in the view. The 16 is the row spacing of 8 plus the anchor of 8.
    EXPECT_EQ(newest.bottom() + 1 + 16, stage.height());
    const QRect previous = stage.rowContentRect(1).translated(0, -stage.scrollOffset());
    // A row cut off at the top shows bottom() + 1 pixels. If it were 40 high and ended at bottom()
    // = 24, 25 of its pixels would be in view, more than the required 20.
    EXPECT_GT(previous.bottom() + 1, previous.height() / 2) << "more than half of the caption before the newest";

    // The main window's stage keeps its own room.
    auto *page = qobject_cast<LivePage *>(window->livePage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->stage()->rowContentRect(0).top(), 32);
}

// Walks one error between the two windows: the main window's banner has it while that window is
// visible, and the panel's alert has it while it is hidden. Hiding and showing the window moves
// the error without clearing it; only the OK button does that.
TEST_F(CaptionsPanelTest, AStartWhileSignedOutAsksTheMainWindowForTheSignInAndASignedInStartGoesToTheService)
{
    window->hide();
    card().idleStartButton()->click();
    EXPECT_EQ(mainWindowOpenings, 1);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->presentations().isLoginPresented; }, 5000))
        << "the main window takes the request addressed to it";
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation);
    // The request is taken once: after the main window has presented the sign-in, nothing is left
    // pending that could open it again.
    EXPECT_FALSE(session->pendingPresentation());
    window->signInSheet()->reject();
    settle();

    signIn();
    // The service refuses the session: the start ends with the model's error.
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(503, "{}"));
    // Requests made so far, such as those of the sign-in, are dropped so that the count below
    // starts at zero and reaches one through the Start button alone.
    backend.clearRequests();
    bar().startStopButton()->click();
    const auto sessionRequests = [&] { return backend.requests("POST", "/api/v1/sessions").size(); };
    // The request is awaited before the error, so a failure shows whether the start never reached
    // the service or its refusal never reached the banner.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionRequests() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().account().banner().bannerError.get().has_value(); }, 10000));
    settle();
    EXPECT_EQ(mainWindowOpenings, 1) << "a signed-in start asks for nothing";
    EXPECT_EQ(panel->errorAlert(), nullptr) << "the main window shows the banner";

    // The main window goes away: the panel shows the error itself.
    window->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->errorAlert() != nullptr; }, 5000));
    CaptionsPanelErrorAlert *alert = panel->errorAlert();
    EXPECT_EQ(alert->parentWidget(), panel.get());
    // Window modality blocks the panel the alert belongs to, not unrelated windows of the
    // application.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(visibleTexts(*alert).contains(s("Something Went Wrong")));
    EXPECT_TRUE(visibleTexts(*alert).contains(*model().account().banner().bannerError.get()));
    EXPECT_EQ(alert->openSettingsButton(), nullptr) << "not a permission error";
    EXPECT_TRUE(panel->commandActions().isModalPresented);

    // It comes back: the banner takes over.
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->errorAlert() == nullptr; }, 5000));
    EXPECT_TRUE(model().account().banner().bannerError.get().has_value()) << "withdrawn, not dismissed";

    window->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->errorAlert() != nullptr; }, 5000));
    panel->errorAlert()->okButton()->click();
    settle();
    EXPECT_FALSE(model().account().banner().bannerError.get()) << "OK clears the model's error";
    EXPECT_EQ(panel->errorAlert(), nullptr);
    window->show();
    settle();
}

TEST_F(CaptionsPanelTest, APermissionErrorOffersItsSettingsAndEitherButtonClearsTheError)
{
    window->hide();
    settle();
    // The error is set as text alone, and that is enough for the alert to offer the settings
    // button; the refused start in the test before this one gets no such button.
    ModelTestAccess::banner(model().account()).bannerError.set(s("Microphone access was denied. Allow it in the privacy settings."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->errorAlert() != nullptr; }, 5000));
    ASSERT_NE(panel->errorAlert()->openSettingsButton(), nullptr);
    EXPECT_EQ(panel->errorAlert()->openSettingsButton()->text(), s("Open Settings"));
    panel->errorAlert()->openSettingsButton()->click();
    settle();
    // The address goes to the fixture's recorder, so one entry shows that the button opened
    // something exactly once.
    EXPECT_EQ(openedURLs.size(), 1);
    EXPECT_FALSE(model().account().banner().bannerError.get());
    window->show();
    settle();
}

// Follows the stop question through its possible ends: cancelled, overtaken by the end of the
// recording, not asked because a stop is under way, and confirmed. Confirmation is switched on
// first, since the question depends on that preference.
TEST_F(CaptionsPanelTest, StopsAndPausesThroughTheSameRulesAsTheMainWindow)
{
    // Nothing to stop or pause.
    session->preferences().setConfirmsBeforeStopping(true);
    panel->requestStop();
    settle();
    EXPECT_EQ(panel->stopConfirmation(), nullptr);
    EXPECT_FALSE(bar().pauseButton()->isEnabled());

    setPhase(LiveSessionPhase::capturing);
    EXPECT_EQ(bar().startStopButton()->text(), s("Stop"));
    EXPECT_TRUE(bar().startStopButton()->isDestructive());
    bar().startStopButton()->click();
    settle();
    StopRecordingConfirmation *confirmation = panel->stopConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->parentWidget(), panel.get());
    // The session knows windows by this number, the native window id as an int. The set must hold
    // it while the question is up and lose it on Cancel, without the recording being stopped.
    const int number = static_cast<int>(panel->winId());
    EXPECT_EQ(session->windowsAskingToStop(), QSet<int>{number}) << "the menus know a window asks";
    EXPECT_FALSE(bar().pauseButton()->isEnabled()) << "a question is up";
    confirmation->cancelButton()->click();
    settle();
    EXPECT_EQ(panel->stopConfirmation(), nullptr);
    EXPECT_TRUE(session->windowsAskingToStop().isEmpty());
    EXPECT_TRUE(model().live().session().isRecording.get());

    // A recording that ends meanwhile takes the question with it.
    panel->requestStop();
    // There is no settling after requestStop(), so the question has to exist by the time the call
    // returns.
    ASSERT_NE(panel->stopConfirmation(), nullptr);
    setPhase(LiveSessionPhase::idle);
    EXPECT_EQ(panel->stopConfirmation(), nullptr);

    // While a stop finishes, Stop gives way to the finishing indicator and does nothing.
    setPhase(LiveSessionPhase::finishing);
    EXPECT_TRUE(bar().finishingIndicator()->isVisible());
    EXPECT_FALSE(bar().startStopButton()->isVisible());
    panel->requestStop();
    EXPECT_EQ(panel->stopConfirmation(), nullptr);

    // Pause reaches the model.
    setPhase(LiveSessionPhase::capturing);
    bar().pauseButton()->click();
    settle();
    EXPECT_TRUE(model().live().session().isTranslationPaused.get());
    EXPECT_EQ(bar().pauseButton()->text(), s("Resume"));

    // The keys of the recording commands act on the captions while they have the keyboard.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == panel.get(); }, 5000));
    // Translation was paused by the button just before, so the same command has to resume it here.
    // The wait for activation comes first because shortcuts are matched for the active window.
    QTest::keyClick(panel.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(model().live().session().isTranslationPaused.get()) << "resumed by Ctrl+Shift+P";
    QTest::keyClick(panel.get(), Qt::Key_R, Qt::ControlModifier);
    settle();
    ASSERT_NE(panel->stopConfirmation(), nullptr) << "Ctrl+R asks to stop";
    panel->stopConfirmation()->cancelButton()->click();
    settle();

    // Confirmed, the stop starts.
    bool sawFinishing = false;
    // Connected before the stop is requested, because finishing may begin and end between two
    // polls of the wait below. The flag only ever goes from false to true, so a short finishing
    // phase is still seen.
    QObject::connect(&model().live().session(), &WorkbenchStateArea::changed, panel.get(),
                     [&] { sawFinishing = sawFinishing || model().live().session().isFinishingRecording.get(); });
    panel->requestStop();
    ASSERT_NE(panel->stopConfirmation(), nullptr);
    panel->stopConfirmation()->stopButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawFinishing; }, 5000));
    // The stop is followed to its end, so that it is not still running when the fixture is torn
    // down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().live().lifecycle().isStopping(); }, 10000));
}

TEST_F(CaptionsPanelTest, FirstOpensClearOfTheMainWindowsToolbarAndReopensWhereTheUserLeftIt)
{
    // The main window fills the screen from its top-left corner: the default corner, top
    // right, would hide its toolbar's trailing buttons, so the window opens bottom right.
    const QRect screen = panel->screen()->geometry();
    const auto *toolbar = window->findChild<const WorkbenchToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    const QRect toolbarOnScreen(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size());
    // Asserted as a precondition: if the toolbar did not reach into the default corner, the panel
    // would have no reason to avoid it. On a 1600 by 1000 screen at the origin the corner is at x
    // = 1599 + 1 - 24 - 520 = 1056 and y = 24, and the bottom one checked below is at y = 796.
    ASSERT_TRUE(toolbarOnScreen.intersects(QRect(screen.right() + 1 - 24 - 520, screen.top() + 24, 520, 180)));
    EXPECT_FALSE(panel->geometry().intersects(toolbarOnScreen));
    EXPECT_EQ(panel->geometry(), QRect(screen.right() + 1 - 24 - 520, screen.bottom() + 1 - 24 - 180, 520, 180));
    // Without a main window in the way, the default corner.
    panel->hide();
    window->hide();
    panel = std::make_unique<CaptionsPanel>(*session, desktop);
    panel->show();
    settle();
    EXPECT_EQ(panel->geometry(), QRect(screen.right() + 1 - 24 - 520, screen.top() + 24, 520, 180));
    window->show();

    panel->move(100, 200);
    settle();
    // Frames are stored per screen layout, under the screen's origin and size: a single screen of
    // 1600 by 1000 gives 0,0,1600,1000. The key written here assumes one screen placed at the
    // origin.
    const QString key = s("0,0,%1,%2").arg(screen.width()).arg(screen.height());
    const CaptionPanelFrames frames = session->preferences().captionsPanelFrames();
    ASSERT_TRUE(frames.contains(key)) << frames.keys().join(u' ').toStdString();
    // The stored y is the distance from the bottom of the screen to the bottom of the window. At a
    // screen height of 1000, a panel 180 high at y = 200 is stored with 1000 - 200 - 180 = 620,
    // and reopening has to turn that back into 200.
    EXPECT_EQ(frames.value(key), QRectF(100, screen.height() - 200 - 180, 520, 180)) << "y grows upwards";

    panel->hide();
    settle();
    panel->show();
    settle();
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(100, 200));

    // A new window (the next launch) too.
    panel = std::make_unique<CaptionsPanel>(*session, desktop);
    // The position can only have come from the preferences, since this panel shares nothing with
    // the previous one but the session and the desktop.
    panel->show();
    settle();
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(100, 200));

    // A move while the screens change is the window system's: not remembered.
    panel->frameKeeper().screensChanged();
    // The move follows the notice of the screen change directly, with no settling between them, so
    // it falls within the time in which moves are ignored. The stored frame must still be the one
    // from the move to (100, 200).
    panel->move(40, 60);
    settle();
    EXPECT_EQ(session->preferences().captionsPanelFrames().value(key).topLeft(),
              QPointF(100, screen.height() - 200 - 180));
}

TEST_F(CaptionsPanelTest, ScreenshotsWithCaptionsPausedAndWithAnError)
{
    setPhase(LiveSessionPhase::capturing);
    // That is 4,504,000 ms, or 75 minutes and 4 seconds. The panel is expected to show 75:04,
    // counting minutes past 60 instead of starting on hours.
    ModelTestAccess::clock(model().live()).elapsedMs.set(75 * 60 * 1000 + 4000);
    setTranscript(lecture(3));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shootPanel(s("captions-panel-captions"), appearance);
        // Black in every appearance.
        EXPECT_TRUE(isBlack(ScreenshotStage::colorAt(image, QPointF(panel->width() - 8, 20))));
        EXPECT_EQ(bar().elapsedLabel()->text(), s("75:04"));
        EXPECT_EQ(bar().startStopButton()->text(), s("Stop"));
        EXPECT_EQ(bar().pauseButton()->text(), s("Pause"));
        // The opening handed no button the focus (and its ring) as if tabbed to.
        EXPECT_FALSE(bar().startStopButton()->hasFocus());
    }

    setPhase(LiveSessionPhase::paused);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shootPanel(s("captions-panel-paused"), appearance);
        EXPECT_DOUBLE_EQ(card().captionsOpacity(), 0.6);
        EXPECT_EQ(bar().pauseButton()->text(), s("Resume"));
        EXPECT_EQ(bar().elapsedLabel()->toolTip(), s("Translation is paused"));
    }

    // Back to idle, so that the card shows its Start button while the alert is up; hiding the main
    // window is what makes the panel show the error itself.
    setPhase(LiveSessionPhase::idle);
    window->hide();
    ModelTestAccess::banner(model().account()).bannerError.set(s("Unable to start the live translation: the service is unavailable."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->errorAlert() != nullptr; }, 5000));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shootPanel(s("captions-panel-error"), appearance, panel->errorAlert());
        // A window of its own beside the card, leaving the card's controls in sight.
        EXPECT_TRUE(panel->errorAlert()->isWindow());
        // The geometries of two top-level windows are both in screen coordinates, so they can be
        // compared directly.
        EXPECT_FALSE(panel->errorAlert()->geometry().intersects(panel->geometry()))
            << "alert " << panel->errorAlert()->geometry().y() << " panel " << panel->geometry().y();
        EXPECT_TRUE(card().idleStartButton()->isVisible());
        EXPECT_FALSE(card().idleStartButton()->isEnabled()) << "an alert is up";
    }
    panel->errorAlert()->okButton()->click();
    window->show();
    settle();
}

// Dragging the card's background hands the move to the window system, which is the only
// way a window moves under Wayland; where it refuses (no window manager), the window moves
// itself. Either way the frame remembered is where the window ended.
TEST_F(CaptionsPanelTest, ADragOfTheCardIsTheWindowSystemsMoveAndTheWindowMovesItselfOnlyWhereThatIsRefused)
{
    // Before a session the idle content fills the card, so it is the widget that receives the
    // mouse events of a drag.
    QWidget &background = *card().idleContent();
    // One step: the test's pointer is placed relative to the window, which then moves.
    const auto drag = [&](QPoint by) {
        const QPoint grip(6, 6);
        QTest::mousePress(&background, Qt::LeftButton, {}, grip);
        QTest::mouseMove(&background, grip + by);
        QTest::mouseRelease(&background, Qt::LeftButton, {}, grip + by);
        settle();
    };
    const QRect screen = panel->screen()->geometry();
    // A layout with nothing stored yields a null rectangle, which cannot equal the 520 by 180
    // frame it is compared with, so a frame that was never saved fails the check.
    const auto remembered = [&] {
        return session->preferences().captionsPanelFrames().value(
            s("0,0,%1,%2").arg(screen.width()).arg(screen.height()));
    };
    // Builds the stored form of the current position, with y measured from the bottom: at y = 24
    // on a screen 1000 high it is 1000 - 24 - 180 = 796.
    const auto whereItIs = [&] { return QRectF(panel->x(), screen.height() - panel->y() - 180, 520, 180); };

    int systemMoves = 0;
    bool accepts = true;
    // The replacement records the request and moves nothing. It reads `accepts` by reference, so
    // the test can switch from a system that takes the move to one that refuses it without
    // installing another.
    card().setSystemMove([&](QWindow &handle) {
        EXPECT_EQ(&handle, panel->windowHandle());
        ++systemMoves;
        return accepts;
    });
    const QPoint before = panel->pos();
    drag(QPoint(-200, 90));
    EXPECT_EQ(systemMoves, 1);
    EXPECT_EQ(panel->pos(), before) << "the window system moves it, not the card";
    // The window system's move ends where it puts the window.
    panel->move(before + QPoint(-150, 60));
    settle();
    EXPECT_EQ(remembered(), whereItIs());

    accepts = false;
    const QPoint start = panel->pos();
    drag(QPoint(-60, 80));
    EXPECT_EQ(systemMoves, 2);
    // The window must travel by exactly the pointer's distance, 60 to the left and 80 down, and
    // the system must have been asked first, as the count of two shows.
    EXPECT_EQ(panel->pos(), start + QPoint(-60, 80)) << "refused: the window moves itself";
    EXPECT_EQ(remembered(), whereItIs());
}

// The newest caption is what the student reads: its last line stays whole above the bar at
// the window's default size and at the smallest it allows, also while its translation grows.
TEST_F(CaptionsPanelTest, TheNewestCaptionLineStaysWholeAboveTheBarAtTheDefaultAndSmallestSize)
{
    setPhase(LiveSessionPhase::capturing);
    std::vector<TranscriptSegment> segments = lecture(2);
    segments.push_back(segment(s("seg-9"), L::english,
                               s("Misfolded proteins clump together, and the cell must clear them away."), 20000));
    segments.push_back(
        segment(s("seg-9:translation:es"), L::spanish, s("Las proteínas mal plegadas"), 20000, L::spanish));
    // The transcript is set twice with the same ids, the second time with a longer translation, so
    // the last row grows in place and the list has to follow its new bottom edge.
    setTranscript(segments);
    segments.back().text = s("Las proteínas mal plegadas se agrupan y la célula debe retirarlas de su interior.");
    setTranscript(segments);

    const CaptionStageView &stage = *card().stage();
    for (const QSize size : {QSize(520, 180), panel->minimumSize()}) {
        // A narrower panel wraps the same captions into more lines, so resizing changes the row
        // heights as well as the room for them. The smallest size is the harder case.
        panel->resize(size);
        settle();
        ASSERT_EQ(panel->size(), size);
        const QString name = s("captions-panel-newest-%1x%2").arg(size.width()).arg(size.height());
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            (void)shootPanel(name, appearance);
            ASSERT_TRUE(stage.isFollowingLatest());
            const QRect newest = stage.rowContentRect(stage.rowCount() - 1).translated(0, -stage.scrollOffset());
            // The caption and the bar sit in different widgets, so both are mapped to the panel
            // before they are compared. bottomLeft() is the row's last pixel, and it has to lie
            // strictly above the bar's first.
            const int newestBottom = stage.mapTo(panel.get(), newest.bottomLeft()).y();
            const int barTop = bar().mapTo(panel.get(), QPoint(0, 0)).y();
            EXPECT_LT(newestBottom, barTop) << name.toStdString();
            EXPECT_LT(newest.bottom(), stage.height()) << name.toStdString() << ": inside the list";
        }
    }
    EXPECT_EQ(panel->minimumSize(), QSize(360, 120));
}

// A new caption is spoken once, by the main window: the floating window shows the same
// captions silently, so that a screen reader does not hear each one twice; the transcript
// there already when it is brought in is not spoken at all.
TEST_F(CaptionsPanelTest, OnlyTheMainWindowSpeaksANewCaption)
{
    setPhase(LiveSessionPhase::capturing);
    // Created after the capture has started, so that the log is about the captions and not the
    // change of phase.
    AccessibilityEventLog log;
    std::vector<TranscriptSegment> segments = lecture(2);
    setTranscript(segments);
    EXPECT_EQ(log.announced(window.get()), QStringList{});

    const std::vector<TranscriptSegment> three = lecture(3);
    // The last two segments of a three-line lecture are the third line and its translation.
    // Appended together, they must be spoken as one announcement holding both languages, not as
    // two.
    segments.insert(segments.end(), three.end() - 2, three.end());
    setTranscript(segments);
    const QStringList caption{s("English: Chaperone proteins help the chain avoid the wrong folds., "
                                "Español: Las chaperonas ayudan a la cadena a evitar los pliegues erróneos.")};
    EXPECT_EQ(log.announced(window.get()), caption);
    EXPECT_EQ(log.announced(panel.get()), QStringList{});
    EXPECT_TRUE(window->findChild<LivePage *>()->stage()->announcesCaptions());
    EXPECT_FALSE(card().stage()->announcesCaptions());
}

// The alert is read out as it appears, title and message, the focus on OK saying nothing
// of what went wrong; shown again it is not read again.
TEST(CaptionsPanelBar, ANewSecondLaysNothingOutAgainAndALongerTimeIsGivenItsWidth)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new CaptionsPanelBar;
    // Adding the bar to the layout gives it to the window, which deletes it, so neither pointer is
    // released here.
    layout->addWidget(bar);
    bar->setElapsed(QStringLiteral("09:58"), QStringLiteral("9 minutes 58 seconds"));
    window.resize(520, CaptionsPanelBar::height);
    window.show();
    QCoreApplication::processEvents();
    const QLabel *elapsed = bar->elapsedLabel();
    const QRect before = elapsed->geometry();

    // The counters are attached after the first layout has been processed, so they see only what
    // the later changes of time ask for.
    LayoutRequests windowRequests(window);
    LayoutRequests barRequests(*bar);
    // Both times have five characters, so the label's reserved width still fits and no layout is
    // needed. The accessible name changes with the text even though the geometry does not.
    bar->setElapsed(QStringLiteral("09:59"), QStringLiteral("9 minutes 59 seconds"));
    QCoreApplication::processEvents();
    EXPECT_EQ(barRequests.count + windowRequests.count, 0) << "a new second laid the window out again";
    EXPECT_EQ(elapsed->geometry(), before);
    EXPECT_EQ(elapsed->text(), QStringLiteral("09:59"));
    EXPECT_EQ(elapsed->accessibleName(), QStringLiteral("9 minutes 59 seconds"));

    bar->setElapsed(QStringLiteral("1:00:00"), QStringLiteral("1 hour"));
    QCoreApplication::processEvents();
    EXPECT_GT(barRequests.count, 0);
    // Going from five characters to seven needs more room, so here a layout is expected. The label
    // has to grow from its fixed top-left corner, keeping the bar's full height.
    EXPECT_GE(elapsed->width(), QFontMetrics(elapsed->font()).horizontalAdvance(QStringLiteral("1:00:00")))
        << "the longer time is shown whole";
    EXPECT_EQ(elapsed->geometry().topLeft(), before.topLeft());
    EXPECT_EQ(elapsed->height(), CaptionsPanelBar::height);
}

TEST(CaptionsPanelErrorAlertView, IsReadOutOnceAsItAppearsWithItsTitleAndMessage)
{
    QWidget panel;
    panel.resize(400, 120);
    panel.show();
    AccessibilityEventLog log;
    auto *alert = new CaptionsPanelErrorAlert(panel, s("The microphone stopped."));
    // Deletion is tied to close(), not to hide(), so the alert can be hidden and opened again
    // below as the same object. open() returns at once, which leaves the test free to wait for the
    // announcement.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    const auto said = [&] { return log.announced(alert->window()); };
    ASSERT_TRUE(waitUntil([&] { return !said().isEmpty(); }));
    EXPECT_EQ(said(), QStringList{s("Something Went Wrong. The microphone stopped.")});

    alert->hide();
    alert->open();
    ASSERT_TRUE(waitUntil([&] { return alert->isVisible(); }));
    // The log keeps what was said before, so an unchanged list of one entry means that the second
    // opening added nothing.
    EXPECT_EQ(said(), QStringList{s("Something Went Wrong. The microphone stopped.")});
    alert->close();
}

TEST(CaptionsPanelErrorAlertPlacement, StandsBelowOrAboveTheWindowAndOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize alert(320, 140);
    struct Case
    {
        const char *where;
        QRect panel;
        QPoint expected;
    };
    // The alert is centred on the panel, 400 + (520 - 320) / 2 = 500, with a gap of 8 below it,
    // 280 + 8 = 288. At y = 800 it would end at 1128, off the screen, so it goes above: 800 - 8 -
    // 140 = 652. At the sides, x is held to 0 and 1600 - 320 = 1280. With no room above or below
    // it covers the panel's middle: 100 + 430 - 70 = 460.
    const Case cases[] = {
        {"room below", QRect(400, 100, 520, 180), QPoint(500, 288)},
        {"at the bottom of the screen", QRect(400, 800, 520, 180), QPoint(500, 652)},
        {"at the left edge", QRect(-200, 100, 520, 180), QPoint(0, 288)},
        {"at the right edge", QRect(1400, 100, 520, 180), QPoint(1280, 288)},
        {"taller than the room on both sides", QRect(400, 100, 520, 860), QPoint(500, 460)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaptionsPanelErrorAlert::position(c.panel, alert, screen), c.expected) << c.where;
}

// A screen reader finds the panel as a window named as the Window menu names it, opening on
// a control it names (the idle Start before a session). As a session starts and ends, the
// keyboard follows the part that shows, the caption list or the idle Start, as the window's
// own move rather than to the next control in the chain (the bar's, ring and all).
TEST_F(CaptionsPanelTest, AScreenReaderFindsANamedWindowWithTheKeyboardOnANamedControl)
{
    // A missing widget or one without an accessible interface reads as an empty name, so the
    // checks for a non-empty name fail instead of crashing.
    const auto readerText = [](QWidget *widget) {
        QAccessibleInterface *accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(panel.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), s("Floating Captions"));

    const struct
    {
        LiveSessionPhase phase;
        std::function<QWidget *()> part;
    } phases[] = {
        {LiveSessionPhase::idle, [this] { return card().idleStartButton(); }},
        {LiveSessionPhase::capturing, [this] { return card().stage(); }},
        {LiveSessionPhase::idle, [this] { return card().idleStartButton(); }},
    };
    // The idle phase comes twice, so the focus is checked on opening and again after the captions
    // have gone. The part is looked up after the phase has changed, because the stage may not
    // exist earlier.
    for (const auto &step : phases) {
        SCOPED_TRACE(static_cast<int>(step.phase));
        setPhase(step.phase);
        if (step.phase == LiveSessionPhase::capturing)
            setTranscript(lecture(2));
        QWidget *focused = panel->focusWidget();
        ASSERT_NE(focused, nullptr);
        QWidget *part = step.part();
        // The focus may rest on a widget inside the caption list instead of the list itself; both
        // count as the list having the keyboard.
        EXPECT_TRUE(focused == part || part->isAncestorOf(focused)) << focused->metaObject()->className();
        EXPECT_FALSE(readerText(focused).isEmpty()) << focused->metaObject()->className();
        if (step.phase == LiveSessionPhase::idle) {
            EXPECT_EQ(readerText(focused), card().idleStartButton()->accessibleName());
        }
    }
}

TEST_F(CaptionsPanelTest, OpenedFromTheMainWindowItGivesTheKeyboardBackWithinTwoSeconds)
{
    using Clock = CaptionsPanel::Clock;
    const Clock::time_point opened = Clock::now();
    QWidget settings;
    // The time is passed in, so the two-second limit is tested to the millisecond without waiting:
    // 2000 ms still hands the keyboard back and 2001 ms does not. Only the main window qualifies,
    // and only when the panel was opened with the hand-back.
    const struct
    {
        const char *name;
        QWidget *remembered;
        std::optional<Clock::time_point> openedAt;
        Clock::time_point now;
        bool refocuses;
    } cases[] = {
        {"the main window, at once", window.get(), opened, opened, true},
        {"the main window, after two seconds", window.get(), opened, opened + std::chrono::milliseconds(2000), true},
        {"the main window, later", window.get(), opened, opened + std::chrono::milliseconds(2001), false},
        {"another kind of window", &settings, opened, opened, false},
        {"the panel itself", panel.get(), opened, opened, false},
        {"no window", nullptr, opened, opened, false},
        {"not opened this way", window.get(), std::nullopt, opened, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaptionsPanel::mainWindowToRefocus(c.remembered, panel.get(), c.openedAt, c.now) != nullptr,
                  c.refocuses)
            << c.name;

    panel->hide();
    window->activateWindow();
    // The main window must really be active before the panel opens, because it is the window the
    // keyboard is to return to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));
    panel->openWithFocusHandBack();
    panel->activateWindow();
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));

    // Used once: the panel keeps the keyboard when it takes it again.
    panel->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == panel.get(); }, 5000));
    // Settling after the panel has become active gives a second hand-back the chance to happen, so
    // the last check would catch one that comes late.
    settle();
    EXPECT_EQ(QApplication::activeWindow(), panel.get());
}
