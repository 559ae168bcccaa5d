#pragma once

#include "shell/StopRecordingConfirmation.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The stop question of one window (a main window, the floating captions): puts "Stop the
// recording?" up over the window while the window's state says it asks, and takes it away
// when it no longer does. The one place a window's question is built and answered, so that
// the stop route asks the same question from every surface. What the answer does is the
// stop route's; the question only reports it.
//
// Main thread only; owned by its window.
class StopRecordingQuestion final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopRecordingQuestion)

public:
    // `answered` runs once per question the user closes, with true for "Stop Recording";
    // a question taken away by setShown(false) is not answered.
    using Answered = std::function<void(bool stop)>;
    StopRecordingQuestion(QWidget &window, Answered answered);
    ~StopRecordingQuestion() override;

    // Nothing when the question is already as asked.
    void setShown(bool shown);
    // The question up now; null when none.
    [[nodiscard]] StopRecordingConfirmation *dialog() const;

private:
    QWidget &m_window;
    Answered m_answered;
    QPointer<StopRecordingConfirmation> m_dialog;
};
