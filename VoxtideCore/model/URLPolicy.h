#pragma once

#include <QUrl>

// Which addresses that come from the server we may open or send data to.
namespace URLPolicy {

// https anywhere; plain http only to this machine (loopback), where the stand-in back
// end and local test servers live. Nothing else: no file:, no custom schemes, no
// credentials in the address.
[[nodiscard]] bool isAllowedRemoteURL(const QUrl &url);

} // namespace URLPolicy
