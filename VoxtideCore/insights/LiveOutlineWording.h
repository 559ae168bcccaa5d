#pragma once

#include "model/LanguageCode.h"
#include "model/LiveOutlinePoint.h"

#include <QString>
#include <optional>
#include <vector>

// The script of the few texts the application adds around an outline written by the
// service: simplified Chinese for Mandarin, traditional for Cantonese, English for the
// rest. Pure functions of their inputs.
struct LiveOutlineWording
{
    enum class Script {
        simplified,
        traditional,
        english,
    };

    Script script = Script::english;

    explicit LiveOutlineWording(Script script)
        : script(script)
    {
    }
    // As a rule the outline's target language.
    explicit LiveOutlineWording(LanguageCode language);

    // The points' texts trimmed and joined: with a space in English, with nothing in
    // Chinese, which puts no spaces between sentences.
    [[nodiscard]] QString joinedText(const std::vector<LiveOutlinePoint> &points) const;

    // "translation (term)", or the term alone when there is no other translation.
    [[nodiscard]] QString termLabel(const LiveOutlineTerm &term) const;

    friend bool operator==(const LiveOutlineWording &, const LiveOutlineWording &) = default;
};

// The short text of a point's level chip; nothing when the level carries no tag.
[[nodiscard]] std::optional<QString> chipLabel(LiveOutlineLevel level, LiveOutlineTagMeaning meaning,
                                               LiveOutlineWording wording);

// The spoken form of the tag, for a marked caption row; nothing for the levels that
// mark no caption.
[[nodiscard]] std::optional<QString> tagLabel(LiveOutlineLevel level, LiveOutlineTagMeaning meaning,
                                              LiveOutlineWording wording);

// "AI outline · " and the kind's name; always English.
[[nodiscard]] QString outlineTitle(LiveOutlineSessionKind kind);
