#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

// One release of the update feed.
struct UpdateFeedItem
{
    QString version;        // what versions are compared by (the build's version)
    QString displayVersion; // what the user reads; the version when the feed gives none
    QString title;
    QString notes; // the release notes as plain text (the feed's HTML read as text)
    QUrl pageUrl;  // where the release can be had: the item's link, else its enclosure; may be empty

    friend bool operator==(const UpdateFeedItem &, const UpdateFeedItem &) = default;
};

// A feed that cannot be read; `what()` and `message()` say why, for the user.
class UpdateFeedError final : public std::exception
{
public:
    explicit UpdateFeedError(QString message);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The update feed: an RSS 2.0 appcast whose items carry their version in the appcast
// namespace (xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"), as the
// feeds of desktop apps' updaters are written:
//
//   <rss version="2.0" xmlns:sparkle="…"><channel><title>Voxtide</title>
//     <item>
//       <title>Voxtide 1.2</title>
//       <sparkle:version>1.2.0</sparkle:version>
//       <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
//       <description><![CDATA[<p>What changed</p>]]></description>
//       <link>https://voxtide.example/download</link>
//       <enclosure url="https://…/voxtide-1.2.0.deb" sparkle:version="1.2.0" type="…"/>
//     </item>
//   </channel></rss>
//
// The version may also stand only on the enclosure. Items without a version are left out;
// a document that is not such a feed is refused whole. Pure.
struct UpdateFeed
{
    QList<UpdateFeedItem> items; // in the feed's order

    // Throws UpdateFeedError for text that is not well-formed XML, not an RSS document with
    // a channel, or larger than maxBytes.
    [[nodiscard]] static UpdateFeed parse(const QByteArray &document);

    // The release to offer to a build of `currentVersion`: the newest item that is newer
    // than it (the first of equal ones); none when the build is the newest.
    [[nodiscard]] std::optional<UpdateFeedItem> newestAfter(const QString &currentVersion) const;

    static constexpr qsizetype maxBytes = 1024 * 1024;
};
