#pragma once

#include "kit/WorkbenchSheet.h"

class WorkbenchButton;

// "Stop the recording?" over the main window: "Stop Recording", in the destructive style,
// then "Cancel". Stop accepts the dialog; Cancel, Escape and the close button reject it.
// What stopping does is the window's. Main thread only.
class StopRecordingConfirmation final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopRecordingConfirmation)

public:
    explicit StopRecordingConfirmation(QWidget &window);
    ~StopRecordingConfirmation() override;

    [[nodiscard]] WorkbenchButton *stopButton() const { return m_stop; }
    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }

    [[nodiscard]] static QString title();

private:
    WorkbenchButton *m_stop;
    WorkbenchButton *m_cancel;
};
