#include "auth/ServerMessage.h"

#include "auth/EmailSignInFieldRules.h"

namespace {

constexpr qsizetype longestShownMessage = 300;

} // namespace

std::optional<QString> shownServerMessage(const std::optional<QString> &message)
{
    QString trimmed = message.value_or(QString()).trimmed();
    // A length in code units is never below the length in characters, so only a long text
    // needs counting.
    if (trimmed.isEmpty()
        || (trimmed.size() > longestShownMessage
            && EmailSignInFieldRules::characterCount(trimmed) > longestShownMessage))
        return std::nullopt;
    return trimmed;
}
