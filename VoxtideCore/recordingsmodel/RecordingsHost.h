#pragma once

#include "model/LanguageCode.h"

#include "captions/CaptionTranscript.h"
#include "model/Recording.h"

#include <QString>

#include <optional>

// What the recordings ask of the live session: whether a recording runs and under which id,
// and the live page, which shows the selected past recording's transcript and capture
// settings while nothing records. The live session implements it.
//
// Main thread only.
class RecordingsHost
{
public:
    virtual ~RecordingsHost() = default;

    // Capture runs.
    [[nodiscard]] virtual bool isRecording() const = 0;
    // A live recording runs, stops or wraps up.
    [[nodiscard]] virtual bool isLiveRecordingBusy() const = 0;
    // The id the running session records under; none before it has one and once it ended.
    [[nodiscard]] virtual std::optional<QString> activeRecordingID() const = 0;
    // The running session's recording; null when the session holds none.
    [[nodiscard]] virtual const Recording *activeRecording() const = 0;
    // Moves on with every start, so that a load begun before one can tell it came later.
    [[nodiscard]] virtual int liveSessionStarts() const = 0;

    // The transcript the live page shows.
    [[nodiscard]] virtual const CaptionTranscript &shownTranscript() const = 0;
    // Shows a past recording's transcript on the live page.
    virtual void showTranscript(CaptionTranscript transcript) = 0;
    // Shows a past recording's capture settings on the live page.
    virtual void applyRecordingSettings(const Recording &recording) = 0;
    // The output language chosen for the next session, for a copy of a recording that names
    // none of its own.
    [[nodiscard]] virtual LanguageCode selectedOutputLanguage() const = 0;
};
