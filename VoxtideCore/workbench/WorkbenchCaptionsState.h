#pragma once

#include "captions/CaptionPairsCache.h"
#include "captions/CaptionTranscript.h"
#include "model/LanguageCode.h"
#include "workbench/WorkbenchStateArea.h"

#include <QString>

#include <map>

// The live captions: the source and translation texts and the segments of the running
// session, mirrored from the realtime session, and the pairing cache of the live page.
// A caption event changes this area alone, so the caption views repaint and nothing
// else does.
//
// Main thread only; owned by the WorkbenchModel.
class WorkbenchCaptionsState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchCaptionsState)

public:
    explicit WorkbenchCaptionsState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    // --- published ------------------------------------------------------------
    // The latest source segment's text; empty without one.
    Published<QString> sourceText{*this};
    // The latest translation text per target language.
    Published<std::map<LanguageCode, QString>> translations{*this};
    // Every segment of the live session, source and translated, with the revision the
    // pairing cache reads to pair only what changed.
    Published<CaptionTranscript> transcriptSegments{*this};

    // --- plain ----------------------------------------------------------------
    // The live page's rows; read them through WorkbenchModel::captionPairs().
    CaptionPairsCache captionPairsCache;
};
