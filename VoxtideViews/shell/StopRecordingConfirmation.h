#pragma once

#include "kit/DestructiveConfirmation.h"

// "Stop the recording?" over a window: "Stop Recording", in the destructive style, then
// "Cancel". Stop accepts the dialog; Cancel, Escape and the close button reject it.
// What stopping does is the window's. Main thread only.
class StopRecordingConfirmation final : public DestructiveConfirmation
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopRecordingConfirmation)

public:
    explicit StopRecordingConfirmation(QWidget &window);
    ~StopRecordingConfirmation() override;

    [[nodiscard]] WorkbenchButton *stopButton() const { return confirmButton(); }

    [[nodiscard]] static QString title();
};
