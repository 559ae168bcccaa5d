#pragma once

#include "audio/MicrophoneStartFailure.h"

#include <QWidget>

class RedPopupCard;
class WorkbenchButton;

// The card that explains a microphone that would not start: the failure's title,
// reason and explanation, and "OK" at the trailing edge, which Return also presses.
// Main thread only.
class MicrophoneStartFailureCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicrophoneStartFailureCard)

public:
    explicit MicrophoneStartFailureCard(const MicrophoneStartFailure &failure, QWidget *parent = nullptr);

    [[nodiscard]] const MicrophoneStartFailure &failure() const { return m_failure; }
    [[nodiscard]] RedPopupCard *card() const { return m_card; }
    [[nodiscard]] WorkbenchButton *okButton() const { return m_ok; }

Q_SIGNALS:
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    MicrophoneStartFailure m_failure;
    RedPopupCard *m_card = nullptr;
    WorkbenchButton *m_ok = nullptr;
};
