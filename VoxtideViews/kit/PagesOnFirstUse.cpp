/*
 * Keeps, for each key, either a page already made or the factory that will make it. Asking for a
 * page uses up its factory and adds the result to the stack; showing goes through the same path.
 */
#include "kit/PagesOnFirstUse.h"

#include <QStackedLayout>
#include <QWidget>

PagesOnFirstUse::PagesOnFirstUse(QStackedLayout &stack)
    : m_stack(stack)
{
}

PagesOnFirstUse::~PagesOnFirstUse() = default;

void PagesOnFirstUse::setFactory(int key, Factory factory)
{
    // Read before the deletion, after which the stack has another current widget. The null test
    // matters too: in an empty stack, a missing page would equal the missing current widget.
    const bool wasShown = m_pages.value(key) && m_pages.value(key) == m_stack.currentWidget();
    delete m_pages.take(key).data();
    m_factories.insert(key, std::move(factory));
    if (wasShown)
        show(key);
}

void PagesOnFirstUse::setPage(int key, QWidget *page)
{
    QPointer<QWidget> &place = m_pages[key];
    const bool wasShown = place && place == m_stack.currentWidget();
    delete place;
    m_factories.remove(key);
    place = page;
    // A null page leaves the key with neither page nor factory.
    if (!page)
        return;
    m_stack.addWidget(page);
    if (wasShown)
        m_stack.setCurrentWidget(page);
}

QWidget *PagesOnFirstUse::page(int key)
{
    if (QWidget *made = m_pages.value(key))
        return made;
    const auto factory = m_factories.find(key);
    if (factory == m_factories.end())
        return nullptr;
    // Taken out first: a page that asks for itself while it is made must not be made twice.
    const Factory make = std::move(*factory);
    // A request for the same key from inside the factory therefore gets null.
    m_factories.erase(factory);
    QWidget *made = make();
    m_pages.insert(key, made);
    m_stack.addWidget(made);
    return made;
}

bool PagesOnFirstUse::show(int key)
{
    QWidget *shown = page(key);
    if (!shown)
        return false;
    m_stack.setCurrentWidget(shown);
    return true;
}
