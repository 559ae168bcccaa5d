// The live session's hot paths.
//
// Dispatch: one transcript delta reaching the controller while it already holds 1,000 or
// 12,000 segments (source and translated together, as after a long lecture). Three cases:
//   DispatchUpdateNewest: a delta for the newest segment (the usual case), handed to
//     handle() as a decoded event;
//   DispatchTextUpdateNewest: the same from the socket's text message, decoding included;
//   DispatchUpdateOlder: a delta for a segment 500 places from the end;
//   DispatchNewSegment: the first delta of a new segment (the list grows by one each time;
//     a fresh list is built, untimed, every 1,000 events so the size stays near its mark;
//     a fixed 20,000 events per run, since the untimed rebuilds dominate the wall time).
// The figure to compare is the time per event at 1,000 against 12,000 segments.
//
// Frames: encoding and decoding one 100 ms frame (4,800 PCM bytes), and encoding plus the
// websocket's masked framing that the socket adds before it leaves; items/s is frames/s.
#include "realtime/FakeRealtimeSocket.h"
#include "realtime/RealtimeAudioFrameCodec.h"
#include "realtime/RealtimeSessionController.h"
#include "realtime/WebSocketProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QJsonObject delta(const QString &type, const QString &id, const QString &text, qint64 startMs,
                  std::optional<const char *> language = std::nullopt)
{
    QJsonObject json{{QStringLiteral("type"), type},
                     {QStringLiteral("segmentId"), id},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("startMs"), startMs},
                     {QStringLiteral("endMs"), startMs + 900}};
    if (language)
        json.insert(QStringLiteral("language"), QString::fromUtf8(*language));
    return json;
}

// A controller on a fake socket holding `segments` segments: a source segment and its French
// translation for every second of the lecture.
struct Session
{
    explicit Session(int segments)
        : controller(sockets.factory())
    {
        controller.connect(RealtimeSessionConfiguration{QStringLiteral("s"), QStringLiteral("t"),
                                                        QUrl(QStringLiteral("https://api.example.com")),
                                                        {LanguageCode::french}, QStringLiteral("token"), std::nullopt},
                           false);
        for (int i = 0; i < segments / 2; ++i) {
            const qint64 start = qint64(i) * 1000;
            controller.handle(RealtimeEvent::fromJson(delta(QStringLiteral("source.transcript.final"),
                                                            QStringLiteral("seg-%1").arg(i),
                                                            QStringLiteral("words of segment %1").arg(i), start)));
            controller.handle(RealtimeEvent::fromJson(
                delta(QStringLiteral("translation.transcript.final"), QStringLiteral("seg-%1-fr").arg(i),
                      QStringLiteral("mots du segment %1").arg(i), start, "fr")));
        }
        next = segments / 2;
    }

    FakeRealtimeSocketFactory sockets;
    RealtimeSessionController controller;
    int next = 0;
};

void DispatchUpdateNewest(benchmark::State &state)
{
    Session session(int(state.range(0)));
    // A partial segment that keeps growing, as the service streams it.
    const QString id = QStringLiteral("seg-%1").arg(session.next);
    const qint64 start = qint64(session.next) * 1000;
    const RealtimeEvent events[2] = {
        RealtimeEvent::fromJson(
            delta(QStringLiteral("source.transcript.delta"), id, QStringLiteral("the cell"), start)),
        RealtimeEvent::fromJson(
            delta(QStringLiteral("source.transcript.delta"), id, QStringLiteral("the cell divides"), start)),
    };
    int i = 0;
    for (auto _ : state)
        session.controller.handle(events[i++ & 1]);
    benchmark::DoNotOptimize(session.controller.transcriptSegments().size());
    state.counters["segments"] = double(session.controller.transcriptSegments().size());
}

void DispatchTextUpdateNewest(benchmark::State &state)
{
    Session session(int(state.range(0)));
    session.controller.handle(
        RealtimeEvent::fromJson(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.ready")}}));
    const QString id = QStringLiteral("seg-%1").arg(session.next);
    const qint64 start = qint64(session.next) * 1000;
    const QByteArray messages[2] = {
        QJsonDocument(delta(QStringLiteral("source.transcript.delta"), id, QStringLiteral("the cell"), start, "en"))
            .toJson(QJsonDocument::Compact),
        QJsonDocument(
            delta(QStringLiteral("source.transcript.delta"), id, QStringLiteral("the cell divides"), start, "en"))
            .toJson(QJsonDocument::Compact),
    };
    FakeRealtimeSocket *socket = session.sockets.last();
    int i = 0;
    for (auto _ : state)
        socket->receiveText(messages[i++ & 1]);
    state.counters["segments"] = double(session.controller.transcriptSegments().size());
}

void DispatchUpdateOlder(benchmark::State &state)
{
    Session session(int(state.range(0)));
    const int older = session.next - 250; // 500 segments from the end: source and translation
    const QString id = QStringLiteral("seg-%1-fr").arg(older);
    const qint64 start = qint64(older) * 1000;
    const RealtimeEvent events[2] = {
        RealtimeEvent::fromJson(delta(QStringLiteral("translation.transcript.final"), id,
                                      QStringLiteral("mots corrigés"), start, "fr")),
        RealtimeEvent::fromJson(delta(QStringLiteral("translation.transcript.final"), id,
                                      QStringLiteral("mots corrigés encore"), start, "fr")),
    };
    int i = 0;
    for (auto _ : state)
        session.controller.handle(events[i++ & 1]);
    state.counters["segments"] = double(session.controller.transcriptSegments().size());
}

void DispatchNewSegment(benchmark::State &state)
{
    constexpr int batch = 1000;
    std::unique_ptr<Session> session;
    std::vector<RealtimeEvent> events;
    int used = batch;
    for (auto _ : state) {
        if (used == batch) {
            state.PauseTiming();
            session = std::make_unique<Session>(int(state.range(0)));
            events.clear();
            for (int i = 0; i < batch; ++i) {
                const int n = session->next + i;
                events.push_back(RealtimeEvent::fromJson(delta(QStringLiteral("source.transcript.delta"),
                                                               QStringLiteral("seg-%1").arg(n),
                                                               QStringLiteral("first words"), qint64(n) * 1000)));
            }
            used = 0;
            state.ResumeTiming();
        }
        session->controller.handle(events[size_t(used++)]);
    }
}

void FrameEncodeDecode(benchmark::State &state)
{
    const QByteArray pcm(4800, '\x11');
    qint64 sequence = 0;
    for (auto _ : state) {
        const QByteArray frame = RealtimeAudioFrameCodec::encode(sequence, sequence * 100, pcm);
        const auto decoded = RealtimeAudioFrameCodec::decode(frame);
        benchmark::DoNotOptimize(decoded);
        ++sequence;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * pcm.size());
}

void FrameEncodeAndMask(benchmark::State &state)
{
    const QByteArray pcm(4800, '\x11');
    qint64 sequence = 0;
    for (auto _ : state) {
        const QByteArray frame = RealtimeAudioFrameCodec::encode(sequence, sequence * 100, pcm);
        const QByteArray wire =
            WebSocketProtocol::clientFrame(WebSocketProtocol::Opcode::binary, frame, quint32(sequence * 2654435761u));
        benchmark::DoNotOptimize(wire);
        ++sequence;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(DispatchUpdateNewest)->Arg(1000)->Arg(12000);
BENCHMARK(DispatchTextUpdateNewest)->Arg(1000)->Arg(12000);
BENCHMARK(DispatchUpdateOlder)->Arg(1000)->Arg(12000);
BENCHMARK(DispatchNewSegment)->Arg(1000)->Arg(12000)->Iterations(20000);
BENCHMARK(FrameEncodeDecode);
BENCHMARK(FrameEncodeAndMask);
