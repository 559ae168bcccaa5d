#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

// The frames one connection delivered.
struct RealtimeConnectionRecord
{
    std::optional<quint32> firstSequence;
    std::optional<quint32> lastSequence;
    qint64 frames = 0;
    // Frames whose sequence did not follow the one before on this connection.
    int sequenceBreaks = 0;
    bool droppedByTest = false;
};

// What the realtime endpoint saw of one live session, over all of its connections.
struct RealtimeSessionRecord
{
    std::vector<RealtimeConnectionRecord> connections; // in the order they were accepted
    int startMessages = 0;
    // Every text message after the start, as received ("select_target", "pause", ...).
    QList<QJsonObject> controlMessages;
    // Of every accepted frame, in arrival order.
    std::vector<quint32> sequences;
    qint64 frames = 0;
    qint64 samples = 0;
    // FNV-1a (64-bit) over the PCM bytes of every accepted frame, in arrival order, so that
    // a test can compare the audio itself with what it sent.
    quint64 pcmDigest = 14695981039346656037ull;
    // Frames whose sequence did not follow the previous frame of the session, whichever
    // connection brought it.
    int sessionSequenceBreaks = 0;
    // Messages refused, and why.
    QStringList problems;
    std::optional<QString> selectedTarget;
    bool paused = false;
    // Events sent, by type, for tests that look at the conversation.
    QStringList eventTypes;

    void addPcm(QByteArrayView pcm)
    {
        for (const char byte : pcm) {
            pcmDigest ^= quint8(byte);
            pcmDigest *= 1099511628211ull;
        }
    }
};

// The realtime websocket endpoint's world: the sessions' records and the knobs tests turn.
// Lives on the server's thread, like every route.
struct RealtimeState
{
    // How long "session.ready" waits after the start message.
    std::chrono::milliseconds readyDelay{0};
    // When false, a "close" message gets no answer and the client's close wait runs out.
    bool answerClose = true;
    // HTTP statuses the next upgrade requests are refused with, first in first out, before
    // any other check.
    std::deque<int> upgradeRefusals;
    // Per session: the connection is dropped once this many more frames have arrived on it;
    // the entry goes when it fires.
    QHash<QString, int> dropAfterFrames;
    // Samples whose magnitude reaches this count as speech.
    int speechLevel = 500;

    // By session identifier.
    QHash<QString, RealtimeSessionRecord> sessions;
};
