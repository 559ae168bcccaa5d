#pragma once

#include "model/SupportChatIdentity.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The identity as the support page receives it: a compact JSON object with exactly the keys
// "email", "identifier", "identifierHash" and "name" in that order, the absent ones null;
// "null" without an identity.
[[nodiscard]] QByteArray supportChatIdentityPageForm(const std::optional<SupportChatIdentity> &identity);

// The script that hands `pageForm` to the page's `startSupportChat`: called once when the page
// defines it, else looked for again every 100 ms, 31 looks in all, then given up silently.
// It hands nothing to a document that is not of the chat's own origin (`webOrigin`'s scheme
// and host): the page may have moved on since the script was sent.
[[nodiscard]] QString supportChatHandOverScript(const QByteArray &pageForm, const QUrl &webOrigin);
