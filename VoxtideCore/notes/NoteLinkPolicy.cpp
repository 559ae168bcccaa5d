/*
 * Sorts a link by its scheme, refusing what no rule accepts; text is parsed, then judged by the
 * QUrl overload.
 */
#include "notes/NoteLinkPolicy.h"

namespace NoteLinkPolicy {

Destination destinationOf(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return Destination::none;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return url.host().isEmpty() ? Destination::none : Destination::desktop;
    // A mail address is the path, not the host: "mailto:?subject=x" has none and is refused.
    if (scheme == u"mailto")
        return url.path().isEmpty() ? Destination::none : Destination::desktop;
    if (scheme == u"voxtide" && url.host() == u"recording")
        return Destination::recording;
    return Destination::none;
}

Destination destinationOf(const QString &href)
{
    if (href.isEmpty())
        return Destination::none;
    // StrictMode leaves malformed text invalid instead of repairing it, so the validity check
    // refuses it.
    return destinationOf(QUrl(href, QUrl::StrictMode));
}

} // namespace NoteLinkPolicy
