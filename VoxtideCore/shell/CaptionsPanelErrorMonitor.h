#pragma once

#include "foundation/RefreshScheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class WorkbenchBannerState;

// An error the floating captions window shows as its own alert.
struct RecordingErrorPresentation
{
    QString message;

    friend bool operator==(const RecordingErrorPresentation &, const RecordingErrorPresentation &) = default;
};

// Decides when the floating captions window must show the model's error itself: while the
// model holds an error text and no main window is on screen (a main window shows it as its
// banner). The window starts the monitor each time it is shown and stops it when it hides;
// it calls windowsChanged() whenever any window is shown, hidden, minimised, restored,
// activated, exposed or closed.
//
// Main thread only. The banner area must outlive the monitor.
class CaptionsPanelErrorMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelErrorMonitor)

public:
    // Idle until start(): publishes nothing.
    CaptionsPanelErrorMonitor(const WorkbenchBannerState &errors, std::function<bool()> isMainWindowOnScreen,
                              QObject *parent = nullptr);
    ~CaptionsPanelErrorMonitor() override;

    // Follows the banner from now on, taking its current text at once; starting twice never
    // doubles the subscription.
    void start();
    // Stops following; the last error and presentation stay.
    void stop();
    [[nodiscard]] bool isStarted() const { return bool(m_subscription); }
    // Recomputes the presentation; it changes only when its message does.
    void refresh();
    // A window changed: refreshes on the next turn of the event loop, after the window
    // system has settled the change.
    void windowsChanged();

    [[nodiscard]] const std::optional<RecordingErrorPresentation> &presentation() const { return m_presentation; }
    // The window clears it when its alert is dismissed; a message still held by the model
    // comes back at the next refresh that finds no main window on screen.
    void setPresentation(std::optional<RecordingErrorPresentation> presentation);

Q_SIGNALS:
    void presentationChanged();

private:
    void errorPublished();

    const WorkbenchBannerState &m_errors;
    std::function<bool()> m_isMainWindowOnScreen;
    std::optional<QString> m_error;
    std::optional<RecordingErrorPresentation> m_presentation;
    QMetaObject::Connection m_subscription;
    // The refresh after windows changed, once the window system has settled them.
    RefreshScheduler *m_windowsSettled = new RefreshScheduler(this, [this] {
        if (isStarted())
            refresh();
    });
};
