#pragma once

#include <QString>

#include <optional>

// The rule for a name the user gives a recording.
namespace RecordingName {

inline constexpr qsizetype maximumLength = 80; // UTF-16 units

// "A recording name can be up to 80 characters, without line breaks."
[[nodiscard]] QString lengthMessage();

} // namespace RecordingName

// Whether the text holds a control character: below U+0020 (line breaks and tabs among
// them) or U+007F. A name with one is refused.
[[nodiscard]] bool containsControlCharacter(const QString &text);

// The typed name trimmed of white space and line breaks at both ends, when it has at most
// 80 UTF-16 units and no control character (below U+0020, or U+007F); none otherwise. The
// empty name is valid: it hands the title back to the service or the date.
[[nodiscard]] std::optional<QString> validatedRecordingName(const QString &typed);
