#pragma once

#include "standin/ChunkedBodyDecoder.h"
#include "standin/HttpRequestHead.h"
#include "standin/StandInAnswer.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class QTcpSocket;
class StandInServer;

// One accepted connection: reads requests off the socket one at a time, asks the server
// for each answer and writes the answers back in order. Lives on the server's thread and
// owns its socket until it closes or an upgrade handler takes it.
class StandInConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInConnection)

public:
    StandInConnection(QTcpSocket *socket, StandInServer *server);

private:
    enum class Stage { head, contentBody, chunkedBody, answering, closing };

    void attachSocket();
    void detachSocket();
    void processInput();
    // Each returns true when it made progress and the loop should run again.
    bool readHead();
    bool readContentBody();
    bool readChunkedBody();
    void finishRequest();
    void send(const StandInAnswer &answer);
    // Writes `rest` a piece at a time, then finishes the answer, unless it is to stay
    // silent after it (an answer that promised more than its body).
    void writePaced(QByteArray rest, qsizetype pieceBytes, std::chrono::milliseconds interval, bool keepAlive,
                    bool silentAfter);
    // After an answer: closes the connection, or reads the next request on it.
    void finishAnswer(bool keepAlive);
    void refuse(const char *problem);
    void closeWhenWritten();
    void shutDownWhenWritten();

    QTcpSocket *m_socket;
    StandInServer *m_server;
    Stage m_stage = Stage::head;
    std::optional<HttpRequestHead> m_head;
    QByteArray m_body;
    qsizetype m_bodyReceived = 0; // of a Content-Length body, kept or not
    // A streaming route's body is hashed as it arrives and kept only when small enough.
    bool m_streaming = false;
    bool m_keepStreamed = true;
    QCryptographicHash m_streamHash{QCryptographicHash::Sha256};
    ChunkedBodyDecoder m_chunked;
    bool m_processing = false;
    bool m_writeShutDown = false;
};
