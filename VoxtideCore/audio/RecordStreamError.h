#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A record stream that the sound server refused or ended, with the server's error code and
// its message. The microphone's stream and the system audio's are told apart by their own
// kinds of it.
class RecordStreamError : public std::exception
{
public:
    RecordStreamError(int code, QString message);

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] QString errorDescription() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};
