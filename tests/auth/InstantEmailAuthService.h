#pragma once

#include "auth/EmailAuthServing.h"

#include <QByteArray>

// An e-mail sign-in service whose every step succeeds at once: the start step answers
// `startOutcome`, the session steps answer a session. For tests that need a flow on a
// given step rather than the service's behaviour.
class InstantEmailAuthService final : public EmailAuthServing
{
public:
    explicit InstantEmailAuthService(EmailStartOutcome startOutcome = EmailStartOutcome::create())
        : m_startOutcome(startOutcome)
    {
    }

    static QByteArray sessionAnswer()
    {
        return R"({"access_token":"acc-1","refresh_token":"eml1.ref-1","expires_in":3600})";
    }

    QCoro::Task<EmailStartOutcome> start(QString) const override { return outcome(m_startOutcome); }
    QCoro::Task<QByteArray> signIn(QString, QString) const override { return session(); }
    QCoro::Task<void> signUp(QString, QString) const override { return nothing(); }
    QCoro::Task<QByteArray> confirm(QString, QString, QString) const override { return session(); }
    QCoro::Task<void> resend(QString) const override { return nothing(); }
    QCoro::Task<void> forgot(QString) const override { return nothing(); }
    QCoro::Task<QByteArray> reset(QString, QString, QString) const override { return session(); }
    QCoro::Task<QByteArray> setName(QString, QString, QString) const override { return session(); }

private:
    static QCoro::Task<EmailStartOutcome> outcome(EmailStartOutcome value) { co_return value; }
    static QCoro::Task<QByteArray> session() { co_return sessionAnswer(); }
    static QCoro::Task<void> nothing() { co_return; }

    EmailStartOutcome m_startOutcome;
};
