#pragma once

#include "model/RealtimeEvent.h"
#include "realtime/FakeRealtimeSocket.h"
#include "realtime/RealtimeSessionController.h"
#include "support/PendingEvents.h"
#include "support/TestStrings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

namespace RealtimeTest {

inline constexpr int waitMs = 5000;

// Runs a real event loop until `condition` holds (checked every few milliseconds) or the
// time is up. QTest::qWaitFor sleeps between short bursts of event processing, which
// slows a socket conversation that needs one turn of the loop per message to a crawl.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = waitMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition()) {
            met = true;
            loop.quit();
        } else if (clock.elapsed() >= timeoutMs) {
            loop.quit();
        }
    });
    check.start(2);
    loop.exec();
    return met;
}

inline RealtimeEvent event(const QJsonObject &json)
{
    return RealtimeEvent::fromJson(json);
}

inline QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

inline QJsonObject parsed(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A controller on fake sockets and a clock the test moves by hand.
class Harness
{
public:
    Harness()
        : controller(sockets.factory(), [this] { return now; })
    {
    }

    RealtimeSessionConfiguration configuration(QList<LanguageCode> targets = {LanguageCode::french,
                                                                              LanguageCode::german}) const
    {
        return RealtimeSessionConfiguration{QStringLiteral("session-1"), QStringLiteral("ticket-1"),
                                            QUrl(QStringLiteral("https://api.example.com/base")), std::move(targets),
                                            QStringLiteral("token"), std::nullopt};
    }

    FakeRealtimeSocket *connect(bool resuming = false)
    {
        controller.connect(configuration(), resuming);
        return sockets.last();
    }

    FakeRealtimeSocket *socket() const { return sockets.last(); }

    void receive(const QJsonObject &json) const { socket()->receiveText(compact(json)); }
    void ready() const { receive(QJsonObject{{QStringLiteral("type"), QStringLiteral("session.ready")}}); }

    FakeRealtimeSocket *connectReady(bool resuming = false)
    {
        FakeRealtimeSocket *s = connect(resuming);
        ready();
        return s;
    }

    // Fails the current socket as a network loss would.
    void lose(const QString &description = QStringLiteral("The network connection was lost.")) const
    {
        socket()->fail(RealtimeSocketFailure{description, std::nullopt});
    }

    // Lets queued completions and due timers run.
    static void settle() { processPendingEvents(); }

    FakeRealtimeSocketFactory sockets;
    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    RealtimeSessionController controller;
};

// A stop started without waiting for it; `done` must outlive it.
inline QCoro::Task<void> stopAndMark(RealtimeSessionController *controller, bool *done)
{
    co_await controller->stop();
    *done = true;
}

// A 100 ms chunk of audio whose bytes name its sequence.
inline QByteArray chunk(qint64 sequence, qsizetype bytes = 4800)
{
    QByteArray pcm(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        pcm[i] = char((sequence * 31 + i) & 0xFF);
    return pcm;
}

} // namespace RealtimeTest
