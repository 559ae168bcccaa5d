/*
 * Describes the library's rows to assistive technology. Once install() has registered the factory,
 * Qt gets a list interface for a LibraryRowsView, and that list creates a row interface per row
 * number. Rows read kind, summary and selection from the view when asked, so they hold no copy to
 * keep current. Only recordings and notes are items, with selection state and a press action;
 * headers and empty texts are just read.
 */
#include "library/LibraryListAccessible.h"

#include "kit/AccessibleViewRow.h"
#include "library/LibraryListModel.h"
#include "library/LibraryRowsView.h"

#include <QItemSelectionModel>

namespace {

using EntryKind = LibraryListModel::EntryKind;

// One row: a single element whose texts and symbols are not offered separately.
class LibraryRowAccessible final : public AccessibleViewRow<AccessibleListItem, LibraryRowsView>,
                                   public QAccessibleActionInterface
{
public:
    using AccessibleViewRow::AccessibleViewRow;

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (isValid() && t == QAccessible::Value)
            return index().data(LibraryListModel::summaryRole).toString();
        return AccessibleViewRow::text(t);
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        // No default case, so that compilers can warn when a new entry kind is not handled here.
        switch (model().kind(row())) {
        case EntryKind::header:
            return QAccessible::Heading;
        case EntryKind::emptyText:
            return QAccessible::StaticText;
        case EntryKind::recording:
        case EntryKind::note:
            break;
        }
        return QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = shownState();
        if (!isItem())
            return state;
        addFocus(state);
        state.selectable = true;
        state.selected = view()->selectionModel()->isSelected(index());
        const QRect visible = view()->viewport()->rect();
        // A row scrolled out of the viewport is still reported, but as offscreen; one only partly
        // in view counts as on screen.
        state.offscreen = state.invisible || !visible.intersects(view()->visualRect(index()));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the result travels as a void pointer, and the action interface is a
        // second base whose address differs from that of the row object.
        return type == QAccessible::ActionInterface && isItem() ? static_cast<QAccessibleActionInterface *>(this)
                                                                 : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        return isItem() ? QStringList{pressAction()} : QStringList();
    }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            view()->activateRow(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] const LibraryListModel &model() const { return view()->libraryModel(); }
    [[nodiscard]] bool isItem() const
    {
        if (!isValid())
            return false;
        const EntryKind kind = model().kind(row());
        return kind == EntryKind::recording || kind == EntryKind::note;
    }
};

QAccessibleInterface *rowsFactory(const QString &className, QObject *object)
{
    // Qt tries an object's class name and then those of its base classes, so a subclass of the
    // view is matched too. Null leaves the object to other factories.
    if (className == QLatin1String("LibraryRowsView") && object && object->isWidgetType())
        return new LibraryListAccessible(static_cast<LibraryRowsView *>(object));
    return nullptr;
}

} // namespace

LibraryListAccessible::LibraryListAccessible(LibraryRowsView *rows)
    : AccessibleItemViewList(rows, [rows](int row) { return new LibraryRowAccessible(rows, row); })
{
}

LibraryListAccessible::~LibraryListAccessible() = default;

void LibraryListAccessible::install()
{
    // A static's initialiser runs once, so repeated calls are harmless. Call it before a view's
    // interface is first requested, because Qt caches the interface it creates for an object.
    static const bool installed = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    (void)installed;
}
