#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <iterator>
#include <ranges>

// The ids of `items` that `others` does not hold, each once; `idOf` gives an element's id
// (a member pointer such as &Note::id will do). With a list's old and new values it names
// what left the list; the other way round, what came into it.
template <typename Items, typename Others, typename IdOf>
[[nodiscard]] QSet<QString> idsNotIn(const Items &items, const Others &others, IdOf idOf)
{
    // A list written whole mostly keeps its ids in their order, with a few moved, come or
    // gone (the notes reloaded after a sync bring the changed ones to the top): one walk
    // through both lists in step sets aside only the ids that do not line up, where
    // hashing every one of 20,000 ids takes a frame's time. Views, as both lists outlive
    // the call.
    QSet<QStringView> itemsAside;  // not met in `others` yet
    QSet<QStringView> othersAside; // not met in `items` yet
    auto item = std::ranges::begin(items);
    const auto itemsEnd = std::ranges::end(items);
    auto other = std::ranges::begin(others);
    const auto othersEnd = std::ranges::end(others);
    while (item != itemsEnd && other != othersEnd) {
        const QStringView itemID(std::invoke(idOf, *item));
        const QStringView otherID(std::invoke(idOf, *other));
        if (itemID == otherID) {
            ++item;
            ++other;
        } else if (othersAside.remove(itemID)) {
            ++item;
        } else if (itemsAside.remove(otherID)) {
            ++other;
        } else {
            itemsAside.insert(itemID);
            othersAside.insert(otherID);
            ++item;
            ++other;
        }
    }
    for (; item != itemsEnd; ++item) {
        const QStringView itemID(std::invoke(idOf, *item));
        if (!othersAside.remove(itemID))
            itemsAside.insert(itemID);
    }
    for (; other != othersEnd && !itemsAside.isEmpty(); ++other)
        itemsAside.remove(QStringView(std::invoke(idOf, *other)));
    if (itemsAside.isEmpty())
        return {};

    // An id set aside may still be held where `items` holds it twice and its other copy
    // met it: what is left is looked up in the whole of `others`.
    QSet<QStringView> held;
    held.reserve(qsizetype(std::ranges::distance(others)));
    for (const auto &kept : others)
        held.insert(QStringView(std::invoke(idOf, kept)));
    QSet<QString> missing;
    for (const QStringView id : std::as_const(itemsAside)) {
        if (!held.contains(id))
            missing.insert(id.toString());
    }
    return missing;
}
