/*
 * Maps a recording's MIME type to a file extension, with "audio" as the answer for a missing or
 * unknown type.
 */
#include "model/AudioFileExtension.h"

#include <QLatin1StringView>
#include <QStringList>

QString audioFileExtension(const std::optional<QString> &contentType)
{
    if (!contentType)
        return QStringLiteral("audio");
    const QStringList fields = contentType->toLower().split(u';', Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return QStringLiteral("audio");
    // "Audio/MP4;codecs=x" gives "audio/mp4" and so "m4a", but "audio/mp4 ;codecs=x" keeps its
    // space, matches nothing and gives "audio".
    const QString &type = fields.first(); // deliberately untrimmed
    if (type == QLatin1StringView("audio/mp4") || type == QLatin1StringView("audio/m4a")
        || type == QLatin1StringView("audio/aac"))
        return QStringLiteral("m4a");
    if (type == QLatin1StringView("audio/webm"))
        return QStringLiteral("webm");
    if (type == QLatin1StringView("audio/x-caf") || type == QLatin1StringView("audio/caf"))
        return QStringLiteral("caf");
    return QStringLiteral("audio");
}
