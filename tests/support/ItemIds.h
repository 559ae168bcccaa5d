#pragma once

#include <QStringList>

#include <vector>

// The ids of a list of records, in order: what an expectation on a filtered or sorted
// list compares.
template <typename T>
[[nodiscard]] QStringList idsOf(const std::vector<T> &items)
{
    QStringList ids;
    for (const T &item : items)
        ids << item.id;
    return ids;
}
