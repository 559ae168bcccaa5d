#pragma once

#include "insights/RecordingMindMap.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The tabs of the recording insights panel, in their order; a tab's title is its name.
enum class RecordingInsightTab {
    summary,
    notes,
    mindMap,
};

[[nodiscard]] QString recordingInsightTabTitle(RecordingInsightTab tab);
// Summary, Notes and Mind map; without the Notes tab, Summary and Mind map.
[[nodiscard]] QList<RecordingInsightTab> offeredInsightTabs(bool includesNotesTab);

// What one window's insights panel remembers while it lives, whichever recording it shows:
// the tab last chosen, each recording's collapsed mind-map nodes (shared by the outline and
// the canvas), the recording whose canvas is open, and the question being typed with whether
// it is under way. Nothing of it is saved.
struct RecordingInsightViewState
{
    RecordingInsightTab chosenTab = RecordingInsightTab::summary;
    QHash<QString, QSet<QString>> mindMapCollapsed;
    std::optional<QString> mindMapCanvasRecordingID;
    QString question;
    bool isAsking = false;

    // The chosen tab while it is offered; else Summary, the choice kept for when it is again.
    [[nodiscard]] RecordingInsightTab effectiveTab(bool includesNotesTab) const;

    // The recording's stored set, or the map's default (its root's grandchildren with
    // children) for a recording never touched, made anew on each read.
    [[nodiscard]] QSet<QString> collapsedNodes(const QString &recordingID, const RecordingMindMap &map) const;
    void setCollapsedNodes(const QString &recordingID, QSet<QString> collapsed);

    // The question to send, trimmed; none for blank text or while one is under way.
    [[nodiscard]] std::optional<QString> sendableQuestion() const;
    // Takes the question for sending: clears the field and marks it under way; the sent text
    // when there was one to send.
    [[nodiscard]] std::optional<QString> takeQuestionForSending();
    // The ask ended; one that was not answered gives its question back to a field left empty
    // meanwhile, so that a failure loses nothing typed.
    void finishAsking(const QString &sent, bool answered);
};
