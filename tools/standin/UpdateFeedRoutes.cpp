/*
 * Builds an RSS document from a list of releases and serves it over HTTP. The route renders the
 * document afresh on each request from the releases in the shared state, so a change to that list
 * shows in the next fetch. The default list comes from the version macro set at build time.
 */
#include "standin/UpdateFeedRoutes.h"

#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

QList<StandInRelease> UpdateFeedState::builtRelease()
{
    // The macro has to expand to a plain string literal, or QStringLiteral does not compile. The
    // one value serves as both the compared and the displayed version.
    const QString version = QStringLiteral(VOXTIDE_VERSION);
    return {StandInRelease{version, version, QStringLiteral("<p>The version this stand-in was built with.</p>"),
                           QStringLiteral("https://www.voxtide.invalid/download")}};
}

QByteArray updateFeedDocument(const QList<StandInRelease> &releases)
{
    const QString appcast = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Written before the root element is opened, so that the declaration lands on "rss" and the
    // elements below can use the prefix.
    xml.writeNamespace(appcast, QStringLiteral("sparkle"));
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Voxtide"));
    for (const StandInRelease &release : releases) {
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Voxtide %1").arg(release.displayVersion));
        xml.writeTextElement(appcast, QStringLiteral("version"), release.version);
        xml.writeTextElement(appcast, QStringLiteral("shortVersionString"), release.displayVersion);
        xml.writeStartElement(QStringLiteral("description"));
        // As CDATA the HTML keeps its tags unescaped; a "]]>" inside the notes is split by the
        // writer, so it cannot end the section early.
        xml.writeCDATA(release.notesHtml);
        xml.writeEndElement();
        // A release without a page gets no link element at all, rather than an empty one.
        if (!release.pageUrl.isEmpty())
            xml.writeTextElement(QStringLiteral("link"), release.pageUrl);
        xml.writeEndElement();
    }
    // Closes "channel", then "rss"; each item was already closed in the loop.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

void installUpdateFeedRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/updates/appcast\\.xml$")),
                    [&state](const RecordedRequest &, const QRegularExpressionMatch &) {
                        StandInAnswer answer;
                        answer.headers.append(
                            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/rss+xml; charset=utf-8")});
                        answer.body = updateFeedDocument(state.updateFeed.releases);
                        return answer;
                    });
}
