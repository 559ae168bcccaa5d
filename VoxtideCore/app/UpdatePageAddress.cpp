#include "app/UpdatePageAddress.h"

namespace UpdatePageAddress {

std::optional<QString> refusal(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("There is no address to open for this update.");
    if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty())
        return std::nullopt;
    // Without the user part and the query, which may carry what is not for the screen.
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QStringLiteral("Voxtide opens only secure (https) web addresses, and the update's address is not one: %1")
        .arg(shown);
}

} // namespace UpdatePageAddress
