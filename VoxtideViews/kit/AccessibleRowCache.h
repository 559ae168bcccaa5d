#pragma once

#include <QAccessible>
#include <QHash>
#include <QMetaObject>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QObject;

// The interfaces a painted list has handed to assistive technology for its rows, by row. An
// interface stands for a place in the list: when rows come, go, move or are reset, the places
// shift, so every interface is dropped and made again on the next request.
//
// Main thread only; the model must outlive the cache or `context`, whichever goes first.
class AccessibleRowCache final
{
public:
    using Make = std::function<QAccessibleInterface *(int row)>;

    // `make` builds the interface of a row; the cache registers it and deletes it when the
    // rows change or the cache goes.
    AccessibleRowCache(const QAbstractItemModel &model, const QObject &context, Make make);
    ~AccessibleRowCache();
    AccessibleRowCache(const AccessibleRowCache &) = delete;
    AccessibleRowCache &operator=(const AccessibleRowCache &) = delete;

    [[nodiscard]] QAccessibleInterface *row(int row);
    // The interface of `row` when one was handed out and is still held; none otherwise.
    [[nodiscard]] QAccessibleInterface *existing(int row) const;
    // The row `interface` was made for, if this cache made it.
    [[nodiscard]] std::optional<int> rowOf(const QAccessibleInterface *interface) const;

private:
    void forget();

    Make m_make;
    QHash<int, QAccessible::Id> m_rows;
    QMetaObject::Connection m_inserted;
    QMetaObject::Connection m_removed;
    QMetaObject::Connection m_reset;
    QMetaObject::Connection m_moved;
    QMetaObject::Connection m_relaidOut;
};
