#include "captions/CaptionStageAccessible.h"

#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "captions/CaptionStyle.h"

#include <QPointer>
#include <QWindow>

namespace {

// One caption row: a single element whose parts are not offered separately.
class CaptionStageRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CaptionStageRowAccessible(CaptionStageView *stage, qsizetype row)
        : m_stage(stage)
        , m_row(row)
    {
    }

    [[nodiscard]] bool isValid() const override { return m_stage && m_row < m_stage->rowCount(); }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override
    {
        return m_stage ? m_stage->window()->windowHandle() : nullptr;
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
        return m_stage ? QAccessible::queryAccessibleInterface(m_stage) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_stage->model().index(int(m_row));
        switch (t) {
        case QAccessible::Name:
            return index.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Value:
            return index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_stage->rowContentRect(m_row).translated(0, -m_stage->scrollOffset());
        return QRect(m_stage->mapToGlobal(row.topLeft()), row.size());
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
        const bool current = isValid() && m_stage->currentRow() == m_row;
        state.selected = current;
        state.focused = current && m_stage->hasFocus();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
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
        return QStringLiteral("Play from ") + captionTimestampText(m_stage->model().pair(m_row).startMs);
    }
    void doAction(const QString &name) override
    {
        if (name == CaptionStageView::playFromHereText() && isValid())
            m_stage->playFromRow(m_row);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<CaptionStageView> m_stage;
    qsizetype m_row;
};

QAccessibleInterface *stageFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("CaptionStageView") && object && object->isWidgetType())
        return new CaptionStageAccessible(static_cast<CaptionStageView *>(object));
    return nullptr;
}

} // namespace

CaptionStageAccessible::CaptionStageAccessible(CaptionStageView *stage)
    : QAccessibleWidget(stage, QAccessible::List)
{
    // Rows shift or go when the model changes: the interfaces handed out for them go too.
    m_inserted = QObject::connect(&stage->model(), &QAbstractItemModel::rowsInserted, stage,
                                  [this] { forgetRows(); });
    m_removed = QObject::connect(&stage->model(), &QAbstractItemModel::rowsRemoved, stage,
                                 [this] { forgetRows(); });
    m_reset = QObject::connect(&stage->model(), &QAbstractItemModel::modelReset, stage, [this] { forgetRows(); });
}

CaptionStageAccessible::~CaptionStageAccessible()
{
    QObject::disconnect(m_inserted);
    QObject::disconnect(m_removed);
    QObject::disconnect(m_reset);
    forgetRows();
}

void CaptionStageAccessible::install()
{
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

void CaptionStageAccessible::forgetRows()
{
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

QAccessibleInterface *CaptionStageAccessible::rowInterface(qsizetype row) const
{
    if (const auto found = m_rows.constFind(row); found != m_rows.cend())
        return QAccessible::accessibleInterface(*found);
    auto *made = new CaptionStageRowAccessible(stage(), row);
    m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

int CaptionStageAccessible::childCount() const
{
    const auto [first, end] = stage()->visibleRows();
    return int(end - first) + (stage()->jumpButton()->isVisible() ? 1 : 0);
}

QAccessibleInterface *CaptionStageAccessible::child(int index) const
{
    const auto [first, end] = stage()->visibleRows();
    if (index < 0)
        return nullptr;
    if (index < end - first)
        return rowInterface(first + index);
    if (index == end - first && stage()->jumpButton()->isVisible())
        return QAccessible::queryAccessibleInterface(stage()->jumpButton());
    return nullptr;
}

int CaptionStageAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto [first, end] = stage()->visibleRows();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() >= first && it.key() < end ? int(it.key() - first) : -1;
    }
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
    return *row >= first && *row < end ? rowInterface(*row) : nullptr;
}

QAccessibleInterface *CaptionStageAccessible::childAt(int x, int y) const
{
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *candidate = child(i);
        if (candidate && candidate->rect().contains(x, y))
            return candidate;
    }
    return nullptr;
}
