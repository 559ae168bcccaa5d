#pragma once

#include <QString>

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
