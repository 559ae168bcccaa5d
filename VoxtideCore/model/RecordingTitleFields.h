#pragma once

#include "foundation/RawEnum.h"

#include <QString>
#include <QStringList>
#include <optional>

// Who gave a recording its title.
enum class RecordingTitleSource {
    ai,
    user,
};

template <>
struct RawValues<RecordingTitleSource>
{
    static constexpr std::array values{
        std::pair{RecordingTitleSource::ai, std::string_view{"ai"}},
        std::pair{RecordingTitleSource::user, std::string_view{"user"}},
    };
};

// Where the automatic title stands.
enum class RecordingTitleStatus {
    pending,
    done,
    skipped,
    failed,
};

template <>
struct RawValues<RecordingTitleStatus>
{
    static constexpr std::array values{
        std::pair{RecordingTitleStatus::pending, std::string_view{"pending"}},
        std::pair{RecordingTitleStatus::done, std::string_view{"done"}},
        std::pair{RecordingTitleStatus::skipped, std::string_view{"skipped"}},
        std::pair{RecordingTitleStatus::failed, std::string_view{"failed"}},
    };
};

// The title fields of a recording, carried together from the server's record or a
// rename into the local recordings. Not coded as JSON.
struct RecordingTitleFields
{
    std::optional<QString> title;
    std::optional<RecordingTitleSource> titleSource;
    std::optional<QString> category;
    QStringList keywords;
    std::optional<RecordingTitleStatus> titleStatus;

    friend bool operator==(const RecordingTitleFields &, const RecordingTitleFields &) = default;
};
