// The support window in the app itself, opened from Help ▸ "Contact Support" through the
// accessibility bus as a screen reader's user opens it: nothing of the browser engine is mapped
// into the app before that, and the stand-in's chat page is then handed the signed-in
// student's identity.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "app/ScreenReaderBus.h"
#include "standin/SupportRoutes.h"
#include "support/ProcessMaps.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace AppEndToEnd;

namespace {

class SupportChatEndToEnd : public AppEndToEnd::Test
{
protected:
    void SetUp() override
    {
        if (!ScreenReaderBus::isAvailable())
            GTEST_SKIP() << "at-spi2-core or python3-pyatspi is not installed (scripts/setup installs them)";
        Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::optional<QString> failure = bus.start();
        ASSERT_FALSE(failure) << failure->toStdString();
    }

    [[nodiscard]] QProcessEnvironment environment() const override
    {
        QProcessEnvironment environment = Test::environment();
        // The X server here has no GPU.
        environment.insert(s("QTWEBENGINE_CHROMIUM_FLAGS"), s("--disable-gpu"));
        return environment;
    }

    // The browser engine's libraries and our module on it, as mapped into the app now.
    [[nodiscard]] QStringList webEngineMapped() const
    {
        QStringList found;
        for (const QString &path : mappedFiles(app.processId()).value_or(QStringList())) {
            const QString name = path.section(u'/', -1);
            if (isSharedObject(path) && (name.startsWith(u"libQt6WebEngine") || name.startsWith(u"libvoxtide_support_chat_web"))
                && !found.contains(name))
                found.append(name);
        }
        return found;
    }

    [[nodiscard]] bool windowOnBus(const QString &name) const
    {
        const std::optional<AccessibleNode> tree = bus.tree();
        return tree && tree->find([&](const AccessibleNode &node) {
            return node.name == name && (node.role == s("frame") || node.role == s("window"));
        });
    }

    ScreenReaderBus bus;
};

TEST_F(SupportChatEndToEnd, ContactSupportLoadsTheBrowserEngineOnlyThenAndTheChatLearnsWhoIsWriting)
{
    ASSERT_TRUE(storeSignedInSession());
    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return windowOnBus(s("Voxtide")); })) << "the app is not on the bus\n" << diagnostics();
    ASSERT_TRUE(mappedFiles(app.processId()).has_value()) << "the map was read";
    EXPECT_EQ(webEngineMapped(), QStringList()) << "mapped before the support window opens";

    // Help ▸ Contact Support, as a screen reader's user picks it.
    ASSERT_TRUE(bus.press(s("menu item"), s("Help"), std::pair{s("menu bar"), QString()}))
        << (bus.tree() ? bus.tree()->dump().toStdString() : "");
    ASSERT_TRUE(spinUntil([&] { return bus.press(s("menu item"), s("Contact Support"), std::pair{s("popup menu"), QString()}); }))
        << (bus.tree() ? bus.tree()->dump().toStdString() : "");
    ASSERT_TRUE(spinUntil([&] { return windowOnBus(s("Contact Support")); })) << diagnostics();

    ASSERT_TRUE(spinUntil([&] { return !backend.requests("POST", supportChatReportPath).isEmpty(); })) << diagnostics();
    const QJsonObject report = backend.requests("POST", supportChatReportPath).front().jsonObject();
    EXPECT_EQ(report.value(u"identity").toObject().value(u"identifier"), s("e2e-user")) << diagnostics();
    const QStringList mapped = webEngineMapped();
    EXPECT_TRUE(mapped.contains(s("libvoxtide_support_chat_web.so"))) << mapped.join(u' ').toStdString();
    EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [](const QString &n) { return n.startsWith(u"libQt6WebEngineCore"); }))
        << mapped.join(u' ').toStdString();
    (void)screenshot(s("support-chat-end-to-end"));

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
