/*
 * Gives the caption and recording members of WorkbenchView fixed answers: the live session reads
 * as idle and no restriction blocks a start. The recording, search, following and scrolling calls
 * take their arguments and change nothing, so their order does not matter.
 */
#include "workbench/views/WorkbenchView.h"

// Placeholders until the live page lands.
LiveSessionPhase WorkbenchView::liveSessionPhase() const { return LiveSessionPhase::idle; }
std::optional<AccountRestriction> WorkbenchView::restrictionBlockingStart() const { return std::nullopt; }
void WorkbenchView::startRecording() {}
void WorkbenchView::toggleRecording() {}
void WorkbenchView::showCaptionFind() {}
void WorkbenchView::closeCaptionFind() {}
void WorkbenchView::updateCaptionFind(const QString &, std::span<const CaptionTimelinePair>) {}
void WorkbenchView::refreshCaptionFind(std::span<const CaptionTimelinePair>) {}
void WorkbenchView::findNextCaptionMatch() {}
void WorkbenchView::findPreviousCaptionMatch() {}
void WorkbenchView::setSourceCaptionFollowing(bool) {}
void WorkbenchView::setMacDetailFollowing(bool) {}
void WorkbenchView::setMacCaptionScrollRequest(std::optional<CaptionScrollRequest>) {}
