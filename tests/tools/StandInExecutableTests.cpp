#include "tools/HttpExchange.h"
#include "support/RunCoro.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr int waitMs = 10000;

// Starts the program and reads its one announcement line; returns the origin it names.
std::optional<QUrl> startStandIn(QProcess &process, const QStringList &arguments)
{
    process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), arguments);
    if (!process.waitForStarted(waitMs))
        return std::nullopt;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(waitMs))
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
    ASSERT_TRUE(process.waitForFinished(waitMs));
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

TEST(StandInProgram, RefusesAPortThatIsNoPort)
{
    for (const QString &port : {QStringLiteral("70000"), QStringLiteral("x"), QStringLiteral("-1")}) {
        QProcess process;
        process.start(QStringLiteral(VOXTIDE_STANDIN_EXECUTABLE), {QStringLiteral("--port"), port});
        ASSERT_TRUE(process.waitForFinished(waitMs));
        EXPECT_EQ(process.exitCode(), 2) << port.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

} // namespace
