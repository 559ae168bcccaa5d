/*
 * Gives each link its title and web address, and finds the link for an address. fromUrl() keeps no
 * table of its own: it builds each link's address through url() and compares, so both directions
 * rest on the same switch. A new link needs a case in both switches and an entry in RawValues,
 * without which fromUrl() never finds it.
 */
#include "auth/LegalLink.h"

#include "api/URLPaths.h"

namespace {

QUrl productPage(QStringView path)
{
    return appendingPath(QUrl(QStringLiteral(VOXTIDE_WEBSITE_URL)), path);
}

} // namespace

namespace LegalLinks {

QString title(LegalLink link)
{
    switch (link) {
    case LegalLink::terms:
        return QStringLiteral("Terms of Service");
    case LegalLink::privacy:
        return QStringLiteral("Privacy Policy");
    case LegalLink::refundPolicy:
        return QStringLiteral("Refund Policy");
    case LegalLink::support:
        return QStringLiteral("Support");
    case LegalLink::termsOfUse:
        return QStringLiteral("Terms of Use (EULA)");
    }
    // A value outside the enumeration is undefined behaviour here, so callers must not cast
    // unchecked integers to LegalLink.
    Q_UNREACHABLE();
    return {};
}

QUrl url(LegalLink link)
{
    switch (link) {
    case LegalLink::terms:
        return productPage(u"terms");
    case LegalLink::privacy:
        return productPage(u"privacy");
    case LegalLink::refundPolicy:
        return productPage(u"refund-policy");
    case LegalLink::support:
        return productPage(u"support");
    case LegalLink::termsOfUse:
        return appendingPath(QUrl(QStringLiteral(VOXTIDE_VENDOR_WEBSITE_URL)),
                             u"legal/internet-services/itunes/dev/stdeula/");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<LegalLink> fromUrl(const QUrl &address)
{
    for (const auto &[link, raw] : RawValues<LegalLink>::values) {
        if (url(link) == address)
            return link;
    }
    return std::nullopt;
}

} // namespace LegalLinks
