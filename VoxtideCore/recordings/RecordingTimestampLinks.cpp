#include "recordings/RecordingTimestampLinks.h"

#include <QChar>

#include <algorithm>

namespace {

bool isStampLineBreak(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar(0x0085) || ch == QChar::LineSeparator ||
           ch == QChar::ParagraphSeparator;
}

// Start of the line that holds `position`.
qsizetype stampLineStart(QStringView text, qsizetype position)
{
    qsizetype start = std::min(position, text.size());
    while (start > 0 && !isStampLineBreak(text.at(start - 1)))
        --start;
    return start;
}

// Optional white space, "[", two or more digits, ":", two digits, "]".
bool beginsWithBracketedTime(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    if (i >= line.size() || line.at(i) != u'[')
        return false;
    ++i;
    qsizetype digits = 0;
    while (i < line.size() && line.at(i) >= u'0' && line.at(i) <= u'9') {
        ++i;
        ++digits;
    }
    if (digits < 2 || i >= line.size() || line.at(i) != u':')
        return false;
    ++i;
    for (int k = 0; k < 2; ++k, ++i) {
        if (i >= line.size() || line.at(i) < u'0' || line.at(i) > u'9')
            return false;
    }
    return i < line.size() && line.at(i) == u']';
}

} // namespace

std::optional<qsizetype> lineNeedingTimestamp(QStringView oldText, QStringView newText)
{
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype editStart = 0;
    while (editStart < shorter && oldText.at(editStart) == newText.at(editStart))
        ++editStart;
    qsizetype suffix = 0;
    while (suffix < shorter - editStart &&
           oldText.at(oldText.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix))
        ++suffix;
    const qsizetype editEnd = newText.size() - suffix;
    if (editStart >= editEnd)
        return std::nullopt;

    qsizetype lineStart = stampLineStart(newText, editStart);
    while (lineStart < editEnd) {
        qsizetype contentsEnd = lineStart;
        while (contentsEnd < newText.size() && !isStampLineBreak(newText.at(contentsEnd)))
            ++contentsEnd;
        qsizetype nextLine = contentsEnd;
        if (nextLine < newText.size()) {
            const bool crlf = newText.at(nextLine) == u'\r' && nextLine + 1 < newText.size() &&
                              newText.at(nextLine + 1) == u'\n';
            nextLine += crlf ? 2 : 1;
        }
        std::optional<qsizetype> firstVisible;
        qsizetype lastVisible = -1;
        for (qsizetype i = lineStart; i < contentsEnd; ++i) {
            const QChar ch = newText.at(i);
            if (ch.isSurrogate() || !ch.isSpace()) {
                if (!firstVisible)
                    firstVisible = i;
                lastVisible = i;
            }
        }
        if (firstVisible && *firstVisible >= editStart && lastVisible < editEnd) {
            if (beginsWithBracketedTime(newText.sliced(lineStart, contentsEnd - lineStart)))
                return std::nullopt;
            return lineStart;
        }
        if (nextLine <= lineStart || nextLine >= editEnd)
            return std::nullopt;
        lineStart = nextLine;
    }
    return std::nullopt;
}
