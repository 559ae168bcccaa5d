/*
 * Decides whether a URL may be used: its structure is checked first, then its scheme, and for
 * plain http also its host.
 */
#include "model/URLPolicy.h"

#include <QHostAddress>

namespace URLPolicy {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses without a DNS lookup, so any other name gives a null
    // address and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAllowedRemoteURL(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && isLoopbackHost(url.host());
}

} // namespace URLPolicy
