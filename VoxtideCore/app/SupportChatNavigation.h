#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the support chat's web view may go. The chat's own origin (the back end's scheme and
// host) and a short list of secure hosts load inside the view; every other page leaves it
// for the desktop's handler, so the chat never turns into a browser.

// The chat page below the back end's base URL, which keeps its own path.
[[nodiscard]] QUrl supportChatPageURL(const QUrl &baseURL);

// Whether `url` has the chat's own origin: the scheme and host of `webOrigin`, whatever the
// port or path; a URL without a host never has.
[[nodiscard]] bool hasSupportChatOrigin(const QUrl &url, const QUrl &webOrigin);

// The hosts whose https pages may load in the chat besides its own origin: the product's
// web site and the hosted chat service the support page embeds (settings of the build).
[[nodiscard]] QStringList supportChatAllowedHosts();
// The support address the failure view offers (a setting of the build).
[[nodiscard]] QString supportChatEmailAddress();

// Whether the desktop may be handed `url`: https, http, mailto and tel only.
[[nodiscard]] bool isSupportChatExternalScheme(const QUrl &url);

struct SupportChatNavigationRequest
{
    QUrl url; // empty when the navigation names none
    bool isMainFrame = true;
    bool byLinkActivation = false;
};

enum class SupportChatNavigationDecision {
    allow,
    cancel,
    // Cancel in the view; the desktop gets the URL when its scheme is one it may have.
    openExternally,
};

[[nodiscard]] SupportChatNavigationDecision decideSupportChatNavigation(const SupportChatNavigationRequest &request,
                                                                        const QUrl &webOrigin,
                                                                        const QStringList &allowedHosts);
