/*
 * Copies a libpulse property list into a hash; a null list gives an empty one.
 */
#pragma once

#include <QHash>
#include <QString>

#include <pulse/proplist.h>

// The text properties of a libpulse property list.
[[nodiscard]] inline QHash<QString, QString> pulseProperties(const pa_proplist *list)
{
    QHash<QString, QString> properties;
    if (!list)
        return properties;
    void *state = nullptr;
    while (const char *key = pa_proplist_iterate(list, &state)) {
        // Null for a value that is not valid UTF-8 text; such an entry is skipped.
        if (const char *value = pa_proplist_gets(list, key))
            properties.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    return properties;
}
