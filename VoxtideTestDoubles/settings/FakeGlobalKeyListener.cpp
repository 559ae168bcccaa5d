/*
 * Stands in for the desktop's key listener: listen() replaces the combinations, press() emits only
 * for one of them, and construction, listening and destruction are tallied in the shared log.
 */
#include "settings/FakeGlobalKeyListener.h"

#include "settings/VirtualKeyCodes.h"

#include <QPointer>

#include <utility>

FakeGlobalKeyListener::FakeGlobalKeyListener(std::shared_ptr<Log> log, ShortcutScope scope)
    : m_log(std::move(log))
    , m_scope(scope)
{
    ++m_log->made;
    ++m_log->alive;
    m_log->latest = this;
}

FakeGlobalKeyListener::~FakeGlobalKeyListener()
{
    --m_log->alive;
    if (m_delivering)
        ++m_log->deletedWhileDelivering;
    // An older listener that dies late must not clear the pointer to a newer one.
    if (m_log->latest == this)
        m_log->latest = nullptr;
}

void FakeGlobalKeyListener::listen(const ShortcutTable &shortcuts)
{
    m_combinations = shortcuts.values();
    m_log->listened.append(m_combinations);
}

void FakeGlobalKeyListener::setScope(ShortcutScope scope)
{
    m_scope = scope;
    Q_EMIT scopeChanged();
}

bool FakeGlobalKeyListener::press(const GlobalKeyPress &press)
{
    if (!m_combinations.contains(KeyCombination{press.keyCode, press.flags & VirtualKeyCodes::shortcutMask}))
        return false;
    // A slot may delete this listener, after which m_delivering must not be written.
    const QPointer self(this);
    m_delivering = true;
    Q_EMIT pressed(press);
    if (self)
        m_delivering = false;
    return true;
}
