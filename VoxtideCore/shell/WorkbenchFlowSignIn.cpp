// The main window's sign-in flow: why sign-in is asked, Sign in with Apple from the sheet,
// the start that waits for a sign-in, and the reactions to the sign-in manager's changes.

#include "app/AppSession.h"
#include "auth/HostedAuthManager.h"
#include "auth/EmailSignInFlowStore.h"
#include "model/AppDistribution.h"
#include "shell/WorkbenchFlow.h"
#include "workbench/WorkbenchModel.h"

#include <QMetaObject>

namespace {

using SignInStateCase = HostedAuthManager::State::Case;

} // namespace

void WorkbenchFlow::setSignInReason(SignInReason reason)
{
    if (m_signInReason == reason)
        return;
    m_signInReason = reason;
    Q_EMIT changed();
}

void WorkbenchFlow::signInSheetClosed(bool shownAgain)
{
    // A sheet opened again meanwhile keeps its flow and its reason.
    if (!shownAgain) {
        // The next opening starts afresh at the address. (A step of the flow still under
        // way ends without it.)
        m_emailSignInFlows->remove(EmailSignInFlowStore::Surface::sheet);
        // A Sign in with Apple the sheet asked for keeps the reason until it has settled.
        if (m_appleLoginOrigin != AppleLoginOrigin::login)
            settleSignInReason();
    }
    resumeAppleLogin(AppleLoginOrigin::login);
}

void WorkbenchFlow::settleSignInReason()
{
    // Signed in after Record asked for it: the start the user asked for goes ahead.
    if (m_signInReason == SignInReason::startTranslation && m_session.auth().accessToken()) {
        m_startsAfterSignIn = true;
        scheduleStartAfterSignIn();
    }
    m_signInReason = SignInReason::account;
    Q_EMIT changed();
}

void WorkbenchFlow::scheduleStartAfterSignIn()
{
    if (m_startsAfterSignIn)
        m_startCheck->schedule();
}

void WorkbenchFlow::startAfterSignInIfDue()
{
    if (!m_startsAfterSignIn)
        return;
    if (!m_session.auth().accessToken()) {
        m_startsAfterSignIn = false; // signed out again meanwhile
        return;
    }
    // The session hands each new token to the model on a later turn; the start waits until
    // the model holds the one signed in now, so that it goes out with the account's token
    // (and not with the one a new account had before it was named). The session says when
    // the model has taken a token.
    if (!model().account().hasAPICredentials() || !m_session.holdsCurrentAccessToken())
        return;
    m_startsAfterSignIn = false;
    startRecording();
}

void WorkbenchFlow::accessTokenChanged()
{
    WorkbenchPresentations presentations = m_presentations;
    if (m_session.auth().accessToken()) {
        // A finished sign-in closes the sheet, unless the new account still has to be named.
        if (!m_emailSignInFlows->isNaming(EmailSignInFlowStore::Surface::sheet))
            presentations.isLoginPresented = false;
    } else {
        presentations.isEmailPreferencesPresented = false; // signed out: nothing left to edit
    }
    setPresentations(presentations);
    scheduleStartAfterSignIn();
}

void WorkbenchFlow::authStateChanged()
{
    const HostedAuthManager::State &state = m_session.auth().state();
    if (state.is(SignInStateCase::signingIn) || m_isAppleLoginPending || !m_appleLoginOrigin)
        return;
    // The Sign in with Apple the sheet asked for has settled.
    setAppleLogin(std::nullopt, false);
    if (state.is(SignInStateCase::signedIn)) {
        settleSignInReason();
    } else if (m_session.auth().accountRestriction()) {
        setSignInReason(SignInReason::account);
    } else {
        // Failed or cancelled: the sheet again, with the reason it was opened for.
        Q_EMIT signInRequested(m_signInReason);
    }
}

void WorkbenchFlow::setAppleLogin(std::optional<AppleLoginOrigin> origin, bool pending)
{
    if (m_appleLoginOrigin == origin && m_isAppleLoginPending == pending)
        return;
    m_appleLoginOrigin = origin;
    m_isAppleLoginPending = pending;
    Q_EMIT appleLoginChanged();
    Q_EMIT changed();
}

void WorkbenchFlow::handleProvider(HostedAuthProvider provider, AppleLoginOrigin origin)
{
    if (provider == HostedAuthProvider::email)
        return; // the e-mail sign-in goes on in the sheet's steps
    if (provider == HostedAuthProvider::apple && Distribution::current() != AppDistribution::direct) {
        beginAppleLogin(origin);
        return;
    }
    // In the browser; the card shows the manager's progress and, on failure, its message.
    m_session.auth().signIn(provider);
}

void WorkbenchFlow::beginAppleLogin(AppleLoginOrigin origin)
{
    if (m_session.auth().state().is(SignInStateCase::signingIn) || m_appleLoginOrigin)
        return;
    setAppleLogin(origin, true);
    // The platform's Apple sheet cannot open over ours: ours closes first, and the sign-in
    // starts once it has gone.
    setLoginPresented(false);
}

void WorkbenchFlow::resumeAppleLogin(AppleLoginOrigin origin)
{
    if (!m_isAppleLoginPending || m_appleLoginOrigin != origin)
        return;
    if (m_session.auth().state().is(SignInStateCase::signedIn)) {
        setAppleLogin(std::nullopt, false);
        settleSignInReason();
        return;
    }
    // The origin stays until the manager's state settles the attempt.
    setAppleLogin(origin, false);
    m_session.auth().signIn(HostedAuthProvider::apple);
}

void WorkbenchFlow::cancelSignIn()
{
    // Signed in or out as before, with no failure to show: the user chose to stop.
    m_session.auth().cancelSignIn();
}
