/*
 * Presents the caption stage to assistive technology as a list whose children are the rows now in
 * view, followed by the jump button while it is visible. Qt reaches it through a factory that
 * install registers. Child indexes therefore count from the first visible row, not from the start
 * of the model, and childCount, child and indexOfChild must agree on that numbering. Row objects
 * come from m_rows, which is given a function to make them, and each reads its text, place and
 * state from the stage when asked.
 */
#include "captions/CaptionStageAccessible.h"

#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "captions/CaptionStyle.h"
#include "kit/AccessibleListItem.h"

#include <QPointer>
#include <QWindow>

namespace {

// One caption row: a single element whose parts are not offered separately.
class CaptionStageRowAccessible final : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    CaptionStageRowAccessible(CaptionStageView *stage, int row)
        : AccessibleListItem(stage, row)
        , m_stage(stage)
    {
    }

    // A client may hold a row object after the stage is gone or the list has shrunk. The QPointer
    // then reads null or the row lies past the end, and the methods that use the stage check this
    // first.
    [[nodiscard]] bool isValid() const override { return m_stage && row() < m_stage->rowCount(); }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_stage->model().index(row());
        switch (t) {
        case QAccessible::Name:
            return index.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Value:
            return index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // Row rectangles are in content coordinates and accessibility wants screen ones. With the
        // list scrolled by 420, a row at 500 stands at 80 in the widget, and that point is then
        // mapped to the screen.
        const QRect area = m_stage->rowContentRect(row()).translated(0, -m_stage->scrollOffset());
        return QRect(m_stage->mapToGlobal(area.topLeft()), area.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid();
        // The keyboard's row is the list's selected item, and its focused one while the
        // list has the focus.
        state.focusable = true;
        state.selectable = true;
        // The validity check comes first because it also guards the stage pointer. With no current
        // row the comparison is false, so no row reads as selected.
        const bool current = isValid() && m_stage->currentRow() == row();
        state.selected = current;
        state.focused = current && m_stage->hasFocus();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The class has two bases, so the pointer must be cast to the action interface before it
        // becomes a void pointer; returning plain `this` could give the wrong address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    // "Play from here", while the host lets time stamps play.
    [[nodiscard]] QStringList actionNames() const override
    {
        return isValid() && m_stage->hasTimestampTaps() ? QStringList{CaptionStageView::playFromHereText()} : QStringList{};
    }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    // What the time stamp's button says: "Play from 01:05".
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override
    {
        if (name != CaptionStageView::playFromHereText() || !isValid())
            return {};
        return QStringLiteral("Play from ") + captionTimestampText(m_stage->model().pair(row()).startMs);
    }
    void doAction(const QString &name) override
    {
        if (name == CaptionStageView::playFromHereText() && isValid())
            m_stage->playFromRow(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<CaptionStageView> m_stage;
};

QAccessibleInterface *stageFactory(const QString &className, QObject *object)
{
    // The match is on the class name as text, so renaming the view or moving it into a namespace
    // means changing this string too. Null tells Qt that this factory does not serve the object.
    if (className == QLatin1String("CaptionStageView") && object && object->isWidgetType())
        return new CaptionStageAccessible(static_cast<CaptionStageView *>(object));
    return nullptr;
}

} // namespace

CaptionStageAccessible::CaptionStageAccessible(CaptionStageView *stage)
    : QAccessibleWidget(stage, QAccessible::List)
    , m_rows(stage->model(), *stage, [stage](int row) { return new CaptionStageRowAccessible(stage, row); })
{
}

CaptionStageAccessible::~CaptionStageAccessible() = default;

void CaptionStageAccessible::install()
{
    // A static local is initialised once, so repeated calls to install register the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(stageFactory);
        return true;
    }();
    (void)installed;
}

CaptionStageView *CaptionStageAccessible::stage() const
{
    return static_cast<CaptionStageView *>(widget());
}

QAccessibleInterface *CaptionStageAccessible::rowInterface(qsizetype row) const
{
    // Takes a row of the model, not a child index; callers add the first visible row themselves.
    return m_rows.row(int(row));
}

int CaptionStageAccessible::childCount() const
{
    // The range is half open. Rows 10 up to but not including 15 give 5 children, or 6 with the
    // jump button showing.
    const auto [first, end] = stage()->visibleRows();
    return int(end - first) + (stage()->jumpButton()->isVisible() ? 1 : 0);
}

QAccessibleInterface *CaptionStageAccessible::child(int index) const
{
    const auto [first, end] = stage()->visibleRows();
    if (index < 0)
        return nullptr;
    // With rows 10 to 14 in view, index 2 is row 12 and index 5 is the jump button, if visible;
    // anything beyond gives null.
    if (index < end - first)
        return rowInterface(first + index);
    if (index == end - first && stage()->jumpButton()->isVisible())
        return QAccessible::queryAccessibleInterface(stage()->jumpButton());
    return nullptr;
}

int CaptionStageAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto [first, end] = stage()->visibleRows();
    // The inverse of child: row 12 in that view gives 2. A row known to m_rows but scrolled out of
    // view gives -1, as it is no child at the moment.
    if (const std::optional<int> row = m_rows.rowOf(child))
        return *row >= first && *row < end ? int(*row - first) : -1;
    if (child && child->object() == stage()->jumpButton() && stage()->jumpButton()->isVisible())
        return int(end - first);
    return -1;
}

QAccessibleInterface *CaptionStageAccessible::focusChild() const
{
    const std::optional<qsizetype> row = stage()->currentRow();
    if (!stage()->hasFocus() || !row)
        return nullptr;
    const auto [first, end] = stage()->visibleRows();
    // A current row that is scrolled out of view is not reported, so the result stays one of the
    // present children.
    return *row >= first && *row < end ? rowInterface(*row) : nullptr;
}

QAccessibleInterface *CaptionStageAccessible::childAt(int x, int y) const
{
    // Searching from the end tests the jump button first, so it wins over a row at the same point.
    // The coordinates are the screen's, as in rect.
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *candidate = child(i);
        if (candidate && candidate->rect().contains(x, y))
            return candidate;
    }
    return nullptr;
}
