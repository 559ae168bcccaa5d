#include "workbench/WorkbenchStatusTexts.h"

#include "workbench/WorkbenchCaptureState.h"
#include "workbench/WorkbenchNotesState.h"

#include <algorithm>

QString returnToRecordingLabel(bool isPaused, qint64 elapsedMs)
{
    const qint64 ms = std::max<qint64>(elapsedMs, 0);
    return QStringLiteral("Return to %1 recording, %2:%3")
        .arg(isPaused ? QStringLiteral("paused") : QStringLiteral("live"))
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

QString noteReviewCountText(qint64 count)
{
    if (count == 1)
        return QStringLiteral("1 note needs review");
    return QStringLiteral("%1 notes need review").arg(count);
}

QString noteReviewCountText(const WorkbenchNotesState &notes)
{
    return noteReviewCountText(qint64(notes.noteConflicts.get().size()));
}

QString languagePairLabel(LanguageCode source, LanguageCode target)
{
    QString code = source == LanguageCode::cantonese ? QStringLiteral("yue") : rawValue(source);
    code.truncate(code.indexOf(u'-') < 0 ? code.size() : code.indexOf(u'-'));
    return code.toUpper() + QStringLiteral(" \u2192 ") + nativeName(target);
}

QString languagePairLabel(const WorkbenchCaptureState &capture)
{
    return languagePairLabel(capture.sourceLanguage.get(), capture.selectedOutput.get());
}
