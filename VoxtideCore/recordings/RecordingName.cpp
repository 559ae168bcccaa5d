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

} // namespace

bool containsControlCharacter(const QString &text)
{
    // Every unit of a surrogate pair is above U+D7FF, so the UTF-16 units answer for the
    // scalars.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

QString RecordingName::lengthMessage()
{
    return QStringLiteral("A recording name can be up to ") + QString::number(maximumLength)
           + QStringLiteral(" characters, without line breaks.");
}

std::optional<QString> validatedRecordingName(const QString &typed)
{
    QString name = trimmedRecordingName(typed);
    if (name.size() > RecordingName::maximumLength || containsControlCharacter(name))
        return std::nullopt;
    return name;
}
