#include "library/LibraryListAccessible.h"

#include "kit/AccessibleListItem.h"
#include "library/LibraryListModel.h"
#include "library/LibraryRowsView.h"

#include <QItemSelectionModel>
#include <QPointer>

namespace {

using EntryKind = LibraryListModel::EntryKind;

// One row: a single element whose texts and symbols are not offered separately.
class LibraryRowAccessible final : public AccessibleListItem, public QAccessibleActionInterface
{
public:
    LibraryRowAccessible(LibraryRowsView *rows, int row)
        : AccessibleListItem(rows, row)
        , m_rows(rows)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_rows && row() < model().rowCount(); }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = model().index(row());
        switch (t) {
        case QAccessible::Name:
            return index.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return index.data(Qt::AccessibleDescriptionRole).toString();
        case QAccessible::Value:
            return index.data(LibraryListModel::summaryRole).toString();
        default:
            return {};
        }
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_rows->visualRect(model().index(row()));
        return QRect(m_rows->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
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
        QAccessible::State state;
        // The rows of a page the window does not show are not on screen either.
        state.invisible = !isValid() || !m_rows->isVisible();
        state.offscreen = state.invisible;
        if (!isValid())
            return state;
        state.readOnly = true;
        if (!isItem())
            return state;
        const QModelIndex index = model().index(row());
        state.focusable = true;
        state.focused = m_rows->hasFocus() && m_rows->currentIndex() == index;
        state.selectable = true;
        state.selected = m_rows->selectionModel()->isSelected(index);
        const QRect visible = m_rows->viewport()->rect();
        state.offscreen = state.invisible || !visible.intersects(m_rows->visualRect(index));
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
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
            m_rows->activateRow(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] const LibraryListModel &model() const { return m_rows->libraryModel(); }
    [[nodiscard]] bool isItem() const
    {
        if (!isValid())
            return false;
        const EntryKind kind = model().kind(row());
        return kind == EntryKind::recording || kind == EntryKind::note;
    }

    QPointer<LibraryRowsView> m_rows;
};

QAccessibleInterface *rowsFactory(const QString &className, QObject *object)
{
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
    static const bool installed = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    (void)installed;
}
