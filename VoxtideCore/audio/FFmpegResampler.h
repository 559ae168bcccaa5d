#pragma once

#include "audio/CaptureCodecs.h"

#include <memory>

// libswresample's conversion of one input format to PCMNormalizer::targetFormat.
// Throws AudioError::converterUnavailable when the library refuses the format.
[[nodiscard]] std::unique_ptr<PCMResampler> makeFFmpegResampler(const PCMBufferFormat &input);
