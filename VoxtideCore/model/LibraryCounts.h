#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// What a trash group holds. Items that were already in Recently Deleted when
// their container was deleted keep their own dates and are counted apart.
struct LibraryCounts
{
    struct AlreadyTrashed
    {
        qint64 notebooks = 0;
        qint64 notes = 0;
        qint64 recordings = 0;

        [[nodiscard]] static AlreadyTrashed fromJson(const QJsonValue &value); // throws DecodingError
        [[nodiscard]] QJsonObject toJson() const;

        friend bool operator==(const AlreadyTrashed &, const AlreadyTrashed &) = default;
    };

    qint64 notebooks = 0;
    qint64 notes = 0;
    qint64 recordings = 0;
    std::optional<AlreadyTrashed> alreadyTrashed;

    [[nodiscard]] static LibraryCounts fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const LibraryCounts &, const LibraryCounts &) = default;
};
