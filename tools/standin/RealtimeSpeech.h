#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Turns the audio of one live session into what a translation service would say about it:
// a segment for each second of speech (or less, when silence ends it), with a delta every
// half second, translations into every accepted target, a summary every third segment and
// an outline every fifth. Deterministic: the same audio gives the same events.
class RealtimeSpeech final
{
public:
    RealtimeSpeech(QString sessionId, QString sourceLanguage, QStringList targetLanguages, int speechLevel);

    // The events one frame of audio leads to, in the order to send them.
    [[nodiscard]] QList<QJsonObject> take(quint64 presentationTimeMs, QByteArrayView pcm);

private:
    void closeSegment(QList<QJsonObject> &events);
    void transcript(QList<QJsonObject> &events, bool final) const;
    [[nodiscard]] QString words() const;

    QString m_sessionId;
    QString m_sourceLanguage;
    QStringList m_targetLanguages;
    int m_speechLevel;

    struct Segment
    {
        int number = 0;
        qint64 startMs = 0;
        qint64 endMs = 0;
        qint64 spokenMs = 0;
        qint64 spokenAtLastDelta = 0;
    };
    std::optional<Segment> m_segment;
    int m_segmentsDone = 0;
    int m_outlineBatches = 0;
    QList<QPair<QString, qint64>> m_outlinePoints; // first words and start of each segment
};
