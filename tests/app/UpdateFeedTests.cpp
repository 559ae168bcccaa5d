#include "app/SoftwareVersion.h"
#include "app/UpdateCheckResult.h"
#include "app/UpdateFeed.h"
#include "app/UpdatePageAddress.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

namespace {

const char *orderName(std::strong_ordering order)
{
    return order < 0 ? "older" : order > 0 ? "newer" : "the same";
}

QByteArray appcast(const char *items)
{
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Voxtide</title>)") + items + "</channel></rss>";
}

} // namespace

TEST(SoftwareVersion, ComparesReleasesAndPreReleasesAsPeopleReadThem)
{
    const struct
    {
        const char *left;
        const char *right;
        std::strong_ordering expected;
    } cases[] = {
        {"1.0.0", "1.0.0", std::strong_ordering::equal},
        {"1.0", "1.0.0", std::strong_ordering::equal},
        {"1.0.1", "1.0", std::strong_ordering::greater},
        {"1.10", "1.9", std::strong_ordering::greater},
        {"1.02", "1.2", std::strong_ordering::equal},
        {"2.0", "10.0", std::strong_ordering::less},
        {"1.0.0.123456789012345678901234567890", "1.0.0.123456789012345678901234567889", std::strong_ordering::greater},
        {"2.0b1", "2.0", std::strong_ordering::less},
        {"2.0-rc1", "2.0", std::strong_ordering::less},
        {"2.0 beta", "2.0", std::strong_ordering::less},
        {"2.0b1", "1.9.9", std::strong_ordering::greater},
        {"2.0b1", "2.0.1", std::strong_ordering::less},
        {"2.0a1", "2.0b1", std::strong_ordering::less},
        {"2.0RC1", "2.0rc2", std::strong_ordering::less},
        {"2.0b2", "2.0b10", std::strong_ordering::less},
        {"", "0", std::strong_ordering::equal},
        {"", "0.1", std::strong_ordering::less},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(orderName(compareSoftwareVersions(s(c.left), s(c.right))), orderName(c.expected))
            << c.left << " against " << c.right;
        EXPECT_EQ(orderName(compareSoftwareVersions(s(c.right), s(c.left))), orderName(0 <=> c.expected))
            << c.right << " against " << c.left;
    }
}

TEST(UpdateFeed, ReadsEachReleaseWithItsVersionNotesAndPage)
{
    const UpdateFeed feed = UpdateFeed::parse(appcast(R"(
<item><title>Voxtide 1.2</title>
  <sparkle:version>1.2.0</sparkle:version><sparkle:shortVersionString>1.2</sparkle:shortVersionString>
  <description><![CDATA[<h2>New</h2><ul><li>Faster captions &amp; <b>notes</b></li></ul><script>alert(1)</script>]]></description>
  <link>https://voxtide.example/download</link>
  <pubDate>Mon, 02 Jun 2025 10:00:00 +0000</pubDate>
</item>
<item><title>On the enclosure only</title>
  <enclosure url="https://voxtide.example/voxtide-1.1.deb" sparkle:version="1.1.0" sparkle:shortVersionString="1.1" length="1" type="application/octet-stream"/>
</item>
<item><title>No version at all</title><link>https://voxtide.example/x</link></item>
<item><sparkle:version>0.9</sparkle:version><description>Plain text &amp; more</description></item>
)"));
    ASSERT_EQ(feed.items.size(), 3) << "the item without a version is left out";
    EXPECT_EQ(feed.items[0], (UpdateFeedItem{s("1.2.0"), s("1.2"), s("Voxtide 1.2"), s("New\nFaster captions & notes"),
                                             QUrl(s("https://voxtide.example/download"))}))
        << feed.items[0].notes.toStdString();
    EXPECT_EQ(feed.items[1], (UpdateFeedItem{s("1.1.0"), s("1.1"), s("On the enclosure only"), QString(),
                                             QUrl(s("https://voxtide.example/voxtide-1.1.deb"))}));
    EXPECT_EQ(feed.items[2], (UpdateFeedItem{s("0.9"), s("0.9"), QString(), s("Plain text & more"), QUrl()}));
}

TEST(UpdateFeed, RefusesWhatIsNotAFeedAndSaysWhy)
{
    const struct
    {
        const char *name;
        QByteArray document;
        const char *says;
    } cases[] = {
        {"empty", QByteArray(), "not"},
        {"HTML", QByteArray("<!DOCTYPE html><html><body>Not found</body></html>"), "not"},
        {"JSON", QByteArray(R"({"items": []})"), "not"},
        {"another root", QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"></feed>"), "not an RSS feed"},
        {"no channel", QByteArray("<rss version=\"2.0\"></rss>"), "no channel"},
        {"cut off", appcast("<item><sparkle:version>2.0</sparkle:version>").left(200), "not well-formed"},
        {"unclosed item", appcast("<item><sparkle:version>2.0</sparkle:version>"), "not well-formed"},
        {"garbage after it", appcast("") + "<rss/>", "not well-formed"},
        {"undeclared prefix", QByteArray("<rss><channel><item><sparkle:version>2</sparkle:version></item></channel></rss>"),
         "not well-formed"},
        {"too large", appcast("") + QByteArray(UpdateFeed::maxBytes, ' '), "larger than 1024 KB"},
    };
    for (const auto &c : cases) {
        try {
            (void)UpdateFeed::parse(c.document);
            ADD_FAILURE() << c.name << ": read as a feed";
        } catch (const UpdateFeedError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.says))) << c.name << ": " << error.what();
        }
    }
}

TEST(UpdateFeed, OffersTheNewestReleaseAfterThisBuildAndNothingElse)
{
    UpdateFeed feed;
    const auto release = [](const char *version) {
        return UpdateFeedItem{s(version), s(version), QString(), QString(), QUrl()};
    };
    feed.items = {release("1.1"), release("1.3"), release("0.9"), release("1.2")};
    const struct
    {
        const char *current;
        const char *offered; // null: nothing
    } cases[] = {
        {"1.0.0", "1.3"},
        {"1.2.9", "1.3"},
        {"1.3", nullptr},
        {"1.3.0", nullptr},
        {"1.4", nullptr},
        {"1.3b1", "1.3"},
    };
    for (const auto &c : cases) {
        const std::optional<UpdateFeedItem> offer = feed.newestAfter(s(c.current));
        if (c.offered) {
            ASSERT_TRUE(offer) << c.current;
            EXPECT_EQ(offer->version, s(c.offered)) << c.current;
        } else {
            EXPECT_EQ(offer, std::nullopt) << c.current;
        }
    }
    EXPECT_EQ(UpdateFeed().newestAfter(s("1.0")), std::nullopt);
}

TEST(UpdatePageAddress, OpensOnlySecureWebAddresses)
{
    const struct
    {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://voxtide.example/download", true},
        {"HTTPS://voxtide.example/download", true},
        {"http://voxtide.example/download", false},
        {"http://127.0.0.1:8080/download", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"voxtide://recording/1", false},
        {"ftp://voxtide.example/voxtide.deb", false},
        {"https:///no-host", false},
        {"/relative/path", false},
        {"", false},
    };
    for (const auto &c : cases) {
        const std::optional<QString> refusal = UpdatePageAddress::refusal(QUrl(s(c.url)));
        EXPECT_EQ(!refusal.has_value(), c.opens) << c.url;
        if (refusal) {
            EXPECT_FALSE(refusal->isEmpty()) << c.url;
        }
    }
    const std::optional<QString> refusal =
        UpdatePageAddress::refusal(QUrl(s("http://user:secret@voxtide.example/download?token=abc")));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, s("Voxtide opens only secure (https) web addresses, and the update's address is not one: "
                          "http://voxtide.example/download"));
}

TEST(UpdateCheckResult, SaysWhatTheCheckFound)
{
    const UpdateFeedItem offer{s("1.2.0"), s("1.2"), QString(), QString(), QUrl()};
    const struct
    {
        UpdateCheckResult result;
        const char *title;
        const char *message;
    } cases[] = {
        {UpdateCheckResult::upToDate(s("1.0.0")), "You’re up to date!",
         "Voxtide 1.0.0 is currently the newest version available."},
        {UpdateCheckResult::available(s("1.0.0"), offer), "A new version of Voxtide is available!",
         "Voxtide 1.2 is now available—you have 1.0.0. Install it with your system’s package manager, or get it "
         "from its download page."},
        {UpdateCheckResult::failed(s("1.0.0"), s("The update feed has no channel.")), "Update Error!",
         "An error occurred while checking for updates. The update feed has no channel."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result.title(), s(c.title));
        EXPECT_EQ(c.result.message(), s(c.message));
    }
}
