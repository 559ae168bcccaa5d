// The main window's sign-in: the sign-in sheet and its card, the provider buttons' sign-ins,
// Sign in with Apple from the sheet, cancelling, signing out, and the reactions to the sign-in
// manager's changes.

#include "app/AppSession.h"
#include "auth/CognitoAuthManager.h"
#include "auth/EmailSignInFlowStore.h"
#include "kit/WorkbenchSheet.h"
#include "model/AppDistribution.h"
#include "workbench/SignInPromptCard.h"
#include "workbench/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <QTimer>

namespace {

// The sign-in sheet: the card in a centred column, 28 around and 18 apart, 330 to 390
// wide and 640 tall.
constexpr WorkbenchSheet::Layout signInSheetLayout{28, 18, Qt::AlignHCenter, 330, 390, 640};

using StateCase = CognitoAuthManager::State::Case;

} // namespace

void WorkbenchView::setSignInCardFactory(SignInCardFactory factory)
{
    m_signInCardFactory = std::move(factory);
}

void WorkbenchView::presentSignIn(SignInReason reason)
{
    m_signInReason = reason;
    if (!m_signInCardFactory) {
        qCInfo(workbenchLog) << "sign-in asked for without a sign-in card";
        return;
    }
    MainWindowPresentations presentations = m_presentations;
    presentations.isLoginPresented = true;
    setPresentations(presentations);
    refresh();
}

void WorkbenchView::dismissSignIn()
{
    MainWindowPresentations presentations = m_presentations;
    presentations.isLoginPresented = false;
    setPresentations(presentations);
}

void WorkbenchView::refreshSignInSheet()
{
    if (!m_presentations.isLoginPresented || !m_signInCardFactory) {
        if (m_signInSheet) {
            QDialog *sheet = m_signInSheet;
            m_signInSheet = nullptr;
            sheet->disconnect(this);
            sheet->hide();
            sheet->deleteLater();
            // What follows the sheet's going (a Sign in with Apple it asked for, above all)
            // waits until it is off the screen.
            QTimer::singleShot(0, this, &WorkbenchView::signInSheetClosed);
        }
        return;
    }
    if (m_signInSheet)
        return;
    auto *sheet = new WorkbenchSheet(*this, signInSheetLayout);
    sheet->addContent(m_signInCardFactory(*this, sheet));
    // Closed by the user (Escape, the close button) or by the card.
    connect(sheet, &QDialog::finished, this, [this] {
        dismissSignIn();
        refresh();
    });
    m_signInSheet = sheet;
    sheet->show();
}

void WorkbenchView::signInSheetClosed()
{
    // A sheet opened again meanwhile keeps its flow and its reason.
    if (!m_signInSheet) {
        // The next opening starts afresh at the address. (A step of the flow still under
        // way ends without it.)
        m_emailSignInFlows->remove(EmailSignInFlowStore::Surface::sheet);
        // A Sign in with Apple the sheet asked for keeps the reason until it has settled.
        if (m_appleLoginOrigin != AppleLoginOrigin::login)
            settleSignInReason();
    }
    resumeAppleLogin(AppleLoginOrigin::login);
}

void WorkbenchView::settleSignInReason()
{
    // Signed in after Record asked for it: the start the user asked for goes ahead.
    if (m_signInReason == SignInReason::startTranslation && m_session.auth().accessToken())
        m_startsAfterSignIn = true;
    m_signInReason = SignInReason::account;
    scheduleRefresh();
}

void WorkbenchView::startAfterSignInIfDue()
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
    if (!model().hasAPICredentials() || !m_session.holdsCurrentAccessToken())
        return;
    m_startsAfterSignIn = false;
    startRecording();
}

void WorkbenchView::accessTokenChanged()
{
    MainWindowPresentations presentations = m_presentations;
    if (m_session.auth().accessToken()) {
        // A finished sign-in closes the sheet, unless the new account still has to be named.
        if (!m_emailSignInFlows->isNaming(EmailSignInFlowStore::Surface::sheet))
            presentations.isLoginPresented = false;
    } else {
        presentations.isEmailPreferencesPresented = false; // signed out: nothing left to edit
    }
    setPresentations(presentations);
    scheduleRefresh();
}

void WorkbenchView::authStateChanged()
{
    scheduleRefresh();
    const CognitoAuthManager::State &state = m_session.auth().state();
    if (state.is(StateCase::signingIn) || m_isAppleLoginPending || !m_appleLoginOrigin)
        return;
    // The Sign in with Apple the sheet asked for has settled.
    setAppleLogin(std::nullopt, false);
    if (state.is(StateCase::signedIn)) {
        settleSignInReason();
    } else if (m_session.auth().accountRestriction()) {
        m_signInReason = SignInReason::account;
    } else {
        // Failed or cancelled: the sheet again, with the reason it was opened for.
        routeLibraryHandoff(LibraryHandoff::signIn(m_signInReason));
    }
}

void WorkbenchView::setAppleLogin(std::optional<AppleLoginOrigin> origin, bool pending)
{
    if (m_appleLoginOrigin == origin && m_isAppleLoginPending == pending)
        return;
    m_appleLoginOrigin = origin;
    m_isAppleLoginPending = pending;
    Q_EMIT appleLoginChanged();
    scheduleRefresh();
}

void WorkbenchView::handleProvider(CognitoAuthProvider provider, AppleLoginOrigin origin)
{
    if (provider == CognitoAuthProvider::email)
        return; // the e-mail sign-in goes on in the sheet's steps
    if (provider == CognitoAuthProvider::apple && Distribution::current() != AppDistribution::direct) {
        beginAppleLogin(origin);
        return;
    }
    // In the browser; the card shows the manager's progress and, on failure, its message.
    m_session.auth().signIn(provider);
}

void WorkbenchView::beginAppleLogin(AppleLoginOrigin origin)
{
    if (m_session.auth().state().is(StateCase::signingIn) || m_appleLoginOrigin)
        return;
    setAppleLogin(origin, true);
    // The platform's Apple sheet cannot open over ours: ours closes first, and the sign-in
    // starts once it has gone.
    dismissSignIn();
}

void WorkbenchView::resumeAppleLogin(AppleLoginOrigin origin)
{
    if (!m_isAppleLoginPending || m_appleLoginOrigin != origin)
        return;
    if (m_session.auth().state().is(StateCase::signedIn)) {
        setAppleLogin(std::nullopt, false);
        settleSignInReason();
        return;
    }
    // The origin stays until the manager's state settles the attempt.
    setAppleLogin(origin, false);
    m_session.auth().signIn(CognitoAuthProvider::apple);
}

void WorkbenchView::cancelSignIn()
{
    // Signed in or out as before, with no failure to show: the user chose to stop.
    m_session.auth().cancelSignIn();
}

AppleSignInProgressCard *WorkbenchView::appleSignInProgressCard() const
{
    return m_appleSignInCard != nullptr && m_appleSignInCard->isVisible() ? m_appleSignInCard : nullptr;
}

void WorkbenchView::refreshAppleSignInProgressCard()
{
    if (!AppleSignInProgressCard::isWanted(*this)) {
        if (m_appleSignInCard)
            m_appleSignInCard->hide();
        return;
    }
    if (!m_appleSignInCard)
        m_appleSignInCard = new AppleSignInProgressCard(*this);
    m_appleSignInCard->refresh();
    m_appleSignInCard->show();
}

void WorkbenchView::sidebarSignOut()
{
    // Signs out at once; the model switches to the signed-out workspace on a task of its own.
    m_session.signOut();
}

void WorkbenchView::presentHandoff(const LibraryHandoff &request)
{
    routeLibraryHandoff(request);
}
