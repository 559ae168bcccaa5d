#pragma once

class StandInServer;

// The support chat page below the API base ("support/chat"), as the back end's web server
// serves it: a page that defines `startSupportChat` and reports each call back to
// "support/chat/received" (as JSON: the page's path and what it was handed), where tests read
// it among the server's requests. The page links out of the chat (another host, a mail
// address, a new window) and to a second page of the chat's own.
void installSupportRoutes(StandInServer &server);

// The path the page's reports go to, API prefix included.
inline constexpr char supportChatReportPath[] = "/api/support/chat/received";
