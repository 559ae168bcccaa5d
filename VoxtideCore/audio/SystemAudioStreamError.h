#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of a record stream on a sink's monitor or on one application's playback:
// the sound server refused it, or ended it (the application closed its stream, the
// output went away, the server stopped).
class SystemAudioStreamError final : public std::exception
{
public:
    SystemAudioStreamError(int code, QString message);

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] QString errorDescription() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};
