/*
 * Turns errors into the pair of message and rereads flag that EmailPreferencesFailure holds, and
 * compares change outcomes. HTTP errors go through both fromError and fromException and must give
 * the same pair; the remaining errors are wrapped in an exception_ptr and go through fromException
 * alone. The expected messages are taken from EmailPreferencesCopy, so these tests fix which
 * message is chosen, not how it is worded.
 */
#include "account/EmailPreferencesChangeOutcome.h"
#include "account/EmailPreferencesCopy.h"
#include "account/EmailPreferencesFailure.h"
#include "api/HTTPSession.h"
#include "foundation/JsonCoding.h"
#include "model/APIClientError.h"

#include <gtest/gtest.h>

namespace {

namespace Copy = EmailPreferencesCopy;

TEST(EmailPreferencesFailure, RefusalsMapByStatusAndCode)
{
    // The status is weighed together with the code: email_unavailable has its own message under
    // 409 and 503 but not under 423 or 500. The code may arrive under "code" or "error", and
    // "code" wins when both are present. Matching is case-sensitive, so Email_Unavailable gets the
    // general message.
    const struct
    {
        int status;
        const char *body;
        QString message;
        bool rereads;
    } cases[] = {
        {400, R"({"code":"email_address_unavailable"})", Copy::saveFailed(), false},
        {401, "", Copy::signInExpired(), false},
        {409, R"({"code":"email_address_unavailable"})", Copy::addressRefused(), true},
        {409, R"({"error":"email_address_unavailable"})", Copy::addressRefused(), true},
        {409, R"({"code":"email_unavailable","error":"email_address_unavailable"})", Copy::unavailableNothingChanged(),
         true},
        {409, R"({"error":"email_unavailable"})", Copy::unavailableNothingChanged(), true},
        {409, R"({"code":"Email_Unavailable"})", Copy::saveFailed(), true},
        {409, "<html>Conflict</html>", Copy::saveFailed(), true},
        {423, R"({"error":"email_unavailable"})", Copy::saveFailed(), false},
        {429, "", Copy::rateLimited(), false},
        {503, R"({"code":"email_unavailable"})", Copy::unavailableNothingChanged(), true},
        {503, R"({"code":"account_status_unavailable"})", Copy::saveFailed(), false},
        {503, R"({"error":"account_status_unavailable"})", Copy::saveFailed(), false},
        {503, "", Copy::saveFailed(), true},
        {500, R"({"code":"email_unavailable"})", Copy::saveFailed(), true},
        {404, "", Copy::saveFailed(), true},
    };
    for (const auto &c : cases) {
        const APIClientError error = APIClientError::httpStatus(c.status, QString::fromUtf8(c.body));
        const EmailPreferencesFailure expected{c.message, c.rereads};
        EXPECT_EQ(EmailPreferencesFailure::fromError(error), expected) << c.status << ' ' << c.body;
        EXPECT_EQ(EmailPreferencesFailure::fromException(std::make_exception_ptr(error)), expected)
            << c.status << ' ' << c.body;
    }
}

TEST(EmailPreferencesFailure, OtherErrorsSayWhetherTheServerWasReached)
{
    const EmailPreferencesFailure saveFailed{Copy::saveFailed(), true};
    for (const APIClientError &error :
         {APIClientError::invalidBaseURL(), APIClientError::invalidResponse(), APIClientError::noAcceptedTargets()})
        EXPECT_EQ(EmailPreferencesFailure::fromException(std::make_exception_ptr(error)), saveFailed);

    // A timeout or a refused connection gives the same pair as an unknown host: the network code
    // does not affect the message.
    for (const auto code : {QNetworkReply::HostNotFoundError, QNetworkReply::TimeoutError,
                            QNetworkReply::ConnectionRefusedError, QNetworkReply::SslHandshakeFailedError})
        EXPECT_EQ(EmailPreferencesFailure::fromException(
                      std::make_exception_ptr(TransportError(code, QStringLiteral("transport")))),
                  (EmailPreferencesFailure{Copy::unreachable(), true}));

    EXPECT_EQ(EmailPreferencesFailure::fromException(std::make_exception_ptr(DecodingError("bad"))), saveFailed);
    // An int is not a std::exception, so fromException must also handle a thrown value of an
    // unrelated type.
    EXPECT_EQ(EmailPreferencesFailure::fromException(std::make_exception_ptr(42)), saveFailed);
}

TEST(EmailPreferencesChangeOutcome, OnlyAFailureCarriesAMessage)
{
    using Outcome = EmailPreferencesChangeOutcome;
    EXPECT_EQ(Outcome::failed(QStringLiteral("a")), Outcome::failed(QStringLiteral("a")));
    EXPECT_NE(Outcome::failed(QStringLiteral("a")), Outcome::failed(QStringLiteral("b")));
    // The kind is compared too, so a failure with an empty message is still not a success.
    EXPECT_NE(Outcome::failed(QString()), Outcome::of(Outcome::Kind::saved));
    // The message counts only between failures: the "x" is ignored for restricted.
    EXPECT_EQ(Outcome::of(Outcome::Kind::restricted), (Outcome{Outcome::Kind::restricted, QStringLiteral("x")}));
    EXPECT_NE(Outcome::of(Outcome::Kind::saved), Outcome::of(Outcome::Kind::superseded));
}

} // namespace
