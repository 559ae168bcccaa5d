/*
 * Presents the outline's rows to assistive technology as a list with one element per row.
 * install() registers a factory, the factory answers for the rows view with a
 * LiveOutlineAccessible, and that creates the row elements on demand. A row element stores only
 * its number and a guarded pointer to the outline, and reads text, state and actions from the
 * model at each call. Names offered and jumps made both come from actions(), so they cannot drift
 * apart.
 */
#include "insights/LiveOutlineAccessible.h"

#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveOutlineView.h"
#include "kit/AccessibleListItem.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

using Kind = LiveOutlineRow::Kind;

// One row of the outline: a single element whose parts are not offered separately.
class LiveOutlineRowAccessible final : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    LiveOutlineRowAccessible(LiveOutlineView *outline, int row)
        : AccessibleListItem(outline->rows(), row)
        , m_outline(outline)
    {
    }

    // A client may hold an element after the outline is gone or has fewer rows. The other methods
    // check this before they call outlineRow(), which follows m_outline without a check.
    [[nodiscard]] bool isValid() const override { return m_outline && row() < m_outline->model().rowCount(); }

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
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QAbstractItemView *rows = m_outline->rows();
        // The view's rectangle for a row includes the gap below it, which is cut off here: a row
        // 40 high with 8 of spacing is reported as 32.
        const QRect area = rows->visualRect(m_outline->model().index(row()))
                               .adjusted(0, 0, 0, -m_outline->model().spacingAfter(row()));
        // visualRect() works in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(rows->viewport()->mapToGlobal(area.topLeft()), area.size());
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
        // An element without a row reports itself as invisible and stops there, since the rest
        // needs the row.
        state.invisible = !isValid();
        if (!isValid())
            return state;
        const QAbstractItemView *rows = m_outline->rows();
        const Kind kind = outlineRow().kind;
        // A header is a button that goes nowhere without a jump.
        state.disabled = kind == Kind::paragraphHeader && !m_outline->hasJump();
        state.focusable = true;
        // The keyboard focus stays on the view as a whole, so a row counts as focused only if the
        // view has it and the row is its current index.
        state.focused = rows->hasFocus() && rows->currentIndex().row() == row();
        state.selectable = kind == Kind::point || kind == Kind::prose;
        // Taken from the model's current row, not from the view's selection.
        state.selected = m_outline->model().isCurrent(row());
        state.selectableText = LiveOutlineRowModel::selectableText(outlineRow(), m_outline->hasJump()).has_value();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is passed on as a void pointer, so the cast to the action interface has to
        // happen here: with two base classes its address differs from that of the object.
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
        // The press action's name does not tell where it leads, so its description is the help
        // text with the time. The other names already contain it.
        if (name == pressAction())
            return text(QAccessible::Help);
        return name;
    }
    void doAction(const QString &name) override
    {
        // The list is built afresh, so a name that no longer exists, for instance because the jump
        // was removed, does nothing. The points in it are copies, so the one passed stays valid
        // even if the jump changes the rows.
        for (const auto &[candidate, point] : actions()) {
            if (candidate == name) {
                m_outline->jump(point);
                return;
            }
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] const LiveOutlineRow &outlineRow() const { return m_outline->model().row(row()); }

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
            // A header has one general press action, while points and sentences are named by their
            // time, which tells the sentences of one prose row apart.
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

    // Becomes null when the outline is destroyed, which isValid() relies on.
    QPointer<LiveOutlineView> m_outline;
};

QAccessibleInterface *rowsFactory(const QString &className, QObject *object)
{
    // The class name is compared as text, so renaming the rows view's class would silently turn
    // this off. Returning null lets Qt go on to other factories.
    if (className == QLatin1String("LiveOutlineRowsView") && object && object->isWidgetType())
        return new LiveOutlineAccessible(static_cast<QAbstractItemView *>(object));
    return nullptr;
}

} // namespace

// Rows are created through this function when asked for. The view's parent has to be a
// LiveOutlineView, because the row's constructor uses the pointer at once without a check.
LiveOutlineAccessible::LiveOutlineAccessible(QAbstractItemView *rows)
    : AccessibleItemViewList(rows,
                             [rows](int row) {
                                 return new LiveOutlineRowAccessible(
                                     qobject_cast<LiveOutlineView *>(rows->parentWidget()), row);
                             })
{
}

LiveOutlineAccessible::~LiveOutlineAccessible() = default;

void LiveOutlineAccessible::install()
{
    // The initialiser of a local static runs once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    (void)installed;
}

LiveOutlineView *LiveOutlineAccessible::outline() const
{
    return qobject_cast<LiveOutlineView *>(itemView()->parentWidget());
}

int LiveOutlineAccessible::childCount() const
{
    // Without an outline as parent no rows are reported, which keeps clients from asking for
    // elements that could not be built.
    return outline() ? AccessibleItemViewList::childCount() : 0;
}
