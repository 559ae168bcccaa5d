#include "captions/RecordingChapters.h"

std::vector<RecordingChapter> RecordingChapters::chapters(const RecordingInsightResult &result)
{
    Q_UNUSED(result);
    return {};
}

std::optional<qsizetype> RecordingChapters::currentIndex(std::span<const RecordingChapter> chapters, qint64 atMs)
{
    Q_UNUSED(chapters);
    Q_UNUSED(atMs);
    return std::nullopt;
}

QString chapterJumpLabel(qint64 ms, bool canPlay)
{
    Q_UNUSED(ms);
    Q_UNUSED(canPlay);
    return {};
}
