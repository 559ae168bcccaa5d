#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Why a recording file could not be written; the file keeps what was written before.
class RecordingWriteError final : public std::exception
{
public:
    explicit RecordingWriteError(QString reason);

    [[nodiscard]] const QString &reason() const { return m_reason; }
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_reason;
    QByteArray m_what;
};
