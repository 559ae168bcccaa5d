#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QList>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

class StandInServer;
struct StandInState;

// The stand-in back end with every route installed, serving on 127.0.0.1 from a thread of
// its own, so that a test may block or run its own event loops while the server answers.
//
// Thread contract: create, use and destroy it on the test thread. Every method hands its
// work to the server thread with a blocking queued call and returns once it is done, so
// what a method changes is in force for the next request. Never call it from the server
// thread itself (from a route handler, for example): that call would wait on itself.
class StandInBackend final
{
public:
    StandInBackend();
    ~StandInBackend();
    StandInBackend(const StandInBackend &) = delete;
    StandInBackend &operator=(const StandInBackend &) = delete;

    // origin() + "/api"
    [[nodiscard]] QUrl apiBaseURL() const;
    // "http://127.0.0.1:PORT"
    [[nodiscard]] QUrl origin() const;

    // `path` is the full path with the prefix, e.g. "/api/v1/sessions/s1".
    void queueAnswer(QByteArray method, QByteArray path, StandInAnswer answer);
    [[nodiscard]] QList<RecordedRequest> requests() const;
    // The requests of `method` to exactly `path`, in the order they came.
    [[nodiscard]] QList<RecordedRequest> requests(const QByteArray &method, const QByteArray &path) const;
    void clearRequests();

    // Makes `token` a bearer token of the account `subject`; returns it. Without a token,
    // one is issued.
    QString acceptToken(const QString &subject, QString token = {});

    // Runs `work` on the server thread, for seeding or inspecting the state, or for adding
    // routes and handlers a single test needs.
    void onServerThread(const std::function<void(StandInServer &, StandInState &)> &work) const;

private:
    QThread m_thread;
    std::unique_ptr<StandInState> m_state;
    StandInServer *m_server = nullptr; // lives on m_thread, deleted there when it finishes
    QUrl m_origin;
};
