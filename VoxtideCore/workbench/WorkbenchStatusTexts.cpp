/*
 * Builds the labels from plain values; the overloads that take a state area read its current
 * values and pass them on, so both forms share one wording.
 */
#include "workbench/WorkbenchStatusTexts.h"

#include "foundation/MomentText.h"
#include "live/WorkbenchCaptureState.h"
#include "notes/WorkbenchNotesState.h"

#include <algorithm>

QString returnToRecordingLabel(bool isPaused, qint64 elapsedMs)
{
    return QStringLiteral("Return to %1 recording, %2")
        .arg(isPaused ? QStringLiteral("paused") : QStringLiteral("live"), momentText(elapsedMs));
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
    // Without a hyphen indexOf() gives -1 and the full size keeps the code whole; "en-US" has it
    // at 2 and is cut to "en".
    code.truncate(code.indexOf(u'-') < 0 ? code.size() : code.indexOf(u'-'));
    return code.toUpper() + QStringLiteral(" \u2192 ") + nativeName(target);
}

QString languagePairLabel(const WorkbenchCaptureState &capture)
{
    return languagePairLabel(capture.sourceLanguage.get(), capture.selectedOutput.get());
}
