/*
 * Guards an irreversible request behind a typed word. Every change of the word, the failure or the
 * session's running state reaches a view through changed(), and canSubmit() is worked out afresh
 * from the word and the session's flag. submit() only starts a coroutine; its outcome arrives
 * later as a failure text or as deleted().
 */
#include "shell/AccountDeletionFlow.h"

#include "app/AppSession.h"

#include <QPointer>

bool accountDeletionConfirmationMatches(const QString &typed)
{
    return typed == QLatin1StringView("DELETE");
}

AccountDeletionFlow::AccountDeletionFlow(AppSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(&m_session, &AppSession::deletingAccountChanged, this, &AccountDeletionFlow::changed);
}

AccountDeletionFlow::~AccountDeletionFlow() = default;

bool AccountDeletionFlow::isDeleting() const
{
    return m_session.isDeletingAccount();
}

bool AccountDeletionFlow::canSubmit() const
{
    return !isDeleting() && accountDeletionConfirmationMatches(m_confirmation);
}

void AccountDeletionFlow::begin()
{
    m_error.reset();
    m_confirmation.clear();
    Q_EMIT changed();
}

void AccountDeletionFlow::setConfirmation(const QString &typed)
{
    // Equal text emits nothing, so a field that writes its text back on changed() cannot loop.
    if (m_confirmation == typed)
        return;
    m_confirmation = typed;
    Q_EMIT changed();
}

void AccountDeletionFlow::sheetDismissed()
{
    if (isDeleting())
        return;
    begin();
}

void AccountDeletionFlow::submit()
{
    if (!canSubmit())
        return;
    m_error.reset();
    (void)runDeletion();
}

QCoro::Task<void> AccountDeletionFlow::runDeletion()
{
    // The flow may be destroyed during the wait; no member is touched until this pointer has been
    // checked.
    QPointer self(this);
    // The session's own flag goes up before its first wait: a second press finds it set.
    const std::optional<QString> failure = co_await m_session.deleteAccount();
    if (!self)
        co_return;
    m_error = failure;
    Q_EMIT changed();
    if (!failure)
        Q_EMIT deleted();
}
