#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where recordings live on this computer: the audio files and their metadata.
// Stateless; every call goes to the file system (or, for the locations, not at all).
class LocalRecordingStore final
{
public:
    LocalRecordingStore() = delete;

    // "Voxtide/recordings" in the application data folder. Not created here.
    [[nodiscard]] static QString recordingsFolder();

    // The file a recording's audio goes to when it arrives with the given MIME type:
    // the recording id made safe for a file name, and an extension that the type
    // decides ("m4a", "webm", "caf", else "audio"). Creates and touches nothing.
    [[nodiscard]] static QUrl audioFileURL(const QString &recordingID, const std::optional<QString> &contentType);

    // The id with everything outside A-Z, a-z, 0-9, "_" and "-" replaced by "_",
    // one "_" per user-perceived character; "recording" when that leaves nothing.
    [[nodiscard]] static QString fileStem(const QString &recordingID);

    [[nodiscard]] static QString audioFileExtension(const std::optional<QString> &contentType);
};
