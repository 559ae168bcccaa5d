#pragma once

#include "model/LanguageCode.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The moment of a recording a note is linked to, with the captions shown then.
struct NoteAnchor
{
    QString recordingId;
    qint64 recordingOffsetMs = 0;
    std::optional<QString> sourceSegmentId;
    std::optional<QString> targetSegmentId;
    std::optional<LanguageCode> sourceLanguage;
    std::optional<LanguageCode> targetLanguage;
    std::optional<QString> sourceTextSnapshot;
    std::optional<QString> targetTextSnapshot;
    bool recordingUnavailable = false; // the note is detached: its recording can no longer be opened

    [[nodiscard]] static NoteAnchor fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const NoteAnchor &, const NoteAnchor &) = default;
};
