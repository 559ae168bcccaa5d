#pragma once

#include "audio/RecordStreamError.h"

// A failure of a record stream on a sink's monitor or on one application's playback:
// the sound server refused it, or ended it (the application closed its stream, the
// output went away, the server stopped).
class SystemAudioStreamError final : public RecordStreamError
{
public:
    using RecordStreamError::RecordStreamError;
};
