// Outgoing audio on fake sockets: direct sending, the catch-up queue with its cap, and the
// paced replay.
#include "RealtimeTestSupport.h"

#include "realtime/RealtimeAudioFrameCodec.h"
#include "support/RunCoro.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace RealtimeTest;

// What went out on a socket, as "audio:<sequence>" and "<control type>", in order.
std::vector<QString> wire(const FakeRealtimeSocket *socket)
{
    std::vector<QString> items;
    for (const FakeRealtimeSocket::Sent &sent : socket->sent()) {
        if (sent.message.kind == RealtimeSocketMessage::Kind::binary) {
            const auto frame = RealtimeAudioFrameCodec::decode(sent.message.data);
            items.push_back(frame ? QStringLiteral("audio:%1").arg(frame->sequence) : QStringLiteral("bad frame"));
        } else {
            items.push_back(parsed(sent.message.data).value(QStringLiteral("type")).toString());
        }
    }
    return items;
}

std::vector<QString> items(std::initializer_list<const char *> texts)
{
    std::vector<QString> result;
    for (const char *text : texts)
        result.push_back(QString::fromUtf8(text));
    return result;
}

TEST(RealtimeCatchUp, BeforeTheFirstReadyAudioIsDroppedButControlMessagesGoOut)
{
    Harness h;
    h.controller.sendAudio(0, 0, chunk(0));
    h.controller.pause(); // no socket: dropped too
    FakeRealtimeSocket *socket = h.connect();
    h.controller.sendAudio(1, 100, chunk(1));
    h.controller.pause();
    h.controller.resume();
    EXPECT_EQ(wire(socket), items({"start", "pause", "resume"}));
    EXPECT_TRUE(h.controller.catchUp().empty());
    EXPECT_EQ(h.controller.catchUpAudioMs(), 0);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 0);
    EXPECT_FALSE(h.controller.lastError());

    h.ready();
    h.controller.sendAudio(2, 200, chunk(2));
    EXPECT_EQ(wire(socket), items({"start", "pause", "resume", "audio:2"}));
    const auto frame = RealtimeAudioFrameCodec::decode(socket->sentBinaries().back());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->presentationTimeMs, 200u);
    EXPECT_EQ(frame->payload, chunk(2));
}

TEST(RealtimeCatchUp, LostAudioIsQueuedAndCountedUpToTheCap)
{
    Harness h;
    h.connectReady();
    h.lose();
    h.controller.sendAudio(1, 100, chunk(1));
    ASSERT_EQ(h.controller.catchUp().size(), 1u);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 100);
    const RealtimeSessionController::PendingMessage &queued = h.controller.catchUp().front();
    EXPECT_EQ(queued.id, 1);
    EXPECT_EQ(queued.sequence, 1);
    EXPECT_EQ(queued.durationMs, 100);
    EXPECT_EQ(queued.message.kind, RealtimeSocketMessage::Kind::binary);
    EXPECT_EQ(queued.message.data, RealtimeAudioFrameCodec::encode(1, 100, chunk(1)));

    // Fill to 50 ms below the cap: 5999 frames of 100 ms and one of 50 ms.
    qint64 sequence = 2;
    for (; h.controller.catchUpAudioMs() < 599'900; ++sequence)
        h.controller.sendAudio(sequence, sequence * 100, chunk(sequence));
    h.controller.sendAudio(sequence, sequence * 100, chunk(sequence, 2400));
    ++sequence;
    EXPECT_EQ(h.controller.catchUpAudioMs(), 599'950);
    const size_t queuedFrames = h.controller.catchUp().size();

    h.controller.sendAudio(sequence, sequence * 100, chunk(sequence));
    EXPECT_EQ(h.controller.catchUp().size(), queuedFrames);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 100);
    // Control messages are never refused by the cap.
    h.controller.pause();
    EXPECT_EQ(h.controller.catchUp().size(), queuedFrames + 1);
    EXPECT_EQ(h.controller.catchUp().back().durationMs, 0);
    EXPECT_FALSE(h.controller.catchUp().back().sequence);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 599'950);
    // Exactly enough room is enough.
    h.controller.sendAudio(sequence + 1, 0, chunk(sequence + 1, 2400));
    EXPECT_EQ(h.controller.catchUpAudioMs(), 600'000);
    EXPECT_EQ(h.controller.catchUp().size(), queuedFrames + 2);
    EXPECT_EQ(h.controller.nextPendingID(), qint64(queuedFrames + 2));

    // A resuming connect keeps all of it; a fresh one starts over.
    h.connect(true);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 600'000);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 100);
    h.connect(false);
    EXPECT_TRUE(h.controller.catchUp().empty());
    EXPECT_EQ(h.controller.catchUpAudioMs(), 0);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 0);
}

TEST(RealtimeCatchUp, ReplayIsPacedAndNewAudioWaitsBehindIt)
{
    Harness h;
    h.connectReady();
    h.lose();
    h.controller.sendAudio(1, 100, chunk(1));
    h.controller.pause();
    h.controller.sendAudio(2, 200, chunk(2));
    h.controller.resume();
    h.controller.sendAudio(3, 300, chunk(3));
    FakeRealtimeSocket *socket = h.connect(true);

    std::vector<std::pair<QString, qint64>> sendTimes;
    QElapsedTimer clock;
    QObject::connect(socket, &RealtimeSocket::sendFinished, socket,
                     [&](RealtimeSocket::MessageId id, const std::optional<QString> &) {
                         sendTimes.emplace_back(wire(socket)[size_t(id - 1)], clock.elapsed());
                     });
    clock.start();
    h.ready();
    EXPECT_TRUE(h.controller.isReplaying());
    // Captured during the replay: queued behind, not sent directly.
    h.controller.sendAudio(4, 400, chunk(4));
    EXPECT_EQ(wire(socket), items({"start", "audio:1"}));
    ASSERT_TRUE(waitUntil([&] { return !h.controller.isReplaying(); }, waitMs));
    EXPECT_TRUE(h.controller.catchUp().empty());
    EXPECT_EQ(h.controller.catchUpAudioMs(), 0);
    EXPECT_EQ(wire(socket), items({"start", "audio:1", "pause", "audio:2", "resume", "audio:3", "audio:4"}));

    // A quarter of each frame's duration after it, none after a control message.
    ASSERT_EQ(sendTimes.size(), 7u);
    const auto at = [&sendTimes](const char *item) {
        for (const auto &[name, ms] : sendTimes) {
            if (name == QString::fromUtf8(item))
                return ms;
        }
        return qint64(-1);
    };
    EXPECT_GE(at("pause") - at("audio:1"), 24);
    EXPECT_LT(at("audio:2") - at("pause"), 20);
    EXPECT_GE(at("audio:3") - at("audio:2"), 24);
    EXPECT_GE(at("audio:4") - at("audio:3"), 24);

    // Drained: straight to the socket again.
    h.controller.sendAudio(5, 500, chunk(5));
    EXPECT_EQ(wire(socket).back(), u"audio:5");
    EXPECT_TRUE(h.controller.catchUp().empty());
}

TEST(RealtimeCatchUp, AFailureDuringTheReplayKeepsTheHeadForTheNextOne)
{
    Harness h;
    h.controller.setCatchUpPaceDivisor(1000);
    h.sockets.setFinishSendsAutomatically(false);
    h.connectReady();
    h.lose();
    for (qint64 s = 1; s <= 4; ++s)
        h.controller.sendAudio(s, s * 100, chunk(s));
    FakeRealtimeSocket *socket = h.connect(true);
    socket->finishNextSend(); // start
    h.ready();
    ASSERT_TRUE(socket->finishNextSend()); // audio:1 went out
    ASSERT_TRUE(waitUntil([&] { return wire(socket).size() == 3; }, waitMs));
    // audio:2 is in flight when the connection fails.
    h.lose();
    EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1001});
    ASSERT_EQ(h.controller.catchUp().size(), 3u);
    EXPECT_EQ(h.controller.catchUp().front().sequence, 2);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 300);
    EXPECT_FALSE(h.controller.lastError() == std::nullopt);

    h.sockets.setFinishSendsAutomatically(true);
    FakeRealtimeSocket *next = h.connect(true);
    h.ready();
    ASSERT_TRUE(waitUntil([&] { return h.controller.catchUp().empty(); }, waitMs));
    EXPECT_EQ(wire(next), items({"start", "audio:2", "audio:3", "audio:4"}));
}

TEST(RealtimeCatchUp, DirectSendsThatFailAreReplayedFirstInsteadOfLost)
{
    Harness h;
    h.controller.setCatchUpPaceDivisor(1000);
    h.sockets.setFinishSendsAutomatically(false);
    FakeRealtimeSocket *socket = h.connectReady();
    socket->finishNextSend(); // start
    h.controller.sendAudio(1, 100, chunk(1));
    ASSERT_TRUE(socket->finishNextSend()); // audio:1 arrived
    h.controller.sendAudio(2, 200, chunk(2));
    h.controller.pause();
    h.controller.sendAudio(3, 300, chunk(3));
    // The connection ends with three messages not yet out.
    h.lose(QStringLiteral("The connection to the translation service was lost."));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("The connection to the translation service was lost."));
    h.controller.sendAudio(4, 400, chunk(4));
    EXPECT_EQ(h.controller.catchUp().size(), 4u);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 300);

    h.sockets.setFinishSendsAutomatically(true);
    FakeRealtimeSocket *next = h.connect(true);
    h.ready();
    ASSERT_TRUE(waitUntil([&] { return h.controller.catchUp().empty(); }, waitMs));
    EXPECT_EQ(wire(next), items({"start", "audio:2", "pause", "audio:3", "audio:4"}));
}

TEST(RealtimeCatchUp, AudioSentWhileTheEndIsNotYetReportedIsNotLost)
{
    // The socket knows it is gone before the controller hears of it: a frame captured in
    // between goes to a dead socket and must come back in line behind the earlier ones.
    Harness h;
    h.controller.setCatchUpPaceDivisor(1000);
    h.sockets.setFinishSendsAutomatically(false);
    FakeRealtimeSocket *socket = h.connectReady();
    socket->finishNextSend(); // start
    h.controller.sendAudio(1, 100, chunk(1));
    socket->failLater({QStringLiteral("The connection to the translation service was lost."), std::nullopt});
    h.controller.sendAudio(2, 200, chunk(2));
    EXPECT_EQ(wire(socket), items({"start", "audio:1", "audio:2"}));
    ASSERT_TRUE(waitUntil([&] { return h.controller.hasLostConnection(); }));
    h.settle();
    h.controller.sendAudio(3, 300, chunk(3));
    ASSERT_EQ(h.controller.catchUp().size(), 3u);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 300);

    h.sockets.setFinishSendsAutomatically(true);
    FakeRealtimeSocket *next = h.connect(true);
    h.ready();
    ASSERT_TRUE(waitUntil([&] { return h.controller.catchUp().empty(); }));
    EXPECT_EQ(wire(next), items({"start", "audio:1", "audio:2", "audio:3"}));
}

TEST(RealtimeCatchUp, AMissedPongIsALossAndWhatNoPongConfirmedIsReplayed)
{
    // Behind a half-open connection every send "succeeds": only the heartbeat notices, and
    // nothing a pong has not confirmed may count as delivered.
    Harness h;
    h.controller.setCatchUpPaceDivisor(1000);
    h.controller.setHeartbeatInterval(std::chrono::milliseconds(30));
    FakeRealtimeSocket *socket = h.connectReady();
    socket->setAnswerPingsAutomatically(true);
    int pongs = 0;
    QObject::connect(socket, &RealtimeSocket::pingFinished, socket,
                     [&pongs](RealtimeSocket::MessageId, const std::optional<QString> &error) { pongs += !error; });
    h.controller.sendAudio(1, 100, chunk(1));
    h.controller.pause();
    h.controller.sendAudio(2, 200, chunk(2));
    // A ping sent after them was answered: they arrived.
    ASSERT_TRUE(waitUntil([&] { return pongs > 0; }));

    // The peer goes quiet.
    socket->setAnswerPingsAutomatically(false);
    h.controller.sendAudio(3, 300, chunk(3));
    h.controller.resume();
    h.controller.sendAudio(4, 400, chunk(4));
    ASSERT_TRUE(waitUntil([&] { return !socket->cancelCodes().isEmpty(); }))
        << "a ping without a pong within the heartbeat interval must give the socket up";
    EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1001});
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("The translation service stopped answering."));
    // Captured before the socket reports its end: still sent there, and it fails with it.
    h.controller.sendAudio(5, 500, chunk(5));
    h.lose(QStringLiteral("The connection to the translation service was closed."));
    EXPECT_TRUE(h.controller.connectionState().is(RealtimeConnectionState::Case::lost));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("The translation service stopped answering."));
    h.controller.sendAudio(6, 600, chunk(6));
    EXPECT_EQ(h.controller.catchUpAudioMs(), 400);

    // Replayed in the order produced, the confirmed audio not again and nothing twice.
    FakeRealtimeSocket *next = h.connect(true);
    h.ready();
    ASSERT_TRUE(waitUntil([&] { return h.controller.catchUp().empty(); }));
    EXPECT_EQ(wire(next), items({"start", "audio:3", "resume", "audio:4", "audio:5", "audio:6"}));
}

TEST(RealtimeCatchUp, ADirectAudioFailureCancelsTheSocket)
{
    Harness h;
    h.sockets.setFinishSendsAutomatically(false);
    FakeRealtimeSocket *socket = h.connectReady();
    socket->finishNextSend();
    h.controller.sendAudio(1, 100, chunk(1));
    socket->finishNextSend(QStringLiteral("Broken pipe"));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Broken pipe"));
    EXPECT_EQ(socket->cancelCodes(), QList<quint16>{1001});
    // The loss the cancel leads to puts the frame back in line.
    h.lose(QStringLiteral("cancelled"));
    ASSERT_EQ(h.controller.catchUp().size(), 1u);
    EXPECT_EQ(h.controller.catchUp().front().sequence, 1);
}

TEST(RealtimeCatchUp, EncodingErrorsShowAndLeaveTheQueueAlone)
{
    Harness h;
    h.connectReady();
    h.lose();
    h.controller.sendAudio(1, 100, chunk(1));
    h.controller.sendAudio(2, 200, QByteArray());
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Audio frame payload must be non-empty, even-byte PCM16"));
    h.controller.sendAudio(-1, 300, chunk(3));
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Audio frame sequence must be a uint32"));
    EXPECT_EQ(h.controller.catchUp().size(), 1u);
    EXPECT_EQ(h.controller.catchUpAudioMs(), 100);
}

TEST(RealtimeCatchUp, StopWhileLostDiscardsTheQueueButKeepsTheDroppedCount)
{
    Harness h;
    h.connectReady();
    h.lose();
    h.controller.enqueueCatchUp(RealtimeSocketMessage::text("{}"), std::nullopt, 0);
    // Frames of 21,845 ms each: the 28th no longer fits under ten minutes.
    const QByteArray large = chunk(0, 48 * 21'845);
    for (qint64 s = 1; s <= 28; ++s)
        h.controller.sendAudio(s, s * 21'845, large);
    EXPECT_EQ(h.controller.catchUp().size(), 28u);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 21'845);
    runCoro(h.controller.stop());
    EXPECT_TRUE(h.controller.catchUp().empty());
    EXPECT_EQ(h.controller.catchUpAudioMs(), 0);
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 21'845);
    // Nothing is queued or sent after the end.
    h.controller.sendAudio(3, 300, chunk(3));
    h.controller.resume();
    EXPECT_TRUE(h.controller.catchUp().empty());
}

} // namespace
