#pragma once

#include <QString>

// What system audio captures: all sound of the system (through a display), the sound
// of one application, or the sound of the application that owns one window.
class ScreenAudioCaptureTarget final
{
public:
    enum class Kind { display, application, window };

    [[nodiscard]] static ScreenAudioCaptureTarget display(quint32 displayID)
    {
        return ScreenAudioCaptureTarget(Kind::display, displayID, {});
    }
    [[nodiscard]] static ScreenAudioCaptureTarget application(QString bundleIdentifier)
    {
        return ScreenAudioCaptureTarget(Kind::application, 0, std::move(bundleIdentifier));
    }
    [[nodiscard]] static ScreenAudioCaptureTarget window(quint32 windowID)
    {
        return ScreenAudioCaptureTarget(Kind::window, windowID, {});
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] quint32 displayID() const { return m_kind == Kind::display ? m_number : 0; }
    [[nodiscard]] quint32 windowID() const { return m_kind == Kind::window ? m_number : 0; }
    // The application's identity among the sound server's application properties.
    [[nodiscard]] const QString &bundleIdentifier() const { return m_bundleIdentifier; }

    friend bool operator==(const ScreenAudioCaptureTarget &, const ScreenAudioCaptureTarget &) = default;

private:
    ScreenAudioCaptureTarget(Kind kind, quint32 number, QString bundleIdentifier)
        : m_kind(kind)
        , m_number(number)
        , m_bundleIdentifier(std::move(bundleIdentifier))
    {
    }

    Kind m_kind;
    quint32 m_number;
    QString m_bundleIdentifier;
};
