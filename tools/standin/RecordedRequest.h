#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <utility>

// One request as the stand-in received it, kept verbatim so that tests can check exactly
// what the client put on the wire.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path with query, exactly as sent (still percent-encoded)
    QList<std::pair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body; // de-chunked when the client sent it chunked

    // What a streaming route received (StandInServer::addStreamingRootRoute): the body's
    // length and SHA-256, also when the body itself was dropped and `body` is empty.
    struct StreamedBody
    {
        qint64 length = 0;
        QByteArray sha256;
    };
    std::optional<StreamedBody> streamedBody = std::nullopt;

    // The first header of that name, compared case-insensitively.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
    // The target without its query, still percent-encoded.
    [[nodiscard]] QByteArray path() const;
    // The query without the '?', still percent-encoded; empty when there is none.
    [[nodiscard]] QByteArray query() const;
    // The body read as a JSON object; empty when it is not one.
    [[nodiscard]] QJsonObject jsonObject() const;
};
