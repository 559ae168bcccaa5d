// The main window's sign-in: the sign-in sheet and its card, and the window's sign-in
// actions, which its flow carries out.

#include "app/AppSession.h"
#include "auth/HostedAuthManager.h"
#include "auth/EmailSignInFlowStore.h"
#include "kit/WorkbenchSheet.h"
#include "workbench/SignInPromptCard.h"
#include "workspace/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <QTimer>

namespace {

// The sign-in sheet: the card in a centred column, 28 around and 18 apart, 330 to 390
// wide and 640 tall.
constexpr WorkbenchSheet::Layout signInSheetLayout{28, 18, Qt::AlignHCenter, 330, 390, 640};

} // namespace

void WorkbenchView::setSignInCardFactory(SignInCardFactory factory)
{
    m_signInCardFactory = std::move(factory);
}

void WorkbenchView::presentSignIn(SignInReason reason)
{
    m_flow->setSignInReason(reason);
    if (!m_signInCardFactory) {
        qCInfo(workbenchLog) << "sign-in asked for without a sign-in card";
        return;
    }
    m_flow->setLoginPresented(true);
    refresh();
}

void WorkbenchView::dismissSignIn()
{
    m_flow->setLoginPresented(false);
}

void WorkbenchView::refreshSignInSheet()
{
    if (!presentations().isLoginPresented || !m_signInCardFactory) {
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
    m_flow->signInSheetClosed(m_signInSheet != nullptr);
}

void WorkbenchView::handleProvider(HostedAuthProvider provider, AppleLoginOrigin origin)
{
    m_flow->handleProvider(provider, origin);
}

void WorkbenchView::beginAppleLogin(AppleLoginOrigin origin)
{
    m_flow->beginAppleLogin(origin);
}

void WorkbenchView::resumeAppleLogin(AppleLoginOrigin origin)
{
    m_flow->resumeAppleLogin(origin);
}

void WorkbenchView::cancelSignIn()
{
    m_flow->cancelSignIn();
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
    // A running recording and the note edits are saved first; the session's sign-out waits.
    (void)m_session.signOut();
}

void WorkbenchView::presentHandoff(const LibraryHandoff &request)
{
    routeLibraryHandoff(request);
}
