#pragma once

#include "model/LanguageCode.h"

#include <QString>

class LiveOutline;
struct Recording;

// What the insights ask of the rest of the main window: the recordings they describe and the
// language the window translates into. The recordings' side implements it.
//
// Main thread only.
class InsightsHost
{
public:
    virtual ~InsightsHost() = default;

    // The recording the window knows under `id` (listed, or open on its page); null when none.
    [[nodiscard]] virtual const Recording *recording(const QString &id) const = 0;
    // Whether the assistant may read the recording now.
    [[nodiscard]] virtual bool canUseRecordingAI(const QString &id) const = 0;
    // The language the live session translates into.
    [[nodiscard]] virtual LanguageCode selectedOutputLanguage() const = 0;
    // Whether the recording's outline must come from the service: an ended cloud recording
    // without one, never the one being recorded.
    [[nodiscard]] virtual bool needsRecordingOutline(const QString &id) const = 0;
    // Takes a fetched outline into the recording's copies and its file.
    virtual void applyRecordingOutline(const LiveOutline &outline, const QString &id) = 0;
};
