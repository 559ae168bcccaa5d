/*
 * Extends a base URL's path, adding a slash only where the base lacks one.
 */
#include "api/URLPaths.h"

QUrl appendingPath(const QUrl &base, QStringView encodedPath)
{
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    path += encodedPath;
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    return url;
}
