#pragma once

#include <QString>
#include <QStringList>

// Names of the course space and notebook that new notes go to, and the ids such a name
// stands for while the server does not know the container. Pure; never fail.

// Trimmed of white space and line breaks, without case and diacritics, lower-cased: two
// names that differ only in those are the same course.
[[nodiscard]] QString normalizedContextName(const QString &name);

// Lower-cased, every run of characters outside a-z and 0-9 made one "-", and "-" trimmed
// from both ends.
[[nodiscard]] QString slugified(const QString &text);

// The UTF-8 bytes of the text, each as two lower-case hexadecimal digits, in order.
[[nodiscard]] QStringList utf8HexBytes(const QString &text);

// The device-only container id of a name: its slug; for a name without one, "local-" and
// its UTF-8 bytes in hex; for the empty name, "local-context". The same name gives the
// same id on every device.
[[nodiscard]] QString localContainerID(const QString &name);
