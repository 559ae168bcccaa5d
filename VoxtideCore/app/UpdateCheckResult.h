#pragma once

#include "app/UpdateFeed.h"

#include <QString>

#include <optional>

// What a check for updates found, with the texts the user reads about it.
struct UpdateCheckResult
{
    enum class Kind {
        upToDate,  // the feed has nothing newer than this build
        available, // `offer` is newer
        failed,    // the feed could not be fetched or read; `problem` says why
    };

    Kind kind = Kind::failed;
    QString currentVersion;
    std::optional<UpdateFeedItem> offer;
    QString problem;

    [[nodiscard]] static UpdateCheckResult upToDate(QString currentVersion);
    [[nodiscard]] static UpdateCheckResult available(QString currentVersion, UpdateFeedItem offer);
    [[nodiscard]] static UpdateCheckResult failed(QString currentVersion, QString problem);

    // The heading and the line under it.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;

    friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
};
