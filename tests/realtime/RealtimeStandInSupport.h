#pragma once

#include "RealtimeTestSupport.h"

#include "api/SessionAPIClient.h"
#include "realtime/RealtimeSessionError.h"
#include "standin/RealtimeRoutes.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QNetworkAccessManager>
#include <QtEndian>

namespace RealtimeTest {

// The controller on real sockets against the stand-in back end, with a signed-in account
// and the REST client that creates and resumes its sessions.
class StandInHarness
{
public:
    StandInHarness() { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    [[nodiscard]] SessionAPIClient client(std::optional<QString> accessToken = QStringLiteral("tok-1")) const
    {
        return SessionAPIClient{backend.apiBaseURL(), QStringLiteral("user-1"), std::move(accessToken),
                                HTTPSession(&manager)};
    }

    CreatedRealtimeSession createSession(QList<LanguageCode> targets = {LanguageCode::french})
    {
        return runCoro(client().createSession(LanguageCode::english, std::move(targets), AudioInputKind::microphone,
                                              AcademicSubject::biologyChemistry, true, std::nullopt, std::nullopt,
                                              false));
    }

    [[nodiscard]] RealtimeSessionConfiguration configuration(const CreatedRealtimeSession &session,
                                                             std::optional<QString> accessToken = QStringLiteral(
                                                                 "tok-1")) const
    {
        return RealtimeSessionConfiguration{session.sessionId, session.wsTicket, backend.apiBaseURL(),
                                            session.acceptedTargetLanguages, std::move(accessToken), std::nullopt};
    }

    RealtimeSessionRecord record(const QString &sessionId) const
    {
        RealtimeSessionRecord r;
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { r = state.realtime.sessions.value(sessionId); });
        return r;
    }

    void onEndpoint(const std::function<void(RealtimeEndpoint &, StandInState &)> &work) const
    {
        backend.onServerThread(
            [&](StandInServer &server, StandInState &state) { work(*RealtimeEndpoint::of(server), state); });
    }

    StandInBackend backend;
    mutable QNetworkAccessManager manager;
    RealtimeSessionController controller;
};

// 100 ms of audio: a loud square wave every other second, else near silence, with bytes
// that differ from frame to frame.
inline QByteArray speechFrame(qint64 sequence)
{
    QByteArray pcm(4800, Qt::Uninitialized);
    const bool loud = (sequence / 10) % 2 == 0;
    for (int i = 0; i < 2400; ++i) {
        const qint16 level = loud ? ((i / 12) % 2 ? 6000 : -6000) : 0;
        qToLittleEndian<qint16>(qint16(level + (sequence + i) % 7), pcm.data() + 2 * i);
    }
    return pcm;
}

// Hands speech frames to the controller in capture order and keeps what it handed over,
// for comparing with what the stand-in received.
struct SpeechFeed
{
    explicit SpeechFeed(RealtimeSessionController &c)
        : controller(c)
    {
    }

    RealtimeSessionController &controller;
    std::vector<QByteArray> sent;
    qint64 sequence = 0; // of the next frame

    void operator()(int frames)
    {
        for (int i = 0; i < frames; ++i, ++sequence) {
            sent.push_back(speechFrame(sequence));
            controller.sendAudio(sequence, sequence * 100, sent.back());
        }
    }
};

// The stand-in's digest of PCM bytes, for comparing the audio itself.
inline quint64 digestOf(const std::vector<QByteArray> &frames)
{
    RealtimeSessionRecord digest;
    for (const QByteArray &pcm : frames)
        digest.addPcm(pcm);
    return digest.pcmDigest;
}

} // namespace RealtimeTest
