#include "api/ClientIdentity.h"
#include "api/ClientUpdateGate.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray demandBody(const char *message = "Update Voxtide to keep translating.",
                      const char *url = "https://example.test/update")
{
    return QStringLiteral(R"({"code":"client_update_required","message":"%1","updateUrl":"%2","extra":true})")
        .arg(QString::fromUtf8(message), QString::fromUtf8(url))
        .toUtf8();
}

TEST(ClientUpdateRequired, RecognisesOnlyAWellFormedDemandWith426)
{
    const auto demand = ClientUpdateRequired::fromResponse(426, demandBody());
    ASSERT_TRUE(demand.has_value());
    EXPECT_EQ(demand->message, QStringLiteral("Update Voxtide to keep translating."));
    EXPECT_EQ(demand->updateUrl, QUrl(QStringLiteral("https://example.test/update")));

    // Blanks are a message; no trimming.
    EXPECT_TRUE(ClientUpdateRequired::fromResponse(426, demandBody("   ")).has_value());

    struct Case
    {
        int status;
        QByteArray body;
    };
    const Case refused[] = {
        {403, demandBody()},
        {400, demandBody()},
        {426, demandBody("")},
        {426, R"({"code":"client_update_required","message":"m"})"},
        {426, R"({"code":"other","message":"m","updateUrl":"https://example.test"})"},
        {426, R"({"code":"client_update_required","message":"m","updateUrl":""})"},
        {426, R"({"code":"client_update_required","message":"m","updateUrl":"http://exa mple"})"},
        {426, R"({"code":"client_update_required","message":7,"updateUrl":"https://example.test"})"},
        {426, "Upgrade Required"},
    };
    for (const Case &c : refused)
        EXPECT_EQ(ClientUpdateRequired::fromResponse(c.status, c.body), std::nullopt) << c.status << ' ' << c.body.constData();
}

TEST(ClientUpdateGate, PublishesOnItsThreadAndKeepsTheFirstDemand)
{
    ClientUpdateGate gate;
    QSignalSpy changed(&gate, &ClientUpdateGate::requiredChanged);

    gate.report(426, demandBody("first"));
    // Publication is queued, never done inside report().
    EXPECT_EQ(gate.required(), std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gate.required().has_value());
    EXPECT_EQ(gate.required()->message, QStringLiteral("first"));

    gate.report(426, demandBody("second", "https://example.test/other"));
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.required()->message, QStringLiteral("first"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ClientUpdateGate, ReportsFromAnotherThreadArriveOnTheGateThread)
{
    ClientUpdateGate gate;
    QThread *publishedOn = nullptr;
    QObject::connect(&gate, &ClientUpdateGate::requiredChanged, &gate, [&] { publishedOn = QThread::currentThread(); });

    std::unique_ptr<QThread> worker(QThread::create([&gate] {
        gate.report(403, demandBody());
        gate.report(426, demandBody());
    }));
    worker->start();
    worker->wait();
    QCoreApplication::processEvents();

    EXPECT_EQ(publishedOn, QThread::currentThread());
    EXPECT_TRUE(gate.required().has_value());
}

TEST(ClientIdentity, NamesTheBuildOnEveryRequest)
{
    EXPECT_EQ(ClientIdentity::clientName(AppDistribution::direct), QStringLiteral("mac-direct"));
    EXPECT_EQ(ClientIdentity::clientName(AppDistribution::appStore), QStringLiteral("mac-store"));

    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(ClientIdentity::clientVersion(), QStringLiteral("0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    QNetworkRequest request;
    request.setRawHeader("X-Client", "stale");
    ClientIdentity::apply(request, AppDistribution::appStore);
    EXPECT_EQ(request.rawHeader("X-Client"), QByteArray("mac-store"));
    EXPECT_EQ(request.rawHeader("X-Client-Version"), QByteArray("2.3.1"));
    QCoreApplication::setApplicationVersion(saved);
}

} // namespace
