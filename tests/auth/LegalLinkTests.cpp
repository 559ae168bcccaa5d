// The legal and support links: raw values, addresses and the offered list.

#include "auth/LegalLink.h"

#include <gtest/gtest.h>

namespace {

// Checks the two-way mapping between a link, its raw string and its address, first against a table
// of expected values and then with near misses that must come back as nullopt. The table walk goes
// from link to raw value and back, then from link to address and back, so a change to one side of
// either pair fails here. The second test also pins the two offered links by order and by title.
TEST(LegalLinks, RawValuesTitlesAndPaths)
{
    struct Case
    {
        LegalLink link;
        const char *raw;
        const char *title;
        const char *path;
    };
    const Case cases[] = {
        {LegalLink::terms, "terms", "Terms of Service", "/terms"},
        {LegalLink::privacy, "privacy", "Privacy Policy", "/privacy"},
        {LegalLink::refundPolicy, "refundPolicy", "Refund Policy", "/refund-policy"},
        {LegalLink::support, "support", "Support", "/support"},
        {LegalLink::termsOfUse, "termsOfUse", "Terms of Use (EULA)", "/legal/internet-services/itunes/dev/stdeula/"},
    };
    // Scheme and host alone, taken from the terms address, so the loop can compare sites without a
    // host name written here.
    const QUrl productSite = LegalLinks::url(LegalLink::terms).adjusted(QUrl::RemovePath);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.link), QString::fromLatin1(c.raw));
        EXPECT_EQ(fromRawValue<LegalLink>(QString::fromLatin1(c.raw)), c.link);
        EXPECT_EQ(LegalLinks::title(c.link), QString::fromUtf8(c.title));
        const QUrl url = LegalLinks::url(c.link);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.path(), QString::fromLatin1(c.path));
        EXPECT_TRUE(url.query().isEmpty() && url.fragment().isEmpty());
        // The four product pages share one site; the licence lies on another.
        EXPECT_EQ(url.adjusted(QUrl::RemovePath) == productSite, c.link != LegalLink::termsOfUse);
        EXPECT_EQ(LegalLinks::fromUrl(url), c.link);
    }
}

TEST(LegalLinks, OnlyExactValuesAndAddressesMatch)
{
    // Matching is exact: letter case, a leading space or an empty string makes the value unknown.
    // "refund-policy" is the spelling of the path, while the raw value is "refundPolicy".
    for (const char *raw : {"Terms", "PRIVACY", "refund-policy", "refundpolicy", " support", ""})
        EXPECT_EQ(fromRawValue<LegalLink>(QString::fromLatin1(raw)), std::nullopt) << raw;

    const QUrl support = LegalLinks::url(LegalLink::support);
    // Each copy differs from the support address in one part only, so a failure points at the part
    // that fromUrl overlooked.
    QUrl withQuery = support;
    withQuery.setQuery(QStringLiteral("from=app"));
    QUrl withFragment = support;
    withFragment.setFragment(QStringLiteral("contact"));
    QUrl otherSite = support;
    otherSite.setHost(QStringLiteral("example.com"));
    for (const QUrl &address : {withQuery, withFragment, otherSite, QUrl()})
        EXPECT_EQ(LegalLinks::fromUrl(address), std::nullopt) << address.toString().toStdString();

    // The account screens offer these two, in this order.
    EXPECT_EQ(LegalLinks::requiredLinks, (std::array{LegalLink::privacy, LegalLink::termsOfUse}));
    EXPECT_EQ(LegalLinks::title(LegalLinks::requiredLinks[0]), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(LegalLinks::title(LegalLinks::requiredLinks[1]), QStringLiteral("Terms of Use (EULA)"));
}

} // namespace
