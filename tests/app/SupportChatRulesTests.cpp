// The support chat's rules without a web view: where a navigation may go, the identity's form
// as the page receives it, and the script that hands it over.

#include "app/SupportChatHandOver.h"
#include "app/SupportChatNavigation.h"

#include "support/TestStrings.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using D = SupportChatNavigationDecision;

const QUrl origin(s("https://api.example.com/v2"));
const QStringList allowed{s("www.example.com"), s("chat.vendor.example")};

TEST(SupportChatNavigation, EachNavigationGoesWhereTheRulesSay)
{
    struct Case
    {
        const char *name;
        QString url;
        bool mainFrame;
        bool link;
        D expected;
    };
    const Case cases[] = {
        {"no URL", {}, true, false, D::cancel},
        {"a blank frame the page makes", s("about:blank"), false, false, D::allow},
        {"a link to a blank page", s("about:blank"), true, true, D::cancel},
        {"the chat page", s("https://api.example.com/v2/support/chat"), true, false, D::allow},
        {"own origin, other path and port, by link", s("https://api.example.com:8443/help"), true, true, D::allow},
        {"own origin, host in capitals", s("HTTPS://API.Example.COM/x"), true, false, D::allow},
        {"own host over http", s("http://api.example.com/x"), true, true, D::openExternally},
        {"mail link", s("mailto:help@example.com"), true, true, D::openExternally},
        {"telephone link in a frame", s("tel:+123"), false, true, D::openExternally},
        {"a frame that goes to http by itself", s("http://ads.example.net/"), false, false, D::cancel},
        {"javascript in the main frame", s("javascript:alert(1)"), true, false, D::openExternally},
        {"allowed host over https", s("https://chat.vendor.example/widget"), false, false, D::allow},
        {"allowed host, capitals", s("https://WWW.example.com/help"), true, true, D::allow},
        {"allowed host over http", s("http://www.example.com/help"), true, true, D::openExternally},
        {"other https host, main frame", s("https://blog.example.org/post"), true, false, D::openExternally},
        {"other https host, link in a frame", s("https://blog.example.org/post"), false, true, D::openExternally},
        {"other https host, frame by itself", s("https://tracker.example.org/"), false, false, D::cancel},
        {"a host that only ends like an allowed one", s("https://evilwww.example.com/"), true, false,
         D::openExternally},
    };
    for (const Case &c : cases) {
        const SupportChatNavigationRequest request{QUrl(c.url), c.mainFrame, c.link};
        EXPECT_EQ(decideSupportChatNavigation(request, origin, allowed), c.expected) << c.name;
    }
}

TEST(SupportChatNavigation, OnlyWebMailAndTelephoneLinksReachTheDesktop)
{
    for (const char *url : {"https://a.example/", "HTTP://a.example/", "mailto:x@y.z", "tel:+1"})
        EXPECT_TRUE(isSupportChatExternalScheme(QUrl(QString::fromLatin1(url)))) << url;
    for (const char *url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.example/", "voxtide://x", "data:,x",
                            "about:blank", ""})
        EXPECT_FALSE(isSupportChatExternalScheme(QUrl(QString::fromLatin1(url)))) << url;
}

TEST(SupportChatNavigation, ThePageLiesBelowTheBaseURLsOwnPath)
{
    EXPECT_EQ(supportChatPageURL(QUrl(s("https://api.example.com"))), QUrl(s("https://api.example.com/support/chat")));
    EXPECT_EQ(supportChatPageURL(QUrl(s("https://api.example.com/v2/"))),
              QUrl(s("https://api.example.com/v2/support/chat")));
    EXPECT_EQ(supportChatPageURL(QUrl(s("http://127.0.0.1:8080/api"))), QUrl(s("http://127.0.0.1:8080/api/support/chat")));
}

TEST(SupportChatNavigation, TheOriginIsTheSchemeAndHostAlone)
{
    EXPECT_TRUE(hasSupportChatOrigin(QUrl(s("https://api.example.com:1/other?q")), origin));
    EXPECT_FALSE(hasSupportChatOrigin(QUrl(s("http://api.example.com/v2")), origin));
    EXPECT_FALSE(hasSupportChatOrigin(QUrl(s("https://www.example.com/v2")), origin));
    EXPECT_FALSE(hasSupportChatOrigin(QUrl(s("about:blank")), origin));
    EXPECT_FALSE(hasSupportChatOrigin(QUrl(), QUrl()));
}

TEST(SupportChatHandOver, ThePageFormHasTheFourKeysInOrder)
{
    struct Case
    {
        const char *name;
        std::optional<SupportChatIdentity> identity;
        QByteArray expected;
    };
    const Case cases[] = {
        {"signed out", std::nullopt, "null"},
        {"whole", SupportChatIdentity{s("u1"), s("h1"), s("ada@example.com"), s("Ada")},
         R"({"email":"ada@example.com","identifier":"u1","identifierHash":"h1","name":"Ada"})"},
        {"without e-mail and name", SupportChatIdentity{s("u1"), s("h1"), std::nullopt, std::nullopt},
         R"({"email":null,"identifier":"u1","identifierHash":"h1","name":null})"},
        {"escaped", SupportChatIdentity{s("u\"1"), s("h\\1"), s("a</script>@b"), QString::fromUtf8("Zoë\n")},
         "{\"email\":\"a</script>@b\",\"identifier\":\"u\\\"1\",\"identifierHash\":\"h\\\\1\",\"name\":\"Zo\xc3\xab\\n\"}"},
    };
    for (const Case &c : cases) {
        const QByteArray form = supportChatIdentityPageForm(c.identity);
        EXPECT_EQ(form, c.expected) << c.name;
        QJsonParseError error;
        (void)QJsonDocument::fromJson("[" + form + "]", &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.name;
    }
}

TEST(SupportChatHandOver, TheScriptChecksTheDocumentsOriginBeforeItHandsAnythingOver)
{
    const QString script = supportChatHandOverScript("null", QUrl(s("HTTP://[::1]:8080/api")));
    EXPECT_TRUE(script.contains(s("window.location.protocol !== \"http:\""))) << script.toStdString();
    EXPECT_TRUE(script.contains(s("!== \"[::1]\""))) << script.toStdString();
    const QString handed = supportChatHandOverScript(R"({"email":null})", origin);
    EXPECT_TRUE(handed.contains(s(R"(var identity = {"email":null};)"))) << handed.toStdString();
    EXPECT_TRUE(handed.contains(s("++looks < 31"))) << handed.toStdString();
}

} // namespace
