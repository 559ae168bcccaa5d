#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInProgram.h"
#include "standin/StandInLibrarySeed.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Applies to each wait by itself, so a test with several waits can take longer than this before it
// fails.
constexpr int startWaitMs = 10000;

// An unexpected first line is reported as a failure here without ending the test, so callers must
// still assert that the origin has a value before using it.
std::optional<QUrl> startStandIn(QProcess &process, const QStringList &arguments)
{
    QString unexpected;
    const std::optional<QUrl> origin = StandInProgram::start(
        process, QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), arguments, &unexpected, startWaitMs);
    if (!unexpected.isEmpty())
        ADD_FAILURE() << "unexpected first line: " << unexpected.toStdString();
    return origin;
}

struct ProgramCase
{
    const char *name;
    QStringList arguments;
    QString sessionPath;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandInProgramTest : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(StandInProgramTest, ServesUntilTerminatedAndExitsCleanly)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const std::optional<QUrl> origin =
        startStandIn(process, GetParam().arguments + QStringList{QStringLiteral("--accept-token"),
                                                                 QStringLiteral("secret-token-value=user-1")});
    ASSERT_TRUE(origin);

    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(origin->toString() + GetParam().sessionPath));
    request.setRawHeader("Authorization", "Bearer secret-token-value");
    EXPECT_EQ(runCoro(exchange(manager.get(), request, "DELETE")).status, 204);

    process.terminate();
    // Waiting for the exit first makes the output read below complete; a read while the program
    // still ran could miss its last lines.
    ASSERT_TRUE(process.waitForFinished(startWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "only one line goes to stdout";
    const QByteArray log = process.readAllStandardError();
    // Finding DELETE shows that the request was logged at all; an empty log would pass the token
    // check below too.
    EXPECT_TRUE(log.contains("DELETE")) << log.constData();
    EXPECT_FALSE(log.contains("secret-token-value")) << log.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInProgramTest,
    ::testing::Values(ProgramCase{"defaults", {}, QStringLiteral("/api/v1/sessions/s1")},
                      ProgramCase{"prefix", {QStringLiteral("--api-prefix"), QStringLiteral("/b")},
                                  QStringLiteral("/b/v1/sessions/s1")}),
    [](const auto &info) { return std::string(info.param.name); });

// Nothing is mailed: a person signing up at a development run reads the code in the log.
TEST(StandInProgram, LogsTheEmailCodeThatConfirmsASignUp)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const std::optional<QUrl> origin = startStandIn(process, {});
    ASSERT_TRUE(origin);
    const auto manager = loopbackManager();
    const auto step = [&](const char *name, const QByteArray &body) {
        QNetworkRequest request = requestFor(QUrl(origin->toString() + QStringLiteral("/api/v1/auth/email/") + QLatin1String(name)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("X-Client", "mac-direct");
        request.setRawHeader("X-Client-Version", "1.0.0");
        return runCoro(exchange(manager.get(), request, "POST", body));
    };
    // Only the members of a JSON object, without braces, so that the confirm body can append the
    // code to the same e-mail and password.
    const QByteArray account = R"("email":"new.user@example.test","password":"a long password 1")";
    ASSERT_EQ(step("sign-up", '{' + account + '}').status, 200);

    // The log line may come a moment after the answer: wait for it, not for a fixed time.
    const QRegularExpression line(QStringLiteral(R"(e-mail code for new\.user@example\.test is (\d{6}))"));
    // waitForReadyRead watches the current read channel, which is standard output unless changed,
    // so without this the loop would not wake for log text.
    process.setReadChannel(QProcess::StandardError);
    QByteArray log;
    QRegularExpressionMatch match;
    // Reads before it waits, because text already buffered gives no new signal, and gathers the
    // pieces because the line may be split between reads. The loop ends on a match, or when a wait
    // brings nothing in time or the program exits.
    do {
        log += process.readAllStandardError();
        match = line.match(QString::fromUtf8(log));
    } while (!match.hasMatch() && process.waitForReadyRead(startWaitMs));
    ASSERT_TRUE(match.hasMatch()) << log.constData();

    const HttpOutcome confirmed = step("confirm", '{' + account + R"(,"code":")" + match.captured(1).toLatin1() + "\"}");
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.constData();
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(startWaitMs));
}

TEST(StandInProgram, RefusesAPortThatIsNoPort)
{
    // 70000 is above 65535, the highest port; the other two are no number and a negative one.
    for (const QString &port : {QStringLiteral("70000"), QStringLiteral("x"), QStringLiteral("-1")}) {
        QProcess process;
        process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), {QStringLiteral("--port"), port});
        ASSERT_TRUE(process.waitForFinished(startWaitMs));
        EXPECT_EQ(process.exitCode(), 2) << port.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

// The plain lectures a listing benchmark times, as many as asked, for the account named.
TEST(StandInProgram, SeedsPlainLecturesAndRefusesACountThatIsNoCount)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const std::optional<QUrl> origin =
        startStandIn(process, {QStringLiteral("--accept-token"), QStringLiteral("token-1=user-1"),
                               QStringLiteral("--seed-lectures"), QStringLiteral("user-1=3")});
    ASSERT_TRUE(origin);
    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(origin->toString() + QStringLiteral("/api/v1/recordings")));
    request.setRawHeader("Authorization", "Bearer token-1");
    const HttpOutcome listed = runCoro(exchange(manager.get(), request, "GET"));
    ASSERT_EQ(listed.status, 200) << listed.body.constData();
    // With a count of 3, indexes 0 to 2 must be listed and index 3 must not, so both too few and
    // too many lectures fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(listed.body.contains(StandInLibrarySeed::hourlyLectureID(i).toUtf8())) << i;
    EXPECT_FALSE(listed.body.contains(StandInLibrarySeed::hourlyLectureID(3).toUtf8()));
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(startWaitMs));

    // In turn: no separator, a count that is no number, an empty user and a negative count.
    for (const QString &pair : {QStringLiteral("user-1"), QStringLiteral("user-1=x"), QStringLiteral("=3"),
                                QStringLiteral("user-1=-1")}) {
        QProcess refused;
        refused.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), {QStringLiteral("--seed-lectures"), pair});
        ASSERT_TRUE(refused.waitForFinished(startWaitMs));
        EXPECT_EQ(refused.exitCode(), 2) << pair.toStdString();
        EXPECT_TRUE(refused.readAllStandardOutput().isEmpty());
    }
}

} // namespace
