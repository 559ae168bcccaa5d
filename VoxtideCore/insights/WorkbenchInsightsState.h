#pragma once

#include "model/InsightsAutoStatus.h"
#include "model/LiveOutline.h"
#include "model/LiveTranslationSummary.h"
#include "model/RemoteAiMessageTurn.h"
#include "model/RemoteGlossaryMetadata.h"
#include "model/RemoteRecordingInsightJob.h"
#include "workspace/WorkbenchStateArea.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// The live summary and outline of the running session (mirrored from the realtime
// session), a recording's insights and assistant answers, the glossary catalog and the
// outcome of the last export. The insight and export operations change it.
//
// Main thread only; owned by the InsightsModel.
class WorkbenchInsightsState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchInsightsState)

public:
    explicit WorkbenchInsightsState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    // --- published ------------------------------------------------------------
    Published<std::optional<LiveTranslationSummary>> liveSummary{*this};
    Published<std::optional<LiveOutline>> liveOutline{*this};
    // The service's glossary catalog, for the subject setting.
    Published<std::optional<RemoteGlossaryMetadata>> glossaryMetadata{*this};
    // The recording whose insights are loaded.
    Published<std::optional<QString>> insightRecordingID{*this};
    Published<std::optional<RemoteRecordingInsightJob>> recordingInsight{*this};
    Published<std::optional<InsightsAutoStatus>> recordingInsightAutoStatus{*this};
    // An insight job being made or remade.
    Published<std::optional<RemoteRecordingInsightJob>> updatingRecordingInsight{*this};
    Published<std::vector<RemoteAiMessageTurn>> recordingAiMessages{*this};
    Published<bool> isLoadingRecordingInsight{*this, false};
    Published<bool> isGeneratingRecordingInsight{*this, false};
    Published<std::optional<QString>> recordingInsightError{*this};
    Published<QSet<QString>> loadingRecordingOutlineIDs{*this};
    Published<std::optional<QUrl>> preparedExportURL{*this};
    Published<std::optional<QString>> exportError{*this};
};
