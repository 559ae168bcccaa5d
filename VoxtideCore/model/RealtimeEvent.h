#pragma once

#include "model/LanguageCode.h"
#include "model/LiveOutlinePoint.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

// One message of the live session's websocket. Flat: `type` says what kind of
// message it is, and every other field is present only for the kinds that carry it.
// Messages of a type we do not know still decode; the session ignores them.
struct RealtimeEvent
{
    QString type;
    std::optional<QString> sessionId;
    std::optional<LanguageCode> language; // of `text`; for target events, the target concerned
    std::optional<LanguageCode> targetLanguage;
    std::optional<QString> segmentId;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<QString> text;
    std::optional<QString> summary;
    std::optional<QString> message;
    std::optional<bool> retryable;
    std::optional<bool> recoverable;
    std::optional<QString> code;
    std::optional<bool> isFinal;
    std::optional<std::vector<LanguageCode>> acceptedTargetLanguages;
    std::optional<QString> glossarySnapshotVersion;
    std::optional<qint64> selectedTermCount;
    std::optional<QString> recordingId;
    std::optional<qint64> batchSequence;
    std::optional<QString> sessionKind; // as the outline service spells it
    std::optional<QString> tagMeaning;  // as the outline service spells it
    std::optional<std::vector<LiveOutlinePoint>> points;
    std::optional<std::vector<LiveOutlineTerm>> terms;

    // The longest text a message may carry anywhere (a caption, a summary, an error, an
    // outline point, an identifier, a member's name), in UTF-16 code units. A caption is a
    // sentence or two and a live summary a few paragraphs; a megabyte per caption would
    // fill memory, stall the captions' layout and every save of the transcript, and swell
    // the recording past what its metadata file may hold.
    static constexpr qsizetype maximumTextLength = 16 * 1024;

    // Strict: "type" must be a string; any other member may be absent or null, but
    // a mistyped value or an unknown language code fails the whole event, and so does
    // a text longer than maximumTextLength anywhere in it. Outline points and terms are
    // otherwise read element by element and never fail it.
    // Throws DecodingError.
    [[nodiscard]] static RealtimeEvent fromJson(const QJsonValue &value);
    // One text message of the socket, as UTF-8.
    [[nodiscard]] static RealtimeEvent fromMessage(const QByteArray &utf8);

    [[nodiscard]] QJsonObject toJson() const;

private:
    [[nodiscard]] static RealtimeEvent fromObject(const QJsonObject &object);
};
