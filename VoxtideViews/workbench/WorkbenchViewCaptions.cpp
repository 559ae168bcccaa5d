#include "app/AppSession.h"
#include "workbench/MainWindowNavigation.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <utility>

// The window's captions state: the live session's phase, the start route and the find over
// the captions that the live page and a recording's page share. Every write that changes
// what the caption views show announces captionViewStateChanged once; an unchanged write
// announces nothing, so the pages never refresh for nothing.

namespace {

// Applies `change` to the find; false when that left it as it was.
template <typename Change>
bool changeFind(CaptionFind &find, Change &&change)
{
    CaptionFind next = find;
    change(next);
    if (next == find)
        return false;
    find = std::move(next);
    return true;
}

} // namespace

LiveSessionPhase WorkbenchView::liveSessionPhase() const
{
    return ::liveSessionPhase(m_session.model().session());
}

std::optional<AccountRestriction> WorkbenchView::restrictionBlockingStart() const
{
    // A running session is not blocked by a restriction recorded meanwhile: that is the
    // restriction card's business, and the session is stopped there if it must be.
    const WorkbenchModel &m = m_session.model();
    if (m.session().isRecording.get())
        return std::nullopt;
    return m.currentAccountRestriction();
}

void WorkbenchView::startRecording()
{
    m_session.requestStart([this](const StartPrompt &prompt) { presentSignIn(prompt.reason); });
}

void WorkbenchView::toggleRecording()
{
    if (m_session.model().session().isRecording.get())
        requestStop();
    else
        startRecording();
}

void WorkbenchView::showCaptionFind()
{
    if (!m_isCaptionFindPresented) {
        m_isCaptionFindPresented = true;
        Q_EMIT captionViewStateChanged();
    }
    // Also when the bar is open already: the command puts the caret back into the field.
    Q_EMIT captionFindFocusRequested();
}

void WorkbenchView::closeCaptionFind()
{
    // The search may have scrolled a recording's captions away from the playing line:
    // closing it lets them follow playback again. The live captions keep their own flag.
    const QList<MacDetail> &path = m_navigation->navigation().path;
    const bool changesFollowing = m_isCaptionFindPresented && !path.isEmpty()
                                  && path.last().kind == MacDetail::Kind::recording && !m_macDetailFollowing;
    if (changesFollowing)
        m_macDetailFollowing = true;
    const bool wasPresented = std::exchange(m_isCaptionFindPresented, false);
    const bool cleared = changeFind(m_captionFind, [](CaptionFind &find) { find.update(QString(), {}); });
    if (changesFollowing || wasPresented || cleared)
        Q_EMIT captionViewStateChanged();
}

void WorkbenchView::updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs)
{
    if (changeFind(m_captionFind, [&](CaptionFind &find) { find.update(query, pairs); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchView::refreshCaptionFind(std::span<const CaptionTimelinePair> pairs)
{
    updateCaptionFind(m_captionFind.query, pairs);
}

void WorkbenchView::findNextCaptionMatch()
{
    if (changeFind(m_captionFind, [](CaptionFind &find) { find.selectNextMatch(); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchView::findPreviousCaptionMatch()
{
    if (changeFind(m_captionFind, [](CaptionFind &find) { find.selectPreviousMatch(); }))
        Q_EMIT captionViewStateChanged();
}

void WorkbenchView::setSourceCaptionFollowing(bool following)
{
    if (m_sourceCaptionFollowing == following)
        return;
    m_sourceCaptionFollowing = following;
    Q_EMIT captionViewStateChanged();
}

void WorkbenchView::setMacDetailFollowing(bool following)
{
    if (m_macDetailFollowing == following)
        return;
    m_macDetailFollowing = following;
    Q_EMIT captionViewStateChanged();
}

void WorkbenchView::setMacCaptionScrollRequest(std::optional<CaptionScrollRequest> request)
{
    if (m_macCaptionScrollRequest == request)
        return;
    m_macCaptionScrollRequest = std::move(request);
    Q_EMIT captionViewStateChanged();
}
