#pragma once

#include "captions/CaptionTimelinePair.h"

#include <QSet>
#include <QString>

#include <optional>
#include <span>
#include <variant>

// What a jump to a moment of a recording does: scroll the captions to a row without
// touching playback, move the loaded recording to a position, or play from there.
struct RecordingLinkAction
{
    struct Scroll
    {
        QString pairID;
        friend bool operator==(const Scroll &, const Scroll &) = default;
    };
    struct Seek
    {
        qint64 ms = 0;
        friend bool operator==(const Seek &, const Seek &) = default;
    };
    struct Play
    {
        qint64 ms = 0;
        friend bool operator==(const Play &, const Play &) = default;
    };

    std::variant<Scroll, Seek, Play> action;

    [[nodiscard]] static RecordingLinkAction scroll(QString pairID) { return {Scroll{std::move(pairID)}}; }
    [[nodiscard]] static RecordingLinkAction seek(qint64 ms) { return {Seek{ms}}; }
    [[nodiscard]] static RecordingLinkAction play(qint64 ms) { return {Play{ms}}; }

    friend bool operator==(const RecordingLinkAction &, const RecordingLinkAction &) = default;
};

// What following a link to `positionMs` of a recording does (a note's moment link, a live
// outline point, an insight reference). `isLive`: the moment belongs to the recording being
// made now; `isLoaded`: the playback controller holds the recording; `canPlay`: this
// computer can play it now; `pairs`: the recording's caption rows in row order.
//
// A finished recording that is loaded seeks to the moment, one that can play plays from it.
// Everything else scrolls: to the first row whose source or translation is one of
// `segmentIDs`, else to the row playing at the moment (the first row when the moment is
// earlier), except that rows which all start at 0 carry no timing and give no action.
[[nodiscard]] std::optional<RecordingLinkAction> targetPairID(qint64 positionMs, const QSet<QString> &segmentIDs,
                                                              bool isLive, bool isLoaded, bool canPlay,
                                                              std::span<const CaptionTimelinePair> pairs);
