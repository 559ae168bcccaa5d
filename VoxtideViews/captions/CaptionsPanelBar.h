#pragma once

#include "shell/CaptionsPanelState.h"

#include <QWidget>

class FinishingIndicator;
class QLabel;
class WorkbenchButton;

// The floating captions' control bar, 28 high under the captions: Start or Stop (the
// finishing indicator while a stop finishes), Pause or Resume, the elapsed time, and at the
// trailing edge the pin and close buttons, under a hairline. It shows what
// CaptionsPanelControls says; its buttons only signal. Main thread only.
class CaptionsPanelBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelBar)

public:
    static constexpr int height = 28;

    explicit CaptionsPanelBar(QWidget *parent = nullptr);
    ~CaptionsPanelBar() override;

    void setControls(const CaptionsPanelControls &controls);
    // The elapsed time alone, as a second of the recording moves it on: its text and what a
    // screen reader reads for it (CaptionsPanelControls' elapsedText and
    // elapsedAccessibleName).
    void setElapsed(const QString &text, const QString &accessibleName);

    [[nodiscard]] WorkbenchButton *startStopButton() const { return m_startStop; }
    [[nodiscard]] FinishingIndicator *finishingIndicator() const { return m_finishing; }
    [[nodiscard]] WorkbenchButton *pauseButton() const { return m_pause; }
    [[nodiscard]] QLabel *elapsedLabel() const { return m_elapsed; }
    [[nodiscard]] WorkbenchButton *pinButton() const { return m_pin; }
    [[nodiscard]] WorkbenchButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void startStopClicked();
    void pauseClicked();
    void pinClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkbenchButton *m_startStop;
    FinishingIndicator *m_finishing;
    WorkbenchButton *m_pause;
    QLabel *m_elapsed;
    WorkbenchButton *m_pin;
    WorkbenchButton *m_close;
};

// Sets a workbench button's title, symbol, help, accessible name and state.
void applyButton(WorkbenchButton &button, const CaptionsPanelControls::Button &content);
