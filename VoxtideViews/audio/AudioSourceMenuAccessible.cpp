/*
 * Gives Qt's accessibility layer its own view of the audio source menu: the button's widget, the
 * popup and the popup's rows. A factory function picks the interface by class name and by the
 * popup's object name, and returns null for other objects, which leaves them to Qt. The tree is
 * linked both ways, from the button's widget down to the open menu and from the popup up to its
 * parent widget. A row's child index is its place in the menu's action list. None of this takes
 * effect until the install function has run.
 */
#include "audio/AudioSourceMenuAccessible.h"

#include "audio/AudioSourceMenu.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace {

// The factory is asked about menus and actions across the whole program, so the object name is
// what singles this popup out. A null object gives null, since qobject_cast accepts it.
QMenu *popupOf(QObject *object)
{
    auto *menu = qobject_cast<QMenu *>(object);
    return menu && menu->objectName() == audioSourceMenuPopupName ? menu : nullptr;
}

// The button's widget, with the menu beside the button while the menu is open.
class MenuButtonAccessible final : public QAccessibleWidget
{
public:
    explicit MenuButtonAccessible(AudioSourceMenu *menu)
        : QAccessibleWidget(menu, QAccessible::Grouping)
    {
    }

    // The open menu takes the slot after the ordinary children: with 2 of them the count becomes 3
    // and the menu is child 2. Here, in child and in indexOfChild the same visibility test
    // decides, so the three stay in step.
    [[nodiscard]] int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (QMenu *menu = openMenu(); menu && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (QMenu *menu = openMenu(); menu && child && child->object() == menu)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    [[nodiscard]] QMenu *openMenu() const
    {
        // The cast holds because the factory makes this interface only for AudioSourceMenu's class
        // name. The menu is asked for afresh on each call, so no pointer to it can go stale here.
        QMenu *menu = static_cast<AudioSourceMenu *>(widget())->menu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

// The open menu: its rows, in order. The menu reports the keyboard's row by its index here.
class PopupAccessible final : public QAccessibleWidget
{
public:
    explicit PopupAccessible(QMenu *menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }

    [[nodiscard]] int childCount() const override { return int(menu()->actions().size()); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> rows = menu()->actions();
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows.at(index)) : nullptr;
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface whose object is not an action casts to null, which is not in the list, so
        // the answer is -1.
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object()))) : -1;
    }

    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        // Accessibility clients pass screen coordinates, while actionAt expects the menu's own.
        QAction *row = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        // Where the menu is read from: the button's widget.
        return QAccessible::queryAccessibleInterface(menu()->parentWidget());
    }

private:
    [[nodiscard]] QMenu *menu() const { return static_cast<QMenu *>(widget()); }
};

// One row: a choice, a section's title or a divider.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(QAction *row, QMenu *menu)
        : m_row(row)
        , m_menu(menu)
    {
    }

    // A client may hold this interface after its row or menu is destroyed. The guarded pointers
    // then turn null, and the methods that read them return empty values instead.
    [[nodiscard]] bool isValid() const override { return m_row && m_menu; }
    [[nodiscard]] QObject *object() const override { return m_row; }
    [[nodiscard]] QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        // Only the name is answered. A section's title is a separator that carries text, so its
        // title is returned here too.
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return m_row->text();
    }
    void setText(QAccessible::Text, const QString &) override {}

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_menu->actionGeometry(m_row);
        return QRect(m_menu->mapToGlobal(local.topLeft()), local.size());
    }

    [[nodiscard]] QAccessible::Role role() const override
    {
        return isValid() && m_row->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // Dividers and section titles are both separators, so neither can be focused or pressed,
        // and both read as disabled.
        const bool choice = !m_row->isSeparator();
        state.invisible = !m_menu->isVisible() || !m_row->isVisible();
        state.disabled = !choice || !m_row->isEnabled();
        state.focusable = choice && m_row->isEnabled();
        // A QAction never holds keyboard focus itself, so the menu's active row stands in for it,
        // and only while the menu is showing.
        state.focused = choice && m_menu->isVisible() && m_menu->activeAction() == m_row;
        state.checkable = m_row->isCheckable();
        state.checked = m_row->isChecked();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void*: with two base classes, the action
        // part can lie at another address than the object's start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        if (!isValid() || m_row->isSeparator() || !m_row->isEnabled())
            return {};
        return {pressAction()};
    }

    void doAction(const QString &action) override
    {
        // An empty list of names also covers a destroyed row or menu, so m_menu is not null below.
        if (action != pressAction() || actionNames().isEmpty())
            return;
        // Queued: choosing closes the menu, which must not happen inside the reader's call.
        QMetaObject::invokeMethod(
            m_menu,
            [row = m_row, menu = m_menu] {
                // The call runs later from the event loop, by when the row or the menu may have
                // been destroyed.
                if (!row || !menu)
                    return;
                // Hidden first, so that whatever the row triggers runs with the menu already
                // closed.
                menu->hide();
                row->trigger();
            },
            Qt::QueuedConnection);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QAction> m_row;
    QPointer<QMenu> m_menu;
};

QAccessibleInterface *audioSourceMenuAccessible(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name and then with those of its base classes, so a
    // subclass also ends up here.
    if (className == QLatin1StringView(AudioSourceMenu::staticMetaObject.className()))
        return new MenuButtonAccessible(static_cast<AudioSourceMenu *>(object));
    if (className == QLatin1StringView("QMenu")) {
        if (QMenu *menu = popupOf(object))
            return new PopupAccessible(menu);
    }
    if (className == QLatin1StringView("QAction")) {
        // A row is recognised by its QObject parent, so only actions owned by the popup get this
        // interface.
        auto *row = static_cast<QAction *>(object);
        if (QMenu *menu = popupOf(row->parent()))
            return new RowAccessible(row, menu);
    }
    return nullptr;
}

} // namespace

void installAudioSourceMenuAccessible()
{
    // The initializer of a local static runs once, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&audioSourceMenuAccessible);
        return true;
    }();
    (void)installed;
}
