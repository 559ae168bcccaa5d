#include "api/ClientIdentity.h"
#include "api/ClientUpdateGate.h"
#include "model/URLPolicy.h"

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
        // The update page is opened for the user: web addresses only.
        {426, R"({"code":"client_update_required","message":"m","updateUrl":"file:///etc/passwd"})"},
        {426, R"j({"code":"client_update_required","message":"m","updateUrl":"javascript:alert(1)"})j"},
        {426, R"({"code":"client_update_required","message":"m","updateUrl":"http://updates.example.test/get"})"},
    };
    for (const Case &c : refused)
        EXPECT_EQ(ClientUpdateRequired::fromResponse(c.status, c.body), std::nullopt) << c.status << ' ' << c.body.constData();
}

TEST(URLPolicy, WebAddressesOnlyAndPlainHttpOnlyOnThisMachine)
{
    struct Case
    {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.test/update", true},  {"HTTPS://example.test", true},
        {"http://127.0.0.1:8080/u", true},      {"http://localhost/u", true},
        {"http://[::1]:9/u", true},             {"http://example.test/u", false},
        {"http://10.0.0.1/u", false},           {"ftp://example.test/u", false},
        {"file:///tmp/x", false},               {"javascript:alert(1)", false},
        {"voxtide://recording/x", false},       {"https://user:pw@example.test/", false},
        {"https:///nohost", false},             {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(URLPolicy::isAllowedRemoteURL(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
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

// What the test programs do before each test, so that one test's demand never reaches the
// next: the gate is as a new process finds it, even for a demand still on its way.
TEST(ClientUpdateGate, AResetForgetsTheDemandAndDropsOneStillQueued)
{
    ClientUpdateGate gate;
    QSignalSpy changed(&gate, &ClientUpdateGate::requiredChanged);
    gate.report(426, demandBody("first"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(gate.required().has_value());

    gate.report(426, demandBody("queued before the reset"));
    gate.reset();
    EXPECT_EQ(gate.required(), std::nullopt);
    EXPECT_EQ(changed.count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.required(), std::nullopt);
    EXPECT_EQ(changed.count(), 2);

    gate.report(426, demandBody("after the reset"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(gate.required().has_value());
    EXPECT_EQ(gate.required()->message, QStringLiteral("after the reset"));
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
