#pragma once

#include "foundation/RawEnum.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The legal and support pages the application links to. The four product pages lie on
// the product's web site, the licence agreement on the platform vendor's; both sites are
// build settings, the paths are fixed. Plain values; any thread.
enum class LegalLink {
    terms,
    privacy,
    refundPolicy,
    support,
    termsOfUse,
};

template <>
struct RawValues<LegalLink>
{
    static constexpr std::array values{
        std::pair{LegalLink::terms, std::string_view{"terms"}},
        std::pair{LegalLink::privacy, std::string_view{"privacy"}},
        std::pair{LegalLink::refundPolicy, std::string_view{"refundPolicy"}},
        std::pair{LegalLink::support, std::string_view{"support"}},
        std::pair{LegalLink::termsOfUse, std::string_view{"termsOfUse"}},
    };
};

namespace LegalLinks {

// "Terms of Service", "Privacy Policy", …, shown as they stand.
[[nodiscard]] QString title(LegalLink link);
// The page's web address.
[[nodiscard]] QUrl url(LegalLink link);
// The link whose address equals `address` exactly (a query or fragment makes it another
// address), the first in declaration order; none when no link has it.
[[nodiscard]] std::optional<LegalLink> fromUrl(const QUrl &address);

// The links the account screens offer, in their order.
inline constexpr std::array requiredLinks{LegalLink::privacy, LegalLink::termsOfUse};

} // namespace LegalLinks
