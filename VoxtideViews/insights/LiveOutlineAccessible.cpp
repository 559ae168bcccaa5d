#include "insights/LiveOutlineAccessible.h"

#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveOutlineView.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

using Kind = LiveOutlineRow::Kind;

// One row of the outline: a single element whose parts are not offered separately.
class LiveOutlineRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    LiveOutlineRowAccessible(LiveOutlineView *outline, int row)
        : m_outline(outline)
        , m_row(row)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_outline && m_row < m_outline->model().rowCount(); }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override
    {
        return m_outline ? m_outline->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return m_outline ? QAccessible::queryAccessibleInterface(m_outline->rows()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const LiveOutlineRow &row = outlineRow();
        switch (t) {
        case QAccessible::Name:
            return LiveOutlineRowModel::accessibleText(row);
        case QAccessible::Help:
            // A header's hint says where it goes.
            if (row.kind == Kind::paragraphHeader && row.point)
                return LiveOutlineRowModel::jumpText(row.point->startMs);
            return {};
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QAbstractItemView *rows = m_outline->rows();
        const QRect row = rows->visualRect(m_outline->model().index(m_row))
                              .adjusted(0, 0, 0, -m_outline->model().spacingAfter(m_row));
        return QRect(rows->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        switch (outlineRow().kind) {
        case Kind::paragraphHeader:
        case Kind::termsHeading:
            return QAccessible::Heading;
        case Kind::prose:
            return QAccessible::StaticText;
        case Kind::point:
        case Kind::term:
            break;
        }
        return QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid();
        if (!isValid())
            return state;
        const QAbstractItemView *rows = m_outline->rows();
        const Kind kind = outlineRow().kind;
        // A header is a button that goes nowhere without a jump.
        state.disabled = kind == Kind::paragraphHeader && !m_outline->hasJump();
        state.focusable = true;
        state.focused = rows->hasFocus() && rows->currentIndex().row() == m_row;
        state.selectable = kind == Kind::point || kind == Kind::prose;
        state.selected = m_outline->model().isCurrent(m_row);
        state.selectableText = LiveOutlineRowModel::selectableText(outlineRow(), m_outline->hasJump()).has_value();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        for (const auto &[name, point] : actions())
            names.append(name);
        return names;
    }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override
    {
        if (name == pressAction())
            return text(QAccessible::Help);
        return name;
    }
    void doAction(const QString &name) override
    {
        for (const auto &[candidate, point] : actions()) {
            if (candidate == name) {
                m_outline->jump(point);
                return;
            }
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] const LiveOutlineRow &outlineRow() const { return m_outline->model().row(m_row); }

    // Each action's name and the point it jumps to; none while the outline does not jump.
    // Two sentences of one prose starting in the same second share a name: the first wins.
    [[nodiscard]] std::vector<std::pair<QString, LiveOutlinePoint>> actions() const
    {
        std::vector<std::pair<QString, LiveOutlinePoint>> out;
        if (!isValid() || !m_outline->hasJump())
            return out;
        const LiveOutlineRow &row = outlineRow();
        switch (row.kind) {
        case Kind::paragraphHeader:
            if (row.point)
                out.emplace_back(pressAction(), *row.point);
            break;
        case Kind::point:
            if (row.point)
                out.emplace_back(LiveOutlineRowModel::jumpText(row.point->startMs), *row.point);
            break;
        case Kind::prose:
            for (const LiveOutlinePoint &sentence : row.sentences)
                out.emplace_back(LiveOutlineRowModel::jumpText(sentence.startMs), sentence);
            break;
        case Kind::termsHeading:
        case Kind::term:
            break;
        }
        return out;
    }

    QPointer<LiveOutlineView> m_outline;
    int m_row;
};

QAccessibleInterface *rowsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("LiveOutlineRowsView") && object && object->isWidgetType())
        return new LiveOutlineAccessible(static_cast<QAbstractItemView *>(object));
    return nullptr;
}

} // namespace

LiveOutlineAccessible::LiveOutlineAccessible(QAbstractItemView *rows)
    : QAccessibleWidget(rows, QAccessible::List)
{
    // Rows shift or go when the outline changes: the interfaces handed out for them go too.
    QAbstractItemModel *model = rows->model();
    m_inserted = QObject::connect(model, &QAbstractItemModel::rowsInserted, rows, [this] { forgetRows(); });
    m_removed = QObject::connect(model, &QAbstractItemModel::rowsRemoved, rows, [this] { forgetRows(); });
    m_reset = QObject::connect(model, &QAbstractItemModel::modelReset, rows, [this] { forgetRows(); });
}

LiveOutlineAccessible::~LiveOutlineAccessible()
{
    QObject::disconnect(m_inserted);
    QObject::disconnect(m_removed);
    QObject::disconnect(m_reset);
    forgetRows();
}

void LiveOutlineAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    (void)installed;
}

QAbstractItemView *LiveOutlineAccessible::rows() const
{
    return static_cast<QAbstractItemView *>(widget());
}

LiveOutlineView *LiveOutlineAccessible::outline() const
{
    return qobject_cast<LiveOutlineView *>(rows()->parentWidget());
}

void LiveOutlineAccessible::forgetRows()
{
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

QAccessibleInterface *LiveOutlineAccessible::rowInterface(int row) const
{
    if (const auto found = m_rows.constFind(row); found != m_rows.cend())
        return QAccessible::accessibleInterface(*found);
    auto *made = new LiveOutlineRowAccessible(outline(), row);
    m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

int LiveOutlineAccessible::childCount() const
{
    return outline() ? rows()->model()->rowCount() : 0;
}

QAccessibleInterface *LiveOutlineAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return rowInterface(index);
}

int LiveOutlineAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface *LiveOutlineAccessible::focusChild() const
{
    const QModelIndex current = rows()->currentIndex();
    if (!rows()->hasFocus() || !current.isValid() || current.row() >= childCount())
        return nullptr;
    return rowInterface(current.row());
}

QAccessibleInterface *LiveOutlineAccessible::childAt(int x, int y) const
{
    const QPoint at = rows()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = rows()->indexAt(at);
    return index.isValid() && index.row() < childCount() ? rowInterface(index.row()) : nullptr;
}
