// The support window with the real web view (Qt WebEngine, opened from its module) against
// the stand-in's chat page: the page is handed the signed-in user's identity, or null; the page
// request carries no credentials; links out of the chat reach the desktop's opener and never
// load in the window; a script meant for the chat's origin does nothing in another; a page the
// server refuses gives way to the failure view, and "Retry" loads it again. Software rendering,
// offscreen; the engine starts once per test.

#include "api/SessionAPIClient.h"
#include "app/SupportChatFlow.h"
#include "app/SupportChatHandOver.h"
#include "kit/WorkbenchButton.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "standin/SupportRoutes.h"
#include "style/FixedDesktopAppearance.h"
#include "supportchat/SupportChatFailureView.h"
#include "supportchat/SupportChatWindow.h"

#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What the page reported it was handed.
struct Report
{
    QString page;
    QJsonValue identity;
};

class SupportChatWebView : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // No GPU on the test machines, and their user is root, where the engine's sandbox
        // cannot run.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    void SetUp() override
    {
        backend.acceptToken(s("user-1"), s("tok-1"));
        backend.onServerThread([](StandInServer &, StandInState &state) {
            StandInAccount &account = state.account.account(s("user-1"));
            account.name = s("Ada");
            account.email = s("ada@example.test");
        });
    }

    void openWindow(std::optional<QString> token)
    {
        SessionAPIClient client{backend.apiBaseURL(), token ? std::optional(s("user-1")) : std::nullopt, token,
                                HTTPSession(&manager)};
        window = std::make_unique<SupportChatWindow>(
            std::make_unique<SupportChatFlow>(backend.apiBaseURL(),
                                              [client] { return client.fetchSupportChatIdentity(); }),
            desktop,
            SupportChatWindow::Services{[this](const QUrl &url) { opened.append(url); },
                                        [] { return SupportChatWebEngine::load(); }});
        window->show();
    }

    [[nodiscard]] QList<Report> reports() const
    {
        QList<Report> found;
        for (const RecordedRequest &request : backend.requests("POST", supportChatReportPath)) {
            const QJsonObject body = request.jsonObject();
            found.append({body.value(u"page").toString(), body.value(u"identity")});
        }
        return found;
    }

    [[nodiscard]] ::testing::AssertionResult reportsCome(qsizetype count) const
    {
        return waitUntil([&] { return reports().size() >= count; }, 30s);
    }

    void click(const char *linkID) const
    {
        window->browser()->runScript(s("document.getElementById('%1').click()").arg(QString::fromLatin1(linkID)));
    }

    // Both appearances of the window; the chat page (drawn by the engine) once it shows.
    void shoot(const QString &name, bool showsPage)
    {
        for (Appearance appearance : appearances) {
            desktop.setAppearance(appearance);
            // The engine paints on its own schedule: the page's heading is the sign it has.
            QImage image;
            EXPECT_TRUE(waitUntil([&] {
                image = window->grab().toImage();
                return !showsPage || ScreenshotStage::strongestInk(image, QRectF(0, 0, 200, 60), false) < 80;
            }));
            QDir().mkpath(ScreenshotStage::directory());
            image.save(QDir(ScreenshotStage::directory())
                           .filePath(s("%1-%2.png").arg(name, QString::fromLatin1(nameOf(appearance)))));
        }
    }

    StandInBackend backend;
    QNetworkAccessManager manager;
    FixedDesktopAppearance desktop;
    QList<QUrl> opened;
    std::unique_ptr<SupportChatWindow> window;
};

TEST_F(SupportChatWebView, SignedInThePageLearnsWhoIsWritingAndLinksOutReachTheDesktop)
{
    openWindow(s("tok-1"));
    ASSERT_TRUE(reportsCome(1));
    const QUrl chatPage = window->flow().pageURL();
    EXPECT_EQ(chatPage, QUrl(backend.apiBaseURL().toString() + s("/support/chat")));
    const QJsonObject identity = reports().front().identity.toObject();
    EXPECT_EQ(identity.value(u"identifier"), s("user-1"));
    EXPECT_EQ(identity.value(u"name"), s("Ada"));
    EXPECT_EQ(identity.value(u"email"), s("ada@example.test"));
    EXPECT_EQ(identity.value(u"identifierHash").toString().size(), 64);
    EXPECT_EQ(reports().front().page, s("/api/support/chat"));

    ASSERT_TRUE(waitUntil([&] { return window->browser()->url() == chatPage; }));
    const QList<RecordedRequest> pageRequests = backend.requests("GET", "/api/support/chat");
    ASSERT_EQ(pageRequests.size(), 1);
    for (const char *credential : {"Authorization", "x-user-id", "Cookie"})
        EXPECT_FALSE(pageRequests.front().header(credential).has_value()) << credential;

    // Links out of the chat: the desktop gets them, the window stays on the chat.
    for (const char *link : {"elsewhere", "mail", "popup"})
        click(link);
    ASSERT_TRUE(waitUntil([&] { return opened.size() >= 3; }, 30s))
        << QUrl::toStringList(opened).join(u' ').toStdString();
    QStringList reached = QUrl::toStringList(opened);
    reached.sort(); // a new window is asked for on a path of its own, at its own pace
    EXPECT_EQ(reached, (QStringList{s("https://www.example.invalid/blog"), s("https://www.example.invalid/popup"),
                                    s("mailto:help@example.invalid")}));
    EXPECT_EQ(window->browser()->url(), chatPage);
    EXPECT_FALSE(window->flow().failed()) << "a link sent to the desktop is not a failure";

    // Another page of the chat is handed the identity again.
    click("next");
    ASSERT_TRUE(reportsCome(2));
    EXPECT_EQ(reports().at(1).page, s("/api/support/chat?page=2"));
    EXPECT_EQ(reports().at(1).identity, reports().front().identity);
    EXPECT_EQ(backend.requests("POST", "/api/v1/support/chat-identity").size(), 1);
    shoot(s("support-chat-window"), true);

    // The hand-over meant for another origin does nothing here; the one for this origin does.
    QUrl elsewhere = backend.apiBaseURL();
    elsewhere.setHost(s("localhost"));
    window->browser()->runScript(supportChatHandOverScript("{\"identifier\":\"leaked\"}", elsewhere));
    window->browser()->runScript(supportChatHandOverScript("{\"identifier\":\"here\"}", backend.apiBaseURL()));
    ASSERT_TRUE(reportsCome(3));
    spinFor(300ms);
    ASSERT_EQ(reports().size(), 3);
    EXPECT_EQ(reports().at(2).identity.toObject().value(u"identifier"), s("here"));
}

TEST_F(SupportChatWebView, SignedOutThePageIsHandedNullAndARefusedPageCanBeRetried)
{
    backend.queueAnswer("GET", "/api/support/chat", StandInAnswer::empty(404));
    openWindow(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return window->flow().failed(); }, 30s));
    EXPECT_TRUE(window->failureView().isVisible());
    EXPECT_EQ(window->browser(), nullptr);
    shoot(s("support-chat-window-failed"), false);

    window->failureView().retryButton().click();
    ASSERT_TRUE(reportsCome(1));
    EXPECT_TRUE(reports().front().identity.isNull());
    EXPECT_EQ(backend.requests("GET", "/api/support/chat").size(), 2);
    EXPECT_TRUE(backend.requests("POST", "/api/v1/support/chat-identity").isEmpty()) << "signed out asks nothing";
}

} // namespace
