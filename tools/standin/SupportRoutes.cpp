/*
 * Serves a small HTML chat page and accepts the reports its script sends back. The page's links
 * and fetch are relative, so the browser resolves them against the address the page was loaded
 * from: from "/api/support/chat", "chat/received" becomes "/api/support/chat/received". Both
 * handlers are stateless and ignore the request they are given; the reports can be read only from
 * the server's own record of requests.
 */
#include "standin/SupportRoutes.h"

#include "standin/StandInServer.h"

#include <QRegularExpression>

namespace {

// Relative links and reports, so that the page works below any prefix.
const QByteArray supportChatPage = QByteArrayLiteral(R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Support chat</title>
<style>body { font-family: sans-serif; margin: 24px; } a { display: block; margin: 8px 0; }</style>
</head>
<body>
<h1>Support chat</h1>
<p id="greeting">Connecting…</p>
<a id="elsewhere" href="https://www.example.invalid/blog">Our blog</a>
<a id="mail" href="mailto:help@example.invalid">Write to us</a>
<a id="popup" href="https://www.example.invalid/popup" target="_blank">Open in a new window</a>
<a id="next" href="chat?page=2">More help</a>
<script>
window.startSupportChat = function (identity) {
  document.getElementById('greeting').textContent =
    identity ? 'Hello ' + (identity.name || identity.identifier) : 'Hello, guest';
  fetch('chat/received', {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({page: location.pathname + location.search, identity: identity}),
  });
};
</script>
</body>
</html>
)");

} // namespace

void installSupportRoutes(StandInServer &server)
{
    // The pattern is matched without the query, so "chat?page=2" gets this same page, and the
    // script's report tells the two apart through location.search.
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/support/chat$")),
                    [](const RecordedRequest &, const QRegularExpressionMatch &) {
                        StandInAnswer answer;
                        answer.headers.append(
                            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")});
                        answer.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
                        answer.body = supportChatPage;
                        return answer;
                    });
    // The body needs no handling here, since the server records a request before it asks the route
    // for an answer.
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/support/chat/received$")),
                    [](const RecordedRequest &, const QRegularExpressionMatch &) { return StandInAnswer::empty(204); });
}
