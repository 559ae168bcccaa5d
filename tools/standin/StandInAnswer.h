#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <utility>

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
    // Close the socket without answering (after the delay, if any). A client may resend an
    // idempotent request on a fresh connection after this, so tests of dropped connections
    // either use a non-idempotent method or queue the drop for every attempt.
    bool dropConnection = false;

    [[nodiscard]] static StandInAnswer json(int status, QByteArray body);
    [[nodiscard]] static StandInAnswer empty(int status);
    [[nodiscard]] static StandInAnswer redirect(int status, QUrl location);
};
