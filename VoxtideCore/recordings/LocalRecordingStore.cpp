#include "recordings/LocalRecordingStore.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

namespace {

bool isSafeFileNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'-';
}

} // namespace

QString LocalRecordingStore::recordingsFolder()
{
    const QString applicationData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(applicationData).filePath(QStringLiteral("Voxtide/recordings"));
}

QString LocalRecordingStore::fileStem(const QString &recordingID)
{
    // A character made of several code units (an accented letter written as two,
    // an emoji) still becomes a single "_".
    QString stem;
    stem.reserve(recordingID.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, recordingID);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        if (end - start == 1 && isSafeFileNameCharacter(recordingID[start]))
            stem.append(recordingID[start]);
        else
            stem.append(u'_');
        start = end;
    }
    return stem.isEmpty() ? QStringLiteral("recording") : stem;
}

QString LocalRecordingStore::audioFileExtension(const std::optional<QString> &contentType)
{
    if (!contentType)
        return QStringLiteral("audio");
    const QStringList fields = contentType->toLower().split(u';', Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return QStringLiteral("audio");
    const QString &type = fields.first(); // deliberately untrimmed
    if (type == QLatin1StringView("audio/mp4") || type == QLatin1StringView("audio/m4a"))
        return QStringLiteral("m4a");
    if (type == QLatin1StringView("audio/webm"))
        return QStringLiteral("webm");
    if (type == QLatin1StringView("audio/x-caf") || type == QLatin1StringView("audio/caf"))
        return QStringLiteral("caf");
    return QStringLiteral("audio");
}

QUrl LocalRecordingStore::audioFileURL(const QString &recordingID, const std::optional<QString> &contentType)
{
    const QString name = fileStem(recordingID) + u'.' + audioFileExtension(contentType);
    return QUrl::fromLocalFile(QDir(recordingsFolder()).filePath(name));
}
