#pragma once

#include "auth/EmailAuthServing.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <memory>

// An e-mail sign-in service whose every step succeeds: the start step answers
// `startOutcome`, the session steps answer a session. At once, or, while the test holds
// the calls, when it releases them. For tests that need a flow on a given step, or one
// that is working, rather than the service's behaviour.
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

    void setStartOutcome(EmailStartOutcome outcome) { m_startOutcome = outcome; }

    // Calls made from now on wait for release().
    void holdCalls()
    {
        m_hold = std::make_shared<QPromise<void>>();
        m_hold->start();
    }
    void release()
    {
        if (const auto hold = std::exchange(m_hold, nullptr))
            hold->finish();
    }

    QCoro::Task<EmailStartOutcome> start(QString) const override { return outcome(m_hold, m_startOutcome); }
    QCoro::Task<QByteArray> signIn(QString, QString) const override { return session(m_hold); }
    QCoro::Task<void> signUp(QString, QString) const override { return nothing(m_hold); }
    QCoro::Task<QByteArray> confirm(QString, QString, QString) const override { return session(m_hold); }
    QCoro::Task<void> resend(QString) const override { return nothing(m_hold); }
    QCoro::Task<void> forgot(QString) const override { return nothing(m_hold); }
    QCoro::Task<QByteArray> reset(QString, QString, QString) const override { return session(m_hold); }
    QCoro::Task<QByteArray> setName(QString, QString, QString) const override { return session(m_hold); }

private:
    using Hold = std::shared_ptr<QPromise<void>>;

    static QCoro::Task<void> wait(Hold hold)
    {
        if (hold) {
            QFuture<void> released = hold->future();
            co_await released;
        }
    }
    static QCoro::Task<EmailStartOutcome> outcome(Hold hold, EmailStartOutcome value)
    {
        co_await wait(std::move(hold));
        co_return value;
    }
    static QCoro::Task<QByteArray> session(Hold hold)
    {
        co_await wait(std::move(hold));
        co_return sessionAnswer();
    }
    static QCoro::Task<void> nothing(Hold hold) { co_await wait(std::move(hold)); }

    EmailStartOutcome m_startOutcome;
    Hold m_hold;
};
