#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Why an audio file cannot be played: it cannot be opened, holds no audio, or its audio
// does not decode. The description is what the user sees after "Unable to play local
// recording: ".
class AudioPlayerError final : public std::exception
{
public:
    enum class Kind {
        cannotOpen,
        noAudio,
        cannotDecode,
    };

    // `reason` says what failed underneath (the file system's or the decoder's words);
    // it may be empty.
    AudioPlayerError(Kind kind, QString reason);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &reason() const { return m_reason; }
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_reason;
    QByteArray m_what;
};
