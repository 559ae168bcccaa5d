#pragma once

#include <QString>
#include <QUrl>

// Which links inside notes may be followed. Notes arrive from other devices through
// sync, so a link's scheme is not trusted: only web pages (http, https), mail (mailto)
// and the app's own recording moments ("voxtide://recording/…") are followed; any other
// link does nothing. The one rule for clicks, pasted text and stored text.
namespace NoteLinkPolicy {

enum class Destination {
    none,      // not followed
    desktop,   // handed to the desktop (browser, mail client)
    recording, // a moment of a recording, handled inside the app
};

[[nodiscard]] Destination destinationOf(const QUrl &url);
[[nodiscard]] Destination destinationOf(const QString &href);

[[nodiscard]] inline bool isAllowed(const QString &href)
{
    return destinationOf(href) != Destination::none;
}

} // namespace NoteLinkPolicy
