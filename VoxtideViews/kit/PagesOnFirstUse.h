#pragma once

#include <QHash>
#include <QPointer>

#include <functional>

class QStackedLayout;
class QWidget;

// The pages of a stack, each made the first time it is shown or asked for, so that a window
// opens with only the page its first frame shows: a hidden page still has its size hints
// asked by the stack, which matches fonts and lays out text for nothing. A page once made
// stays. Main thread only; the stack must outlive this.
class PagesOnFirstUse final
{
    Q_DISABLE_COPY_MOVE(PagesOnFirstUse)

public:
    using Factory = std::function<QWidget *()>;

    explicit PagesOnFirstUse(QStackedLayout &stack);
    ~PagesOnFirstUse();

    // The page of `key` is made by `factory` when first wanted; a page already made for it
    // is deleted, and a shown one is replaced at once.
    void setFactory(int key, Factory factory);
    // Puts `page` in the stack for `key`, deleting what it replaces and keeping it current
    // if that was shown.
    void setPage(int key, QWidget *page);
    // The page of `key`, made now if it has a factory and was not made yet; null when the
    // key has neither.
    [[nodiscard]] QWidget *page(int key);
    // The page of `key` if it has been made; never makes one.
    [[nodiscard]] QWidget *madePage(int key) const { return m_pages.value(key); }
    [[nodiscard]] bool has(int key) const { return m_pages.value(key) || m_factories.contains(key); }
    // Makes the page of `key` if needed and shows it; false when the key has no page.
    bool show(int key);

private:
    QStackedLayout &m_stack;
    QHash<int, QPointer<QWidget>> m_pages;
    QHash<int, Factory> m_factories;
};
