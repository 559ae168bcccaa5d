/*
 * Keeps two lists, the hosts and the menus read under them, and builds from them the part of the
 * accessibility tree that joins a popup to its host. Registration fills the lists; when Qt asks
 * for an interface, the factory looks the object up there and makes a host, popup or row
 * interface, or leaves it to Qt. A walk down goes from the host through openMenus() to a popup and
 * its actions, and a walk up returns through hostOf(). A press on a row is queued rather than
 * carried out at once, and a separate key filter turns keys on the button into clicks.
 */
#include "kit/AccessibleMenu.h"

#include "kit/ReturnKeyClick.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Both pointers turn null when their object is destroyed, so an entry can outlive either one;
// whoever walks the list has to check before use.
struct ReadMenu
{
    QPointer<QMenu> menu;
    QPointer<QWidget> host;
};

// Every menu read under a host, while both live. A handful at most: a menu made for each
// opening replaces the one that went with its last.
std::vector<ReadMenu> &readMenus()
{
    static std::vector<ReadMenu> menus;
    return menus;
}

// Kept apart from the menus because a host may be read before its first menu exists, and the
// factory must recognise it even then.
std::vector<QPointer<QWidget>> &hosts()
{
    static std::vector<QPointer<QWidget>> hosts;
    return hosts;
}

// Runs when a host or menu is registered, not when one is destroyed, so dead entries can stay in
// the lists between two registrations.
void forgetGone()
{
    std::vector<ReadMenu> &menus = readMenus();
    menus.erase(std::remove_if(menus.begin(), menus.end(), [](const ReadMenu &read) { return !read.menu || !read.host; }),
                menus.end());
    hosts().erase(std::remove(hosts().begin(), hosts().end(), nullptr), hosts().end());
}

// Compares addresses alone, so an object of another type may be passed and simply finds no host.
// For a menu listed twice, the first entry decides.
QWidget *hostOf(const QObject *menu)
{
    for (const ReadMenu &read : readMenus()) {
        if (read.menu && read.menu == menu)
            return read.host;
    }
    return nullptr;
}

bool isHost(const QObject *widget)
{
    return std::any_of(hosts().cbegin(), hosts().cend(), [widget](const QPointer<QWidget> &host) { return host.data() == widget; });
}

// A row's text as said: a mnemonic's ampersand is not read, a doubled one is one.
QString spokenText(const QString &text)
{
    QString spoken;
    spoken.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&Save && Close" becomes "Save & Close": the first ampersand is skipped and the S after
        // it kept, and of the pair the second is kept. A lone ampersand at the end is dropped;
        // without the size check, the append below would read past the end.
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        spoken.append(text.at(i));
    }
    return spoken;
}

// The open menu: its rows, in order. The menu reports the keyboard's row by its index here.
class PopupAccessible final : public QAccessibleWidget
{
public:
    explicit PopupAccessible(QMenu *menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // The title stands in only where the widget gives no name of its own.
        if (text.isEmpty() && kind == QAccessible::Name)
            text = spokenText(menu()->title());
        return text;
    }

    [[nodiscard]] int childCount() const override { return int(menu()->actions().size()); }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> rows = menu()->actions();
        // Indexes count the whole action list, dividers and hidden rows included, as childCount()
        // and indexOfChild() do; leaving rows out in one of them would shift the others.
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows.at(index)) : nullptr;
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface whose object is not an action casts to null, which the list does not hold,
        // so the answer is -1.
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object()))) : -1;
    }

    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *row = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        // The host, and not the widget's own parent, so that walking up agrees with
        // MenuHostAccessible::child(). A submenu also answers with the host, as it is read beside
        // its menu.
        return QAccessible::queryAccessibleInterface(hostOf(menu()));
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

    // The action and the menu can each be destroyed while a reader still holds this interface, so
    // the methods that need both ask this first.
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
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return spokenText(m_row->text());
    }
    void setText(QAccessible::Text, const QString &) override {}

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_menu->actionGeometry(m_row);
        // The geometry is in the menu's coordinates and a reader expects screen ones; only the
        // corner needs mapping, the size stays.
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
        const bool choice = !m_row->isSeparator();
        state.invisible = !m_menu->isVisible() || !m_row->isVisible();
        state.disabled = !choice || !m_row->isEnabled();
        state.focusable = choice && m_row->isEnabled();
        // Keyboard focus inside a menu is its active action, since the rows are not widgets that
        // could hold focus themselves.
        state.focused = choice && m_menu->isVisible() && m_menu->activeAction() == m_row;
        state.checkable = m_row->isCheckable();
        state.checked = m_row->isChecked();
        state.hasPopup = m_row->menu() != nullptr;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result is a void pointer: the action interface is the
        // second base and lies at another address than `this`, so passing `this` unconverted would
        // make the caller use the wrong base.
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
        // The empty list from actionNames() is also the refusal here, so a divider, a disabled row
        // or a row whose menu is gone cannot be pressed.
        if (action != pressAction() || actionNames().isEmpty())
            return;
        if (m_row->menu()) {
            // A submenu's row opens it beside itself, as the Right key does, with its first
            // row holding the keyboard; queued like a choice, out of the reader's call.
            QMetaObject::invokeMethod(
                m_menu,
                [row = m_row, menu = m_menu] {
                    // Time passes between the queuing and this call; the row or menu may have been
                    // destroyed or closed meanwhile, which the guarded copies show.
                    if (!row || !menu || !menu->isVisible())
                        return;
                    // The Right key acts on the active row, so this row has to become active
                    // before the key is sent.
                    menu->setActiveAction(row);
                    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                    QCoreApplication::sendEvent(menu, &right);
                },
                Qt::QueuedConnection);
            return;
        }
        // Queued: choosing closes the menu, which must not happen inside the reader's call.
        // Closed first, as a click closes it, so that what the row opens takes the keyboard.
        QMetaObject::invokeMethod(
            m_menu,
            [row = m_row, menu = m_menu] {
                // Two presses queued in a row choose once: the first hides the menu, and the
                // second finds it hidden and returns.
                if (!row || !menu || !menu->isVisible())
                    return;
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

// Qt asks with the object's class name first and then with those of its base classes until an
// interface is made. Null therefore means "not ours" and lets the search go on.
QAccessibleInterface *readMenuAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("QMenu")) {
        if (hostOf(object))
            return new PopupAccessible(static_cast<QMenu *>(object));
        return nullptr;
    }
    if (className == QLatin1StringView("QAction")) {
        auto *row = static_cast<QAction *>(object);
        // An action can sit in several widgets at once, such as a toolbar and a menu. The first
        // holder that is a listed menu becomes the row's parent, and being listed is what makes
        // the cast to QMenu valid.
        for (QObject *holder : row->associatedObjects()) {
            if (hostOf(holder))
                return new RowAccessible(row, static_cast<QMenu *>(holder));
        }
        return nullptr;
    }
    // Asked last of a widget's classes: a host with an interface of its own keeps it.
    if (className == QLatin1StringView("QWidget") && isHost(object))
        return new MenuHostAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// Return or Down on the button, with no modifier, as a click; a held key clicks once.
class MenuKeysClick final : public QObject
{
public:
    explicit MenuKeysClick(QAbstractButton &button)
        : QObject(&button)
    {
        // A filter sees the key before the button does, so returning true keeps the button's own
        // handling from running as well. The button owns the filter, which goes with it.
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            auto *button = static_cast<QAbstractButton *>(watched);
            if (ReturnKeyClick::clickOnPress(*button, *key))
                return true;
            // Arrow keys can carry the keypad modifier, which is masked out: keypad Down alone
            // leaves nothing and matches, while Shift+Down leaves Shift and passes through.
            if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                // A repeat is swallowed without a click; passed on, it would reach the button's
                // own arrow handling, which can move the focus.
                if (!key->isAutoRepeat() && button->isEnabled())
                    button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void readMenusUnder(QWidget &host)
{
    // The static's initialiser runs once, so the factory is installed a single time however many
    // hosts follow.
    static const bool installed = [] {
        QAccessible::installFactory(&readMenuAccessible);
        return true;
    }();
    (void)installed;
    forgetGone();
    if (isHost(&host))
        return;
    // Listed before the query below, because the factory asks isHost(): a host not read before
    // gets its MenuHostAccessible right there, and a plain interface made earlier fails the cast
    // and is deleted, to be made anew on the next request.
    hosts().emplace_back(&host);
    // Read before it was a host, it was read as a plain widget: that reading goes.
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(&host);
    if (reading && !dynamic_cast<MenuHostAccessible *>(reading))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(reading));
}

void readMenuUnder(QMenu &menu, QWidget &host)
{
    readMenusUnder(host);
    // A menu is listed before its submenus, and openMenus() keeps that order, so an open submenu
    // comes after the menu that holds it.
    readMenus().push_back({&menu, &host});
    // A submenu opens as a popup of its own, read beside its menu while it is open.
    for (const QAction *row : menu.actions())
        if (QMenu *submenu = row->menu())
            readMenuUnder(*submenu, host);
}

void openMenuWithKeys(QAbstractButton &button)
{
    new MenuKeysClick(button);
}

MenuHostAccessible::MenuHostAccessible(QWidget *host, QAccessible::Role role)
    : QAccessibleWidget(host, role)
{
}

QList<QMenu *> MenuHostAccessible::openMenus() const
{
    QList<QMenu *> open;
    for (const ReadMenu &read : readMenus()) {
        // Computed afresh on each call, so the indexes past the host's own children shift as menus
        // open and close.
        if (read.host == widget() && read.menu && read.menu->isVisible())
            open.append(read.menu);
    }
    return open;
}

int MenuHostAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + int(openMenus().size());
}

QAccessibleInterface *MenuHostAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    if (index < own)
        return QAccessibleWidget::child(index);
    const QList<QMenu *> menus = openMenus();
    // With 3 own children and 2 open menus, index 3 gives the first menu, 4 the second, and 5
    // gives null because 5 - 3 is not below 2.
    return index - own < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - own)) : nullptr;
}

int MenuHostAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (child) {
        // The reverse of child(): with 3 own children, the second open menu answers 3 + 1 = 4.
        // Anything that is not an open menu is left to the widget's own count.
        if (const qsizetype at = openMenus().indexOf(qobject_cast<QMenu *>(child->object())); at >= 0)
            return QAccessibleWidget::childCount() + int(at);
    }
    return QAccessibleWidget::indexOfChild(child);
}
