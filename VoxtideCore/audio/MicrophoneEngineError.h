#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of the microphone's record stream: the sound server refused it, it died
// while opening, or it could not be resumed. `code` is the sound server's error code,
// or formatChangedWhileOpening.
class MicrophoneEngineError final : public std::exception
{
public:
    // The device went away and came back in another shape while its stream was
    // opening, as a Bluetooth headset does when it switches to its microphone
    // profile. Worth retrying on a fresh stream.
    static constexpr int formatChangedWhileOpening = -10868;

    MicrophoneEngineError(int code, QString message);

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] QString errorDescription() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};
