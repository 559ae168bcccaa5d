#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Holds answers back until a test releases them, to put an answer after something else
// without timing it. Used on the server's thread only.
class StandInHold final
{
public:
    void release();
    [[nodiscard]] bool isReleased() const { return m_released; }
    // Runs `deliver` at the release, or at once when released already.
    void whenReleased(std::function<void()> deliver);

private:
    bool m_released = false;
    std::vector<std::function<void()>> m_waiting;
};

// What the stand-in sends back for one request. The connection adds "Content-Length"
// (and "Connection" where needed) itself, so handlers never set framing headers.
struct StandInAnswer
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Held back this long before it is written; later requests on the same connection
    // wait behind it, as HTTP/1.1 keeps answers in request order.
    std::chrono::milliseconds delay{0};
    // Close the socket without answering (after the delay, if any). Qt's network access
    // manager resends a request whose connection closed before the answer, whatever the
    // method, so a test that wants the client to see the drop queues it several times.
    bool dropConnection = false;
    // When set, the body goes out this many bytes at a time, one piece each `pieceInterval`,
    // after the head, which goes at once; as a slow link would bring it. Later requests on
    // the connection wait behind it.
    qsizetype pieceBytes = 0;
    std::chrono::milliseconds pieceInterval{0};
    // The body length "Content-Length" announces, when not the body's own: a server that
    // promised more than it sends stays silent after the body with the connection open,
    // and the client waits for the rest (or gives up).
    std::optional<qint64> announcedLength = std::nullopt;
    // When set, the answer, computed when the request came, is written once the hold is
    // released (then after the delay, if any).
    std::shared_ptr<StandInHold> hold = nullptr;

    [[nodiscard]] static StandInAnswer json(int status, QByteArray body);
    [[nodiscard]] static StandInAnswer empty(int status);
    [[nodiscard]] static StandInAnswer redirect(int status, QUrl location);
};
