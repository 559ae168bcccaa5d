#pragma once

// A lecture as the realtime service sends it: a caption every 1.2 s, each an English
// source segment and its Spanish translation, as the socket's text messages. The
// benchmarks of a live session feed these to a fake realtime socket.

#include <QByteArray>
#include <QString>

#include <vector>

inline constexpr qint64 lectureCaptionSpacingMs = 1200;

inline QByteArray lectureMessage(const char *type, const QString &id, const char *language, const QString &text,
                                 qint64 startMs, bool final)
{
    QByteArray json = QByteArray(R"({"type":")") + type + R"(","language":")" + language + R"(","segmentId":")"
                      + id.toUtf8() + R"(","text":")" + text.toUtf8() + R"(","startMs":)" + QByteArray::number(startMs);
    if (final)
        json += R"(,"endMs":)" + QByteArray::number(startMs + lectureCaptionSpacingMs - 100);
    return json + '}';
}

// The six messages of caption `n`, in the order the service sends them.
inline std::vector<QByteArray> lectureCaptionMessages(int n)
{
    const QString source = QStringLiteral("seg-%1").arg(n);
    // As the service names a translation: its source segment, ":translation:", the language.
    const QString translation = source + QStringLiteral(":translation:es");
    const qint64 start = qint64(n) * lectureCaptionSpacingMs;
    const QString words = QStringLiteral("caption %1 of the lecture, about as long as one spoken sentence").arg(n);
    return {
        lectureMessage("source.transcript.delta", source, "en", QStringLiteral("caption %1").arg(n), start, false),
        lectureMessage("source.transcript.delta", source, "en", words.left(30), start, false),
        lectureMessage("source.transcript.delta", source, "en", words.left(50), start, false),
        lectureMessage("source.transcript.final", source, "en", words + u'.', start, true),
        lectureMessage("translation.transcript.delta", translation, "es", QStringLiteral("subtítulo %1").arg(n), start,
                       false),
        lectureMessage("translation.transcript.final", translation, "es",
                       QStringLiteral("subtítulo %1 de la clase, tan largo como una frase hablada.").arg(n), start, true),
    };
}
