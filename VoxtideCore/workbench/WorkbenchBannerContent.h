#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class WorkbenchBannerState;
class WorkbenchLibraryState;

// What one of the two banners at the top of a main-window page says and offers: the error
// banner over the model's bannerError, the notice banner over its libraryNotice. The
// banner widgets only lay this out, so every text a person sees or hears is decided here.
struct WorkbenchBannerContent final
{
    enum class Kind {
        error,
        notice,
    };

    Kind kind = Kind::error;
    // Shown unchanged (as plain text: it may come from the server), at most three lines.
    QString message;
    // Errors about a missing permission offer "Open Settings" leading here.
    std::optional<QUrl> settingsURL;
    // Errors that ask the user to sign in offer "Sign in", which brings up the sign-in.
    bool offersSignIn = false;

    [[nodiscard]] static WorkbenchBannerContent error(QString message);
    [[nodiscard]] static WorkbenchBannerContent notice(QString message);

    // The whole message, for when three lines cut it short.
    [[nodiscard]] QString toolTip() const { return message; }
    // The error banner reads as one element, "Error: " and the message; the notice has no
    // label of its own, so its children are read.
    [[nodiscard]] QString accessibilityLabel() const;
    [[nodiscard]] QString settingsButtonTitle() const;
    // "Sign in" when it offers the sign-in, else empty.
    [[nodiscard]] QString signInButtonTitle() const;
    [[nodiscard]] QString dismissToolTip() const;
    [[nodiscard]] QString dismissAccessibilityLabel() const;

    friend bool operator==(const WorkbenchBannerContent &, const WorkbenchBannerContent &) = default;
};

// The privacy settings pane a failure message is about, or none: a message that mentions
// "permission", "not authorized" or "denied" (in any letter case) leads to the screen
// capture pane when it also mentions "screen", else to the microphone pane. The panes are
// named by the settings addresses the whole app uses for them; the desktop's opener maps
// them onto this desktop's settings.
[[nodiscard]] std::optional<QUrl> privacySettingsURL(const QString &message);

// The banners the model asks for now: none while its text is absent.
[[nodiscard]] std::optional<WorkbenchBannerContent> errorBanner(const WorkbenchBannerState &banner);
[[nodiscard]] std::optional<WorkbenchBannerContent> noticeBanner(const WorkbenchLibraryState &library);

