/*
 * Resolves what the insights panel shows from remembered choices and carries one question through
 * an ask. takeQuestionForSending() empties the field and sets isAsking, which makes
 * sendableQuestion() refuse another ask until finishAsking() clears it, so a taken question needs
 * a finishAsking() call with the text that was returned. Tab and collapsed nodes are resolved on
 * reading, which leaves the stored choices untouched.
 */
#include "insights/RecordingInsightTabs.h"

QString recordingInsightTabTitle(RecordingInsightTab tab)
{
    switch (tab) {
    case RecordingInsightTab::summary:
        return QStringLiteral("Summary");
    case RecordingInsightTab::notes:
        return QStringLiteral("Notes");
    case RecordingInsightTab::mindMap:
        return QStringLiteral("Mind map");
    }
    // Reached only by a value outside the enumeration; with no default label, a compiler can warn
    // when a new tab lacks a title.
    return {};
}

QList<RecordingInsightTab> offeredInsightTabs(bool includesNotesTab)
{
    if (includesNotesTab)
        return {RecordingInsightTab::summary, RecordingInsightTab::notes, RecordingInsightTab::mindMap};
    return {RecordingInsightTab::summary, RecordingInsightTab::mindMap};
}

RecordingInsightTab RecordingInsightViewState::effectiveTab(bool includesNotesTab) const
{
    return offeredInsightTabs(includesNotesTab).contains(chosenTab) ? chosenTab : RecordingInsightTab::summary;
}

QSet<QString> RecordingInsightViewState::collapsedNodes(const QString &recordingID, const RecordingMindMap &map) const
{
    // A stored empty set still counts as stored, so a map the user expanded fully does not fall
    // back to its default.
    const auto stored = mindMapCollapsed.constFind(recordingID);
    return stored == mindMapCollapsed.constEnd() ? map.defaultCollapsedIDs() : *stored;
}

void RecordingInsightViewState::setCollapsedNodes(const QString &recordingID, QSet<QString> collapsed)
{
    mindMapCollapsed.insert(recordingID, std::move(collapsed));
}

std::optional<QString> RecordingInsightViewState::sendableQuestion() const
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || isAsking)
        return std::nullopt;
    return trimmed;
}

std::optional<QString> RecordingInsightViewState::takeQuestionForSending()
{
    std::optional<QString> sent = sendableQuestion();
    if (!sent)
        return std::nullopt;
    question.clear();
    isAsking = true;
    return sent;
}

void RecordingInsightViewState::finishAsking(const QString &sent, bool answered)
{
    isAsking = false;
    if (!answered && question.trimmed().isEmpty())
        question = sent;
}
