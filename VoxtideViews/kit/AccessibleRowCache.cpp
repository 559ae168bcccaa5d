/*
 * Maps row numbers to the ids of registered interfaces, made on request and dropped together as
 * soon as the model's rows shift. A row's changed data is not among the signals followed, so
 * interfaces survive it.
 */
#include "kit/AccessibleRowCache.h"

#include <QAbstractItemModel>

AccessibleRowCache::AccessibleRowCache(const QAbstractItemModel &model, const QObject &context, Make make)
    : m_make(std::move(make))
{
    m_inserted = QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context, [this] { forget(); });
    m_removed = QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context, [this] { forget(); });
    m_reset = QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [this] { forget(); });
    m_moved = QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context, [this] { forget(); });
    m_relaidOut = QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context, [this] { forget(); });
}

AccessibleRowCache::~AccessibleRowCache()
{
    // The lambdas hold `this` and would otherwise fire for as long as the model and `context`
    // live.
    QObject::disconnect(m_inserted);
    QObject::disconnect(m_removed);
    QObject::disconnect(m_reset);
    QObject::disconnect(m_moved);
    QObject::disconnect(m_relaidOut);
    forget();
}

QAccessibleInterface *AccessibleRowCache::row(int row)
{
    // An id is looked up in Qt's registry each time, so an interface deleted elsewhere comes back
    // as null, not as a dangling pointer.
    if (const auto found = m_rows.constFind(row); found != m_rows.cend())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface *made = m_make(row);
    m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessibleInterface *AccessibleRowCache::existing(int row) const
{
    const auto found = m_rows.constFind(row);
    return found != m_rows.cend() ? QAccessible::accessibleInterface(*found) : nullptr;
}

std::optional<int> AccessibleRowCache::rowOf(const QAccessibleInterface *interface) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == interface)
            return it.key();
    }
    return std::nullopt;
}

void AccessibleRowCache::forget()
{
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    // Without this, row() would find the dead ids and return null instead of making new
    // interfaces.
    m_rows.clear();
}
