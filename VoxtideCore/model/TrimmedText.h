#pragma once

#include <QString>
#include <optional>

// The text trimmed of white space and line breaks at both ends, or nullopt when nothing
// is left (or there was no text).
[[nodiscard]] inline std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
