// The stand-in's sign-in endpoints, driven over HTTP as the client drives them: the hosted
// identity service's authorize and token endpoints (PKCE), the back end's native Apple
// steps and its e-mail steps, and the REST API's view of the tokens they issue.
#include "tools/AuthorizePageForm.h"
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace std::chrono_literals;
using AuthorizePageForm::formEncoded;
using AuthorizePageForm::hiddenFields;
using Items = AuthorizePageForm::Items;

const QString clientID = SignInState().hostedClientID;
const QString redirectURI = QStringLiteral("voxtide://oauth/callback");

// The unpadded URL alphabet, as JWT parts and the PKCE challenge use it.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Text that is not a JSON object gives an empty object, so a later lookup finds an empty value and
// an expectation fails instead of the test crashing.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Reads the payload, the middle of the three dotted parts, without checking the signature. A token
// of another shape gives an empty object.
QJsonObject claims(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return {};
    return object(QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding));
}

// A token the way Apple would shape it; only its payload matters to the stand-in.
QString appleIdentityToken(const QJsonObject &payload)
{
    return QString::fromLatin1(base64url(R"({"alg":"RS256","kid":"test"})") + '.'
                               + base64url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.'
                               + base64url("not-apples-signature"));
}

// Lower-case hexadecimal digest of the UTF-8 text; the Apple exchange expects the nonce in this
// form inside the identity token.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// PKCE as the client makes it: 64 random bytes as 128 hexadecimal digits, and the
// base64url SHA-256 of that text.
struct PKCE
{
    QString verifier;
    QString challenge;

    // Each object draws a verifier of its own, which is why a second PKCE() can serve as a wrong
    // verifier in the refusal cases.
    PKCE()
    {
        QByteArray bytes(64, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        verifier = QString::fromLatin1(bytes.toHex());
        // The hash covers the hexadecimal text and not the 64 raw bytes, because the text is what
        // the token request later sends for comparison.
        challenge = QString::fromLatin1(base64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    }
};

class SignInRoutes : public ::testing::Test
{
protected:
    // The work runs on the server's thread. Callers capture locals by reference and read them
    // straight afterwards, so they rely on the call not returning before the work is done.
    void withState(const std::function<void(SignInState &)> &work)
    {
        backend.onServerThread([&work](StandInServer &, StandInState &state) { work(state.signIn); });
    }

    HttpOutcome authorize(const Items &query)
    {
        // The query string uses the same form encoding as a posted body, so a state or client
        // identifier with special characters survives the trip.
        QUrl url(backend.origin().toString() + QStringLiteral("/oauth2/authorize?") + QString::fromLatin1(formEncoded(query)));
        return runCoro(exchange(manager.get(), requestFor(url), "GET"));
    }

    // What the authorize page's button sends: its form, posted back to the page's address.
    HttpOutcome postAuthorizeForm(const QByteArray &form)
    {
        QNetworkRequest request = requestFor(QUrl(backend.origin().toString() + QStringLiteral("/oauth2/authorize")));
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        // Callers read the 302 and its Location from this outcome, so the redirect must reach them
        // unfollowed.
        return runCoro(exchange(manager.get(), request, "POST", form));
    }

    // A person in the browser: the authorize page opens, and its "Continue" posts the
    // page's own form (read from the page, not from `query`).
    HttpOutcome pressContinue(const Items &query)
    {
        const HttpOutcome page = authorize(query);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(page.status, 200) << page.body.constData();
        return postAuthorizeForm(formEncoded(hiddenFields(page.body)));
    }

    // A request that passes the checks. Refusal tests change one item of it with setItem, so the
    // changed item accounts for the answer. The state "0123abcd" turns up again in the expected
    // callback addresses.
    Items authorizeQuery(const PKCE &pkce) const
    {
        return {{QStringLiteral("response_type"), QStringLiteral("code")},
                {QStringLiteral("client_id"), clientID},
                {QStringLiteral("redirect_uri"), redirectURI},
                {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                {QStringLiteral("code_challenge"), pkce.challenge},
                {QStringLiteral("state"), QStringLiteral("0123abcd")},
                {QStringLiteral("identity_provider"), QStringLiteral("Google")}};
    }

    // The code of a successful authorize round.
    QString authorizationCode(const PKCE &pkce)
    {
        const HttpOutcome outcome = pressContinue(authorizeQuery(pkce));
        EXPECT_EQ(outcome.status, 302);
        // Without a Location header this gives an empty code, not a crash. The code is fully
        // decoded because codeGrant's form is encoded again when it is sent.
        return QUrlQuery(QUrl(QString::fromUtf8(outcome.header("Location").value_or(QByteArray()))))
            .queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    }

    // Client and redirect address repeat those of the authorize request, and the verifier belongs
    // to the challenge sent there. The otherRedirect and wrongVerifier cases show that a mismatch
    // is refused.
    Items codeGrant(const QString &code, const PKCE &pkce) const
    {
        return {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                {QStringLiteral("client_id"), clientID},
                {QStringLiteral("code"), code},
                {QStringLiteral("redirect_uri"), redirectURI},
                {QStringLiteral("code_verifier"), pkce.verifier}};
    }

    // Serves the authorization_code and the refresh_token grant alike; the items decide which.
    HttpOutcome token(const Items &form)
    {
        QNetworkRequest request = requestFor(QUrl(backend.origin().toString() + QStringLiteral("/oauth2/token")));
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        return runCoro(exchange(manager.get(), request, "POST", formEncoded(form)));
    }

    // A back-end sign-in step ("apple/exchange", "email/sign-in") with the client's headers.
    HttpOutcome step(const QString &path, const QJsonObject &body, QByteArray bearer = {}, bool clientHeaders = true)
    {
        // The path is appended as it stands, so it must come without a leading slash.
        QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/auth/") + path));
        request.setRawHeader("Content-Type", "application/json");
        // Tests pass false to show that a step is refused when these two headers are missing.
        if (clientHeaders) {
            request.setRawHeader("X-Client", "mac-direct");
            request.setRawHeader("X-Client-Version", "1.0.0");
        }
        // An empty bearer sends no Authorization header at all, which is what most steps here
        // require.
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer);
        return runCoro(exchange(manager.get(), request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }

    // The status of a REST request that needs a bearer token.
    int restStatus(const QString &accessToken)
    {
        // The tests use this request as a probe: 200 means the access token is accepted, 401 that
        // it has expired or its session was ended.
        QNetworkRequest request =
            requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/account/email-preferences")));
        request.setRawHeader("Authorization", "Bearer " + accessToken.toLatin1());
        return runCoro(exchange(manager.get(), request, "GET")).status;
    }

    // Declared before the manager and so destroyed after it: the client side goes away while the
    // server still exists.
    StandInBackend backend;
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(SignInRoutes, APKCERoundTripGivesSignedTokensThatTheAPIAcceptsUntilTheyExpire)
{
    const PKCE pkce;
    const HttpOutcome authorized = pressContinue(authorizeQuery(pkce));
    ASSERT_EQ(authorized.status, 302);
    const QUrl callback(QString::fromUtf8(authorized.header("Location").value_or(QByteArray())));
    // Without its query, which carries the code and the state, the callback must be exactly the
    // registered address.
    EXPECT_EQ(callback.adjusted(QUrl::RemoveQuery).toString(), redirectURI);
    const QUrlQuery callbackQuery(callback);
    EXPECT_EQ(callbackQuery.queryItemValue(QStringLiteral("state")), QStringLiteral("0123abcd"));
    const QString code = callbackQuery.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    ASSERT_FALSE(code.isEmpty());
    // The provider named in the authorize request is kept with the code, though the callback
    // address does not show it.
    withState([&code](SignInState &signIn) {
        EXPECT_EQ(signIn.hostedCodes.value(code).identityProvider, QStringLiteral("Google"));
    });

    const HttpOutcome answer = token(codeGrant(code, pkce));
    ASSERT_EQ(answer.status, 200) << answer.body.constData();
    const QJsonObject tokens = object(answer.body);
    EXPECT_EQ(tokens.value(u"token_type").toString(), QStringLiteral("Bearer"));
    EXPECT_EQ(tokens.value(u"expires_in").toInteger(), 3600);
    const QString refreshToken = tokens.value(u"refresh_token").toString();
    EXPECT_FALSE(refreshToken.isEmpty());
    // Later tests find "nat1." on Apple refresh tokens and "eml1." on e-mail ones; a hosted token
    // must carry neither, so the three kinds can be told apart.
    EXPECT_FALSE(refreshToken.startsWith(u"nat1.") || refreshToken.startsWith(u"eml1."));
    const QJsonObject identity = claims(tokens.value(u"id_token").toString());
    EXPECT_EQ(identity.value(u"email").toString(), QStringLiteral("hosted-user@example.test"));
    EXPECT_EQ(identity.value(u"name").toString(), QStringLiteral("Hosted User"));

    // An HS256 JWT signed with the stand-in's key, naming the test account.
    const QString accessToken = tokens.value(u"access_token").toString();
    const QStringList parts = accessToken.split(u'.');
    ASSERT_EQ(parts.size(), 3);
    // Compared as objects, so key order and spacing in the token's header do not matter.
    EXPECT_EQ(object(QByteArray::fromBase64(parts.at(0).toLatin1(), QByteArray::Base64UrlEncoding)),
              object(R"({"alg":"HS256","typ":"JWT"})"));
    const QJsonObject access = claims(accessToken);
    EXPECT_EQ(access.value(u"sub").toString(), QStringLiteral("hosted-user"));
    // The difference of the two claims is checked, not their values, so the result does not depend
    // on the clock. It agrees with expires_in above.
    EXPECT_EQ(access.value(u"exp").toInteger() - access.value(u"iat").toInteger(), 3600);
    QByteArray key;
    withState([&key](SignInState &signIn) { key = signIn.signingKey; });
    // The signature is computed again over the first two parts as received. Serialising the claims
    // anew could give other bytes and so another signature.
    EXPECT_EQ(base64url(QMessageAuthenticationCode::hash((parts.at(0) + u'.' + parts.at(1)).toLatin1(), key,
                                                         QCryptographicHash::Sha256)),
              parts.at(2).toLatin1());

    EXPECT_EQ(restStatus(accessToken), 200);
    withState([](SignInState &signIn) { signIn.clockOffset = 3601s; });
    EXPECT_EQ(restStatus(accessToken), 401) << "an expired access token is refused";
}

struct TokenRefusal
{
    const char *name;
    std::function<void(Items &form, SignInState &signIn)> change;
    QString error;
};

void PrintTo(const TokenRefusal &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class HostedTokenRefusal : public SignInRoutes, public ::testing::WithParamInterface<TokenRefusal>
{
};

// Changes items that are already there. A name that is not in the form leaves it untouched, and
// the case would then send the valid request.
void setItem(Items &form, const QString &name, const QString &value)
{
    for (auto &[itemName, itemValue] : form) {
        if (itemName == name)
            itemValue = value;
    }
}

TEST_P(HostedTokenRefusal, IsRefusedWithoutTokens)
{
    const TokenRefusal &c = GetParam();
    const PKCE pkce;
    // The code is fetched before the change is applied, so it is genuine and fresh, and the later
    // change alone explains the refusal.
    Items form = codeGrant(authorizationCode(pkce), pkce);
    // Runs on the server's thread because some changes touch the state, such as the clock; the
    // form is changed there too and read once the call is back.
    withState([&form, &c](SignInState &signIn) { c.change(form, signIn); });

    const HttpOutcome answer = token(form);
    EXPECT_EQ(answer.status, 400);
    // The whole object is compared, so an answer that carried a token beside the error would fail.
    EXPECT_EQ(object(answer.body), (QJsonObject{{QStringLiteral("error"), c.error}})) << answer.body.constData();
    // A refused exchange must not leave a session behind in the state either.
    withState([](SignInState &signIn) { EXPECT_TRUE(signIn.sessions.isEmpty()); });
}

// Form and match are judged apart: the three-character verifier "abc" gives invalid_request, while
// a well-formed verifier of another PKCE pair gives invalid_grant. expiredCode leaves the form
// alone and ages the code by 301 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostedTokenRefusal,
    ::testing::Values(
        TokenRefusal{"wrongVerifier",
                     [](Items &form, SignInState &) { setItem(form, QStringLiteral("code_verifier"), PKCE().verifier); },
                     QStringLiteral("invalid_grant")},
        TokenRefusal{"otherRedirect",
                     [](Items &form, SignInState &) {
                         // Same scheme and host as the authorized address, with another last path
                         // segment: a partial match is not enough.
                         setItem(form, QStringLiteral("redirect_uri"), QStringLiteral("voxtide://oauth/other"));
                     },
                     QStringLiteral("invalid_grant")},
        TokenRefusal{"otherClient",
                     [](Items &form, SignInState &) { setItem(form, QStringLiteral("client_id"), QStringLiteral("x")); },
                     QStringLiteral("invalid_client")},
        TokenRefusal{"verifierTooShort",
                     [](Items &form, SignInState &) { setItem(form, QStringLiteral("code_verifier"), QStringLiteral("abc")); },
                     QStringLiteral("invalid_request")},
        TokenRefusal{"unknownCode",
                     [](Items &form, SignInState &) { setItem(form, QStringLiteral("code"), QStringLiteral("forged")); },
                     QStringLiteral("invalid_grant")},
        TokenRefusal{"expiredCode", [](Items &, SignInState &signIn) { signIn.clockOffset = 301s; },
                     QStringLiteral("invalid_grant")},
        TokenRefusal{"otherGrant",
                     [](Items &form, SignInState &) { setItem(form, QStringLiteral("grant_type"), QStringLiteral("password")); },
                     QStringLiteral("unsupported_grant_type")}),
    [](const auto &info) { return std::string(info.param.name); });

// The first exchange succeeds, then the identical form is sent again. The replay must fail and
// also take back the access and refresh tokens of the first answer.
TEST_F(SignInRoutes, ACodeUsedTwiceIsRefusedAndRevokesWhatItsFirstUseIssued)
{
    const PKCE pkce;
    const Items form = codeGrant(authorizationCode(pkce), pkce);
    const QJsonObject first = object(token(form).body);
    const QString accessToken = first.value(u"access_token").toString();
    // Shows that the token worked before the replay, so the 401 further down can be put down to
    // the replay.
    ASSERT_EQ(restStatus(accessToken), 200);

    const HttpOutcome second = token(form);
    EXPECT_EQ(second.status, 400);
    EXPECT_EQ(object(second.body).value(u"error").toString(), QStringLiteral("invalid_grant"));
    EXPECT_EQ(restStatus(accessToken), 401);
    // The first answer's refresh token must be dead as well; otherwise it could still be traded
    // for a new access token.
    const HttpOutcome refreshed = token({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                         {QStringLiteral("client_id"), clientID},
                                         {QStringLiteral("refresh_token"), first.value(u"refresh_token").toString()}});
    EXPECT_EQ(refreshed.status, 400);
}

TEST_F(SignInRoutes, TheRefreshGrantDecodesItsFormAndIssuesNoNewRefreshToken)
{
    // A client identifier with "+" and a space shows that "%2B" and "+" decode apart.
    const QString oddClient = QStringLiteral("client+id with space");
    // Set before the authorize request, as client identifiers are compared with the state's value
    // from then on. The constant clientID keeps the default, hence the two setItem calls below.
    withState([&oddClient](SignInState &signIn) { signIn.hostedClientID = oddClient; });
    const PKCE pkce;
    Items query = authorizeQuery(pkce);
    setItem(query, QStringLiteral("client_id"), oddClient);
    const HttpOutcome authorized = pressContinue(query);
    ASSERT_EQ(authorized.status, 302);
    Items form = codeGrant(QUrlQuery(QUrl(QString::fromUtf8(*authorized.header("Location"))))
                               .queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                           pkce);
    setItem(form, QStringLiteral("client_id"), oddClient);
    const QJsonObject first = object(token(form).body);
    const QString refreshToken = first.value(u"refresh_token").toString();
    ASSERT_FALSE(refreshToken.isEmpty());

    QNetworkRequest request = requestFor(QUrl(backend.origin().toString() + QStringLiteral("/oauth2/token")));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // Written by hand so the encoding is fixed: "client%2Bid+with+space" must decode to "client+id
    // with space", with "%2B" giving a plus and "+" a space.
    const QByteArray body = "grant_type=refresh_token&client_id=client%2Bid+with+space&refresh_token="
                            + QUrl::toPercentEncoding(refreshToken);
    const HttpOutcome refreshed = runCoro(exchange(manager.get(), request, "POST", body));
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.constData();
    const QJsonObject tokens = object(refreshed.body);
    // The client is expected to go on using the refresh token it already has; the next request
    // below uses the same one.
    EXPECT_FALSE(tokens.contains(u"refresh_token"));
    // Both tokens may be issued within the same second, so the times in their claims cannot be
    // relied on to make them differ.
    EXPECT_NE(tokens.value(u"access_token"), first.value(u"access_token"));
    EXPECT_EQ(restStatus(tokens.value(u"access_token").toString()), 200);

    // Here the first plus is not escaped, so the identifier decodes to "client id with space",
    // which is another client. A decoder that left "+" alone would fail the request above instead.
    const QByteArray plusAsSpace = "grant_type=refresh_token&client_id=client+id+with+space&refresh_token="
                                   + QUrl::toPercentEncoding(refreshToken);
    const HttpOutcome refused = runCoro(exchange(manager.get(), request, "POST", plusAsSpace));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(object(refused.body).value(u"error").toString(), QStringLiteral("invalid_client"));
}

// Opens the page without pressing the button, checks what it shows and which hidden fields it
// holds, then posts those fields and redeems the code that comes back.
TEST_F(SignInRoutes, TheAuthorizePageShowsTheAccountAndAFormThatCarriesTheRequestBack)
{
    const PKCE pkce;
    Items query = authorizeQuery(pkce);
    // A state with markup in it must come back verbatim, not break the page.
    const QString markup = QStringLiteral("s\"><script>alert(1)</script>&amp;");
    // The quote would close the attribute that holds the value, the tags would become part of the
    // page, and "&amp;" would shrink to "&" if it were not escaped once more.
    setItem(query, QStringLiteral("state"), markup);
    const HttpOutcome page = authorize(query);
    ASSERT_EQ(page.status, 200) << page.body.constData();
    EXPECT_TRUE(page.header("Content-Type").value_or(QByteArray()).startsWith("text/html"));
    EXPECT_EQ(page.header("Cache-Control"), QByteArray("no-store"));
    // A valid request is answered with a page and not yet with a redirect; that comes after the
    // form is posted.
    EXPECT_FALSE(page.header("Location"));
    EXPECT_TRUE(page.body.contains("hosted-user@example.test"));
    EXPECT_TRUE(page.body.contains(R"(<form method="post" action="/oauth2/authorize">)"));
    EXPECT_TRUE(page.body.contains(R"(<button type="submit">Continue</button>)"));
    // The state contains this tag, so finding it unescaped in the page would mean the value was
    // written in as it came.
    EXPECT_FALSE(page.body.contains("<script>"));
    Items fields = hiddenFields(page.body);
    Items expected = query;
    // Sorting both sides leaves the order of the fields open, while a missing, extra, repeated or
    // altered field still fails the comparison.
    std::sort(fields.begin(), fields.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fields, expected);
    withState([](SignInState &signIn) { EXPECT_TRUE(signIn.hostedCodes.isEmpty()) << "only Continue issues a code"; });

    const HttpOutcome continued = postAuthorizeForm(formEncoded(fields));
    ASSERT_EQ(continued.status, 302);
    const QUrlQuery callback(QUrl(QString::fromUtf8(continued.header("Location").value_or(QByteArray()))));
    EXPECT_EQ(callback.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), markup);
    // Redeeming the code with the matching verifier shows that the challenge, too, came through
    // the page's form intact.
    const HttpOutcome tokens =
        token(codeGrant(callback.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), pkce));
    EXPECT_EQ(tokens.status, 200) << tokens.body.constData();
}

// The posted form could differ from the request that opened the page, so the tests post altered
// forms directly and expect the same checks again.
TEST_F(SignInRoutes, ContinueChecksThePostedFormAsTheAuthorizeRequestIsChecked)
{
    const PKCE pkce;
    const QByteArray form = formEncoded(authorizeQuery(pkce));

    // The body is a valid form; only its declared type is wrong, so the type must be what gets it
    // refused.
    QNetworkRequest notAForm = requestFor(QUrl(backend.origin().toString() + QStringLiteral("/oauth2/authorize")));
    notAForm.setRawHeader("Content-Type", "application/json");
    const HttpOutcome wrongType = runCoro(exchange(manager.get(), notAForm, "POST", form));
    EXPECT_EQ(wrongType.status, 400);
    EXPECT_FALSE(wrongType.header("Location"));

    // An unknown client gets a plain 400 without a Location, because the redirect address cannot
    // be taken as that client's own.
    Items otherClient = authorizeQuery(pkce);
    setItem(otherClient, QStringLiteral("client_id"), QStringLiteral("someone-else"));
    const HttpOutcome untrusted = postAuthorizeForm(formEncoded(otherClient));
    EXPECT_EQ(untrusted.status, 400);
    EXPECT_FALSE(untrusted.header("Location"));

    // Client and redirect address are in order here, so the error travels back to the callback
    // together with the state.
    Items plain = authorizeQuery(pkce);
    setItem(plain, QStringLiteral("code_challenge_method"), QStringLiteral("plain"));
    EXPECT_EQ(postAuthorizeForm(formEncoded(plain)).header("Location"),
              QByteArray("voxtide://oauth/callback?error=invalid_request&state=0123abcd"));
    // The form already holds a state, so this sends the parameter twice. That is refused outright
    // and neither value is picked.
    EXPECT_EQ(postAuthorizeForm(form + "&state=again").status, 400) << "a repeated parameter";
    // Covers the four posts above: none of them may have issued a code.
    withState([](SignInState &signIn) { EXPECT_TRUE(signIn.hostedCodes.isEmpty()); });
}

TEST_F(SignInRoutes, AuthorizeNeverRedirectsToAnUncheckedClientOrURI)
{
    const PKCE pkce;
    // The two parameters that decide where a redirect would go. Each is changed alone, and the
    // answer must be a 400 that names no address.
    for (const auto &[name, value] : Items{{QStringLiteral("client_id"), QStringLiteral("someone-else")},
                                           {QStringLiteral("redirect_uri"), QStringLiteral("https://evil.invalid/cb")}}) {
        Items query = authorizeQuery(pkce);
        setItem(query, name, value);
        const HttpOutcome outcome = authorize(query);
        EXPECT_EQ(outcome.status, 400) << name.toStdString();
        EXPECT_FALSE(outcome.header("Location")) << name.toStdString();
    }

    // The counterpart: once client and address have passed, other errors are reported by redirect.
    // The 302 answers the GET itself, so no page is shown first.
    Items badChallenge = authorizeQuery(pkce);
    setItem(badChallenge, QStringLiteral("code_challenge_method"), QStringLiteral("plain"));
    HttpOutcome outcome = authorize(badChallenge);
    EXPECT_EQ(outcome.status, 302);
    EXPECT_EQ(outcome.header("Location"), QByteArray("voxtide://oauth/callback?error=invalid_request&state=0123abcd"));

    withState([](SignInState &signIn) { signIn.hostedAuthorizeError = QStringLiteral("access_denied"); });
    outcome = authorize(authorizeQuery(pkce));
    EXPECT_EQ(outcome.status, 302);
    EXPECT_EQ(outcome.header("Location"), QByteArray("voxtide://oauth/callback?error=access_denied&state=0123abcd"));
    withState([](SignInState &signIn) { EXPECT_TRUE(signIn.hostedCodes.isEmpty()); });
}

// The native Apple route: challenge, exchange, refresh and sign-out.
TEST_F(SignInRoutes, AppleExchangeTakesOnlyAFreshChallengeWithItsNonce)
{
    // The challenge supplies an identifier, a nonce and a lifetime in seconds. The exchange must
    // name the identifier and prove the nonce through the identity token.
    const QJsonObject challenge = object(step(QStringLiteral("apple/challenge"), {}).body);
    EXPECT_EQ(challenge.value(u"expiresIn").toInteger(), 300);
    const QString nonce = challenge.value(u"nonce").toString();
    ASSERT_FALSE(nonce.isEmpty());
    // Builds bodies that differ in the token's nonce alone, so two attempts on the same challenge
    // can be compared.
    const auto exchangeBody = [&challenge](const QString &tokenNonce) {
        return QJsonObject{{QStringLiteral("challengeId"), challenge.value(u"challengeId")},
                           {QStringLiteral("identityToken"),
                            appleIdentityToken({{QStringLiteral("sub"), QStringLiteral("001234.abcd")},
                                                {QStringLiteral("nonce"), tokenNonce},
                                                {QStringLiteral("email"), QStringLiteral("me@privaterelay.example")}})},
                           {QStringLiteral("authorizationCode"), QStringLiteral("c0de")}};
    };

    // The raw nonce instead of its hash: refused, and the challenge is spent.
    HttpOutcome outcome = step(QStringLiteral("apple/exchange"), exchangeBody(nonce));
    EXPECT_EQ(outcome.status, 400);
    EXPECT_EQ(object(outcome.body).value(u"error").toString(), QStringLiteral("invalid_token"));
    // This body would have been right the first time. The error moves from invalid_token to
    // invalid_challenge, which shows that a failed attempt uses the challenge up as well.
    outcome = step(QStringLiteral("apple/exchange"), exchangeBody(sha256Hex(nonce)));
    EXPECT_EQ(outcome.status, 400);
    EXPECT_EQ(object(outcome.body).value(u"error").toString(), QStringLiteral("invalid_challenge"));
    EXPECT_FALSE(object(outcome.body).value(u"message").toString().isEmpty());

    // An expired challenge is refused too.
    const QJsonObject late = object(step(QStringLiteral("apple/challenge"), {}).body);
    // One second past the challenge's 300. The nonce in the following body is hashed correctly, so
    // age is the remaining reason to refuse.
    withState([](SignInState &signIn) { signIn.clockOffset = 301s; });
    outcome = step(QStringLiteral("apple/exchange"),
                   QJsonObject{{QStringLiteral("challengeId"), late.value(u"challengeId")},
                               {QStringLiteral("identityToken"),
                                appleIdentityToken({{QStringLiteral("sub"), QStringLiteral("001234.abcd")},
                                                    {QStringLiteral("nonce"), sha256Hex(late.value(u"nonce").toString())}})},
                               {QStringLiteral("authorizationCode"), QStringLiteral("c0de")}});
    EXPECT_EQ(object(outcome.body).value(u"error").toString(), QStringLiteral("invalid_challenge"));
}

// Follows one Apple session from challenge to sign-out and checks after each step which tokens
// still work.
TEST_F(SignInRoutes, AppleSessionExchangesRefreshesAndSignsOut)
{
    const QJsonObject challenge = object(step(QStringLiteral("apple/challenge"), {}).body);
    const QJsonObject body{
        {QStringLiteral("challengeId"), challenge.value(u"challengeId")},
        {QStringLiteral("identityToken"),
         appleIdentityToken({{QStringLiteral("sub"), QStringLiteral("001234.abcd")},
                             {QStringLiteral("nonce"), sha256Hex(challenge.value(u"nonce").toString())},
                             {QStringLiteral("email"), QStringLiteral("me@privaterelay.example")}})},
        {QStringLiteral("authorizationCode"), QStringLiteral("c0de")}};
    const HttpOutcome exchanged = step(QStringLiteral("apple/exchange"), body);
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.constData();
    const QJsonObject tokens = object(exchanged.body);
    const QString refreshToken = tokens.value(u"refresh_token").toString();
    EXPECT_TRUE(refreshToken.startsWith(u"nat1."));
    // The subject is Apple's "sub" with "apple:" in front: "001234.abcd" becomes
    // "apple:001234.abcd". Restrictions are later placed under names of this form.
    EXPECT_EQ(claims(tokens.value(u"access_token").toString()).value(u"sub").toString(), QStringLiteral("apple:001234.abcd"));
    EXPECT_EQ(claims(tokens.value(u"id_token").toString()).value(u"email").toString(),
              QStringLiteral("me@privaterelay.example"));
    EXPECT_EQ(restStatus(tokens.value(u"access_token").toString()), 200);

    // Without the client headers, or with a bearer token, the step is refused.
    EXPECT_EQ(step(QStringLiteral("apple/refresh"), {{QStringLiteral("refreshToken"), refreshToken}}, {}, false).status, 400);
    EXPECT_EQ(step(QStringLiteral("apple/refresh"), {{QStringLiteral("refreshToken"), refreshToken}}, "abc").status, 400);

    // The same refresh token works after the two refusals above, so a wrongly sent request does
    // not use it up.
    const HttpOutcome refreshed = step(QStringLiteral("apple/refresh"), {{QStringLiteral("refreshToken"), refreshToken}});
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_FALSE(object(refreshed.body).contains(u"refresh_token"));
    // Kept to check after sign-out: it came from a refresh and not from the exchange, so its end
    // shows that the whole session is closed.
    const QString renewed = object(refreshed.body).value(u"access_token").toString();

    const HttpOutcome signedOut = step(QStringLiteral("apple/sign-out"), {{QStringLiteral("refreshToken"), refreshToken}});
    EXPECT_EQ(signedOut.status, 200);
    EXPECT_EQ(signedOut.body, "{}");
    withState([](SignInState &signIn) { EXPECT_EQ(signIn.appleSignOutCount(), 1); });
    EXPECT_EQ(restStatus(renewed), 401) << "signing out ends the session's access tokens";
    const HttpOutcome refused = step(QStringLiteral("apple/refresh"), {{QStringLiteral("refreshToken"), refreshToken}});
    EXPECT_EQ(refused.status, 401);
    // The full object is compared, message included, so a change to the wording has to be made
    // here too.
    EXPECT_EQ(object(refused.body),
              (QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                           {QStringLiteral("message"), QStringLiteral("Apple sign-in could not be verified. Please try again.")}}));
}

// The e-mail steps' refusals, against a few seeded accounts.
struct EmailRefusal
{
    const char *name;
    QString path; // below v1/auth/email/
    QJsonObject body;
    int status;
    QString error;
    QString provider = {};
};

void PrintTo(const EmailRefusal &c, std::ostream *os)
{
    *os << c.name;
}

class EmailStepRefusal : public SignInRoutes, public ::testing::WithParamInterface<EmailRefusal>
{
};

// The body that sign-in and sign-up share; other steps spell out their own fields.
QJsonObject credentials(const QString &email, const QString &password)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

const QString goodPassword = QStringLiteral("Correct horse 1!");

TEST_P(EmailStepRefusal, AnswersWithTheCodeTheClientActsOn)
{
    withState([](SignInState &signIn) {
        signIn.seedEmailAccount(QStringLiteral("Pat@Example.test"), goodPassword);
        signIn.seedEmailAccount(QStringLiteral("new@example.test"), goodPassword, false);
        // seedEmailAccount hands back the account it stored, so the flag set here counts for the
        // request that follows.
        signIn.seedEmailAccount(QStringLiteral("off@example.test"), goodPassword).disabled = true;
        signIn.seedEmailAccount(QStringLiteral("g@example.test"), {}).provider = QStringLiteral("Google");
    });
    const EmailRefusal &c = GetParam();
    const HttpOutcome outcome = step(QStringLiteral("email/") + c.path, c.body);
    EXPECT_EQ(outcome.status, c.status) << outcome.body.constData();
    const QJsonObject answer = object(outcome.body);
    EXPECT_EQ(answer.value(u"error").toString(), c.error);
    EXPECT_FALSE(answer.value(u"message").toString().isEmpty());
    // Filled in for the providerAccount case alone; elsewhere the field is empty and the answer's
    // provider is left unchecked.
    if (!c.provider.isEmpty()) {
        EXPECT_EQ(answer.value(u"provider").toString(), c.provider);
    }
    // Whatever the reason for the refusal, no session may have been opened.
    withState([](SignInState &signIn) { EXPECT_TRUE(signIn.sessions.isEmpty()); });
}

// unknownAddress and wrongPassword expect the same status and code, so the sign-in answer does not
// tell them apart. "Short 1!" has a capital, a small letter, a digit and a sign like the good
// password, but 8 characters against its 16. nameWithoutToken sends no bearer and is refused with
// 401.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmailStepRefusal,
    ::testing::Values(
        EmailRefusal{"unknownAddress", QStringLiteral("sign-in"), credentials(QStringLiteral("who@example.test"), goodPassword),
                     400, QStringLiteral("invalid_credentials")},
        EmailRefusal{"wrongPassword", QStringLiteral("sign-in"),
                     credentials(QStringLiteral("pat@example.test"), QStringLiteral("Wrong horse 1!!")), 400,
                     QStringLiteral("invalid_credentials")},
        EmailRefusal{"notConfirmed", QStringLiteral("sign-in"), credentials(QStringLiteral("new@example.test"), goodPassword),
                     400, QStringLiteral("not_confirmed")},
        EmailRefusal{"disabled", QStringLiteral("sign-in"), credentials(QStringLiteral("off@example.test"), goodPassword), 403,
                     QStringLiteral("account_disabled")},
        EmailRefusal{"providerAccount", QStringLiteral("sign-in"), credentials(QStringLiteral("g@example.test"), goodPassword),
                     409, QStringLiteral("uses_provider"), QStringLiteral("Google")},
        EmailRefusal{"signUpExisting", QStringLiteral("sign-up"), credentials(QStringLiteral("PAT@example.test"), goodPassword),
                     409, QStringLiteral("account_exists")},
        EmailRefusal{"shortPassword", QStringLiteral("sign-up"),
                     credentials(QStringLiteral("fresh@example.test"), QStringLiteral("Short 1!")), 400,
                     QStringLiteral("invalid_password")},
        EmailRefusal{"missingPassword", QStringLiteral("sign-in"), {{QStringLiteral("email"), QStringLiteral("pat@example.test")}},
                     400, QStringLiteral("invalid_request")},
        EmailRefusal{"confirmWithoutCode", QStringLiteral("confirm"),
                     {{QStringLiteral("email"), QStringLiteral("new@example.test")},
                      {QStringLiteral("code"), QStringLiteral("000000")},
                      {QStringLiteral("password"), goodPassword}},
                     400, QStringLiteral("invalid_code")},
        EmailRefusal{"unknownRefresh", QStringLiteral("refresh"), {{QStringLiteral("refreshToken"), QStringLiteral("eml1.forged")}},
                     401, QStringLiteral("session_ended")},
        EmailRefusal{"nameWithoutToken", QStringLiteral("name"),
                     {{QStringLiteral("name"), QStringLiteral("Pat")}, {QStringLiteral("refreshToken"), QStringLiteral("eml1.x")}},
                     401, QStringLiteral("unauthorized")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SignInRoutes, EmailStepsNeedTheClientHeadersAndAnswer503WhileUnavailable)
{
    const QJsonObject body{{QStringLiteral("email"), QStringLiteral("pat@example.test")}};
    // Missing client headers and an unwanted bearer token are each refused with 400, though the
    // body is the one that succeeds next.
    EXPECT_EQ(step(QStringLiteral("email/start"), body, {}, false).status, 400);
    EXPECT_EQ(step(QStringLiteral("email/start"), body, "abc").status, 400);
    // No account was seeded for this address, so the client is told to create one. The sign-up
    // test sees "password" here once an account exists.
    EXPECT_EQ(object(step(QStringLiteral("email/start"), body).body).value(u"next").toString(), QStringLiteral("create"));

    // The request is the one just answered, so the 503 comes from this switch.
    withState([](SignInState &signIn) { signIn.emailUnavailable = true; });
    const HttpOutcome outcome = step(QStringLiteral("email/start"), body);
    EXPECT_EQ(outcome.status, 503);
    EXPECT_EQ(object(outcome.body).value(u"error").toString(), QStringLiteral("email_sign_in_unavailable"));
}

// Takes one new account through sign-up, confirmation, naming, refresh and revocation, with the
// refresh token from the confirmation used throughout.
TEST_F(SignInRoutes, EmailSignUpConfirmsOnceNamesTheAccountAndRefreshes)
{
    const QString email = QStringLiteral("sam@example.test");
    ASSERT_EQ(step(QStringLiteral("email/sign-up"), credentials(email, goodPassword)).status, 200);
    QString code;
    // Reads from the state the code that a person would find in their mail.
    withState([&](SignInState &signIn) { code = signIn.lastCode(email); });
    ASSERT_EQ(code.size(), 6);
    const QJsonObject confirmation{{QStringLiteral("email"), email}, {QStringLiteral("code"), code},
                                   {QStringLiteral("password"), goodPassword}};

    const HttpOutcome confirmed = step(QStringLiteral("email/confirm"), confirmation);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.constData();
    const QJsonObject tokens = object(confirmed.body);
    const QString refreshToken = tokens.value(u"refresh_token").toString();
    EXPECT_TRUE(refreshToken.startsWith(u"eml1."));
    EXPECT_TRUE(claims(tokens.value(u"access_token").toString()).value(u"sub").toString().startsWith(u"email:"));
    // Sends the very same body again; the code was right a moment ago, so having been used is what
    // makes it invalid.
    const HttpOutcome again = step(QStringLiteral("email/confirm"), confirmation);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(object(again.body).value(u"error").toString(), QStringLiteral("invalid_code")) << "a code is used once";
    EXPECT_EQ(object(step(QStringLiteral("email/start"), {{QStringLiteral("email"), email}}).body).value(u"next").toString(),
              QStringLiteral("password"));

    // The blanks around the name are deliberate: "  Sam Lee " must be stored and returned as "Sam
    // Lee".
    const QJsonObject naming{{QStringLiteral("name"), QStringLiteral("  Sam Lee ")}, {QStringLiteral("refreshToken"), refreshToken}};
    // The refresh token in the body is genuine, so the forged bearer alone must be enough for a
    // refusal.
    EXPECT_EQ(step(QStringLiteral("email/name"), naming, "forged.token.value").status, 401);
    // Unlike email/start, which refuses a bearer token, this step needs one, together with the
    // refresh token in the body.
    const HttpOutcome named = step(QStringLiteral("email/name"), naming, tokens.value(u"access_token").toString().toLatin1());
    ASSERT_EQ(named.status, 200) << named.body.constData();
    EXPECT_FALSE(object(named.body).contains(u"refresh_token"));
    EXPECT_EQ(claims(object(named.body).value(u"id_token").toString()).value(u"name").toString(), QStringLiteral("Sam Lee"));

    const HttpOutcome refreshed = step(QStringLiteral("email/refresh"), {{QStringLiteral("refreshToken"), refreshToken}});
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_FALSE(object(refreshed.body).contains(u"refresh_token"));
    // The refreshed identity token carries the name too, so naming changed what later tokens say
    // and not just the one answer.
    EXPECT_EQ(claims(object(refreshed.body).value(u"id_token").toString()).value(u"name").toString(), QStringLiteral("Sam Lee"));

    // Ends the session from the server's side, without a sign-out by the client.
    withState([&refreshToken](SignInState &signIn) { signIn.revokeRefreshToken(refreshToken); });
    const HttpOutcome ended = step(QStringLiteral("email/refresh"), {{QStringLiteral("refreshToken"), refreshToken}});
    EXPECT_EQ(ended.status, 401);
    EXPECT_EQ(object(ended.body).value(u"error").toString(), QStringLiteral("session_ended"));
}

TEST_F(SignInRoutes, AnEmailCodeDiesAfterFiveWrongTriesAndAResetEndsOldSessions)
{
    const QString email = QStringLiteral("kim@example.test");
    withState([&email](SignInState &signIn) { signIn.seedEmailAccount(email, goodPassword); });
    // Opened with the old password before the reset, so that its end can be observed afterwards.
    const QString oldRefresh =
        object(step(QStringLiteral("email/sign-in"), credentials(email, goodPassword)).body).value(u"refresh_token").toString();
    ASSERT_TRUE(oldRefresh.startsWith(u"eml1."));

    ASSERT_EQ(step(QStringLiteral("email/forgot"), {{QStringLiteral("email"), email}}).status, 200);
    QString code;
    withState([&](SignInState &signIn) { code = signIn.lastCode(email); });
    // Picks a code sure to be wrong: "111111", or "222222" if the real one happens to be "111111".
    const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    // Accepted by the reset at the end, so the refusals before it come from the code and not from
    // the password.
    const QString newPassword = QStringLiteral("Another horse 2?");
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("code"), wrong},
                               {QStringLiteral("password"), newPassword}};
        EXPECT_EQ(step(QStringLiteral("email/reset"), body).status, 400);
    }
    // The sixth try carries the right code and is still refused, because the five misses have used
    // it up.
    const QJsonObject withCode{{QStringLiteral("email"), email}, {QStringLiteral("code"), code},
                               {QStringLiteral("password"), newPassword}};
    EXPECT_EQ(object(step(QStringLiteral("email/reset"), withCode).body).value(u"error").toString(),
              QStringLiteral("invalid_code"));

    // A new request must give a working code again. The count of 2 shows that a second one was
    // sent and the dead one not merely revived.
    ASSERT_EQ(step(QStringLiteral("email/forgot"), {{QStringLiteral("email"), email}}).status, 200);
    withState([&](SignInState &signIn) {
        code = signIn.lastCode(email);
        EXPECT_EQ(signIn.codesSentTo(email), 2);
    });
    const HttpOutcome reset = step(QStringLiteral("email/reset"), {{QStringLiteral("email"), email},
                                                                   {QStringLiteral("code"), code},
                                                                   {QStringLiteral("password"), newPassword}});
    ASSERT_EQ(reset.status, 200) << reset.body.constData();
    // After the reset the earlier session cannot be refreshed, the old password no longer signs in
    // and the new one does.
    EXPECT_EQ(step(QStringLiteral("email/refresh"), {{QStringLiteral("refreshToken"), oldRefresh}}).status, 401);
    EXPECT_EQ(step(QStringLiteral("email/sign-in"), credentials(email, goodPassword)).status, 400);
    EXPECT_EQ(step(QStringLiteral("email/sign-in"), credentials(email, newPassword)).status, 200);
}

// Places a restriction on three accounts, e-mail, Apple and hosted, and compares how each way of
// signing in responds.
TEST_F(SignInRoutes, RestrictionsRefuseTheBackEndsSignInsButNotTheHostedRefresh)
{
    const QString email = QStringLiteral("lee@example.test");
    QString subject;
    withState([&](SignInState &signIn) { subject = signIn.seedEmailAccount(email, goodPassword).subject; });
    // This session must be opened before the first restriction is set, as the sign-in would be
    // refused afterwards.
    const QString refreshToken =
        object(step(QStringLiteral("email/sign-in"), credentials(email, goodPassword)).body).value(u"refresh_token").toString();
    const PKCE pkce;
    const QString hostedRefresh = object(token(codeGrant(authorizationCode(pkce), pkce)).body).value(u"refresh_token").toString();

    const struct
    {
        SignInRestriction::Kind kind;
        int status;
        QString error;
    } cases[] = {{SignInRestriction::Kind::suspended, 423, QStringLiteral("account_suspended")},
                 {SignInRestriction::Kind::banned, 423, QStringLiteral("account_banned")},
                 {SignInRestriction::Kind::sessionRevoked, 401, QStringLiteral("session_revoked")}};
    for (const auto &c : cases) {
        withState([&](SignInState &signIn) {
            // Each round puts its kind under the same three subjects. An empty text still yields a
            // message in the answer, while the Apple entry's own text must come back word for
            // word.
            signIn.restrictions.insert(subject, SignInRestriction{c.kind, {}});
            signIn.restrictions.insert(QStringLiteral("apple:777"), SignInRestriction{c.kind, QStringLiteral("Told so.")});
            // The hosted account is restricted as well; otherwise its successful refresh below
            // would prove nothing.
            signIn.restrictions.insert(QStringLiteral("hosted-user"), SignInRestriction{c.kind, {}});
        });
        // Both requests are sent before the first check runs, as the list is built in full before
        // the loop starts.
        for (const HttpOutcome &outcome :
             {step(QStringLiteral("email/sign-in"), credentials(email, goodPassword)),
              step(QStringLiteral("email/refresh"), {{QStringLiteral("refreshToken"), refreshToken}})}) {
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_EQ(object(outcome.body).value(u"error").toString(), c.error);
            EXPECT_FALSE(object(outcome.body).value(u"message").toString().isEmpty());
        }
        // Every round needs a new challenge, since an exchange uses up the one it names.
        const QJsonObject challenge = object(step(QStringLiteral("apple/challenge"), {}).body);
        const HttpOutcome apple = step(
            QStringLiteral("apple/exchange"),
            {{QStringLiteral("challengeId"), challenge.value(u"challengeId")},
             {QStringLiteral("identityToken"),
              appleIdentityToken({{QStringLiteral("sub"), QStringLiteral("777")},
                                  {QStringLiteral("nonce"), sha256Hex(challenge.value(u"nonce").toString())}})},
             {QStringLiteral("authorizationCode"), QStringLiteral("c0de")}});
        EXPECT_EQ(apple.status, c.status);
        EXPECT_EQ(object(apple.body).value(u"message").toString(), QStringLiteral("Told so."));

        // One hosted refresh token serves all three rounds, so a refresh must not use it up.
        const HttpOutcome hosted = token({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                          {QStringLiteral("client_id"), clientID},
                                          {QStringLiteral("refresh_token"), hostedRefresh}});
        EXPECT_EQ(hosted.status, 200) << "the hosted service knows nothing of the back end's restrictions";
    }
}

// Runs the built program as a separate process, not the in-process server of the other tests, and
// so covers its start-up, its greeting line and its end.
TEST(SignInProgram, TheExecutableServesTheSignInEndpointsWithoutFlags)
{
    // If an assertion returns early, the destructor kills the process, so none is left running.
    QProcess process;
    // Keeps messages on standard error out of the line that is matched below.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Output can arrive in pieces, so this waits for a complete line. Each wait may take ten
    // seconds, and a program that exits without printing fails the assertion.
    while (!process.canReadLine())
        ASSERT_TRUE(process.waitForReadyRead(10000));
    // The pattern covers the whole line, newline included. It captures the origin, and this line
    // is where the test learns the port.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)\n$)"))
            .match(QString::fromUtf8(process.readLine()));
    ASSERT_TRUE(match.hasMatch());

    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(match.captured(1) + QStringLiteral("/api/v1/auth/apple/challenge")));
    request.setRawHeader("Content-Type", "application/json");
    // Sent as the client sends them, since back-end sign-in steps refuse requests without these
    // headers.
    request.setRawHeader("X-Client", "mac-direct");
    request.setRawHeader("X-Client-Version", "1.0.0");
    const HttpOutcome outcome = runCoro(exchange(manager.get(), request, "POST", "{}"));
    EXPECT_EQ(outcome.status, 200);
    EXPECT_TRUE(object(outcome.body).contains(u"challengeId"));

    // Asks the program to quit and does not kill it; it must then end by itself within ten
    // seconds.
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
}

} // namespace
