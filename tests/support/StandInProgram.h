#pragma once

// Starting the stand-in back end as a program of its own, as end-to-end runs and the
// benchmarks that must not share its work with the process they time do.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace StandInProgram {

// Starts `executable` with `arguments` and reads its one announcement line; returns the
// origin it names, or none when it did not start or said something else (in `unexpected`).
inline std::optional<QUrl> start(QProcess &process, const QString &executable, const QStringList &arguments,
                                 QString *unexpected = nullptr, int waitMs = 10000)
{
    process.start(executable, arguments);
    if (!process.waitForStarted(waitMs))
        return std::nullopt;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(waitMs))
            return std::nullopt;
    }
    const QString line = QString::fromUtf8(process.readLine());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^listening on (http://127\.0\.0\.1:\d+)\n$)")).match(line);
    if (!match.hasMatch()) {
        if (unexpected)
            *unexpected = line;
        return std::nullopt;
    }
    return QUrl(match.captured(1));
}

} // namespace StandInProgram
