#pragma once

#include <QPointer>
#include <QtGlobal>

class AccountWorkspace;
class QObject;

// The one check a model's coroutine makes after each co_await: whether the model running it
// is still there and, for work done for one account, whether that account is still the one
// the window shows. Take it before the first suspension; a check that fails ends the
// coroutine there.
//
// Main thread only.
class ResumeGuard final
{
public:
    ResumeGuard(const QObject *owner, const AccountWorkspace &workspace);

    // The model is still there: for work that finishes whatever the account (a stop saving
    // its recording, a write of what the user typed).
    [[nodiscard]] bool alive() const { return !m_owner.isNull(); }
    // alive(), and the account the work started for is still the one shown: its answer may
    // be applied.
    [[nodiscard]] bool current() const;

private:
    QPointer<const QObject> m_owner;
    QPointer<const AccountWorkspace> m_workspace;
    qint64 m_accountEpoch = 0;
};
