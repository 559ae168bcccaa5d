#pragma once

#include "kit/WorkbenchSheet.h"

#include <QUrl>

#include <optional>

class WorkbenchButton;

// "Something Went Wrong" for the floating captions window: the message as plain text,
// "Open Settings" when the message is about a denied permission, and "OK". Open Settings
// accepts the dialog; OK, Escape and the close button reject it. The window is too small
// to hold an alert, so the alert stands beside it rather than over its controls.
// Main thread only.
class CaptionsPanelErrorAlert final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelErrorAlert)

public:
    CaptionsPanelErrorAlert(QWidget &window, const QString &message);
    ~CaptionsPanelErrorAlert() override;

    [[nodiscard]] static QString title();
    // What a screen reader is told as the alert appears: the title and the message.
    [[nodiscard]] QString spokenText() const;

    // Where an alert of `size` goes for the captions window at `panel` on a screen whose
    // free area is `screen`: centred under the window with a small gap, or above it when
    // there is no room below, kept on the screen; over the window only when neither
    // above nor below has room.
    [[nodiscard]] static QPoint position(const QRect &panel, const QSize &size, const QRect &screen);
    // Sizes the alert to its content and moves it to `position` beside `panel`.
    void placeBeside(const QWidget &panel);

    // The privacy settings the message is about; none for any other message.
    [[nodiscard]] const std::optional<QUrl> &settingsURL() const { return m_settingsURL; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] WorkbenchButton *openSettingsButton() const { return m_openSettings; }
    [[nodiscard]] WorkbenchButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_said = false;
    QString m_message;
    std::optional<QUrl> m_settingsURL;
    WorkbenchButton *m_openSettings = nullptr;
    WorkbenchButton *m_ok;
};
