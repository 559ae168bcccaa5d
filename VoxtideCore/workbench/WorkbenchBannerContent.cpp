/*
 * Turns the model's optional error and notice texts into banner values, and gives none while a
 * text is absent. An error's offers are derived from the wording of its message when the value is
 * built, so the button titles only test the stored result. A notice carries its text alone, with
 * neither offer.
 */
#include "workbench/WorkbenchBannerContent.h"

#include "library/WorkbenchLibraryState.h"
#include "model/APIClientError.h"
#include "workspace/WorkbenchBannerState.h"

WorkbenchBannerContent WorkbenchBannerContent::error(QString message)
{
    WorkbenchBannerContent content;
    content.kind = Kind::error;
    // Both lookups read the message, so they must run before it is moved from below. They are
    // independent: one error may offer the settings and the sign-in together.
    content.settingsURL = privacySettingsURL(message);
    content.offersSignIn = APIClientError::asksToSignIn(message);
    content.message = std::move(message);
    return content;
}

WorkbenchBannerContent WorkbenchBannerContent::notice(QString message)
{
    WorkbenchBannerContent content;
    content.kind = Kind::notice;
    content.message = std::move(message);
    return content;
}

QString WorkbenchBannerContent::accessibilityLabel() const
{
    return kind == Kind::error ? QStringLiteral("Error: ") + message : QString();
}

QString WorkbenchBannerContent::settingsButtonTitle() const
{
    return settingsURL ? QStringLiteral("Open Settings") : QString();
}

QString WorkbenchBannerContent::signInButtonTitle() const
{
    return offersSignIn ? QStringLiteral("Sign in") : QString();
}

QString WorkbenchBannerContent::dismissToolTip() const
{
    return QStringLiteral("Dismiss");
}

QString WorkbenchBannerContent::dismissAccessibilityLabel() const
{
    return kind == Kind::error ? QStringLiteral("Dismiss error") : QStringLiteral("Dismiss");
}

std::optional<QUrl> privacySettingsURL(const QString &message)
{
    const QString lower = message.toLower();
    // "Screen access denied" matches "denied" and then "screen", giving the screen capture pane;
    // "Permission missing" has no "screen" and gives the microphone pane.
    if (!lower.contains(u"permission") && !lower.contains(u"not authorized") && !lower.contains(u"denied"))
        return std::nullopt;
    const QString pane = lower.contains(u"screen") ? QStringLiteral("Privacy_ScreenCapture")
                                                    : QStringLiteral("Privacy_Microphone");
    return QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + pane);
}

std::optional<WorkbenchBannerContent> errorBanner(const WorkbenchBannerState &banner)
{
    // Tests whether a text is present, not its length: an empty one still makes a banner.
    if (const std::optional<QString> &text = banner.bannerError.get())
        return WorkbenchBannerContent::error(*text);
    return std::nullopt;
}

std::optional<WorkbenchBannerContent> noticeBanner(const WorkbenchLibraryState &library)
{
    if (const std::optional<QString> &text = library.libraryNotice.get())
        return WorkbenchBannerContent::notice(*text);
    return std::nullopt;
}
