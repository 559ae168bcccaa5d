#pragma once

#include "workspace/WorkbenchStateArea.h"

#include <QString>

#include <optional>

// The error banner of the main window. Model operations report a failure through a
// WorkbenchErrorSink, which writes here unless a sheet captures it; only the banner's
// own close button writes none here directly.
//
// Main thread only; owned by the AccountWorkspace.
class WorkbenchBannerState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchBannerState)

public:
    explicit WorkbenchBannerState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    Published<std::optional<QString>> bannerError{*this};
};
