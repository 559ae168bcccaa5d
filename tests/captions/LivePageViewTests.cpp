/*
 * Exercises the live translation page from the outside: tests change the model or the window, let
 * the event loop settle, and then read what the page shows. The page's idle stage, caption stage,
 * listening indicator and find bar are checked against the session phase, the transcript and the
 * sign-in they follow. Most session tests keep one order: sign in, set a phase, then set a
 * transcript. Screenshots are taken in light and dark, and the checks beside them read the widgets
 * or sample the image. A few tests drive one widget or model without the main window.
 */
#include "auth/AccountRestrictionNotice.h"
#include "auth/AuthManagerTestSupport.h"
#include "auth/CallbackURLInbox.h"
#include "auth/SystemBrowserAuthenticationSession.h"
#include "auth/TokenResponse.h"
#include "captions/CaptionFindBar.h"
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "captions/IdleStage.h"
#include "captions/ListeningIndicator.h"
#include "captions/LiveCaptionHighlights.h"
#include "captions/LivePage.h"
#include "kit/ShellAnimation.h"
#include "kit/SignatureRecordButton.h"
#include "kit/SymbolIcon.h"
#include "kit/WorkbenchButton.h"
#include "LiveCaptionsTestSupport.h"
#include "model/AccountRestriction.h"
#include "shell/WorkbenchBannerColumn.h"
#include "standin/StandInAnswer.h"
#include "support/ScreenshotStage.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "tools/AuthorizePageForm.h"
#include "tools/HttpExchange.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVariantAnimation>

using namespace WorkbenchWindowTest;
using namespace LiveCaptionsTest;

namespace {

using L = LanguageCode;

// Leaves room for an off-white page: 246 in all three channels counts as white, while 245 in any
// one of them does not.
bool isWhite(const QColor &color)
{
    return color.red() > 245 && color.green() > 245 && color.blue() > 245;
}

// A lecture heard in English and read in Mandarin: each line and its translation, which
// names the line it translates.
std::vector<TranscriptSegment> lecture(const std::vector<std::pair<const char *, const char *>> &lines)
{
    std::vector<TranscriptSegment> segments;
    // The first line starts at three seconds, which is why the timestamp test at the end expects
    // its spoken label to begin with "00:03".
    qint64 at = 3000;
    int number = 1;
    for (const auto &[english, mandarin] : lines) {
        // Numbering restarts at seg-1 on each call, so segments from two calls share ids and must
        // be renamed before they are joined in one transcript.
        const QString id = s("seg-%1").arg(number++);
        segments.push_back(segment(id, L::english, s(english), at));
        // The translation shares its line's start time and puts a suffix on its id, so "seg-2" is
        // translated by "seg-2:translation:zh-CN". Only this half carries a target language.
        segments.push_back(segment(id + s(":translation:zh-CN"), L::mandarin, s(mandarin), at, L::mandarin));
        // Segments last 2400 ms and lines start 3000 ms apart, so seg-1 covers 3000 to 5400 and
        // seg-2 begins at 6000, with no overlap.
        at += 3000;
    }
    return segments;
}

// The find tests rest on this wording: "protein" occurs in the first, third and fourth English
// lines but not in the second. Changing a line can change the expected matches.
const std::vector<std::pair<const char *, const char *>> proteinLecture{
    {"Today we look at how proteins fold into their working shape.", "今天我们来看蛋白质如何折叠成它们的工作形态。"},
    {"A chain of amino acids settles where its energy is lowest.", "氨基酸链会停在能量最低的位置。"},
    {"Chaperone proteins help the chain avoid the wrong folds.", "分子伴侣蛋白帮助肽链避免错误的折叠。"},
    {"Misfolded proteins can clump together and damage cells.", "错误折叠的蛋白质会聚集在一起并损伤细胞。"},
};

// Fixture with the live page picked out of the window and English to Mandarin chosen. It starts
// signed out; tests that need an account call signIn() themselves.
class LivePageTest : public LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the code below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        // The cast gives null when the window's live page is of another type, and the assertion
        // after it then stops the test before the pointer is used.
        page = qobject_cast<LivePage *>(window->livePage());
        ASSERT_NE(page, nullptr);
        // Made the first time find is presented.
        ASSERT_EQ(findBar(), nullptr);
        // Both languages are fixed before any test body runs, since the source line's text and the
        // pairing of captions with translations are checked against them.
        ModelTestAccess::capture(model().live()).sourceLanguage.set(L::english);
        ModelTestAccess::capture(model().live()).selectedOutput.set(L::mandarin);
        settle();
    }

    void restrict(const AccountRestriction &restriction)
    {
        // Known to the account but already acknowledged: no card over the page.
        ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) {
            // Recording the restriction also raises an alert. Taking the alert within the same
            // change means observers see the restriction without a pending alert.
            state.record(restriction);
            (void)state.takeAlert();
        });
        settle();
    }

    // Stands in for typing by emitting the bar's own signal. The bar must already have been
    // presented with showCaptionFind(), because findBar() is null until then.
    void typeInFind(const QString &query)
    {
        Q_EMIT findBar()->queryEdited(query);
        settle();
    }

    [[nodiscard]] IdleStage &idle() const { return *page->idleStage(); }

    LivePage *page = nullptr;
    // Looked up on each call and not kept in SetUp, when the bar does not exist yet and a stored
    // pointer would stay null.
    [[nodiscard]] CaptionFindBar *findBar() const { return window->findChild<CaptionFindBar *>(); }
};

// The live page over a sign-in that goes through the stand-in's hosted page: the browser
// is the test, and its way back is a later launch of the app handing the "voxtide:" link
// to this one, which delivers it to the app's inbox of links.
class LivePageHostedSignInTest : public LivePageTest
{
protected:
    [[nodiscard]] QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void prepareSignIn(HostedAuthManager::Configuration &configuration, SignInDependencies &dependencies) override
    {
        configuration.hostedDomain = backend.origin();
        configuration.clientID = s("5tandin0c1ient0identif1er0");
        configuration.nativeAuthBaseURL = backend.apiBaseURL();
        configuration.enabledProviders = {HostedAuthProvider::google};
        dependencies.dataForRequest = defaultAuthTransport();
        dependencies.makeWebAuthenticationSession = makeSystemBrowserSessionFactory(
            [this](const QUrl &page) {
                // Records the address and reports the page as opened. Nothing is loaded here: the
                // sign-in stays pending until the test plays the browser in
                // continueOnTheOpenedPage().
                openedPages.append(page);
                return true;
            },
            links);
    }

    // The browser's part: the page opened last, its "Continue", and the link it is sent to.
    [[nodiscard]] QUrl continueOnTheOpenedPage() const
    {
        // With no page opened the result is an empty URL, which fails the caller's comparison with
        // the callback address instead of reading from an empty list.
        if (openedPages.isEmpty())
            return {};
        const std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
        const HttpOutcome shown = runCoro(exchange(manager.get(), requestFor(openedPages.last()), "GET"));
        // The form goes to the same address without its query, because the values to send are
        // taken from the hidden fields of the page just fetched.
        QNetworkRequest post = requestFor(openedPages.last().adjusted(QUrl::RemoveQuery));
        post.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        const HttpOutcome continued = runCoro(exchange(
            manager.get(), post, "POST", AuthorizePageForm::formEncoded(AuthorizePageForm::hiddenFields(shown.body))));
        // The redirect's target is read from the answer's header, as the app's own link scheme is
        // not something to fetch over HTTP. A missing header gives an empty URL.
        return QUrl(QString::fromUtf8(continued.header("Location").value_or(QByteArray())));
    }

    CallbackURLInbox links;
    // Kept in the order of opening; the last entry is the page the test continues on.
    QList<QUrl> openedPages;
};

} // namespace

// --- the idle stage ----------------------------------------------------------------------

// The account notice follows the sign-in as it happens: a hosted sign-in that comes back
// through another launch of the app turns the page to the record button, and signing out
// brings the notice back.
TEST_F(LivePageHostedSignInTest, TheAccountNoticeFollowsAHostedSignInHandedBackByAnotherLaunch)
{
    const QString notice = s("Live translation needs an account. Notes and Settings work without one.");
    // The initial load has to be over first, so that the notice seen below is the page's lasting
    // state and not a passing one during start-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    EXPECT_TRUE(idle().visibleTexts().contains(notice));

    session->auth().signIn(HostedAuthProvider::google);
    settle();
    EXPECT_TRUE(idle().state().isSigningIn);
    const QUrl link = continueOnTheOpenedPage();
    // The query is dropped for the comparison because it carries the values of this one sign-in;
    // the scheme, host and path are what must match.
    ASSERT_EQ(link.adjusted(QUrl::RemoveQuery), QUrl(s("voxtide://oauth/callback")));
    EXPECT_TRUE(idle().visibleTexts().contains(notice)) << "not signed in before the link comes back";

    ASSERT_TRUE(links.deliver(link));
    // Delivering the link only starts the exchange for a token, which runs over the network, so
    // the token is waited for and not expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->auth().accessToken().has_value(); }, 10000));
    settle();
    EXPECT_FALSE(idle().visibleTexts().contains(notice));
    EXPECT_TRUE(idle().recordButton()->isVisible());
    EXPECT_FALSE(idle().signInButton()->isVisible());
    // A second stage: the sign-in holds its token before the workspace has taken it over. The
    // notice must stay away at both points, without coming back in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->holdsCurrentAccessToken(); }, 10000));
    settle();
    EXPECT_FALSE(idle().visibleTexts().contains(notice)) << "nor once the workspace has taken the account";

    window->sidebarSignOut();
    settle();
    EXPECT_TRUE(idle().visibleTexts().contains(notice));
    EXPECT_TRUE(idle().signInButton()->isVisible());
}

TEST_F(LivePageTest, SignedOutThePageAsksForAnAccountAndItsButtonOpensSignInToStartTranslation)
{
    EXPECT_EQ(window->currentPage(), page) << "the live route shows the live page";
    EXPECT_EQ(page->windowTitle(), s("Live translation"));
    EXPECT_TRUE(idle().isVisible());
    EXPECT_FALSE(page->stage()->isVisible());
    EXPECT_FALSE(idle().recordButton()->isVisible());
    // Comparing the whole list fixes the order of the texts and also proves that nothing else is
    // shown, such as the record button's caption.
    EXPECT_EQ(idle().visibleTexts(),
              (QStringList{s("Live translation needs an account. Notes and Settings work without one."), s("Sign in"),
                           LivePage::sourceLine(model().live().audioSourceName(), L::english, L::mandarin),
                           s("Ctrl+R start · Ctrl+N note · Ctrl+Alt+I inspector")}));
    // Index 2 is the source line. Its beginning is the name of the audio source, so only the
    // language part is spelled out here.
    EXPECT_TRUE(idle().visibleTexts()[2].endsWith(s(" · English → 普通话"))) << idle().visibleTexts()[2].toStdString();
    WorkbenchButton *signInButton = window->findChild<WorkbenchButton *>(s("idle-stage-sign-in"));
    ASSERT_EQ(signInButton, idle().signInButton());
    EXPECT_EQ(signInButton->style(), WorkbenchButton::Style::primary);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shoot(s("live-page-signed-out"), appearance);
        EXPECT_TRUE(signInButton->isVisible());
        EXPECT_TRUE(signInButton->isEnabled());
        // The image covers the window, so the point 20 pixels into the page is mapped to window
        // coordinates before its colour is read.
        const QColor background = ScreenshotStage::colorAt(image, QPointF(page->mapTo(window.get(), QPoint(20, 20))));
        EXPECT_TRUE(appearance == Appearance::dark ? isBlack(background) : isWhite(background));
    }

    // A bare label takes the place of the real sign-in card. It must be set before the click,
    // which presents the sheet.
    window->setSignInCardFactory([](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(parent); });
    signInButton->click();
    settle();
    EXPECT_TRUE(window->presentations().isLoginPresented);
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation);
}

TEST_F(LivePageTest, TheStartRouteAsksASignedOutUserToSignInAndStartsTheModelOnceSignedIn)
{
    window->setSignInCardFactory([](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(parent); });
    window->startRecording();
    settle();
    EXPECT_TRUE(window->presentations().isLoginPresented);
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation);
    // The sheet is dismissed before signing in, so that the check at the end would notice a sheet
    // presented by the second start.
    window->signInSheet()->reject();
    settle();

    signIn();
    // The service refuses the session, so that the start ends right after asking for it.
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(503, "{}"));
    // Drops the requests made by the sign-in, so that the first session request found below comes
    // from the click on the record button.
    backend.clearRequests();
    idle().recordButton()->click();
    const auto sessionRequests = [&] { return backend.requests("POST", "/api/v1/sessions"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sessionRequests().isEmpty(); }, 10000));
    // The token must be the one signIn() adopted, which shows that the start goes out under the
    // account signed in and not an earlier client.
    EXPECT_EQ(sessionRequests().first().header("Authorization"), (s("Bearer ") + token).toUtf8());
    // Waiting for the start to end matters: checking the recording flag while the request is still
    // open would pass without having seen the refusal handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model().live().lifecycle().isStarting(); }, 10000));
    EXPECT_FALSE(window->presentations().isLoginPresented) << "a signed-in start asks for nothing";
    EXPECT_FALSE(model().live().session().isRecording.get());
}

TEST_F(LivePageTest, SignedInTheRecordButtonInvitesAStartAndARestrictionDisablesItAndExplainsWhy)
{
    signIn();
    SignatureRecordButton *record = window->findChild<SignatureRecordButton *>(s("start-recording"));
    ASSERT_EQ(record, idle().recordButton());
    EXPECT_EQ(record->accessibleName(), s("Start recording"));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = shoot(s("live-page-idle"), appearance);
        EXPECT_TRUE(record->isVisible());
        EXPECT_TRUE(record->isEnabled());
        EXPECT_EQ(record->toolTip(), s("Start recording (Ctrl+R)"));
        EXPECT_EQ(idle().visibleTexts().first(), s("Start recording"));
        EXPECT_EQ(idle().restrictionNotice(), nullptr);
        EXPECT_FALSE(idle().signInButton()->isVisible());
        // The button is centred in the page and drawn in its colours, not the page's.
        const QPoint centre = record->mapTo(window.get(), record->rect().center());
        // Two pixels are allowed because centres of odd and even sizes are rounded to whole
        // pixels: a width of 101 has its centre at 50, and so does a width of 102.
        EXPECT_NEAR(centre.x(), page->mapTo(window.get(), page->rect().center()).x(), 2);
        const QColor disc = ScreenshotStage::colorAt(image, QPointF(centre));
        EXPECT_FALSE(isWhite(disc) || isBlack(disc)) << disc.name().toStdString();
    }

    // A reason with markup shows as its characters.
    const AccountRestriction suspended(AccountRestriction::Kind::suspended, s("Unpaid invoice <b>#2041</b>."));
    restrict(suspended);
    // Checked on the window before the page, so that a failure tells a restriction that was not
    // taken up from one that is not displayed.
    ASSERT_EQ(window->restrictionBlockingStart(), suspended);
    AccountRestrictionNotice *notice = idle().restrictionNotice();
    ASSERT_NE(notice, nullptr);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("live-page-restricted"), appearance);
        // This is the button found before the restriction, so it must stay the same widget and
        // change its state, not be replaced by a new one.
        EXPECT_FALSE(record->isEnabled());
        EXPECT_EQ(record->toolTip(), suspended.titleAndReason());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), s("Account suspended: Unpaid invoice <b>#2041</b>."));
        // A long reason has to wrap within the text column and not widen it.
        EXPECT_LE(notice->width(), IdleStage::textWidth);
        EXPECT_EQ(idle().visibleTexts().mid(0, 2), (QStringList{s("Start recording"), notice->text()}));
    }
    EXPECT_EQ(notice->accessibleName(), notice->text());
    // The notice speaks as a whole through its own accessible name. A child other than a label
    // that had a name too would be read out in addition.
    for (const QWidget *child : notice->findChildren<QWidget *>()) {
        if (qobject_cast<const QLabel *>(child) == nullptr) {
            EXPECT_TRUE(child->accessibleName().isEmpty()) << "the octagon is decoration";
        }
    }

    // Clicking the disabled button starts nothing.
    backend.clearRequests();
    QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
    QTest::qWait(30); // bounded: proves that no request goes out
    EXPECT_TRUE(backend.requests().isEmpty());

    // A restriction met while a session records does not touch the running page.
    setPhase(LiveSessionPhase::capturing);
    // The restriction is still recorded here, but it blocks a start and not a session that already
    // runs, so the window reports none while recording.
    EXPECT_EQ(window->restrictionBlockingStart(), std::nullopt);
    EXPECT_TRUE(page->stage()->isVisible());
    EXPECT_FALSE(idle().isVisible());
    EXPECT_DOUBLE_EQ(page->stageOpacity(), 1.0);
}

// The column measures its texts at the width it shows them; a stage that has not shown yet
// (the window's first frame is still being built) sizes none of its items.
TEST(IdleStageView, AStageThatHasNotShownSizesNoneOfItsItems)
{
    IdleStage idle;
    // A child widget that was never laid out has Qt's default size, and this reads it from a
    // temporary one. It is destroyed at the end of the statement, so the loop below does not meet
    // it.
    const QSize unsized = QWidget(&idle).size();
    // Going to signed out and back also covers items that are hidden and shown again, where a
    // switch of state could size them.
    for (const bool signedIn : {true, false, true}) {
        IdleStage::State state;
        state.isSignedIn = signedIn;
        state.sourceLine = s("Microphone · English → 普通话");
        idle.setState(state);
        // Only the stage's own items count; widgets nested inside an item are left out, since
        // their size is the item's affair.
        for (const QWidget *item : idle.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_EQ(item->size(), unsized) << item->metaObject()->className() << " signed in " << signedIn;
    }
}

// A page built while the window's first frame is still being built leaves its idle stage
// unmeasured until it is laid out, and then gives the stage its whole rectangle.
TEST_F(LivePageTest, APageThatHasNotShownLeavesItsIdleStageUnsizedUntilItIsLaidOut)
{
    QWidget host;
    // The host owns this second page and deletes it at the end of the test. Both pages read the
    // same window, so their texts can be compared below.
    auto *hidden = new LivePage(*window, &host);
    const QSize unsized = QWidget(&host).size();
    EXPECT_EQ(hidden->idleStage()->size(), unsized) << "sized to its hint before the page placed it";

    host.resize(800, 600);
    // The page gets its geometry while still hidden; showing the host afterwards is what leads to
    // the idle stage being laid out.
    hidden->setGeometry(host.rect());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(hidden->idleStage()->geometry(), hidden->rect());
    EXPECT_EQ(hidden->idleStage()->visibleTexts(), idle().visibleTexts());
    const QRect signIn = hidden->idleStage()->signInButton()->geometry();
    EXPECT_TRUE(hidden->rect().contains(signIn)) << "the column is placed in the page";
    // The button has left the default size for the one it asks for, so the layout has measured it
    // and not merely moved it.
    EXPECT_EQ(signIn.size(), hidden->idleStage()->signInButton()->sizeHint());
}

TEST(IdleStageView, TheSignInButtonWaitsWhileASignInRuns)
{
    ScreenshotStage stage(QSize(640, 520));
    auto *idle = new IdleStage;
    stage.setContent(idle);
    struct Case
    {
        bool isSigningIn;
        bool enabled;
    };
    // The order matters: the loop ends in the signing-in state, and the click after it relies on
    // the button still being disabled.
    for (const Case row : {Case{false, true}, Case{true, false}}) {
        IdleStage::State state;
        state.isSigningIn = row.isSigningIn;
        state.sourceLine = s("Microphone · English → 普通话");
        idle->setState(state);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            (void)stage.shoot(row.isSigningIn ? s("idle-stage-signing-in") : s("idle-stage-signed-out"), appearance);
            EXPECT_TRUE(idle->signInButton()->isVisible());
            EXPECT_EQ(idle->signInButton()->isEnabled(), row.enabled) << row.isSigningIn;
        }
    }
    // Attached after the screenshots, so it counts only what the click below brings about.
    QSignalSpy signIns(idle, &IdleStage::signInRequested);
    QTest::mouseClick(idle->signInButton(), Qt::LeftButton, {}, idle->signInButton()->rect().center());
    EXPECT_EQ(signIns.count(), 0) << "a disabled button asks for nothing";
}

// --- a running session -------------------------------------------------------------------

TEST(ListeningIndicatorView, EachPhaseHasItsLineAndOnlyListeningBreathesWhenMotionAndTheWindowAllow)
{
    struct Case
    {
        LiveSessionPhase phase;
        const char *text;
        const char *symbol;
        bool breathes;
    };
    // Idle is listed with the same values as capturing: the indicator by itself does not hide when
    // idle, since showing it is the page's decision.
    const Case cases[] = {
        {LiveSessionPhase::idle, "Listening…", "waveform", true},
        {LiveSessionPhase::capturing, "Listening…", "waveform", true},
        {LiveSessionPhase::paused, "Paused", "pause.fill", false},
        {LiveSessionPhase::reconnecting, "Reconnecting…", "wifi.exclamationmark", false},
        {LiveSessionPhase::finishing, "Finishing…", "hourglass", false},
    };
    ScreenshotStage stage(QSize(360, 120));
    auto *indicator = new ListeningIndicator;
    stage.setContent(indicator);
    stage.window().show();
    for (const Case &row : cases) {
        indicator->setPhase(row.phase);
        EXPECT_EQ(indicator->text(), s(row.text));
        EXPECT_EQ(indicator->symbol(), s(row.symbol));
        EXPECT_TRUE(SymbolIcon::exists(indicator->symbol()));
        EXPECT_EQ(indicator->accessibleName(), s(row.text));
        EXPECT_EQ(indicator->isBreathing(), row.breathes) << row.text;
    }

    // The table ends with finishing, which never breathes. Back to capturing, so that motion and
    // the window are the only things that can stop the breathing.
    indicator->setPhase(LiveSessionPhase::capturing);
    stage.desktop().setReduceMotion(true);
    EXPECT_FALSE(indicator->isBreathing()) << "Reduce Motion";
    // Stopping must also restore full opacity; otherwise the line could stay faded at whatever
    // point the breathing had reached.
    EXPECT_DOUBLE_EQ(indicator->lineOpacity(), 1.0);
    stage.desktop().setReduceMotion(false);
    EXPECT_TRUE(indicator->isBreathing());
    stage.environment().setWindowOnScreen(false);
    EXPECT_FALSE(indicator->isBreathing()) << "off screen";
    stage.environment().setWindowOnScreen(true);
    EXPECT_TRUE(indicator->isBreathing());
}

TEST_F(LivePageTest, AnEmptyRecordingShowsThePhasesIndicatorOverTheStage)
{
    signIn();
    // Idle is left out because it brings back the idle stage, which is checked at the end of this
    // test.
    for (const LiveSessionPhase phase : {LiveSessionPhase::capturing, LiveSessionPhase::paused,
                                         LiveSessionPhase::reconnecting, LiveSessionPhase::finishing}) {
        setPhase(phase);
        EXPECT_TRUE(page->stage()->isVisible());
        EXPECT_FALSE(idle().isVisible());
        EXPECT_EQ(page->stage()->rowCount(), 0);
        ListeningIndicator *indicator = page->listeningIndicator();
        EXPECT_TRUE(indicator->isVisible());
        EXPECT_EQ(indicator->text(), ListeningIndicator::content(phase).text);
        EXPECT_EQ(indicator->geometry(), page->rect()) << "centred in the whole page";
    }
    setPhase(LiveSessionPhase::capturing);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("live-page-listening"), appearance);
        EXPECT_TRUE(page->listeningIndicator()->isBreathing());
    }

    // The first caption takes the indicator away.
    setTranscript(lecture({proteinLecture[0]}));
    // Two segments went in, a line and its translation, and they make a single row.
    EXPECT_EQ(page->stage()->rowCount(), 1);
    EXPECT_FALSE(page->listeningIndicator()->isVisible());

    // Stopped: the idle stage again, and the stage holds nothing.
    setPhase(LiveSessionPhase::idle);
    EXPECT_TRUE(idle().isVisible());
    EXPECT_FALSE(page->stage()->isVisible());
    // The test clears no transcript: setPhase() only turns the session's flags. The rows must go
    // because the session is over, so that an old caption does not stay on the hidden stage.
    EXPECT_EQ(page->stage()->rowCount(), 0);
    EXPECT_TRUE(page->pairs().empty());
}

TEST_F(LivePageTest, CaptionsInTwoLanguagesReachTheStageAndFollowingStartsWithEachSession)
{
    signIn();
    // Turned off first, so that finding it on after the start proves a reset and not just a
    // default.
    window->setSourceCaptionFollowing(false);
    setPhase(LiveSessionPhase::capturing);
    EXPECT_TRUE(window->sourceCaptionFollowing()) << "a new session follows the newest line";
    EXPECT_TRUE(page->stage()->isFollowingLatest());

    setTranscript(lecture(proteinLecture));
    ASSERT_EQ(page->pairs().size(), proteinLecture.size());
    EXPECT_EQ(page->stage()->rowCount(), qsizetype(proteinLecture.size()));
    // Index 1 is the second line. Its Chinese text proves that a translation is attached to the
    // line it names.
    EXPECT_EQ(page->pairs()[1].translation->text, s(proteinLecture[1].second));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("live-page-captions"), appearance);
        EXPECT_FALSE(page->listeningIndicator()->isVisible());
        EXPECT_DOUBLE_EQ(page->stageOpacity(), 1.0);
    }

    // The reader scrolls away: the window keeps that, and the stage follows the window.
    Q_EMIT page->stage()->followingLatestChanged(false);
    EXPECT_FALSE(window->sourceCaptionFollowing());
    // The opposite direction: the window's flag changes and the stage has to take it over, so that
    // neither side keeps a state of its own.
    window->setSourceCaptionFollowing(true);
    settle();
    EXPECT_TRUE(page->stage()->isFollowingLatest());
}

TEST_F(LivePageTest, PausedCaptionsDimUnlessContrastIsIncreasedAndTheChangeIsAnimated)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    setTranscript(lecture(proteinLecture));

    struct Case
    {
        bool reduceMotion;
        int durationMs;
    };
    // The expected durations come from the shell's own animation settings, so the test holds when
    // those change, and fails if the page ignores Reduce Motion.
    for (const Case row : {Case{false, ShellAnimation::forReduceMotion(false).durationMs},
                           Case{true, ShellAnimation::forReduceMotion(true).durationMs}}) {
        desktop.setReduceMotion(row.reduceMotion);
        settle();
        // Updated at once, so that the animation is looked at before it can have ended.
        ModelTestAccess::session(model().live()).isTranslationPaused.set(true);
        // setPhase() is avoided here because it settles the event loop, during which a short
        // animation could finish. Setting the flag and refreshing directly leaves it to be looked
        // at.
        page->refreshNow();
        EXPECT_DOUBLE_EQ(page->stageOpacityTarget(), LivePage::pausedOpacity);
        QVariantAnimation *animation = page->stageOpacityAnimation();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->duration(), row.durationMs) << row.reduceMotion;
        // An exact comparison works because the value has to arrive at the target itself, not just
        // near it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->stageOpacity() == LivePage::pausedOpacity; }, 5000));
        setPhase(LiveSessionPhase::capturing);
        // Full strength is awaited before the next case, so that both cases dim from the same
        // starting point and a leftover fade does not blur the second.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->stageOpacity() == 1.0; }, 5000));
    }
    desktop.setReduceMotion(false);

    setPhase(LiveSessionPhase::paused);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("live-page-paused"), appearance);
        EXPECT_DOUBLE_EQ(page->stageOpacity(), LivePage::pausedOpacity);
        EXPECT_FALSE(page->listeningIndicator()->isVisible()) << "captions are there";
    }

    // Increased contrast keeps paused captions at full strength, at once.
    desktop.setIncreasedContrast(true);
    settle();
    EXPECT_DOUBLE_EQ(page->stageOpacityTarget(), 1.0);
    // Read along with the target: equal values here mean that the change was not left to a fade
    // still under way.
    EXPECT_DOUBLE_EQ(page->stageOpacity(), 1.0);
    desktop.setIncreasedContrast(false);
    settle();
    EXPECT_DOUBLE_EQ(page->stageOpacity(), LivePage::pausedOpacity);

    // Empty and paused: the indicator says so, over the dimmed stage.
    setTranscript({});
    EXPECT_TRUE(page->listeningIndicator()->isVisible());
    EXPECT_EQ(page->listeningIndicator()->text(), s("Paused"));
}

// --- find ----------------------------------------------------------------------------------

TEST_F(LivePageTest, FindSearchesThePagesRowsAndFollowsAGrowingTranscript)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    setTranscript(lecture(proteinLecture));

    window->showCaptionFind();
    settle();
    EXPECT_TRUE(window->isCaptionFindPresented());
    EXPECT_TRUE(findBar()->isVisible());
    typeInFind(s("protein"));
    EXPECT_EQ(window->captionFind().query, s("protein"));
    // Matches are named by the ids of the source lines and kept in transcript order. The second
    // line lacks the word, so seg-2 is absent.
    EXPECT_EQ(window->captionFind().matchIDs, (std::vector<QString>{s("seg-1"), s("seg-3"), s("seg-4")}));
    window->findNextCaptionMatch();
    settle();
    // A new search starts on its first match, seg-1, so a single step forward lands on seg-3.
    EXPECT_EQ(window->captionFind().currentMatchID(), s("seg-3"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)shoot(s("live-page-find"), appearance);
        EXPECT_TRUE(findBar()->isVisible());
        // Centred above the captions.
        const QRect bar(findBar()->mapTo(window.get(), QPoint(0, 0)), findBar()->size());
        const QRect shown(page->mapTo(window.get(), QPoint(0, 0)), page->size());
        EXPECT_NEAR(bar.center().x(), shown.center().x(), 2);
        EXPECT_LT(bar.top(), shown.top() + 20);
    }

    // A caption arriving that matches adds a match at the end; the current one stays.
    std::vector<TranscriptSegment> grown = lecture(proteinLecture);
    const std::vector<TranscriptSegment> more =
        lecture({{"Heat shock proteins are made when cells are stressed.", "细胞受到压力时会产生热休克蛋白。"}});
    for (TranscriptSegment next : more) {
        // The new lecture() call numbered its only line seg-1 again. Replacing that part of the id
        // renames the line and its translation alike, which keeps the two paired.
        next.id.replace(s("seg-1"), s("seg-5"));
        // Moves the line behind the four before it: 3000 + 12000 gives 15000, while seg-4 starts
        // at 12000.
        next.startMs += 4 * 3000;
        next.endMs += 4 * 3000;
        grown.push_back(next);
    }
    setTranscript(grown);
    EXPECT_EQ(window->captionFind().matchIDs.back(), s("seg-5"));
    // The current match is checked by its id, so the growth of the list must not move the reader
    // to another caption.
    EXPECT_EQ(window->captionFind().currentMatchID(), s("seg-3"));

    // The bar's close clears the search and hides it.
    Q_EMIT findBar()->closeRequested();
    settle();
    EXPECT_FALSE(window->isCaptionFindPresented());
    EXPECT_EQ(window->captionFind(), CaptionFind{});
    EXPECT_FALSE(findBar()->isVisible());
}

TEST_F(LivePageTest, FindOverTheIdleStageFindsNothingAndOpeningFocusesTheField)
{
    QSignalSpy focusRequests(window.get(), &WorkbenchView::captionFindFocusRequested);
    window->showCaptionFind();
    settle();
    EXPECT_EQ(focusRequests.count(), 1);
    EXPECT_TRUE(findBar()->isVisible());
    typeInFind(s("protein"));
    EXPECT_EQ(window->captionFind().query, s("protein"));
    EXPECT_TRUE(window->captionFind().matchIDs.empty());
    // With no matches the index is empty and not zero, since zero would point at a first match
    // that does not exist.
    EXPECT_EQ(window->captionFind().currentIndex, std::nullopt);

    // Find shows only over a page with captions.
    window->selectWorkbenchRoute(WorkbenchRoute::allNotes());
    settle();
    EXPECT_FALSE(findBar()->isVisible());
    window->selectWorkbenchRoute(WorkbenchRoute::live());
    settle();
    // Whether the search outlives the trip to the notes is left open; what counts is that the bar
    // and the window agree about it.
    EXPECT_EQ(findBar()->isVisible(), window->isCaptionFindPresented());
}

// Compares highlights kept up to date change by change with those computed from all the rows. The
// comparison runs after each step, so a divergence is reported with the segment that caused it.
TEST(LiveCaptionHighlights, FollowingTheRowsChangesGivesWhatTheWholeListGives)
{
    // An outline marking the second and the fourth line as important.
    const std::vector<TranscriptSegment> segments = lecture(proteinLecture);
    std::vector<LiveOutlinePoint> points;
    LiveOutlinePoint second;
    second.id = s("p1");
    second.text = s("Lowest energy");
    second.level = LiveOutlineLevel::high;
    second.segmentIds = {s("seg-2")};
    points.push_back(second);
    LiveOutlinePoint fourth = second;
    fourth.id = s("p2");
    fourth.text = s("Clumps damage cells");
    // This point names the translation and not the line itself, so the mark has to find its way to
    // the row that holds both.
    fourth.segmentIds = {s("seg-4:translation:zh-CN")};
    points.push_back(fourth);
    const std::optional<LiveOutline> outline =
        LiveOutline(std::nullopt, L::mandarin, std::nullopt, LiveOutlineSessionKind::lecture,
                    LiveOutlineTagMeaning::importance, points, {}, QDateTime::currentDateTimeUtc());

    // Declared before the highlights, which keep a pointer to it: locals are destroyed in reverse
    // order, so the rows outlive their reader.
    CaptionRowModel rows;
    LiveCaptionHighlights highlights;
    highlights.setRows(&rows);
    CaptionTranscript transcript;
    // The rows arrive one segment at a time, as in a lecture, then a line is corrected.
    std::vector<TranscriptSegment> steps = segments;
    // Index 2 is the second line's English, as each line takes two places in the list. It is a
    // marked row, so the correction must not lose its highlight. The steps are then nine: eight
    // arrivals and one correction.
    steps.push_back(segments[2]);
    steps.back().text = s("Chaperones help the chain.");
    for (const TranscriptSegment &next : steps) {
        // The id decides between the two kinds of step: an unknown one is appended, and the
        // corrected copy at the end replaces the segment already there.
        const auto at = std::ranges::find(transcript.segments(), next.id, &TranscriptSegment::id);
        if (at == transcript.segments().end())
            transcript.append(next);
        else
            transcript.replace(at - transcript.segments().begin(), next);
        // The rows must have the new transcript before the highlights are updated, because the
        // update reads the changes from the rows.
        rows.setTranscript(transcript, L::mandarin);
        (void)highlights.update(outline);
        EXPECT_EQ(highlights.highlights(), LiveOutline::captionHighlights(outline, rows.rows()))
            << next.id.toStdString();
    }
    EXPECT_EQ(highlights.highlights().size(), 2);
    EXPECT_EQ(highlights.meaning(), LiveOutlineTagMeaning::importance);

    // A new outline reads every row again; none leaves nothing marked.
    EXPECT_TRUE(highlights.update(std::nullopt));
    EXPECT_TRUE(highlights.highlights().isEmpty());
}

TEST_F(LivePageTest, ClosingFindOverARecordingLetsItFollowPlaybackAgainButLeavesTheLiveCaptionsAlone)
{
    // Both kinds of following are turned off, so that either one being switched on by the close
    // would show.
    window->setSourceCaptionFollowing(false);
    window->setDetailFollowing(false);
    window->showCaptionFind();
    window->closeCaptionFind();
    EXPECT_FALSE(window->sourceCaptionFollowing());
    EXPECT_FALSE(window->macDetailFollowing()) << "closed on the live page";

    WorkbenchNavigation navigation = window->navigation().navigation();
    navigation.push(WorkbenchDetail::recording(s("rec-1")));
    window->navigation().setNavigation(navigation);
    settle();
    ASSERT_FALSE(window->navigation().navigation().path.isEmpty());
    EXPECT_TRUE(window->macDetailFollowing()) << "a recording's page follows as it comes on screen";
    // Arriving on the recording's page has just turned following on. It is turned off again, so
    // that the next checks can tell whether a close brings it back.
    window->setDetailFollowing(false);
    // Closing a find that is not open moves nothing.
    window->closeCaptionFind();
    EXPECT_FALSE(window->macDetailFollowing());
    window->showCaptionFind();
    settle();
    EXPECT_TRUE(findBar()->isVisible()) << "a recording's page has captions to search";
    // Attached after find is open, so that opening is not counted and the single change expected
    // below belongs to the close.
    QSignalSpy changes(window.get(), &WorkbenchView::captionViewStateChanged);
    window->closeCaptionFind();
    EXPECT_TRUE(window->macDetailFollowing());
    EXPECT_FALSE(window->sourceCaptionFollowing());
    EXPECT_EQ(changes.count(), 1) << "one change, announced once";
}

TEST_F(LivePageTest, ASessionOnTheLivePageTakesTheFocusAndItsEndClosesTheLiveFind)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    QWidget *list = page->stage()->findChild<QWidget *>(s("caption-stage-list"));
    ASSERT_NE(list, nullptr);
    // The focus may move only after the stage has become visible and the window is active, so it
    // is awaited and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000))
        << "the captions take the focus, for a screen reader to follow them";

    // The session ends: nothing is left to find on the live page.
    window->showCaptionFind();
    // A query is entered so that the end of the session has something to clear; the comparison
    // with a default CaptionFind below would otherwise prove little.
    typeInFind(s("protein"));
    setPhase(LiveSessionPhase::idle);
    EXPECT_FALSE(window->isCaptionFindPresented());
    EXPECT_EQ(window->captionFind(), CaptionFind());

    // Over a recording's page the search stays: that page still has its captions.
    setPhase(LiveSessionPhase::capturing);
    WorkbenchNavigation navigation = window->navigation().navigation();
    navigation.push(WorkbenchDetail::recording(s("rec-1")));
    window->navigation().setNavigation(navigation);
    window->showCaptionFind();
    settle();
    setPhase(LiveSessionPhase::idle);
    // The same phase change closed the search a few lines earlier. The difference is the page in
    // front, so the end of a session must look at the route before closing.
    EXPECT_TRUE(window->isCaptionFindPresented());
}

TEST_F(LivePageTest, TheStageTakesTheLanguagesTheOutlinesHighlightsAndTheCaptionSettings)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    setTranscript(lecture(proteinLecture));
    // Held by reference through the whole test, so the later checks also need the stage to update
    // this model and not swap it for another.
    const CaptionStageModel &rows = page->stage()->model();
    EXPECT_EQ(rows.sourceLanguage(), L::english);
    EXPECT_EQ(rows.targetLanguage(), L::mandarin);
    EXPECT_TRUE(rows.highlights().isEmpty()) << "no outline, nothing marked";
    EXPECT_EQ(rows.highlightMeaning(), LiveOutlineTagMeaning::importance);

    // A risk outline marks its high and medium points' captions.
    LiveOutlinePoint risky;
    risky.id = s("p1");
    risky.text = s("Misfolding damages cells");
    risky.level = LiveOutlineLevel::medium;
    // The point names only the English line, and the row is expected under that id, with the
    // point's own level as its mark.
    risky.segmentIds = {s("seg-4")};
    ModelTestAccess::state(model().insights()).liveOutline.set(LiveOutline(std::nullopt, L::mandarin, std::nullopt,
                                                   LiveOutlineSessionKind::lecture, LiveOutlineTagMeaning::risk,
                                                   {risky}, {}, QDateTime::currentDateTimeUtc()));
    settle();
    EXPECT_EQ(rows.highlights(), (CaptionHighlights{{s("seg-4"), LiveOutlineLevel::medium}}));
    // The meaning travels with the outline and replaces the default of importance seen before; the
    // same level stands for something else in a risk outline.
    EXPECT_EQ(rows.highlightMeaning(), LiveOutlineTagMeaning::risk);

    // The caption settings reach the rows' spoken labels.
    const QModelIndex first = rows.index(0);
    // The first line starts at 3000 ms, which is shown as "00:03" at the front of the label read
    // to a screen reader.
    EXPECT_TRUE(rows.data(first, Qt::AccessibleTextRole).toString().startsWith(s("00:03")));
    session->preferences().setShowsTimestamps(false);
    settle();
    // The same index is read again: turning timestamps off has to change the label of rows that
    // already exist, not just of captions still to come.
    EXPECT_FALSE(rows.data(first, Qt::AccessibleTextRole).toString().startsWith(s("00:03")))
        << rows.data(first, Qt::AccessibleTextRole).toString().toStdString();
}
