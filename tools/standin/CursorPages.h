#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <variant>

// Keyset paging for the stand-in's listings. A listing is a list of items whose sort
// keys strictly increase; a page is the next `limit` items after the key that the
// cursor names. Cursors are opaque to clients (standard base64, so they carry "+", "/"
// and "=" that a client must escape), name the listing they belong to, and strictly
// advance: every page ends on a greater key than the one before. The last page carries
// no cursor at all, never an empty one.
namespace CursorPages {

struct PageRequest
{
    int limit = 0;
    std::optional<QString> afterKey; // nullopt: the first page
};

// What a page request asks for: "limit" (default `defaultLimit`, 1 to `maxLimit`) and
// "cursor". A malformed limit or a cursor of another listing is answered with 400.
[[nodiscard]] std::variant<PageRequest, StandInAnswer> read(const RecordedRequest &request, QByteArrayView listing,
                                                            int defaultLimit = 50, int maxLimit = 100);

[[nodiscard]] QByteArray cursorAfter(QByteArrayView listing, const QString &key);

template <typename Item> struct Keyed
{
    QString key;
    Item item;
};

template <typename Item> struct Page
{
    QList<Item> items;
    std::optional<QByteArray> nextCursor; // nullopt on the last page
};

// The page `request` asks for among `entries` (in any order; keys unique).
template <typename Item>
[[nodiscard]] Page<Item> take(QList<Keyed<Item>> entries, const PageRequest &request, QByteArrayView listing)
{
    if (request.afterKey) {
        entries.removeIf([&request](const Keyed<Item> &entry) { return entry.key <= *request.afterKey; });
    }
    const qsizetype count = std::min<qsizetype>(request.limit, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + count, entries.end(),
                      [](const Keyed<Item> &a, const Keyed<Item> &b) { return a.key < b.key; });
    Page<Item> page;
    page.items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        page.items.append(std::move(entries[i].item));
    if (count < entries.size())
        page.nextCursor = cursorAfter(listing, entries[count - 1].key);
    return page;
}

// A key that sorts by the instant first (ascending), then by `id`.
[[nodiscard]] QString ascendingKey(qint64 msecsSinceEpoch, const QString &id);
// A key that sorts by the instant first (newest first), then by `id`.
[[nodiscard]] QString descendingKey(qint64 msecsSinceEpoch, const QString &id);

// A 200 answer with the JSON array and, unless this is the last page, "X-Next-Cursor".
[[nodiscard]] StandInAnswer answer(const QByteArray &jsonArray, const std::optional<QByteArray> &nextCursor);

} // namespace CursorPages
