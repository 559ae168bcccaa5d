#include "app/AppSession.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

// The window's captions state: the live session's phase, the start route and the find over
// the captions that the live page and a recording's page share. The state is the window's
// flow's; these forward to it.

LiveSessionPhase WorkbenchView::liveSessionPhase() const
{
    return ::liveSessionPhase(m_session.model().live().session());
}

std::optional<AccountRestriction> WorkbenchView::restrictionBlockingStart() const
{
    // A running session is not blocked by a restriction recorded meanwhile: that is the
    // restriction card's business, and the session is stopped there if it must be.
    const WorkbenchModel &m = m_session.model();
    if (m.live().session().isRecording.get())
        return std::nullopt;
    return m.account().currentAccountRestriction();
}

void WorkbenchView::startRecording()
{
    m_flow->startRecording();
}

void WorkbenchView::toggleRecording()
{
    m_flow->toggleRecording();
    // The stop question, if the route asks it, is up when the call returns.
    refresh();
}

void WorkbenchView::showCaptionFind()
{
    m_flow->showCaptionFind();
}

void WorkbenchView::closeCaptionFind()
{
    m_flow->closeCaptionFind();
}

void WorkbenchView::updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs)
{
    m_flow->updateCaptionFind(query, pairs);
}

void WorkbenchView::refreshCaptionFind(std::span<const CaptionTimelinePair> pairs)
{
    m_flow->refreshCaptionFind(pairs);
}

void WorkbenchView::findNextCaptionMatch()
{
    m_flow->findNextCaptionMatch();
}

void WorkbenchView::findPreviousCaptionMatch()
{
    m_flow->findPreviousCaptionMatch();
}

void WorkbenchView::setSourceCaptionFollowing(bool following)
{
    m_flow->setSourceCaptionFollowing(following);
}

void WorkbenchView::setDetailFollowing(bool following)
{
    m_flow->setDetailFollowing(following);
}

void WorkbenchView::setCaptionScrollRequest(std::optional<CaptionScrollRequest> request)
{
    m_flow->setCaptionScrollRequest(std::move(request));
}
