#pragma once

#include <QSet>
#include <QString>

#include <functional>

// The ids of `items` that `others` does not hold, each once; `idOf` gives an element's id
// (a member pointer such as &Note::id will do). With a list's old and new values it names
// what left the list; the other way round, what came into it.
template <typename Items, typename Others, typename IdOf>
[[nodiscard]] QSet<QString> idsNotIn(const Items &items, const Others &others, IdOf idOf)
{
    QSet<QString> held;
    for (const auto &other : others)
        held.insert(std::invoke(idOf, other));
    QSet<QString> missing;
    for (const auto &item : items) {
        const QString &id = std::invoke(idOf, item);
        if (!held.contains(id))
            missing.insert(id);
    }
    return missing;
}
