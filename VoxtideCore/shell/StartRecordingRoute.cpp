#include "shell/StartRecordingRoute.h"

#include "app/AppSession.h"

StartRecordingRoute::StartRecordingRoute(AppSession &session)
    : m_session(session)
{
}

void StartRecordingRoute::request(const std::function<void(SignInReason)> &presentSignIn)
{
    m_session.requestStart([&presentSignIn](const StartPrompt &prompt) { presentSignIn(prompt.reason); });
}

void StartRecordingRoute::requestFromOutside(const MainWindowShower &show)
{
    m_session.requestStart([this, &show](const StartPrompt &prompt) {
        if (!show)
            return;
        // The request names the window brought up, which takes it once it knows its number.
        const MainWindowRequest::Target target = show();
        m_session.setPendingPresentation(MainWindowRequest{MainWindowPresentation::signIn(prompt.reason), target});
    });
}
