/*
 * Pins down how an HTTP status and a response body become the sentence shown to the user and the
 * codes the program branches on. A table of responses and expected sentences drives one
 * parameterised test; the plain tests after it check what is read beside that sentence, such as
 * the parsed body, error codes, sign-in reason and account restriction. Errors are built through
 * static factories and the tests share no mutable state, so they can run in any order. The last
 * tests cover small value types: their equality, their raw values and their JSON form.
 */
#include "foundation/JsonCoding.h"
#include "model/APIClientError.h"

#include <gtest/gtest.h>

namespace {

// Ends in a space because the table rows append their advice straight to it.
const QString conflictLead = QStringLiteral(
    "This account is already recording, on another device or in a session that did not end properly. ");

// One row of the table: a response as received and the exact sentence it must produce.
struct DescriptionCase
{
    // Printed by PrintTo when a row fails. It is not part of the generated test name, since the
    // instantiation passes no name generator and gtest then numbers the rows.
    const char *name;
    int status;
    const char *body;
    QString expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// DescriptionCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const DescriptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class APIClientErrorDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(APIClientErrorDescription, FollowsTheFirstRuleThatApplies)
{
    const DescriptionCase &c = GetParam();
    // Two arguments only, so no row states that its body was served as HTML; the web page rows
    // must be recognised from their text alone.
    const APIClientError error = APIClientError::httpStatus(c.status, QString::fromUtf8(c.body));
    EXPECT_EQ(error.errorDescription(), c.expected);
    // The exception text must be the same sentence in UTF-8. The temporary byte array lives until
    // the full expression ends, so the pointer stays valid during the comparison.
    EXPECT_STREQ(error.what(), c.expected.toUtf8().constData());
}

// Neighbouring rows differ in one detail to show where a rule stops. A 426 with an updateUrl gives
// the message alone; without the link it falls back to "API request failed (426): " and the raw
// body. An activeSessionId of " s9 " counts as named, while "   " gives the same advice as no id.
// A readable code of "other" hides the error member, so sign_in_required beside it is not used. A
// page is recognised after leading white space and in capitals, but not when the tag comes after
// other text, as in "not <html>".
INSTANTIATE_TEST_SUITE_P(
    Rules, APIClientErrorDescription,
    ::testing::Values(
        DescriptionCase{"updateDemand", 426,
                        R"({"code":"client_update_required","message":"Please update.","updateUrl":"https://example.test/u"})",
                        QStringLiteral("Please update.")},
        DescriptionCase{"updateDemandWithoutLink", 426, R"({"code":"client_update_required","message":"Please update."})",
                        QStringLiteral(R"(API request failed (426): {"code":"client_update_required","message":"Please update."})")},
        DescriptionCase{"suspended", 423, R"({"error":"account_suspended","message":"  Paused for review.  "})",
                        QStringLiteral("Paused for review.")},
        DescriptionCase{"suspendedStandardSentence", 423,
                        R"({"error":"account_suspended","message":"This account is suspended. You can still view, export and delete your data."})",
                        QStringLiteral("This account is suspended.")},
        DescriptionCase{"banned", 423, R"({"error":"account_banned"})", QStringLiteral("This account has been banned.")},
        DescriptionCase{"revoked", 401, R"({"error":"session_revoked"})",
                        QStringLiteral("You have been signed out. Please sign in again.")},
        DescriptionCase{"conflictNamed", 429, R"({"error":"session_active","activeSessionId":" s9 "})",
                        conflictLead + QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.")},
        DescriptionCase{"conflictElsewhere", 429, R"({"error":"session_active"})",
                        conflictLead + QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.")},
        DescriptionCase{"conflictBlankId", 429, R"({"error":"session_active","activeSessionId":"   "})",
                        conflictLead + QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.")},
        DescriptionCase{"sessionEnded", 409, R"({"error":"session_ended","message":"The session has ended."})",
                        QStringLiteral("The session has ended.")},
        DescriptionCase{"sessionEndedEmptyMessage", 409, R"({"error":"session_ended","message":""})",
                        QStringLiteral(R"(API request failed (409): {"error":"session_ended","message":""})")},
        DescriptionCase{"signInRequiredCode", 401, R"({"code":"sign_in_required"})", QStringLiteral("Sign in to use this.")},
        DescriptionCase{"signInRequiredError", 403, R"({"error":"sign_in_required"})", QStringLiteral("Sign in to use this.")},
        DescriptionCase{"codeWinsOverError", 403, R"({"code":"other","error":"sign_in_required"})",
                        QStringLiteral(R"(API request failed (403): {"code":"other","error":"sign_in_required"})")},
        DescriptionCase{"unauthorizedEmpty", 401, "", QStringLiteral("Sign in with your Cognito account to use the service")},
        DescriptionCase{"localRefusal", 401, "Sign in to delete your account",
                        QStringLiteral("Sign in with your Cognito account to use the service")},
        DescriptionCase{"libraryCodeFallsBack", 404, R"({"code":"container_trashed"})",
                        QStringLiteral(R"(API request failed (404): {"code":"container_trashed"})")},
        DescriptionCase{"serverErrorEmpty", 500, "", QStringLiteral("API request failed (500): ")},
        DescriptionCase{"markupPassesThroughVerbatim", 500, "<b>down</b>",
                        QStringLiteral("API request failed (500): <b>down</b>")},
        DescriptionCase{"webPageShowsTheStatusAlone", 500, "<html><head><title>500</title></head><body>oops</body></html>",
                        QStringLiteral("API request failed (500)")},
        DescriptionCase{"webPageWithDoctypeAfterWhiteSpace", 502, " \n\t<!DOCTYPE html>\n<html><body>Bad gateway</body></html>",
                        QStringLiteral("API request failed (502)")},
        DescriptionCase{"webPageInCapitals", 503, "<HTML><BODY>Unavailable</BODY></HTML>",
                        QStringLiteral("API request failed (503)")},
        DescriptionCase{"textMentioningHtmlLater", 500, "not <html>", QStringLiteral("API request failed (500): not <html>")}));

// A body the server served as text/html is a web page whatever it opens with.
TEST(APIClientError, ABodyServedAsAWebPageShowsTheStatusAlone)
{
    // The third argument says the body was served as HTML. The text alone would not show it, as
    // the last check of this test proves with a similar heading and no third argument.
    const APIClientError page = APIClientError::httpStatus(500, QStringLiteral("<h1>Internal Server Error</h1>"), true);
    EXPECT_TRUE(page.bodyIsWebPage());
    EXPECT_EQ(page.errorDescription(), QStringLiteral("API request failed (500)"));
    EXPECT_EQ(page.bodyText(), QStringLiteral("<h1>Internal Server Error</h1>")) << "kept for whoever reads the error";
    EXPECT_FALSE(APIClientError::httpStatus(500, QStringLiteral("<h1>x</h1>")).bodyIsWebPage());
}

TEST(APIClientError, FixedTextsOfTheOtherCases)
{
    EXPECT_EQ(APIClientError::invalidBaseURL().errorDescription(), QStringLiteral("The API base URL is invalid"));
    EXPECT_EQ(APIClientError::invalidResponse().errorDescription(),
              QStringLiteral("The API returned an invalid response"));
    EXPECT_EQ(APIClientError::noAcceptedTargets().errorDescription(),
              QStringLiteral("The server accepted no target languages"));
    // Errors without an HTTP response report nothing at all, rather than a zero status or an empty
    // body, so callers can tell them from a real answer.
    EXPECT_EQ(APIClientError::invalidResponse().statusCode(), std::nullopt);
    EXPECT_EQ(APIClientError::invalidResponse().errorBody(), std::nullopt);
    EXPECT_EQ(APIClientError::invalidResponse().accountRestriction(), std::nullopt);
}

TEST(APIClientError, ReadsCodesFromTheBodyMemberByMember)
{
    const auto trashed = APIClientError::httpStatus(404, QStringLiteral(R"({"code":"container_trashed"})"));
    EXPECT_EQ(trashed.statusCode(), 404);
    EXPECT_EQ(trashed.libraryErrorCode(), LibraryErrorCode::containerTrashed);

    // A mistyped member is absent on its own; the others still read.
    const auto mixed = APIClientError::httpStatus(409, QStringLiteral(R"({"code":5,"error":"not_trashed"})"));
    // Stops the test here if the body did not parse, because the next line dereferences the
    // optional.
    ASSERT_TRUE(mixed.errorBody().has_value());
    EXPECT_EQ(mixed.errorBody()->code, std::nullopt);
    // The numeric code counts as absent, so the error member is used. A code that is text would
    // have won, as the codeWinsOverError row shows.
    EXPECT_EQ(mixed.errorCode(), QStringLiteral("not_trashed"));
    EXPECT_EQ(mixed.libraryErrorCode(), LibraryErrorCode::notTrashed);

    const auto parent = APIClientError::httpStatus(
        409, QStringLiteral(R"({"code":"parent_trashed","parentGroupId":"g1","current":{"courseSpaceId":"c1","notebookId":null}})"));
    const auto body = parent.errorBody().value();
    EXPECT_EQ(body.parentGroupId, QStringLiteral("g1"));
    // A null notebookId reads as an absent one. The extra parentheses keep the macro from
    // splitting the braces at the comma.
    EXPECT_EQ(body.current, (RemoteContainerRef{QStringLiteral("c1"), std::nullopt}));

    const auto badCurrent = APIClientError::httpStatus(409, QStringLiteral(R"({"error":"x","current":{"courseSpaceId":7}})"));
    // Inside current a single wrong type drops the whole reference, not just that member, while
    // error beside it still reads.
    EXPECT_EQ(badCurrent.errorBody()->current, std::nullopt);
    EXPECT_EQ(badCurrent.errorCode(), QStringLiteral("x"));

    // Valid JSON that is not an object is treated like plain text and an empty body: there is no
    // parsed body, hence no code of either kind.
    for (const char *notAnObject : {"[1,2]", "plain text", "", "\"text\""}) {
        const auto error = APIClientError::httpStatus(400, QString::fromUtf8(notAnObject));
        EXPECT_EQ(error.errorBody(), std::nullopt) << notAnObject;
        EXPECT_EQ(error.errorCode(), std::nullopt) << notAnObject;
        EXPECT_EQ(error.libraryErrorCode(), std::nullopt) << notAnObject;
    }

    // Raw values are matched with case, so a different spelling of a known code is no known code.
    EXPECT_EQ(APIClientError::httpStatus(404, QStringLiteral(R"({"code":"Container_Trashed"})")).libraryErrorCode(),
              std::nullopt);
}

TEST(APIClientError, SignInReasonAndRestriction)
{
    EXPECT_EQ(APIClientError::httpStatus(403, QStringLiteral(R"({"error":"sign_in_required"})")).signInReason(),
              SignInReason::startTranslation);
    EXPECT_EQ(APIClientError::httpStatus(403, QStringLiteral(R"({"error":"nope"})")).signInReason(), std::nullopt);

    const auto revoked = APIClientError::httpStatus(401, QStringLiteral(R"({"error":"session_revoked","message":"Bye"})"));
    // The server's message travels with the restriction, so equality covers both the kind and the
    // text.
    EXPECT_EQ(revoked.accountRestriction(), (AccountRestriction{AccountRestriction::Kind::signedOut, QStringLiteral("Bye")}));
    // The same body under another status is no restriction.
    EXPECT_EQ(APIClientError::httpStatus(423, QStringLiteral(R"({"error":"session_revoked"})")).accountRestriction(),
              std::nullopt);
}

TEST(LibraryErrorCode, ListsItsCasesInOrderWithExactRawValues)
{
    const auto cases = allCases<LibraryErrorCode>();
    // Adding or removing a case must change this number; the first and last cases are pinned too,
    // since the order is part of the contract.
    ASSERT_EQ(cases.size(), 15u);
    EXPECT_EQ(cases.front(), LibraryErrorCode::destinationRequired);
    EXPECT_EQ(cases.back(), LibraryErrorCode::noteTombstoned);
    // The round trip also catches two cases sharing one raw value, because reading that value back
    // can yield only one of them.
    for (const LibraryErrorCode code : cases)
        EXPECT_EQ(fromRawValue<LibraryErrorCode>(rawValue(code)), code);
    EXPECT_EQ(rawValue(LibraryErrorCode::nestedGroupPurgeInProgress), QStringLiteral("nested_group_purge_in_progress"));
}

TEST(ContainerRestoreOutcome, ParentGroupOnlyMattersWhenTheParentIsTrashed)
{
    using Outcome = ContainerRestoreOutcome;
    EXPECT_EQ(Outcome::parentTrashed(QStringLiteral("g")), Outcome::parentTrashed(QStringLiteral("g")));
    // An unknown parent group is a different outcome from a known one, so the group takes part in
    // equality.
    EXPECT_NE(Outcome::parentTrashed(QStringLiteral("g")), Outcome::parentTrashed(std::nullopt));
    EXPECT_NE(Outcome::of(Outcome::Kind::restored), Outcome::of(Outcome::Kind::purged));
    EXPECT_EQ(Outcome::of(Outcome::Kind::failed), Outcome::of(Outcome::Kind::failed));
}

TEST(RemoteContainerRef, LeavesAbsentMembersOut)
{
    const RemoteContainerRef ref{QStringLiteral("c1"), std::nullopt};
    // An absent member is written by leaving its key out, not as null.
    EXPECT_EQ(ref.toJson(), (QJsonObject{{QStringLiteral("courseSpaceId"), QStringLiteral("c1")}}));
    EXPECT_EQ(RemoteContainerRef::fromJson(ref.toJson()), ref);
    // Read directly, a mistyped member throws; read as current inside an error body, the same kind
    // of mistake only makes the reference absent.
    EXPECT_THROW((void)RemoteContainerRef::fromJson(QJsonObject{{QStringLiteral("notebookId"), 3}}), DecodingError);
}

} // namespace
