/*
 * Turns the bytes of an appcast into a list of releases and picks the one to offer. parse() checks
 * the size and the root element, hands each item to readItem(), then reads on to the end of the
 * document before it returns anything, so an XML error anywhere throws away the items already
 * gathered. newestAfter() works on the finished list and leaves all ordering to
 * compareSoftwareVersions().
 */
#include "app/UpdateFeed.h"

#include "app/SoftwareVersion.h"

#include <QTextDocumentFragment>
#include <QXmlStreamReader>

namespace {

// Elements are matched by this namespace and not by their prefix, so a feed may bind it to any
// prefix. The text must match exactly.
const QString appcastNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isAppcast(const QXmlStreamReader &xml, QStringView name)
{
    return xml.namespaceUri() == appcastNamespace && xml.name() == name;
}

bool isPlain(const QXmlStreamReader &xml, QStringView name)
{
    return xml.namespaceUri().isEmpty() && xml.name() == name;
}

// The notes come as HTML; they are shown as text, never rendered.
QString plainNotes(const QString &html)
{
    if (!html.contains(u'<'))
        return html.trimmed();
    return QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
}

// An absolute address as the feed gives it; whether it may be opened is decided when the user
// asks to open it (UpdatePageAddress), so that the offer can say why it is not.
QUrl pageAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // A relative or malformed link gives an empty address, which lets readItem() fall back to the
    // enclosure's.
    if (!url.isValid() || url.isRelative())
        return {};
    return url;
}

std::optional<UpdateFeedItem> readItem(QXmlStreamReader &xml)
{
    UpdateFeedItem item;
    QString enclosureVersion;
    QString enclosureDisplayVersion;
    QUrl enclosureUrl;
    // The loop ends at the item's own end tag. Each branch must therefore consume its whole child
    // element; otherwise the reader would stand inside the child, and the next call would stop at
    // the wrong end tag.
    while (xml.readNextStartElement()) {
        if (isAppcast(xml, u"version")) {
            item.version = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isAppcast(xml, u"shortVersionString")) {
            item.displayVersion = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isPlain(xml, u"title")) {
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isPlain(xml, u"description")) {
            item.notes = plainNotes(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (isPlain(xml, u"link")) {
            item.pageUrl = pageAddress(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (isPlain(xml, u"enclosure")) {
            // The attributes are taken before the element is skipped, because the reader drops
            // them when it moves on. With several enclosures, the last one counts.
            const QXmlStreamAttributes attributes = xml.attributes();
            enclosureVersion = attributes.value(appcastNamespace, QStringLiteral("version")).toString().trimmed();
            enclosureDisplayVersion =
                attributes.value(appcastNamespace, QStringLiteral("shortVersionString")).toString().trimmed();
            enclosureUrl = pageAddress(attributes.value(QStringLiteral("url")).toString());
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The item's own elements win over the enclosure wherever they stand. The version is settled
    // first because the display version falls back on it: an item with only
    // sparkle:version="1.2.0" on its enclosure gets 1.2.0 for both.
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.displayVersion.isEmpty())
        item.displayVersion = enclosureDisplayVersion.isEmpty() ? item.version : enclosureDisplayVersion;
    if (item.pageUrl.isEmpty())
        item.pageUrl = enclosureUrl;
    if (item.version.isEmpty())
        return std::nullopt;
    return item;
}

} // namespace

UpdateFeedError::UpdateFeedError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

UpdateFeed UpdateFeed::parse(const QByteArray &document)
{
    // Checked before any parsing. A document of exactly 1,048,576 bytes still passes; one byte
    // more is refused as larger than 1024 KB.
    if (document.size() > maxBytes)
        throw UpdateFeedError(QStringLiteral("The update feed is larger than %1 KB.").arg(maxBytes / 1024));
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || !isPlain(xml, u"rss")) {
        // Broken or empty XML sets the reader's error, while a well-formed document with another
        // root does not, so each gets its own message.
        if (xml.hasError())
            throw UpdateFeedError(QStringLiteral("The update feed is not well-formed XML (line %1: %2).")
                                      .arg(xml.lineNumber())
                                      .arg(xml.errorString()));
        throw UpdateFeedError(QStringLiteral("The update feed is not an RSS feed."));
    }
    UpdateFeed feed;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (!isPlain(xml, u"channel")) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (isPlain(xml, u"item")) {
                if (std::optional<UpdateFeedItem> item = readItem(xml))
                    feed.items.append(std::move(*item));
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // Read to the end: a feed cut off or with garbage after it is not one to trust.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // An XML error also ends the loops above quietly, so it is looked for here, and before the
    // channel check: a feed cut off early is reported as malformed, not as lacking a channel.
    if (xml.hasError())
        throw UpdateFeedError(QStringLiteral("The update feed is not well-formed XML (line %1: %2).")
                                  .arg(xml.lineNumber())
                                  .arg(xml.errorString()));
    if (!sawChannel)
        throw UpdateFeedError(QStringLiteral("The update feed has no channel."));
    return feed;
}

std::optional<UpdateFeedItem> UpdateFeed::newestAfter(const QString &currentVersion) const
{
    const UpdateFeedItem *newest = nullptr;
    for (const UpdateFeedItem &item : items) {
        if (compareSoftwareVersions(item.version, currentVersion) <= 0)
            continue;
        // Strictly greater, so the earlier of two equal versions stays: from 1.1, with items 1.2,
        // 1.3 and 1.3, the second item is offered.
        if (!newest || compareSoftwareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    if (!newest)
        return std::nullopt;
    return *newest;
}
