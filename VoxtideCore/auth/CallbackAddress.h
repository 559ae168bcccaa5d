#pragma once

#include <QUrl>

// Whether `url` comes back to the redirect address `address`: the same scheme and the same
// host without regard to letter case (both absent counts as the same), and exactly the same
// path. The query and the fragment are what the redirect carries, so they do not count.
[[nodiscard]] bool isCallbackTo(const QUrl &url, const QUrl &address);
