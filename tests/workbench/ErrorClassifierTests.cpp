// The small error classifiers the workbench operations share, each with its table.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "api/HTTPSession.h"
#include "audio/CaptureCancelled.h"
#include "auth/AuthManagerTestSupport.h"
#include "live/CaptureSourceLabel.h"
#include "model/APIClientError.h"
#include "realtime/RealtimeSessionError.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/TaskHandle.h"

#include <QJsonObject>

#include <stdexcept>
#include <vector>

using namespace WorkbenchTest;

namespace {

// Puts hand-made failures, audio inputs and API clients to the small decisions the workbench
// shares. This helper turns a typed error into the exception_ptr the classifiers take, so nothing
// has to be thrown. One test runs each error through both classifiers and then checks the capture
// source labels, which need no model. The other builds a single model and swaps its client and its
// anonymous flag for each row, reading back the owner, the credentials and the token's account.
template <typename E>
std::exception_ptr error(E e)
{
    // The error is stored under its static type E. A derived error passed through a base reference
    // would be sliced and classified as the base.
    return std::make_exception_ptr(std::move(e));
}

TEST(ErrorClassifierTest, EachClassifierAnswersItsTable)
{
    // Both answers are stated for each error, so a row aimed at one classifier also proves that
    // the other stays false.
    struct ErrorCase
    {
        const char *name;
        std::exception_ptr error;
        bool purged;
        bool cancellation;
    };
    const auto http = [](int status, const char *body) { return error(APIClientError::httpStatus(status, s(body))); };
    // A purge needs the right status and the right word in a JSON object. 410 and 403 qualify and
    // 404 does not; `error` is consulted when `code` is absent, so a body with code
    // recording_trashed and error recording_purged is no purge. Of the transport errors only
    // OperationCanceledError is a cancellation, and a timeout stays a real failure. The null
    // pointer must answer false to both.
    const std::vector<ErrorCase> errors{
        {"410 with the purged code", http(410, R"({"code":"recording_purged"})"), true, false},
        {"403 with the purged code", http(403, R"({"code":"recording_purged"})"), true, false},
        {"404 with the purged code", http(404, R"({"code":"recording_purged"})"), false, false},
        {"403 with the purged error and no code", http(403, R"({"error":"recording_purged"})"), true, false},
        {"403 whose code wins over its error", http(403, R"({"code":"recording_trashed","error":"recording_purged"})"),
         false, false},
        {"410 with neither member", http(410, R"({"message":"gone"})"), false, false},
        {"410 whose body is not JSON", http(410, "recording_purged"), false, false},
        {"410 whose body is an array", http(410, R"(["recording_purged"])"), false, false},
        {"an invalid response", error(APIClientError::invalidResponse()), false, false},
        {"a cancelled task", error(TaskCancelled()), false, true},
        {"a capture stopped while starting", error(CaptureCancelled()), false, true},
        {"a realtime wait called off", error(RealtimeWaitCancelled()), false, true},
        {"a cancelled request", error(TransportError(QNetworkReply::OperationCanceledError, s("Operation canceled"))),
         false, true},
        {"a request that timed out", error(TransportError(QNetworkReply::TimeoutError, s("Timed out"))), false, false},
        {"no connection", error(TransportError(QNetworkReply::ConnectionRefusedError, s("Refused"))), false, false},
        {"anything else", error(std::runtime_error("disk full")), false, false},
        {"no error at all", nullptr, false, false},
    };
    for (const ErrorCase &c : errors) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRecordingPurgedError(c.error), c.purged);
        EXPECT_EQ(isCancellationError(c.error), c.cancellation);
    }

    struct LabelCase
    {
        AudioInputKind kind;
        const char *microphone;
        // No target and a blank one give the same label, the bare name of the kind.
        std::optional<QString> target;
        const char *expected;
    };
    // The kind decides which detail is used: a microphone ignores the target, and system or tab
    // audio ignores the microphone. The detail is trimmed first, so "  Desk Mic\n" gives the same
    // label as "Desk Mic", and " " leaves just "Microphone" with no separator.
    const std::vector<LabelCase> labels{
        {AudioInputKind::microphone, "Desk Mic", s("ignored"), "Microphone \u00B7 Desk Mic"},
        {AudioInputKind::microphone, "  Desk Mic\n", std::nullopt, "Microphone \u00B7 Desk Mic"},
        {AudioInputKind::microphone, " ", std::nullopt, "Microphone"},
        {AudioInputKind::system, "Desk Mic", std::nullopt, "System audio"},
        {AudioInputKind::system, "Desk Mic", s(" Firefox "), "System audio \u00B7 Firefox"},
        {AudioInputKind::tab, "Desk Mic", s("   "), "Browser tab"},
        {AudioInputKind::tab, "", s("Lecture \u2013 Week 3"), "Browser tab \u00B7 Lecture \u2013 Week 3"},
    };
    for (const LabelCase &c : labels) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(captureSourceLabel(c.kind, s(c.microphone), c.target), s(c.expected));
    }
}

using OwnerTest = ModelTest;

// Three answers are read from the same client because they follow different rules: who owns the
// data, whether requests can be authorised, and which account a given token names.
TEST_F(OwnerTest, TheOwnerAndTheCredentialsFollowTheClientAndTheWorkspace)
{
    // The padding is deliberate: the owner and the token's account must both come out as "user-7".
    const QString withSubject = AuthTest::jwt(QJsonObject{{s("sub"), s("  user-7 ")}});
    const QString withoutSubject = AuthTest::jwt(QJsonObject{{s("email"), s("a@example.edu")}});
    struct Case
    {
        const char *name;
        std::optional<QString> userID;
        std::optional<QString> token;
        bool anonymous;
        std::optional<QString> owner;
        bool credentials;
        std::optional<QString> accountFromToken; // accountUserID of the client's own token
    };
    // The token's subject comes before the user id, so "someone-else" loses to "user-7". Owner and
    // credentials can disagree: a user id of "   " trims to no owner yet counts as credentials,
    // whereas an empty token without a user id does not. The signed-out workspace hides both,
    // though the client still holds a user id and a token.
    const std::vector<Case> cases{
        {"the token's subject, trimmed", s("someone-else"), withSubject, false, s("user-7"), true, s("user-7")},
        {"no subject: the user id, trimmed", s("  u-42 \n"), withoutSubject, false, s("u-42"), true, s("u-42")},
        {"no subject and an empty user id", s(""), withoutSubject, false, std::nullopt, true, std::nullopt},
        {"no token: the user id", s(" u-42 "), std::nullopt, false, s("u-42"), true, std::nullopt},
        {"blank user id, no token", s("   "), std::nullopt, false, std::nullopt, true, std::nullopt},
        {"an empty token and no user id", std::nullopt, s(""), false, std::nullopt, false, std::nullopt},
        {"nothing", std::nullopt, std::nullopt, false, std::nullopt, false, std::nullopt},
        {"the signed-out workspace", s("u-42"), withSubject, true, std::nullopt, false, s("user-7")},
    };
    WorkbenchModel &m = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the base URL is carried over from the previous client, so no identity leaks from
        // one row into the next.
        m.account().setAPIClient(SessionAPIClient{m.account().apiClient().baseURL, c.userID, c.token, HTTPSession()});
        // Set for each row, true or false, because the model outlives the row.
        ModelTestAccess::setAnonymousWorkspace(m.account(), c.anonymous);
        EXPECT_EQ(m.account().currentUserID(), c.owner);
        EXPECT_EQ(m.account().hasAPICredentials(), c.credentials);
        // Reads the token passed in and not the workspace, which is why the signed-out row still
        // expects "user-7".
        EXPECT_EQ(m.account().accountUserID(c.token), c.accountFromToken);
    }
}

} // namespace
