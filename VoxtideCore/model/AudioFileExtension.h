#pragma once

#include <QString>

#include <optional>

// The extension a recording's audio file takes by its MIME type: "m4a", "webm", "caf", else
// "audio", by the type's lower-cased part before its first ";". The recordings store names
// its files with it; the audio download reads it as the format the server sent.
[[nodiscard]] QString audioFileExtension(const std::optional<QString> &contentType);
