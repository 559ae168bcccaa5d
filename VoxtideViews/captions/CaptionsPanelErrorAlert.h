#pragma once

#include "kit/WorkbenchSheet.h"

#include <QUrl>

#include <optional>

class WorkbenchButton;

// "Something Went Wrong" over the floating captions window: the message as plain text,
// "Open Settings" when the message is about a denied permission, and "OK". Open Settings
// accepts the dialog; OK, Escape and the close button reject it. Main thread only.
class CaptionsPanelErrorAlert final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelErrorAlert)

public:
    CaptionsPanelErrorAlert(QWidget &window, const QString &message);
    ~CaptionsPanelErrorAlert() override;

    [[nodiscard]] static QString title();

    // The privacy settings the message is about; none for any other message.
    [[nodiscard]] const std::optional<QUrl> &settingsURL() const { return m_settingsURL; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] WorkbenchButton *openSettingsButton() const { return m_openSettings; }
    [[nodiscard]] WorkbenchButton *okButton() const { return m_ok; }

private:
    QString m_message;
    std::optional<QUrl> m_settingsURL;
    WorkbenchButton *m_openSettings = nullptr;
    WorkbenchButton *m_ok;
};
