/*
 * Compares scheme, host and path only, so a query added by the redirect still matches.
 */
#include "auth/CallbackAddress.h"

bool isCallbackTo(const QUrl &url, const QUrl &address)
{
    return url.scheme().compare(address.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(address.host(), Qt::CaseInsensitive) == 0 && url.path() == address.path();
}
