#pragma once

#include "foundation/RawEnum.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

// Why a recording left the library, kept per recording so that playback, downloads and
// the loaders skip it. The library stores these as JSON in the user defaults, per owner.
struct RecordingDismissal
{
    enum class Reason {
        cloudTrashed, // moved to the service's trash
        cloudDeleted, // deleted on the service
        deviceOnly,   // kept only on this computer
        legacy,       // dismissed by the earlier list format
    };

    Reason reason = Reason::legacy;
    bool seenInTrash = false;

    // {"reason": "<case name>", "seenInTrash": true|false}; both members are required and
    // the reason must be one of the four. Throws DecodingError.
    [[nodiscard]] static RecordingDismissal fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;

    // The stored form of a whole map: one JSON object from recording id to toJson().
    [[nodiscard]] static QByteArray encodeMap(const QHash<QString, RecordingDismissal> &dismissals);
    // Reads encodeMap()'s form. An entry that does not decode is left out and the others
    // are kept, so one damaged entry never brings back every hidden recording; bytes that
    // are no JSON object give an empty map. `skipped`, when given, counts what was left out.
    [[nodiscard]] static QHash<QString, RecordingDismissal> decodeMap(const QByteArray &stored,
                                                                     qsizetype *skipped = nullptr);

    friend bool operator==(const RecordingDismissal &, const RecordingDismissal &) = default;
};

template <>
struct RawValues<RecordingDismissal::Reason>
{
    using E = RecordingDismissal::Reason;
    static constexpr std::array values{
        std::pair{E::cloudTrashed, std::string_view{"cloudTrashed"}},
        std::pair{E::cloudDeleted, std::string_view{"cloudDeleted"}},
        std::pair{E::deviceOnly, std::string_view{"deviceOnly"}},
        std::pair{E::legacy, std::string_view{"legacy"}},
    };
};

// The ids of `dismissals` in id order, so that settling them goes the same way every time.
[[nodiscard]] std::vector<QString> sortedDismissalIDs(const QHash<QString, RecordingDismissal> &dismissals);
