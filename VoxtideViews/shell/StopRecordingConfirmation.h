#pragma once

#include "kit/DestructiveConfirmation.h"

#include <functional>

// "Stop the recording?" over a window: "Stop Recording", in the destructive style, then
// "Cancel". Stop accepts the dialog; Cancel, Escape and the close button reject it.
// What stopping does is the stop route's. Main thread only.
class StopRecordingConfirmation final : public DestructiveConfirmation
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopRecordingConfirmation)

public:
    explicit StopRecordingConfirmation(QWidget &window);
    ~StopRecordingConfirmation() override;

    [[nodiscard]] WorkbenchButton *stopButton() const { return confirmButton(); }

    [[nodiscard]] static QString title();
    [[nodiscard]] static QString stopTitle();

    // The same question for a surface without a window of its own (the tray): modal to the
    // whole application, so that it shows while the main window is hidden, over `host` when
    // given. Runs `confirmed` when the user answers "Stop Recording".
    static void askOverApplication(std::function<void()> confirmed, QWidget *host);
};
