#include "tools/HttpExchange.h"
#include "support/RunCoro.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr int startWaitMs = 10000;

// Starts the program and reads its one announcement line; returns the origin it names.
std::optional<QUrl> startStandIn(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), arguments);
    if (!process.waitForStarted(startWaitMs))
        return std::nullopt;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(startWaitMs))
            return std::nullopt;
    }
    const QString line = QString::fromUtf8(process.readLine());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)\n$)")).match(line);
    if (!match.hasMatch()) {
        ADD_FAILURE() << "unexpected first line: " << line.toStdString();
        return std::nullopt;
    }
    return QUrl(match.captured(1));
}

struct ProgramCase
{
    const char *name;
    QStringList arguments;
    QString sessionPath;
};

void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandInProgram : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(StandInProgram, ServesUntilTerminatedAndExitsCleanly)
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
    ASSERT_TRUE(process.waitForFinished(startWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "only one line goes to stdout";
    const QByteArray log = process.readAllStandardError();
    EXPECT_TRUE(log.contains("DELETE")) << log.constData();
    EXPECT_FALSE(log.contains("secret-token-value")) << log.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInProgram,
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
    const QByteArray account = R"("email":"new.user@example.test","password":"a long password 1")";
    ASSERT_EQ(step("sign-up", '{' + account + '}').status, 200);

    // The log line may come a moment after the answer: wait for it, not for a fixed time.
    const QRegularExpression line(QStringLiteral(R"(e-mail code for new\.user@example\.test is (\d{6}))"));
    process.setReadChannel(QProcess::StandardError);
    QByteArray log;
    QRegularExpressionMatch match;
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
    for (const QString &port : {QStringLiteral("70000"), QStringLiteral("x"), QStringLiteral("-1")}) {
        QProcess process;
        process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), {QStringLiteral("--port"), port});
        ASSERT_TRUE(process.waitForFinished(startWaitMs));
        EXPECT_EQ(process.exitCode(), 2) << port.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

} // namespace
