#pragma once

// What a process has mapped, as Linux tells it in /proc/<pid>/maps: the end-to-end tests check
// which libraries and plugins the app loads, and the cold-start benchmark counts them.

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The files mapped into the process `pid`, each once, in the order its maps first list
// them; none when the maps cannot be read (the process is gone, or is not ours to read).
[[nodiscard]] inline std::optional<QStringList> mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList files;
    QSet<QString> seen;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path is the last field, and the only one that starts with a slash; anonymous
        // mappings ("[heap]", "[stack]") have none.
        const qsizetype at = line.indexOf('/');
        if (at < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(at));
        if (!seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    }
    return files;
}

// Whether `path` names a shared object: a library or a plugin ("libQt6Core.so.6.4.2",
// "libqsvg.so").
[[nodiscard]] inline bool isSharedObject(const QString &path)
{
    return path.endsWith(u".so") || path.contains(u".so.");
}
