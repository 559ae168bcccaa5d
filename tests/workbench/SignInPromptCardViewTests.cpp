// The main window's sign-in sheet and its card, over a sign-in manager whose service and
// browser the test plays: the e-mail route (a new account named before the sheet closes),
// the provider route in the browser with its progress, cancel and failure, Sign in with
// Apple asked for from the sheet, and the start that waited for the sign-in.

#include "auth/AuthManagerTestSupport.h"
#include "auth/EmailSignInFlowStore.h"
#include "auth/EmailSignInSteps.h"
#include "auth/SignInProviderButtons.h"
#include "auth/TokenResponse.h"
#include "support/EventLoopWaits.h"
#include "kit/CopyButton.h"
#include "kit/WorkbenchButton.h"
#include "WorkbenchWindowTestSupport.h"
#include "workbench/SignInPromptCard.h"

#include <QCoroSignal>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

using namespace WorkbenchWindowTest;
using AuthTest::FakeTransport;
using AuthTest::FakeWebSession;
using AuthTest::json;
using AuthTest::jwt;
using AuthTest::tokens;
using Kind = EmailSignInFlow::Step::Kind;
using StateCase = HostedAuthManager::State::Case;

// A back end that refuses every request (503) but a start, which it takes and never
// answers: the start stays under way, and the test reads what was sent.
class SilentBackend final
{
public:
    SilentBackend()
    {
        (void)m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(*socket); });
        });
    }
    [[nodiscard]] QUrl apiBaseURL() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()));
    }
    [[nodiscard]] const QByteArray &received() const { return m_received; }

    // From now on, requests wait for their refusal until release().
    void hold() { m_holding = true; }
    [[nodiscard]] bool isHoldingRequests() const { return !m_held.isEmpty(); }
    void release()
    {
        m_holding = false;
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket)
                refuse(*socket);
    }

private:
    void read(QTcpSocket &socket)
    {
        const QByteArray data = socket.readAll();
        m_received += data;
        if (data.startsWith("POST /api/v1/sessions "))
            return;
        if (!data.contains("\r\n\r\n"))
            return;
        if (m_holding)
            m_held.append(&socket);
        else
            refuse(socket);
    }
    static void refuse(QTcpSocket &socket)
    {
        socket.write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    }

    QTcpServer m_server;
    QByteArray m_received;
    bool m_holding = false;
    QList<QPointer<QTcpSocket>> m_held;
};

class SignInCard : public WindowTest
{
protected:
    [[nodiscard]] QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void prepareSignIn(HostedAuthManager::Configuration &configuration,
                       SignInDependencies &dependencies) override
    {
        configuration.enabledProviders = {HostedAuthProvider::email, HostedAuthProvider::apple,
                                          HostedAuthProvider::google, HostedAuthProvider::microsoft};
        configuration.nativeAuthBaseURL = QUrl(s("https://auth.example.test/base"));
        dependencies.dataForRequest = transport.transport();
        dependencies.makeWebAuthenticationSession = [this](QUrl url, QString scheme, QUrl redirectURI,
                                                           WebAuthenticationSession::Completion completion) {
            browser = std::make_shared<FakeWebSession::Record>(
                FakeWebSession::Record{std::move(url), std::move(scheme), std::move(redirectURI), std::move(completion)});
            browser->showsPage = browserOpens;
            return std::unique_ptr<WebAuthenticationSession>(std::make_unique<FakeWebSession>(browser, true));
        };
    }

    [[nodiscard]] HostedAuthManager &auth() { return session->auth(); }

    // The sheet's card once the sheet is up; null otherwise.
    [[nodiscard]] SignInPromptCard *card() const
    {
        return window->signInSheet() ? window->signInSheet()->findChild<SignInPromptCard *>() : nullptr;
    }

    // Presses the current step's main button and waits until the flow is done with it.
    void pressPrimary()
    {
        ASSERT_NE(card(), nullptr);
        card()->steps()->parts().primary->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card() || !card()->steps()->flow().isWorking(); }, 10000));
        settle();
    }

    [[nodiscard]] LoginProviderButton *providerButton(HostedAuthProvider provider) const
    {
        for (const auto &[kind, button] : card()->steps()->parts().providers)
            if (kind == provider)
                return button;
        return nullptr;
    }

    // The browser comes back to the app with a code for the state the sign-in sent.
    void answerBrowser()
    {
        ASSERT_TRUE(browser && browser->completion);
        const QString state = QUrlQuery(browser->url).queryItemValue(s("state"));
        QUrl callback(s("voxtide://oauth/callback"));
        callback.setQuery(s("code=c0de&state=") + state);
        browser->completion(callback, nullptr);
    }

    [[nodiscard]] static QString account(const char *subject)
    {
        return jwt({{s("sub"), s(subject)}, {s("exp"), QDateTime::currentSecsSinceEpoch() + 3600}});
    }

    SilentBackend backend;
    FakeTransport transport;
    std::shared_ptr<FakeWebSession::Record> browser;
    // Whether the desktop can open a browser for the sign-in page.
    bool browserOpens = true;
};

// Record while signed out asks for an account; a new account is made by e-mail, keeps the
// sheet while it is named, and the recording the student asked for starts once it is.
TEST_F(SignInCard, ANewAccountIsNamedBeforeTheSheetClosesAndTheStartGoesAhead)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation);
    EXPECT_TRUE(card()->steps()->parts().subtitle->isVisibleTo(card()));
    EXPECT_EQ(card()->steps()->parts().subtitle->text(), s("Sign in to start translating."));
    EXPECT_EQ(card()->progressRow(), nullptr);
    EXPECT_EQ(card()->failureLabel(), nullptr);
    EmailSignInFlow &flow = card()->steps()->flow();
    EXPECT_EQ(window->emailSignInFlows().existingFlow(EmailSignInFlowStore::Surface::sheet), &flow);

    transport.answer(s("email/start"), json(200, {{"next", "create"}}));
    flow.setEmail(s("new@example.test"));
    pressPrimary();
    ASSERT_EQ(flow.step().kind, Kind::create);
    transport.answer(s("email/sign-up"), json(200, {}));
    flow.setPassword(s("Abcdefghij1!"));
    pressPrimary();
    ASSERT_EQ(flow.step().kind, Kind::code);

    // The code signs the new account in; it still has to be named, so the sheet stays.
    const QString first = account("new-user");
    transport.answer(s("email/confirm"), tokens(first, s("eml1.r1"), 3600));
    flow.setCode(s("123456"));
    pressPrimary();
    ASSERT_EQ(flow.step().kind, Kind::name);
    EXPECT_EQ(auth().accessToken(), first);
    QTest::qWait(30); // bounded: proves that no recording starts before the name
    EXPECT_NE(window->signInSheet(), nullptr);
    EXPECT_TRUE(window->presentations().isLoginPresented);
    EXPECT_FALSE(backend.received().contains("POST /api/v1/sessions")) << "nothing starts before the name";

    const QString named = account("new-user");
    transport.answer(s("email/name"), tokens(named + s("x"), s("eml1.r2"), 3600));
    flow.setName(s("Ada"));
    pressPrimary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInSheet() == nullptr; }, 5000));
    EXPECT_EQ(window->signInReason(), SignInReason::account);
    EXPECT_EQ(window->emailSignInFlows().existingFlow(EmailSignInFlowStore::Surface::sheet), nullptr);

    // The start the student asked for goes out with the account's token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.received().contains("POST /api/v1/sessions"); }, 10000))
        << backend.received().toStdString();
    EXPECT_TRUE(backend.received().contains("Bearer " + (named + s("x")).toUtf8()));
}

// The start that waited for the sign-in waits, too, until the model holds the account's
// latest token. Here the session's first load is still running when the new account is
// named: the model holds the token the code step gave until that load ends, and the start
// must not go out with it.
class SignInCardWhileLoading : public SignInCard
{
protected:
    void prepareSignIn(HostedAuthManager::Configuration &configuration,
                       SignInDependencies &dependencies) override
    {
        SignInCard::prepareSignIn(configuration, dependencies);
        // The first load begins by restoring the stored session: it waits for the test.
        dependencies.loadSession = [this]() -> QCoro::Task<std::optional<StoredAuthSession>> {
            co_await qCoro(&restoreGate, &AuthTest::Gate::opened);
            co_return std::nullopt;
        };
    }

    AuthTest::Gate restoreGate;
};

TEST_F(SignInCardWhileLoading, TheStartWaitsForTheNamedAccountsToken)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    EmailSignInFlow &flow = card()->steps()->flow();
    transport.answer(s("email/start"), json(200, {{"next", "create"}}));
    flow.setEmail(s("new@example.test"));
    pressPrimary();
    transport.answer(s("email/sign-up"), json(200, {}));
    flow.setPassword(s("Abcdefghij1!"));
    pressPrimary();
    const QString first = account("new-user") + s("first");
    transport.answer(s("email/confirm"), tokens(first, s("eml1.r1"), 3600));
    flow.setCode(s("123456"));
    pressPrimary();
    ASSERT_EQ(flow.step().kind, Kind::name);

    // The first load takes the code step's token and keeps loading the account with it.
    backend.hold();
    restoreGate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.isHoldingRequests(); }, 10000));
    ASSERT_EQ(model().account().apiClient().accessToken, first);

    const QString named = account("new-user") + s("named");
    transport.answer(s("email/name"), tokens(named, s("eml1.r2"), 3600));
    flow.setName(s("Ada"));
    pressPrimary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInSheet() == nullptr; }, 5000));
    EXPECT_EQ(auth().accessToken(), named);
    spinFor(std::chrono::milliseconds(100)); // bounded: proves that nothing starts with the old token
    EXPECT_FALSE(backend.received().contains("POST /api/v1/sessions")) << "the start went out with the code step's token";

    // The load ends, the model takes the named account's token, and the start goes out with it.
    backend.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.received().contains("POST /api/v1/sessions"); }, 10000))
        << backend.received().toStdString();
    const QByteArray start = backend.received().mid(backend.received().indexOf("POST /api/v1/sessions"));
    EXPECT_TRUE(start.contains("Bearer " + named.toUtf8()));
    EXPECT_FALSE(start.contains("Bearer " + first.toUtf8()));
}

// A sign-in the user opened from the account (not from Record) starts nothing.
TEST_F(SignInCard, ASignInForTheAccountStartsNothing)
{
    window->presentSignIn(SignInReason::account);
    settle();
    ASSERT_NE(card(), nullptr);
    EXPECT_FALSE(card()->steps()->parts().subtitle->text().contains(s("translating")));
    transport.answer(s("email/start"), json(200, {{"next", "password"}}));
    transport.answer(s("email/sign-in"), tokens(account("ada"), s("eml1.r"), 3600));
    card()->steps()->flow().setEmail(s("ada@example.test"));
    pressPrimary();
    card()->steps()->flow().setPassword(s("Abcdefghij1!"));
    pressPrimary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInSheet() == nullptr; }, 5000));
    QTest::qWait(300); // bounded: proves that no recording starts
    EXPECT_FALSE(backend.received().contains("POST /api/v1/sessions"));
}

// A provider's sign-in runs in the browser: the card shows its progress and keeps the
// provider buttons still; Cancel ends it with no failure; a failure shows under the steps;
// the browser's answer signs in, closes the sheet and starts the recording asked for.
TEST_F(SignInCard, AProviderSignInShowsItsProgressCanBeCancelledAndEndsSignedIn)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    providerButton(HostedAuthProvider::google)->click();
    settle();
    ASSERT_TRUE(browser && browser->started);
    EXPECT_EQ(QUrlQuery(browser->url).queryItemValue(s("identity_provider")), s("Google"));
    ASSERT_NE(card()->progressRow(), nullptr);
    EXPECT_EQ(card()->progressRow()->text(), auth().signInProgress().value_or(QString()));
    EXPECT_TRUE(card()->progressRow()->cancelButton()->isEnabled());
    EXPECT_FALSE(providerButton(HostedAuthProvider::microsoft)->isEnabled());

    card()->progressRow()->cancelButton()->click();
    settle();
    EXPECT_TRUE(browser->cancelled);
    EXPECT_EQ(auth().state().kind, StateCase::signedOut);
    EXPECT_EQ(card()->progressRow(), nullptr);
    EXPECT_EQ(card()->failureLabel(), nullptr) << "a cancel is no failure";
    EXPECT_TRUE(providerButton(HostedAuthProvider::microsoft)->isEnabled());

    // A failed round trip: its message under the steps, in the danger colour.
    providerButton(HostedAuthProvider::microsoft)->click();
    settle();
    ASSERT_TRUE(browser && browser->completion);
    transport.answer(s("oauth2/token"), json(400, {{"error", "invalid_grant"}}));
    answerBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().kind == StateCase::failed; }, 5000));
    settle();
    ASSERT_NE(card()->failureLabel(), nullptr);
    EXPECT_EQ(card()->failureLabel()->text(), auth().state().message);
    EXPECT_FALSE(card()->failureLabel()->text().isEmpty());
    EXPECT_NE(window->signInSheet(), nullptr) << "the sheet stays for another try";

    // The next try succeeds: the sheet closes and the recording starts.
    providerButton(HostedAuthProvider::google)->click();
    settle();
    const QString token = account("google-user");
    transport.answer(s("oauth2/token"), tokens(token, s("refresh"), 3600));
    answerBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInSheet() == nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.received().contains("POST /api/v1/sessions"); }, 10000));
    EXPECT_TRUE(backend.received().contains("Bearer " + token.toUtf8()));
}

// With no browser to open, the card says so and offers the page's address, selectable and
// copied by a button, both named for a screen reader; the page opened by hand still signs
// in, and the address goes with the attempt.
TEST_F(SignInCard, WithoutABrowserTheCardOffersTheAddressToCopy)
{
    browserOpens = false;
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->unopenedPageNotice(), nullptr);
    providerButton(HostedAuthProvider::google)->click();
    settle();
    ASSERT_TRUE(browser && browser->started);
    ASSERT_NE(card()->unopenedPageNotice(), nullptr);
    EXPECT_EQ(card()->unopenedPageNotice()->text(), SignInPromptCard::unopenedPageText());
    EXPECT_EQ(card()->unopenedPageNotice()->accessibleName(), SignInPromptCard::unopenedPageText());
    QLineEdit *address = card()->unopenedPageAddress();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), browser->url.toString(QUrl::FullyEncoded));
    EXPECT_TRUE(address->isReadOnly());
    EXPECT_EQ(address->accessibleName(), s("Sign-in address"));
    EXPECT_TRUE(address->focusPolicy() & Qt::TabFocus) << "the address is reached from the keyboard";
    address->selectAll();
    EXPECT_EQ(address->selectedText(), address->text());
    CopyButton *copy = card()->unopenedPageCopyButton();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->button().accessibleName(), s("Copy the sign-in address"));
    QGuiApplication::clipboard()->clear();
    copy->button().click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), browser->url.toString(QUrl::FullyEncoded));
    ASSERT_NE(card()->progressRow(), nullptr) << "the sign-in still waits and can be cancelled";
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("sign-in-sheet-no-browser"), appearance, window->signInSheet());

    card()->progressRow()->cancelButton()->click();
    settle();
    EXPECT_EQ(card()->unopenedPageNotice(), nullptr);

    providerButton(HostedAuthProvider::google)->click();
    settle();
    ASSERT_NE(card()->unopenedPageAddress(), nullptr);
    const QString token = account("google-user");
    transport.answer(s("oauth2/token"), tokens(token, s("refresh"), 3600));
    answerBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().kind == StateCase::signedIn; }, 5000));
    EXPECT_EQ(auth().unopenedSignInPage(), std::nullopt);
}

// Closing the sheet drops its e-mail flow, so the next opening starts at the address, and
// puts the reason back to the account's.
TEST_F(SignInCard, ClosingTheSheetStartsTheNextOneAfresh)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    transport.answer(s("email/start"), json(200, {{"next", "password"}}));
    card()->steps()->flow().setEmail(s("ada@example.test"));
    pressPrimary();
    ASSERT_EQ(card()->steps()->flow().step().kind, Kind::password);

    card()->closeButton()->click();
    // What follows the sheet's going runs once it is off the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->signInReason() == SignInReason::account; }, 5000));
    EXPECT_EQ(window->signInSheet(), nullptr);
    EXPECT_FALSE(window->presentations().isLoginPresented);
    EXPECT_EQ(window->signInReason(), SignInReason::account);
    EXPECT_EQ(window->emailSignInFlows().existingFlow(EmailSignInFlowStore::Surface::sheet), nullptr);

    window->presentSignIn(SignInReason::account);
    settle();
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->steps()->flow().step().kind, Kind::email);
    EXPECT_TRUE(card()->steps()->flow().email().isEmpty());
}

// Sign in with Apple asked for from the sheet: the sheet closes first and a floating card
// says so with Cancel held back; the sign-in starts once the sheet has gone; a cancel opens
// the sheet again with the reason it had. Asking again meanwhile does nothing.
TEST_F(SignInCard, AppleSignInFromTheSheetWaitsForTheSheetAndReopensItWhenCancelled)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    window->beginAppleLogin(WorkbenchView::AppleLoginOrigin::login);
    EXPECT_EQ(window->appleLoginOrigin(), WorkbenchView::AppleLoginOrigin::login);
    EXPECT_TRUE(window->isAppleLoginPending());
    EXPECT_FALSE(window->presentations().isLoginPresented);
    // Pending: the card shows at once, and Cancel waits.
    window->refreshNow();
    AppleSignInProgressCard *floating = window->appleSignInProgressCard();
    EXPECT_EQ(window->signInSheet(), nullptr);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->row()->text(), s("Opening Apple sign-in…"));

    // The sheet has gone: the sign-in runs (in the browser, in this edition).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isAppleLoginPending(); }, 5000));
    settle();
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation) << "kept until the attempt settles";
    ASSERT_TRUE(browser && browser->started);
    floating = window->appleSignInProgressCard();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->row()->text(), auth().signInProgress().value_or(QString()));
    EXPECT_TRUE(floating->row()->cancelButton()->isEnabled());
    EXPECT_LE(floating->width(), AppleSignInProgressCard::maximumWidth);
    EXPECT_EQ(floating->geometry().bottom() + 1, window->height() - AppleSignInProgressCard::margin);

    window->beginAppleLogin(WorkbenchView::AppleLoginOrigin::login);
    EXPECT_FALSE(window->isAppleLoginPending()) << "nothing new while one runs";

    floating->row()->cancelButton()->click();
    settle();
    EXPECT_EQ(window->appleLoginOrigin(), std::nullopt);
    EXPECT_EQ(window->appleSignInProgressCard(), nullptr);
    ASSERT_NE(card(), nullptr) << "the sheet is back";
    EXPECT_EQ(window->signInReason(), SignInReason::startTranslation);
}

// Already signed in by the time the sheet has closed: nothing more starts.
TEST_F(SignInCard, AppleSignInAskedForWhileTheAccountSignsInElsewhereStartsNothing)
{
    window->presentSignIn(SignInReason::account);
    settle();
    window->beginAppleLogin(WorkbenchView::AppleLoginOrigin::login);
    // Signed in before the sheet has finished closing.
    auth().adoptTokenResponse(TokenResponse::decode(tokens(account("ada"), s("refresh"), 3600).body), std::nullopt,
                              std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->appleLoginOrigin(); }, 5000));
    EXPECT_FALSE(window->isAppleLoginPending());
    EXPECT_FALSE(browser) << "no sign-in started";
    EXPECT_EQ(window->signInSheet(), nullptr);
}

TEST_F(SignInCard, Screenshots)
{
    window->startRecording();
    settle();
    ASSERT_NE(card(), nullptr);
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("sign-in-sheet-start-translation"), appearance, window->signInSheet());

    providerButton(HostedAuthProvider::google)->click();
    settle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("sign-in-sheet-provider-progress"), appearance, window->signInSheet());
    transport.answer(s("oauth2/token"), json(400, {{"error", "invalid_grant"}}));
    answerBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().kind == StateCase::failed; }, 5000));
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("sign-in-sheet-failure"), appearance, window->signInSheet());

    window->beginAppleLogin(WorkbenchView::AppleLoginOrigin::login);
    settle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("sign-in-apple-progress"), appearance);
}

} // namespace
