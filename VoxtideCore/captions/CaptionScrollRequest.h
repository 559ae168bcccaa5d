#pragma once

#include <QString>

#include <optional>

// A host's request to bring one caption row into view. The serial makes a second request
// for the same row a change of its own, so that it scrolls again.
struct CaptionScrollRequest
{
    QString pairID; // the row's id
    qint64 serial = 0;

    friend bool operator==(const CaptionScrollRequest &, const CaptionScrollRequest &) = default;

    // The request after `previous`: its serial plus 1, or 1 for a host's first request.
    [[nodiscard]] static CaptionScrollRequest next(QString pairID, const std::optional<CaptionScrollRequest> &previous)
    {
        return CaptionScrollRequest{std::move(pairID), previous ? previous->serial + 1 : 1};
    }
};
