#pragma once

#include "audio/MicrophoneStartFailure.h"

#include <QObject>

#include <optional>

class MicrophoneStartFailureCard;
class RedPopupSheet;
class QWidget;

// Shows the model's microphone failure as its card in a sheet that the user may also
// close with Escape or the window's close button; every way of closing it asks the
// host to clear the failure. Main thread only.
class MicrophoneStartFailureSheet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicrophoneStartFailureSheet)

public:
    explicit MicrophoneStartFailureSheet(QWidget &window, QObject *parent = nullptr);

    void setFailure(const std::optional<MicrophoneStartFailure> &failure);

    [[nodiscard]] bool isPresented() const;
    [[nodiscard]] MicrophoneStartFailureCard *card() const;
    [[nodiscard]] RedPopupSheet &sheet() const { return *m_sheet; }

Q_SIGNALS:
    // The host sets the model's microphoneFailure to none.
    void dismissRequested();

private:
    RedPopupSheet *m_sheet;
};
