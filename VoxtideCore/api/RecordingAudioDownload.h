#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A recording's exported audio as the back end delivered it.
struct RecordingAudioDownload
{
    QByteArray data;
    std::optional<QString> contentType; // the "Content-Type" header as received; absent without one

    friend bool operator==(const RecordingAudioDownload &, const RecordingAudioDownload &) = default;
};
