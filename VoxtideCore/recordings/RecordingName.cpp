#include "recordings/RecordingName.h"

namespace {

// White space and line breaks as the platform counts them, U+0085, U+2028 and U+2029
// included (QChar::isSpace knows them all).
QString trimmedRecordingName(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.sliced(start, end - start);
}

bool hasRecordingNameControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QString RecordingName::lengthMessage()
{
    return QStringLiteral("A recording name can be up to ") + QString::number(maximumLength)
           + QStringLiteral(" characters, without line breaks.");
}

std::optional<QString> validatedRecordingName(const QString &typed)
{
    QString name = trimmedRecordingName(typed);
    if (name.size() > RecordingName::maximumLength || hasRecordingNameControlCharacter(name))
        return std::nullopt;
    return name;
}
