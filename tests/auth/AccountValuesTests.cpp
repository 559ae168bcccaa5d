/*
 * Feeds literal HTTP statuses, bodies, codes and exceptions to the account value types and
 * compares the results with values built by hand. The larger tests are tables: a local array of
 * cases, then a loop that adds the row to the failure message. Tests share no mutable state, so
 * their order does not matter. User-facing wording is compared verbatim, so a change to one of
 * those texts has to be made here as well.
 */
#include "auth/AccountValuePrinting.h"
#include "foundation/JsonCoding.h"
#include "model/AccountIdentity.h"
#include "model/AccountRestriction.h"
#include "model/APIClientError.h"
#include "model/SessionConflict.h"
#include "model/SignInReason.h"
#include "notestore/SyncError.h"

#include <QSet>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using RestrictionKind = AccountRestriction::Kind;

// Builds an expected value straight from a kind and a reason, so the tables do not depend on
// fromResponse or fromCode, the functions they check.
AccountRestriction restriction(RestrictionKind kind, const char *reason)
{
    return AccountRestriction(kind, QString::fromUtf8(reason));
}

// Status and error code have to match as a pair: 401 goes with session_revoked, 423 with
// account_suspended or account_banned. The same ban body under 403 is no restriction. A missing,
// null or empty message falls back to the standard reason of the kind; other messages are trimmed,
// so "  Revoked by admin  " becomes "Revoked by admin".
TEST(AccountRestriction, RecognisesOnlyTheThreeRefusals)
{
    struct Case
    {
        int status;
        const char *body;
        // Holds nullopt where the response must not be read as a restriction.
        std::optional<AccountRestriction> expected;
    };
    // The last rows cover bodies of the wrong shape: an array, plain text and nothing at all. They
    // must give nullopt without throwing, because an escaping exception would fail the test and
    // skip the rows after it.
    const Case cases[] = {
        {401, R"({"error":"session_revoked"})", restriction(RestrictionKind::signedOut, "You have been signed out. Please sign in again.")},
        {401, R"({"error":"session_revoked","message":"  Revoked by admin  "})", restriction(RestrictionKind::signedOut, "Revoked by admin")},
        // The server's long wording shortens to the standard reason; the card explains the rest.
        {423, R"({"error":"account_suspended","message":"This account is suspended. You can still view, export and delete your data."})",
         restriction(RestrictionKind::suspended, "This account is suspended.")},
        {423, R"({"error":"account_suspended","message":"\n Under review \t","extra":[1]})", restriction(RestrictionKind::suspended, "Under review")},
        {423, R"({"error":"account_banned"})", restriction(RestrictionKind::banned, "This account has been banned.")},
        {423, R"({"error":"account_banned","message":""})", restriction(RestrictionKind::banned, "This account has been banned.")},
        {423, R"({"error":"account_banned","message":null})", restriction(RestrictionKind::banned, "This account has been banned.")},
        {403, R"({"error":"account_banned"})", std::nullopt},
        {401, R"({"error":"account_suspended"})", std::nullopt},
        {423, R"({"error":"ACCOUNT_BANNED"})", std::nullopt},
        {423, R"({"error":"session_revoked"})", std::nullopt},
        {423, R"({"message":"no error member"})", std::nullopt},
        {423, R"({"error":"account_banned","message":42})", std::nullopt}, // a mistyped member spoils the body
        {423, R"(["account_banned"])", std::nullopt},
        {423, "not json", std::nullopt},
        {423, "", std::nullopt},
    };
    for (const Case &c : cases) {
        // Each row runs through both overloads, raw bytes and decoded text, which have to agree.
        EXPECT_EQ(AccountRestriction::fromResponse(c.status, QByteArray(c.body)), c.expected) << c.status << c.body;
        EXPECT_EQ(AccountRestriction::fromResponse(c.status, QString::fromUtf8(c.body)), c.expected) << c.status << c.body;
    }
}

// Here the code arrives without an HTTP status. Codes match by exact case, a blank message counts
// as a missing one, and a message without a code restricts nothing.
TEST(AccountRestriction, StandingCodesRestrictOnlySuspensionAndBan)
{
    using Text = std::optional<QString>;
    // Code and message are separately optional, so a row can tell an absent code from a null
    // string; both must yield nullopt.
    struct Case
    {
        Text code;
        Text message;
        std::optional<AccountRestriction> expected;
    };
    const Case cases[] = {
        {QStringLiteral("account_suspended"), std::nullopt, restriction(RestrictionKind::suspended, "This account is suspended.")},
        {QStringLiteral("account_suspended"), QStringLiteral(" \n "), restriction(RestrictionKind::suspended, "This account is suspended.")},
        {QStringLiteral("account_suspended"),
         QStringLiteral(" This account is suspended. You can still view, export and delete your data.\n"),
         restriction(RestrictionKind::suspended, "This account is suspended.")},
        {QStringLiteral("account_banned"), QStringLiteral("Spam"), restriction(RestrictionKind::banned, "Spam")},
        // A revocation is only ever a 401 refusal, never a standing.
        {QStringLiteral("session_revoked"), QStringLiteral("Bye"), std::nullopt},
        {QStringLiteral("Account_Banned"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("Spam"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountRestriction::fromCode(c.code, c.message), c.expected)
            << qPrintable(c.code.value_or(QStringLiteral("<none>")));
}

// A restriction can travel as itself, inside a sync error, or unparsed in the status and body of
// an API error. A bare 423 from serverRejected is not enough, since it has no error code to tell
// which restriction applies, and the text of an unrelated exception is not searched.
TEST(AccountRestriction, RecognisedInEveryErrorThatCarriesIt)
{
    const AccountRestriction banned = restriction(RestrictionKind::banned, "Banned for spam.");
    const QString bannedBody = QStringLiteral(R"({"error":"account_banned","message":"Banned for spam."})");
    // The int row covers a thrown object that does not derive from std::exception. The last row
    // covers an empty pointer, which has to be caught before any rethrow because
    // std::rethrow_exception on null is undefined.
    const std::pair<std::exception_ptr, std::optional<AccountRestriction>> cases[] = {
        {std::make_exception_ptr(banned), banned},
        {std::make_exception_ptr(APIClientError::httpStatus(423, bannedBody)), banned},
        {std::make_exception_ptr(APIClientError::httpStatus(403, bannedBody)), std::nullopt},
        {std::make_exception_ptr(APIClientError::invalidResponse()), std::nullopt},
        {std::make_exception_ptr(SyncError::accountRestricted(banned)), banned},
        {std::make_exception_ptr(SyncError::serverRejected(423)), std::nullopt},
        {std::make_exception_ptr(SessionConflict()), std::nullopt},
        {std::make_exception_ptr(std::runtime_error("Banned for spam.")), std::nullopt},
        {std::make_exception_ptr(42), std::nullopt},
        {std::exception_ptr(), std::nullopt},
    };
    // An exception_ptr has no readable form, so the index is what identifies a failing row; adding
    // a row in the middle shifts the numbers.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(accountRestriction(cases[i].first), cases[i].second) << "case " << i;
}

TEST(AccountRestriction, KindsTextsAndIdentity)
{
    struct Case
    {
        RestrictionKind kind;
        const char *raw;
        const char *title;
        // A suspended user stays signed in, while a ban or a revocation ends the session.
        bool signsOut;
    };
    const Case cases[] = {
        {RestrictionKind::suspended, "suspended", "Account suspended", false},
        {RestrictionKind::banned, "banned", "Account banned", true},
        {RestrictionKind::signedOut, "signedOut", "Signed out on all devices", true},
    };
    for (const Case &c : cases) {
        // The raw name has to survive the trip in both directions: signedOut gives "signedOut",
        // and "signedOut" gives the kind back.
        EXPECT_EQ(rawValue(c.kind), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRawValue<RestrictionKind>(QString::fromUtf8(c.raw)), c.kind);
        EXPECT_EQ(AccountRestriction::title(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(AccountRestriction::signsOut(c.kind), c.signsOut);
        // Checked for every kind only as not empty; the exact wording is pinned for the ban alone,
        // below.
        EXPECT_FALSE(AccountRestriction::explanation(c.kind).isEmpty());
    }
    // Raw names are matched exactly, so a snake_case spelling is unknown and gives nullopt, not a
    // default kind.
    EXPECT_EQ(fromRawValue<RestrictionKind>(u"signed_out"), std::nullopt);
    EXPECT_EQ(AccountRestriction::explanation(RestrictionKind::banned),
              QStringLiteral("This account can no longer be used. Contact support if you think this is a mistake."));

    const AccountRestriction suspended = AccountRestriction::make(RestrictionKind::suspended);
    EXPECT_EQ(suspended.titleAndReason(), QStringLiteral("Account suspended: This account is suspended."));
    // The id joins kind and reason with a newline, so two restrictions of one kind but with
    // different reasons get different ids. PrintTo swaps that newline for a bar to keep failures
    // on one line.
    EXPECT_EQ(suspended.id(), QStringLiteral("suspended\nThis account is suspended."));
    EXPECT_EQ(suspended.errorDescription(), QStringLiteral("This account is suspended."));
    EXPECT_STREQ(suspended.what(), "This account is suspended.");

    // Same kind, another reason: another card.
    const AccountRestriction other = restriction(RestrictionKind::suspended, "Payment overdue");
    EXPECT_NE(suspended, other);
    EXPECT_NE(suspended.id(), other.id());
    // The blank reason falls back to the standard one, which makes the third value equal to the
    // first, so three insertions leave two entries. This also needs equal values to hash alike.
    const QSet<AccountRestriction> set{suspended, other, AccountRestriction::make(RestrictionKind::suspended, QStringLiteral(" "))};
    EXPECT_EQ(set.size(), 2);
}

// Needs both status 429 and the exact code session_active; the same body under 409 is no conflict.
// The session id is trimmed, and a missing, null or blank id still gives a conflict, only an
// unnamed one. A number in its place spoils the whole body, so 7 gives nullopt and not an unnamed
// conflict.
TEST(SessionConflict, OnlyStatus429WithSessionActive)
{
    struct Case
    {
        int status;
        const char *body;
        std::optional<SessionConflict> expected;
    };
    const Case cases[] = {
        {429, R"({"error":"session_active","activeSessionId":" s1\n"})", SessionConflict(QStringLiteral("s1"))},
        {429, R"({"error":"session_active"})", SessionConflict()},
        {429, R"({"error":"session_active","activeSessionId":"   "})", SessionConflict()},
        {429, R"({"error":"session_active","activeSessionId":null})", SessionConflict()},
        {429, R"({"error":"session_active","activeSessionId":7})", std::nullopt},
        {409, R"({"error":"session_active","activeSessionId":"s1"})", std::nullopt},
        {429, R"({"error":"rate_limited"})", std::nullopt},
        {429, R"({"error":"Session_Active"})", std::nullopt},
        {429, "Too many requests", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionConflict::fromResponse(c.status, QString::fromUtf8(c.body)), c.expected) << c.status << c.body;
}

// The id decides the advice: with one the user can stop the other recording from here, without one
// they can only stop it there or wait. The full description is the shared lead followed by the
// suggestion.
TEST(SessionConflict, OnlyANamedSessionCanBeStoppedFromHere)
{
    // Ends with a space because the suggestion is appended directly.
    const QString lead = QStringLiteral(
        "This account is already recording, on another device or in a session that did not end properly. ");
    const QString stopHere =
        QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.");
    const QString waitThere =
        QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.");

    const SessionConflict named(QStringLiteral("s1"));
    EXPECT_TRUE(named.canStopHere());
    EXPECT_EQ(named.id(), QStringLiteral("s1"));
    EXPECT_EQ(named.suggestion(), stopHere);
    EXPECT_EQ(named.errorDescription(), lead + stopHere);
    // what() returns bytes, so it is decoded as UTF-8 before the comparison with the QString text.
    EXPECT_EQ(QString::fromUtf8(named.what()), lead + stopHere);

    // A space and a tab trim to nothing, which has to leave the id absent rather than empty; the
    // checks below rely on this, including equality with a conflict made from nullopt.
    const SessionConflict unnamed(QStringLiteral(" \t"));
    EXPECT_FALSE(unnamed.canStopHere());
    EXPECT_EQ(unnamed.activeSessionID(), std::nullopt);
    EXPECT_EQ(unnamed.id(), QStringLiteral("unnamed"));
    EXPECT_EQ(unnamed.suggestion(), waitThere);
    EXPECT_EQ(unnamed.errorDescription(), lead + waitThere);
    EXPECT_EQ(unnamed, SessionConflict::make(std::nullopt));

    EXPECT_EQ(SessionConflict::title(), QStringLiteral("Another recording is active"));
    // The flag stands for whether the recording can be stopped from here, so true gives the words
    // of the named conflict.
    EXPECT_EQ(SessionConflict::message(true), lead + stopHere);
    // The API error describes a conflict refusal in the same words.
    EXPECT_EQ(APIClientError::httpStatus(429, QStringLiteral(R"({"error":"session_active"})")).errorDescription(),
              lead + waitThere);

    // An id named "unnamed" is still a different conflict from one without an id.
    const SessionConflict literal(QStringLiteral("unnamed"));
    // The placeholder that id() returns for an unnamed conflict must therefore not decide
    // equality.
    EXPECT_NE(literal, unnamed);
    // "s1 " trims to "s1" and duplicates the named conflict, so four values leave three.
    EXPECT_EQ((QSet<SessionConflict>{named, unnamed, literal, SessionConflict(QStringLiteral("s1 "))}).size(), 3);
}

// Mirrors the restriction lookup: the conflict is found as the exception itself or parsed from an
// API error.
TEST(SessionConflict, RecognisedInTheErrorsThatCarryIt)
{
    const QString body = QStringLiteral(R"({"error":"session_active","activeSessionId":"s9"})");
    // The two API errors with the same body differ only in status: 429 yields the conflict with id
    // s9, 423 yields nothing. A runtime_error whose text equals the code is not matched either,
    // and the empty pointer must not be rethrown.
    const std::pair<std::exception_ptr, std::optional<SessionConflict>> cases[] = {
        {std::make_exception_ptr(SessionConflict(QStringLiteral("s2"))), SessionConflict(QStringLiteral("s2"))},
        {std::make_exception_ptr(APIClientError::httpStatus(429, body)), SessionConflict(QStringLiteral("s9"))},
        {std::make_exception_ptr(APIClientError::httpStatus(423, body)), std::nullopt},
        {std::make_exception_ptr(APIClientError::invalidResponse()), std::nullopt},
        {std::make_exception_ptr(APIClientError::noAcceptedTargets()), std::nullopt},
        {std::make_exception_ptr(AccountRestriction::make(RestrictionKind::banned)), std::nullopt},
        {std::make_exception_ptr(std::runtime_error("session_active")), std::nullopt},
        {std::exception_ptr(), std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(SessionConflict::fromError(cases[i].first), cases[i].second) << "case " << i;
}

// Opening the account page by choice needs no explanation, so that reason has no prompt and
// callers must handle nullopt.
TEST(SignInReason, PromptsOnlyWhenStartingATranslation)
{
    EXPECT_EQ(SignInReasons::prompt(SignInReason::account), std::nullopt);
    EXPECT_EQ(SignInReasons::prompt(SignInReason::startTranslation), QStringLiteral("Sign in to start translating."));
    EXPECT_EQ(SignInReasons::accountRequiredNotice(),
              QStringLiteral("Live translation needs an account. Notes and Settings work without one."));
}

// An absent email is left out of the JSON instead of being written as null, and reading the object
// back gives an equal identity.
TEST(AccountIdentity, CodesNameAndEmail)
{
    const AccountIdentity identity{QStringLiteral("Ada"), std::nullopt};
    EXPECT_EQ(identity.toJson(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}}));
    EXPECT_EQ(AccountIdentity::fromJson(identity.toJson()), identity);
    // An absent email and an empty one are different identities, so the two must not be merged
    // when comparing.
    EXPECT_NE(identity, (AccountIdentity{QStringLiteral("Ada"), QStringLiteral("")}));
    // A member of the wrong type is an error, not a missing value: the number 1 as email throws
    // instead of decoding to nullopt.
    EXPECT_THROW((void)AccountIdentity::fromJson(QJsonObject{{QStringLiteral("email"), 1}}), DecodingError);
}

} // namespace
