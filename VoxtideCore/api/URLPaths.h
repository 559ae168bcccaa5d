#pragma once

#include <QStringView>
#include <QUrl>

// `encodedPath` (already percent-encoded, without a leading "/") below the base URL's own
// path, so that a service behind a path prefix ("https://host/api") keeps its prefix.
// The result may be invalid when the base is; callers check.
[[nodiscard]] QUrl appendingPath(const QUrl &base, QStringView encodedPath);
