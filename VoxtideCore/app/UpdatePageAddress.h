#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The addresses the update screens open in the browser: the service's update link and an
// offered release's page. Both come from the network, so only a secure web address (https,
// with a host) is opened; anything else is refused with the reason, for the user. Pure.
namespace UpdatePageAddress {

// None when `url` may be opened; else what to tell the user instead.
[[nodiscard]] std::optional<QString> refusal(const QUrl &url);

} // namespace UpdatePageAddress
