#pragma once

#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/LanguageCode.h"
#include "model/NoteListOptions.h"
#include "model/RichTextDocument.h"

#include <QList>
#include <QString>
#include <array>
#include <chrono>

// What the long-lived objects hold before a setting, a server answer or the user
// replaces it, kept together so the first screen and the retry timings can be
// seen in one place. Grouped by owner; anything not listed starts empty.
namespace Defaults {

namespace WorkbenchModel {

// Before the saved capture settings are restored.
inline constexpr LanguageCode sourceLanguage = LanguageCode::english;
[[nodiscard]] inline QList<LanguageCode> targetLanguages()
{
    return {LanguageCode::mandarin};
}
inline constexpr LanguageCode selectedOutput = LanguageCode::mandarin;
inline constexpr AudioInputKind inputKind = AudioInputKind::microphone;
inline constexpr bool linkNewNotesToRecording = true;
inline constexpr AcademicSubject subject = AcademicSubject::general;

// Placeholders shown until the real device and library names arrive.
[[nodiscard]] inline QString microphoneName()
{
    return QStringLiteral("Default microphone");
}
[[nodiscard]] inline QString courseSpaceName()
{
    return QStringLiteral("My courses");
}
[[nodiscard]] inline QString notebookName()
{
    return QStringLiteral("Lecture notes");
}

inline constexpr NoteListFilter noteListFilter = NoteListFilter::all;
inline constexpr NoteListSort noteListSort = NoteListSort::updated;
inline constexpr NoteListScope noteListScope = NoteListScope::all;

// A new empty note document; each call gets its own block identifier.
[[nodiscard]] inline RichTextDocument noteDraft()
{
    return RichTextDocument::withBlocks(RichTextDocument::emptyBlocks());
}

inline constexpr std::chrono::seconds sessionConflictRetryWindow{75};
inline constexpr std::chrono::seconds sessionConflictRetryInterval{3};
inline constexpr std::chrono::seconds periodicLibraryReloadInterval{60};
inline constexpr std::chrono::nanoseconds recordingInsightPollNanoseconds{2'000'000'000};
inline constexpr std::chrono::nanoseconds recordingTitlePollNanoseconds{10'000'000'000};
inline constexpr std::chrono::seconds reconnectGiveUpInterval{7200};
// Waits between reconnection attempts, in order.
inline constexpr std::array<std::chrono::seconds, 6> reconnectBackoff{
    std::chrono::seconds{1}, std::chrono::seconds{2},  std::chrono::seconds{4},
    std::chrono::seconds{8}, std::chrono::seconds{16}, std::chrono::seconds{30},
};
inline constexpr std::chrono::seconds liveTranscriptSaveInterval{5};

} // namespace WorkbenchModel

namespace WorkbenchView {

inline constexpr double workbenchWidth = 1180; // points

} // namespace WorkbenchView

namespace AudioCaptureCoordinator {

// The format every captured buffer is normalised to: signed 16-bit integer PCM,
// interleaved.
inline constexpr int targetSampleRate = 24000;
inline constexpr int targetChannelCount = 1;
inline constexpr int targetBitsPerSample = 16;

} // namespace AudioCaptureCoordinator

namespace RealtimeSessionController {

inline constexpr std::chrono::nanoseconds closeTimeoutNanoseconds{45'000'000'000};
inline constexpr int catchUpPaceDivisor = 4;

} // namespace RealtimeSessionController

namespace PlaybackController {

inline constexpr double rate = 1.0; // normal speed

} // namespace PlaybackController

} // namespace Defaults
