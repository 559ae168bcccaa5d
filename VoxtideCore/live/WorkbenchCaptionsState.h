#pragma once

#include "captions/CaptionRowModel.h"
#include "captions/CaptionTranscript.h"
#include "model/LanguageCode.h"
#include "workspace/WorkbenchStateArea.h"

#include <QString>

#include <map>

// The live captions: the source and translation texts and the segments of the running
// session, mirrored from the realtime session, and the caption rows every live view shows.
// A caption event changes this area alone, so the caption views repaint and nothing
// else does.
//
// Main thread only; owned by the LiveSessionModel.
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
    // caption rows read to pair only what changed.
    Published<CaptionTranscript> transcriptSegments{*this};

    // --- plain ----------------------------------------------------------------
    // The rows of the live transcript for the selected output, one model that the live
    // page and the floating captions window both view. Brought up to date by
    // LiveSessionModel::liveCaptionRows(), which every view reads in its update.
    CaptionRowModel liveCaptionRows;
};
