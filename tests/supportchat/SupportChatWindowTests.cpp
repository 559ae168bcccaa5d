// The support window on a fake web view: what it loads, when the page is handed the identity
// and which page is, where links go, the failure view and its "Retry", and the window's
// screenshots in both appearances.

#include "app/SupportChatFlow.h"
#include "app/SupportChatHandOver.h"
#include "kit/WorkbenchButton.h"
#include "style/FixedDesktopAppearance.h"
#include "supportchat/SupportChatFailureView.h"
#include "supportchat/SupportChatWindow.h"

#include "support/EventLoopWaits.h"
#include "support/FakeSupportChatBrowser.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <gtest/gtest.h>

namespace {

const QUrl baseURL(s("https://api.example.com/v2"));
// The flow appends `/support/chat` to the base's own path, so the `/v2` stays; the tests compare
// the loaded address with this one exactly.
const QUrl chatPage(s("https://api.example.com/v2/support/chat"));
const SupportChatIdentity ada{s("user-1"), s("hash-1"), s("ada@example.com"), s("Ada")};

// The back end's answer to the identity request, which comes when the test says.
struct HeldIdentity
{
    // Read when the timer fires, not when the request is made, so what stands here at that moment
    // is the answer; nullopt plays an answer that names nobody.
    std::optional<SupportChatIdentity> identity = ada;
    QTimer release; // fired by the test: the answer comes
    int requests = 0;

    // A repeating timer started with 0 would fire on each turn of the event loop and so answer a
    // later request too, such as the one a Retry makes.
    HeldIdentity() { release.setSingleShot(true); }
    // The answer comes from the event loop, after this has returned, so a test has to wait or spin
    // before it looks for the effect.
    void answer() { release.start(0); }
};

// A free function taking a pointer, since a coroutine keeps its parameters in its own frame, while
// the captures of a lambda coroutine die with the lambda. `held` must outlive the wait.
QCoro::Task<std::optional<SupportChatIdentity>> heldAnswer(HeldIdentity *held)
{
    co_await qCoro(&held->release, &QTimer::timeout);
    co_return held->identity;
}

// The window on a fake engine and a held identity answer. The constructor builds it but does not
// show it, and nothing is loaded or asked for until show(), so a test can still change
// `held.identity` or `engineAvailable` first.
class SupportChatWindowTest : public ::testing::Test
{
protected:
    SupportChatWindowTest()
    {
        window = std::make_unique<SupportChatWindow>(
            std::make_unique<SupportChatFlow>(baseURL,
                                              [this] {
                                                  // Counted in the plain lambda, before the coroutine
                                                  // waits, so the count is right as soon as the flow
                                                  // has asked, even if no answer ever comes.
                                                  ++held.requests;
                                                  return heldAnswer(&held);
                                              }),
            desktop,
            SupportChatWindow::Services{[this](const QUrl &url) { opened.append(url); },
                                        [this]() -> SupportChatWebEngine * { return engineAvailable ? &engine : nullptr; }});
    }

    // The web view of the attempt shown now.
    FakeSupportChatBrowser &browser() const { return *static_cast<FakeSupportChatBrowser *>(window->browser()); }

    [[nodiscard]] ::testing::AssertionResult showsFailure() const
    {
        return waitUntil([&] { return window->flow().failed() && window->failureView().isVisible(); });
    }

    // Expected scripts are built with the app's own functions, so these tests check when a script
    // runs and for whom, not how it is worded.
    static QString handOver(const std::optional<SupportChatIdentity> &identity)
    {
        return supportChatHandOverScript(supportChatIdentityPageForm(identity), baseURL);
    }

    FixedDesktopAppearance desktop;
    FakeSupportChatWebEngine engine;
    bool engineAvailable = true;
    HeldIdentity held;
    QList<QUrl> opened;
    // Declared last and so destroyed first: its callbacks reach into `held`, `opened` and `engine`
    // through the fixture, which must still be there while the window goes.
    std::unique_ptr<SupportChatWindow> window;
};

TEST_F(SupportChatWindowTest, TheChatPageIsHandedTheIdentityOncePageAndIdentityHaveBothCome)
{
    EXPECT_TRUE(engine.made.empty()) << "no web view before the window shows";
    window->show();
    ASSERT_EQ(engine.made.size(), 1u);
    EXPECT_EQ(browser().loads, QList<QUrl>{chatPage});
    EXPECT_EQ(browser().widget().accessibleName(), s("Support chat"));
    EXPECT_EQ(held.requests, 1) << "the identity is asked for while the page loads";

    browser().finishLoading(chatPage);
    EXPECT_TRUE(browser().scripts.isEmpty()) << "nothing before the identity has come";
    held.answer();
    ASSERT_TRUE(waitUntil([&] { return !browser().scripts.isEmpty(); }));
    EXPECT_EQ(browser().scripts, QStringList{handOver(ada)});

    // A later page of the chat (any path or port) is handed the same identity, asked for once.
    browser().finishLoading(QUrl(s("https://api.example.com:8443/help?page=2")));
    // No wait here: with the identity already in hand, the script runs within finishLoading.
    EXPECT_EQ(browser().scripts, (QStringList{handOver(ada), handOver(ada)}));
    EXPECT_EQ(held.requests, 1);
}

TEST_F(SupportChatWindowTest, WithoutAnIdentityThePageIsHandedNull)
{
    held.identity = std::nullopt;
    window->show();
    held.answer();
    // The flow's optional tells whether the answer has come, not whether it names someone: it has
    // a value here although the answer was nullopt. The identity arrives before the page this
    // time, the reverse of the test above.
    ASSERT_TRUE(waitUntil([&] { return window->flow().identity().has_value(); }));
    browser().finishLoading(chatPage);
    EXPECT_EQ(browser().scripts, QStringList{handOver(std::nullopt)});
}

// A page the chat may show from elsewhere (the product's site, the chat service) is never told
// who is writing, also when it took the chat page's place while the identity was on its way.
TEST_F(SupportChatWindowTest, APageOfAnotherOriginIsHandedNothing)
{
    window->show();
    browser().finishLoading(chatPage);
    browser().finishLoading(QUrl(s("https://www.voxtide.invalid/help")));
    held.answer();
    ASSERT_TRUE(waitUntil([&] { return window->flow().identity().has_value(); }));
    // One more turn of the event loop, so that a script sent just after the identity arrived would
    // be seen.
    QTest::qWait(0);
    EXPECT_EQ(browser().scripts, QStringList()) << "the identity came after the page had left the chat";

    browser().finishLoading(QUrl(s("https://chat.voxtide.invalid/widget")));
    browser().finishLoading(QUrl(s("about:blank")));
    EXPECT_EQ(browser().scripts, QStringList());
    // Back on the chat's origin, the identity kept in the meantime goes out, which shows that the
    // silence before came from the pages' origin and not from a lost answer.
    browser().finishLoading(chatPage);
    EXPECT_EQ(browser().scripts, QStringList{handOver(ada)});
}

TEST_F(SupportChatWindowTest, LinksOutOfTheChatGoToTheDesktopAndOnlyTheirs)
{
    window->show();
    const SupportChatBrowserEvents &events = browser().events;
    struct Case
    {
        const char *name;
        QString url;
        bool mainFrame;
        bool link;
        bool loadsInside;
        bool reachesDesktop;
    };
    // A link that may not load inside goes to the desktop if it is a web, mail or telephone
    // address, even from a frame; javascript and file links go nowhere. The last two rows are both
    // frames moving without a click and differ in their address: the chat service loads, the
    // tracker is dropped without opening anything.
    const Case cases[] = {
        {"the chat's own page", s("https://api.example.com/v2/support/chat?x"), true, true, true, false},
        {"another site", s("https://blog.example.org/"), true, true, false, true},
        {"a mail link", s("mailto:help@example.com"), true, true, false, true},
        {"a telephone link", s("tel:+44123"), false, true, false, true},
        {"javascript", s("javascript:alert(1)"), true, true, false, false},
        {"a file", s("file:///etc/passwd"), true, true, false, false},
        {"a frame that leaves by itself", s("https://tracker.example.org/"), false, false, false, false},
        {"the chat service in a frame", s("https://chat.voxtide.invalid/w"), false, false, true, false},
    };
    for (const Case &c : cases) {
        opened.clear();
        const QUrl url(c.url);
        // mayNavigate does two things: it returns whether the page may load, and hands a link that
        // leaves to the opener before returning. That is why `opened` is cleared for each case and
        // checked right after.
        EXPECT_EQ(events.mayNavigate({url, c.mainFrame, c.link}), c.loadsInside) << c.name;
        EXPECT_EQ(opened, c.reachesDesktop ? QList<QUrl>{url} : QList<QUrl>()) << c.name;
    }

    opened.clear();
    for (const char *url : {"https://blog.example.org/new", "mailto:a@b.c", "javascript:open()", "about:blank"})
        events.newWindowRequested(QUrl(QString::fromLatin1(url)));
    // Of the four addresses asked for, the web and the mail one go out, in the order asked; the
    // javascript one and about:blank are dropped.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(s("https://blog.example.org/new")), QUrl(s("mailto:a@b.c"))}));
    EXPECT_EQ(engine.made.size(), 1u) << "no second web view";
}

TEST_F(SupportChatWindowTest, AFailedPageGivesWayToTheFailureViewAndRetryStartsAfresh)
{
    window->show();
    // The QPointer turns null when the widget is deleted, which a plain reference could not tell.
    QPointer<QWidget> firstView = &browser().widget();
    browser().events.loadFailed();
    ASSERT_TRUE(showsFailure());
    EXPECT_EQ(window->browser(), nullptr);
    EXPECT_TRUE(firstView.isNull()) << "the failed web view and its storage are gone";

    // The first attempt's identity, late, is not the second's.
    held.answer();
    // Lets the release timer fire while no attempt is running, so the late answer really arrives
    // before the check.
    QTest::qWait(0);
    EXPECT_FALSE(window->flow().identity().has_value());

    window->failureView().retryButton().click();
    ASSERT_EQ(engine.made.size(), 2u);
    EXPECT_FALSE(window->flow().failed());
    EXPECT_EQ(window->flow().attempt(), 1);
    EXPECT_EQ(browser().loads, QList<QUrl>{chatPage});
    // The second attempt asks again instead of taking over the answer that came for the first.
    EXPECT_EQ(held.requests, 2);

    // Return is the failure view's default action.
    browser().events.loadFailed();
    ASSERT_TRUE(showsFailure());
    // The key goes to the view itself, not to the button, so the button need not have the focus
    // for Return to work.
    QTest::keyClick(&window->failureView(), Qt::Key_Return);
    EXPECT_EQ(engine.made.size(), 3u);
}

TEST_F(SupportChatWindowTest, WithoutItsEngineTheWindowShowsTheFailureView)
{
    engineAvailable = false;
    window->show();
    EXPECT_TRUE(showsFailure());
    // The missing engine is noticed before the flow asks for anything, so the held answer plays no
    // part here.
    EXPECT_EQ(held.requests, 0) << "no page, no identity request";
}

TEST_F(SupportChatWindowTest, ScreenshotsOfTheFailureView)
{
    window->setFixedSize(SupportChatWindow::defaultSize);
    window->show();
    browser().events.loadFailed();
    ASSERT_TRUE(showsFailure());
    const SupportChatFailureView &failure = window->failureView();
    const QList<QLabel *> labels = failure.findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    EXPECT_TRUE(texts.contains(s("The support chat could not be loaded.")));
    EXPECT_TRUE(texts.join(u' ').contains(s("support@voxtide.invalid")));
    EXPECT_EQ(window->failureView().retryButton().text(), s("Retry"));
    EXPECT_EQ(window->failureView().retryButton().accessibleDescription(), s("Loads the support chat again"));

    for (Appearance appearance : appearances) {
        desktop.setAppearance(appearance);
        // Lets events posted by the change of appearance be handled before the window is rendered.
        QApplication::processEvents();
        // The image has the window's size times the scale in real pixels; the device pixel ratio
        // set next keeps drawing in window coordinates. At a scale of 2, a window 400 wide would
        // give an image 800 wide.
        QImage image(QSizeF(window->size() * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        window->render(&image);
        QDir().mkpath(ScreenshotStage::directory());
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(s("support-chat-failure-%1.png").arg(QString::fromLatin1(nameOf(appearance)))));
        const bool dark = appearance == Appearance::dark;
        // The window's background up to its edges, white or black.
        EXPECT_EQ(ScreenshotStage::colorAt(image, {2, 2}), dark ? QColor(Qt::black) : QColor(Qt::white))
            << nameOf(appearance);
        // The title is drawn in the label colour, stronger than the secondary line.
        const QRect title = failure.findChild<QLabel *>()->geometry();
        const int ink = ScreenshotStage::strongestInk(image, QRectF(failure.mapTo(window.get(), title.topLeft()),
                                                                    QSizeF(title.size())), dark);
        // On black the title has to reach a bright value, above 200; on white a dark one, below
        // 60. A title in a weaker grey would miss these limits.
        EXPECT_TRUE(dark ? ink > 200 : ink < 60) << nameOf(appearance) << " " << ink;
    }
}

} // namespace
