/*
 * Sorts the navigations of the support chat's web view into those that load inside it, those that
 * go to the desktop and those that are dropped. decideSupportChatNavigation runs its checks in
 * order and the first match wins; what no check settles goes to leaveTheChat. The functions keep
 * no state, and schemes and hosts are compared in lower case.
 */
#include "app/SupportChatNavigation.h"

#include "api/URLPaths.h"

namespace {

QString lowerScheme(const QUrl &url)
{
    return url.scheme().toLower();
}

QString lowerHost(const QUrl &url)
{
    return url.host().toLower();
}

// A link the user activated in a frame may leave for the desktop; a frame that navigates by
// itself (an advert, a tracker) may not.
SupportChatNavigationDecision leaveTheChat(const SupportChatNavigationRequest &request)
{
    // The scheme is not looked at here, so a main-frame "file:" URL also gives openExternally;
    // isSupportChatExternalScheme is the separate test for that.
    if (request.isMainFrame || request.byLinkActivation)
        return SupportChatNavigationDecision::openExternally;
    return SupportChatNavigationDecision::cancel;
}

} // namespace

QUrl supportChatPageURL(const QUrl &baseURL)
{
    return appendingPath(baseURL, u"support/chat");
}

bool hasSupportChatOrigin(const QUrl &url, const QUrl &webOrigin)
{
    const QString host = lowerHost(url);
    // Without the empty check, two URLs that both lack a host could count as one origin.
    return !host.isEmpty() && host == lowerHost(webOrigin) && lowerScheme(url) == lowerScheme(webOrigin);
}

QStringList supportChatAllowedHosts()
{
    QStringList hosts;
    for (const QString &host : {QUrl(QStringLiteral(VOXTIDE_WEBSITE_URL)).host().toLower(),
                                QStringLiteral(VOXTIDE_SUPPORT_CHAT_HOST).toLower()}) {
        // An empty entry would match a URL without a host in the allowed-hosts lookup.
        if (!host.isEmpty())
            hosts << host;
    }
    return hosts;
}

QString supportChatEmailAddress()
{
    return QStringLiteral(VOXTIDE_SUPPORT_EMAIL);
}

bool isSupportChatExternalScheme(const QUrl &url)
{
    const QString scheme = lowerScheme(url);
    return scheme == u"https" || scheme == u"http" || scheme == u"mailto" || scheme == u"tel";
}

SupportChatNavigationDecision decideSupportChatNavigation(const SupportChatNavigationRequest &request,
                                                          const QUrl &webOrigin, const QStringList &allowedHosts)
{
    using D = SupportChatNavigationDecision;
    if (request.url.isEmpty() || !request.url.isValid())
        return D::cancel;
    const QString scheme = lowerScheme(request.url);
    // Blank frames the page makes for itself load; a link to one goes nowhere.
    if (scheme == u"about")
        return request.byLinkActivation ? D::cancel : D::allow;
    // Must come before the https check, so that a back end served over plain http still loads its
    // own pages.
    if (hasSupportChatOrigin(request.url, webOrigin))
        return D::allow;
    if (scheme != u"https")
        return leaveTheChat(request);
    // Whole host names are matched, so a subdomain needs its own entry.
    if (allowedHosts.contains(lowerHost(request.url)))
        return D::allow;
    return leaveTheChat(request);
}
