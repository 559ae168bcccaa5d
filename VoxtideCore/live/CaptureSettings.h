#pragma once

#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/LanguageCode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The capture configuration last used in the main window by one owner (an account, or
// the signed-out workspace), kept in the user defaults as JSON data under
// "com.voxtide.capture-settings." followed by the owner id.
struct CaptureSettings
{
    // Written into every record; records of the first format have none.
    static constexpr qint64 currentVersion = 2;

    LanguageCode sourceLanguage = LanguageCode::english;
    QList<LanguageCode> targetLanguages; // may be empty
    LanguageCode selectedOutput = LanguageCode::mandarin;
    AcademicSubject subject = AcademicSubject::general;
    // The preference's default input kind when the record was written (not the window's).
    AudioInputKind inputKind = AudioInputKind::microphone;
    std::optional<qint64> version;

    [[nodiscard]] static QString key(const QString &ownerID);

    // Compact JSON: "sourceLanguage", "targetLanguages", "selectedOutput", "subject",
    // "inputKind" and, when set, "version".
    [[nodiscard]] QByteArray encode() const;
    // None unless the five required members are there, each language, subject and input
    // kind is one of the known ones, and "version" is absent, null or a whole number.
    // Other members are ignored.
    [[nodiscard]] static std::optional<CaptureSettings> decode(const QByteArray &json);

    friend bool operator==(const CaptureSettings &, const CaptureSettings &) = default;
};
