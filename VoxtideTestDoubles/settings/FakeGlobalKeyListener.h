#pragma once

#include "settings/GlobalKeyListener.h"

#include <memory>

// A listener that the test presses keys on. What every listener made from one log did
// is kept in that log, which outlives them: the combinations each was told, how many
// live, and whether one was deleted while it was delivering a press.
class FakeGlobalKeyListener final : public GlobalKeyListener
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeGlobalKeyListener)

public:
    struct Log
    {
        QList<QList<KeyCombination>> listened; // every listen(), in order
        int made = 0;
        int alive = 0;
        int deletedWhileDelivering = 0;
        int accessRequests = 0;
        FakeGlobalKeyListener *latest = nullptr; // the one made last, while alive
    };

    explicit FakeGlobalKeyListener(std::shared_ptr<Log> log, ShortcutScope scope = ShortcutScope::everywhere);
    ~FakeGlobalKeyListener() override;

    void listen(const ShortcutTable &shortcuts) override;
    void requestAccess() override { ++m_log->accessRequests; }
    [[nodiscard]] ShortcutScope scope() const override { return m_scope; }
    void setScope(ShortcutScope scope);

    [[nodiscard]] const QList<KeyCombination> &combinations() const { return m_combinations; }

    // Delivers a press as the desktop would: only of a combination listened for.
    // False when it was not one.
    bool press(const GlobalKeyPress &press);

private:
    std::shared_ptr<Log> m_log;
    ShortcutScope m_scope;
    QList<KeyCombination> m_combinations;
    bool m_delivering = false;
};
