#pragma once

#include "foundation/RawEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// How much a point matters; most severe first. `note` never carries a tag.
enum class LiveOutlineLevel {
    high,
    medium,
    low,
    note,
};

template <>
struct RawValues<LiveOutlineLevel>
{
    static constexpr std::array values{
        std::pair{LiveOutlineLevel::high, std::string_view{"high"}},
        std::pair{LiveOutlineLevel::medium, std::string_view{"medium"}},
        std::pair{LiveOutlineLevel::low, std::string_view{"low"}},
        std::pair{LiveOutlineLevel::note, std::string_view{"note"}},
    };
};

// The kind of session, as the outline service names it.
enum class LiveOutlineSessionKind {
    lecture,
    meeting,
    medical,
    legal,
    safety,
    other,
};

template <>
struct RawValues<LiveOutlineSessionKind>
{
    using E = LiveOutlineSessionKind;
    static constexpr std::array values{
        std::pair{E::lecture, std::string_view{"lecture"}}, std::pair{E::meeting, std::string_view{"meeting"}},
        std::pair{E::medical, std::string_view{"medical"}}, std::pair{E::legal, std::string_view{"legal"}},
        std::pair{E::safety, std::string_view{"safety"}},   std::pair{E::other, std::string_view{"other"}},
    };
};

// Whether the levels rank how important a point is or how severe a risk it names.
enum class LiveOutlineTagMeaning {
    importance,
    risk,
};

template <>
struct RawValues<LiveOutlineTagMeaning>
{
    static constexpr std::array values{
        std::pair{LiveOutlineTagMeaning::importance, std::string_view{"importance"}},
        std::pair{LiveOutlineTagMeaning::risk, std::string_view{"risk"}},
    };
};

// Whether a point of `level` wears a tag in an outline of `meaning`: the high points of
// an importance outline, every point but a plain note of a risk outline.
[[nodiscard]] bool carriesTag(LiveOutlineLevel level, LiveOutlineTagMeaning meaning);

// Whether such a point also marks the captions it summarises. Narrower than the tag:
// a low risk earns a chip, but a coloured caption row for it would drown the ones
// that matter.
[[nodiscard]] bool marksCaptions(LiveOutlineLevel level, LiveOutlineTagMeaning meaning);

// The more severe of two levels; `kept` on a tie.
[[nodiscard]] LiveOutlineLevel moreSevere(LiveOutlineLevel kept, LiveOutlineLevel other);

// The outline service is allowed to grow new words; whatever we do not know falls
// back to the plainest case instead of losing the outline.
namespace LiveOutlineDecoding {

[[nodiscard]] LiveOutlineLevel level(const QJsonValue &value);             // else note
[[nodiscard]] LiveOutlineSessionKind sessionKind(const QJsonValue &value); // else other
[[nodiscard]] LiveOutlineTagMeaning tagMeaning(const QJsonValue &value);   // risk only for exactly "risk"

// The string elements of an array, in order; anything else gives no strings.
[[nodiscard]] QStringList strings(const QJsonValue &value);

} // namespace LiveOutlineDecoding

// One point of a live outline, tied to a moment of the recording and to the
// transcript segments it summarises.
struct LiveOutlinePoint
{
    QString id;
    QString text;
    LiveOutlineLevel level = LiveOutlineLevel::note;
    qint64 startMs = 0;
    QStringList segmentIds;
    std::optional<QString> heading; // begins a new paragraph; trimmed, never blank

    // Never fails: a missing or mistyped member, or a value that is not an object at
    // all, gives that field's default.
    [[nodiscard]] static LiveOutlinePoint fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const LiveOutlinePoint &, const LiveOutlinePoint &) = default;
};

// A key term of the outline with its translation.
struct LiveOutlineTerm
{
    QString term;
    QString translation;
    QString definition;
    QStringList segmentIds;

    // Never fails, like the point decoding.
    [[nodiscard]] static LiveOutlineTerm fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const LiveOutlineTerm &, const LiveOutlineTerm &) = default;
};
